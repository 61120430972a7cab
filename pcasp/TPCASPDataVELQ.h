#pragma once
// The engine's data access over the main data module's connections: reference
// queries through the reference dataset (whose connection is closed again
// after every query), accounting queries through a dataset of their own on
// the accounting connection.
#include "pcasp/DataPacket.h"
#include "pcasp/IPCASP.h"
#include "platform/Errors.h"

namespace platform::db {
class Connection;
class Dataset;
}  // namespace platform::db

namespace pcasp {

// The reference database cannot be reached for a query: the client library
// it needs or its file is missing. Raised once the program is running (at
// start-up the same failure ends the program instead).
class ReferenceUnavailable : public platform::Error {
  using Error::Error;
};

class TPCASPDataVELQ : public IPCASPDataAccess {
 public:
  // cdsPCASP: the dataset on the reference connection; Conexao: the
  // accounting connection. Both outlive this object.
  TPCASPDataVELQ(platform::db::Dataset& cdsPCASP, platform::db::Connection& Conexao)
      : cdsPCASP_(cdsPCASP), Conexao_(Conexao) {}

  // Runs the query on the reference database and answers its rows; the
  // dataset is closed and the reference connection disconnected afterwards,
  // also when the query fails (the failure then propagates).
  std::shared_ptr<const DataPacket> ConsultaPCASP(const QString& Sql,
                                                  const std::vector<platform::db::Value>& Params = {}) override;
  // Runs the query on the accounting database (which stays connected).
  std::shared_ptr<const DataPacket> Consulta(const QString& Sql,
                                             const std::vector<platform::db::Value>& Params = {}) override;

 private:
  platform::db::Dataset& cdsPCASP_;
  platform::db::Connection& Conexao_;
};

}  // namespace pcasp
