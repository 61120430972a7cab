// Database failure texts keep the accents of the values they quote, on a
// WIN1252 connection as on one without a character set.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Errors.h"
#include "platform/db/Connection.h"

using namespace platform::db;

namespace {

TEST(StatusText, ConversionErrorQuotesTheValueWithItsAccents) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Runs once with WIN1252 and once with an empty charset, that is, a connection with no character
  // set.
  for (const QString& charset : {QStringLiteral("WIN1252"), QString()}) {
    SCOPED_TRACE(charset.toStdString());
    ConnectionParams params;
    // "T%1" gives "TWIN1252.FDB" and "T.FDB", so each run gets its own database in the same
    // folder.
    params.database = dir.filePath(QStringLiteral("T%1.FDB").arg(charset));
    params.charset = charset;
    Connection::createDatabase(params);
    Connection conn;
    conn.params() = params;
    conn.executeScript(QStringLiteral("CREATE TABLE T (N INTEGER);\n"));
    try {
      // The accented text casts to VARCHAR(20) but not to the INTEGER column N, so the insert must
      // fail with a conversion error that quotes the value.
      conn.execute(QStringLiteral("INSERT INTO T (N) VALUES (CAST(? AS VARCHAR(20)))"),
                   {QStringLiteral("ação são é")});
      ADD_FAILURE() << "no conversion error";
    } catch (const DriverError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("conversion error from string \"ação são é\"")))
          << e.message().toStdString();
      // 0xFFFD is the Unicode replacement character; its absence shows that no character of the
      // quoted value was lost when the message was decoded.
      EXPECT_FALSE(e.message().contains(QChar(0xFFFD))) << e.message().toStdString();
    }
  }
}

}  // namespace
