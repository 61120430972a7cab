#pragma once
// The secondary data module: a second connection to the accounting database
// and one query on it. Nothing in the program opens that connection; when
// something does, it takes the accounting connection's database.
#include <QObject>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace app {

class Tdm;

class TDmFD : public QObject {
  Q_OBJECT
 public:
  // `principal`: the main data module whose accounting database the
  // connection takes (none: the connection keeps what it has).
  explicit TDmFD(const Tdm* principal = nullptr, QObject* owner = nullptr);
  ~TDmFD() override;

  // The shared user and password, character set WIN1252; its database comes
  // from FDCnxBeforeConnect. (The Firebird client library is the layer's
  // default; there is no separate driver link to configure.)
  platform::db::Connection FDCnx;
  platform::db::Dataset QRATUALIZA;  // query on FDCnx; never used

  // Copies the database of the main data module's accounting connection.
  void FDCnxBeforeConnect(platform::db::Connection& Sender);

 private:
  const Tdm* principal_;
};

}  // namespace app
