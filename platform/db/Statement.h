#pragma once
// Internal: prepares and runs one SQL text with bound parameters.
#include <functional>
#include <vector>

#include "platform/db/FirebirdApi.h"
#include "platform/db/Value.h"

namespace platform::db::fb {

struct OutColumn {
  QString name;
  unsigned type = 0;  // SQL_xxx without the nullable bit
  int subType = 0;
  int scale = 0;
  unsigned length = 0;
  unsigned charSet = 0;
  unsigned offset = 0;
  unsigned nullOffset = 0;
};

class Statement {
 public:
  Statement(const Client& client, Firebird::IAttachment* att, Firebird::ITransaction* tra, const QString& sql, int dialect);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool isSelect() const { return isSelect_; }
  // The transaction later runs use (a statement prepared once, run in several).
  void setTransaction(Firebird::ITransaction* tra) { tra_ = tra; }
  const std::vector<OutColumn>& columns() const { return columns_; }

  // Binds the values of the '?' markers, in order. The input is described
  // once per statement; the message and its buffer are built again only when
  // the values' shapes differ from the last binding's. A text longer than its
  // parameter takes is refused (DriverError) before anything is written.
  void bind(const std::vector<Value>& params);
  // Non-select statement; answers rows affected.
  long execute();
  // Select: calls onRow with the raw output buffer for every row. Any
  // answer of the cursor other than a row or the end is a failure that ends
  // the loop (DriverError), and so is a stop request.
  void fetchAll(const std::function<void(const unsigned char* buffer)>& onRow);
  // Select, a row at a time: openCursor(), then fetch() until it answers
  // false (the cursor is closed then); row() is the raw output buffer of the
  // row fetched last. Failures as fetchAll's.
  void openCursor();
  bool fetch();
  const unsigned char* row() const { return outBuffer_.data(); }
  // Reads a whole blob given its id.
  QByteArray readBlob(const ISC_QUAD& id);

 private:
  const Client& client_;
  Firebird::IAttachment* att_;
  Firebird::ITransaction* tra_;
  Handle<Firebird::IStatement> stmt_;
  Handle<Firebird::IResultSet> cursor_;  // declared after stmt_: closed before it is freed
  Handle<Firebird::IMessageMetadata> inMeta_;
  Handle<Firebird::IMessageMetadata> outMeta_;
  std::vector<unsigned char> inBuffer_;
  // How the statement describes its input (read on the first binding).
  struct InParam {
    unsigned type = 0;  // SQL_xxx without the nullable bit
    unsigned length = 0;
    int scale = 0;
    QString name;
  };
  void describeInput();
  Handle<Firebird::IMessageMetadata> described_;
  std::vector<InParam> inParams_;
  bool inputDescribed_ = false;
  // The shapes (type, length, scale) of inMeta_, one triple a parameter.
  std::vector<int> inShapes_;
  std::vector<unsigned char> outBuffer_;
  std::vector<OutColumn> columns_;
  bool isSelect_ = false;
};

}  // namespace platform::db::fb
