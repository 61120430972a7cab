/*
 * Tests the database layer against a Firebird database created fresh in a temporary directory for
 * each test. The DbLayer fixture creates the file, points its Connection at it, and runs a script
 * that builds table T, with one column of each kind, and one row with ID 1. Each test then drives
 * Connection, Dataset and PreparedStatement through that connection: it binds values, reads them
 * back through field accessors, moves the cursor, and checks the exact error types and messages
 * for misuse and database failures. The ClientLibrary test needs no database file and checks how
 * client library names are resolved.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/PreparedStatement.h"

using namespace platform::db;
using platform::text::Decimal;

namespace {

class DbLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    params.database = dir.filePath("TEST.FDB");
    // The database file must exist before conn is pointed at it; createDatabase works from the
    // parameters alone.
    Connection::createDatabase(params);
    conn.params() = params;
    // executeScript is called without open(): the connection connects on its first use.
    conn.executeScript(QStringLiteral(
        "-- a small table of every kind of column\n"
        "CREATE TABLE T (ID INTEGER NOT NULL, NOME VARCHAR(40), COD CHAR(5), VALOR NUMERIC(15,2),\n"
        "  DT DATE, TS TIMESTAMP, F DOUBLE PRECISION, OBS BLOB SUB_TYPE TEXT);\n"
        "INSERT INTO T (ID, NOME, COD, VALOR) VALUES (1, 'um', 'A', 10.50);\n"));
  }
  // Declared before conn, so it is destroyed after conn and the database file's directory outlives
  // the connection.
  QTemporaryDir dir;
  ConnectionParams params;
  Connection conn;
};

TEST_F(DbLayer, BoundTextWithApostrophesAndAccentsRoundTrips) {
  // The apostrophe, accented letters and euro sign all exist in Windows-1252, the form bound text
  // is sent in, so the text must come back unchanged.
  const QString nome = QStringLiteral("D'Ávila São José € ç");
  conn.execute(QStringLiteral("INSERT INTO T (ID, NOME, COD) VALUES (?, ?, ?)"),
               {std::int64_t(2), nome, QStringLiteral("x'y")});
  Dataset ds(conn, QStringLiteral("cdsT"));
  ds.setCommandText(QStringLiteral("SELECT NOME, COD FROM T WHERE NOME = ?"));
  // The same text bound as a parameter must match the stored row exactly once.
  ds.setParams({nome});
  ds.open();
  ASSERT_EQ(ds.recordCount(), 1);
  // Field names match regardless of case: "nome" finds NOME.
  EXPECT_EQ(ds.fieldByName("nome").asString(), nome);
  // CHAR keeps its padding.
  EXPECT_EQ(ds.fieldByName("COD").asString(), QStringLiteral("x'y  "));
}

TEST_F(DbLayer, ReadsEveryKindOfValueExactly) {
  // Decimal(-123456789012, 2) is -1234567890.12, which fits NUMERIC(15,2) without rounding.
  conn.execute(QStringLiteral("INSERT INTO T (ID, VALOR, DT, TS, F, OBS) VALUES (?, ?, ?, ?, ?, ?)"),
               {std::int64_t(3), Decimal(-123456789012, 2), QDate(2024, 2, 29),
                QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10)), 2.5, QStringLiteral("histórico longo")});
  Dataset ds(conn);
  ds.setCommandText(QStringLiteral("SELECT * FROM T WHERE ID = 3"));
  ds.open();
  EXPECT_EQ(ds.fieldByName("VALOR").asDecimal(), Decimal(-123456789012, 2));
  // Shown with a comma as the decimal separator and no thousands grouping.
  EXPECT_EQ(ds.fieldByName("VALOR").asString(), QStringLiteral("-1234567890,12"));
  EXPECT_EQ(ds.fieldByName("DT").asDate(), QDate(2024, 2, 29));
  // A TIMESTAMP read as a date keeps only its date part.
  EXPECT_EQ(ds.fieldByName("TS").asDate(), QDate(2024, 5, 1));
  EXPECT_EQ(ds.fieldByName("DT").asString(), QStringLiteral("29/02/2024"));
  EXPECT_EQ(ds.fieldByName("TS").asString(), QStringLiteral("01/05/2024 13:45:10"));
  EXPECT_EQ(ds.fieldByName("F").asString(), QStringLiteral("2,5"));
  EXPECT_EQ(ds.fieldByName("OBS").asString(), QStringLiteral("histórico longo"));
  EXPECT_TRUE(ds.fieldByName("NOME").isNull());
  ds.close();
  ds.setCommandText(QStringLiteral("SELECT DT FROM T WHERE ID = 1"));
  ds.open();
  // Row 1 left DT unset, so a NULL date reads as an invalid QDate rather than failing.
  EXPECT_FALSE(ds.fieldByName("DT").asDate().isValid());  // NULL
  ds.close();
  ds.setCommandText(QStringLiteral("SELECT * FROM T WHERE ID = 3"));
  ds.open();
  // A NULL text reads as a null QString.
  EXPECT_EQ(ds.fieldByName("NOME").asString(), QString());
  EXPECT_EQ(ds.fieldByName("ID").asInteger(), 3);
}

TEST_F(DbLayer, CursorMovesLikeAClientDataset) {
  conn.execute(QStringLiteral("INSERT INTO T (ID) VALUES (2)"));
  Dataset ds(conn);
  ds.setCommandText(QStringLiteral("SELECT ID FROM T ORDER BY ID"));
  ds.open();
  EXPECT_EQ(ds.recordCount(), 2);
  std::vector<std::int64_t> ids;
  // first() then next() until eof() visits each row once, in the query's order.
  for (ds.first(); !ds.eof(); ds.next()) ids.push_back(ds.field(0).asInteger());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
  ds.close();
  ds.setCommandText(QStringLiteral("SELECT ID FROM T WHERE ID < 0"));
  ds.open();
  EXPECT_TRUE(ds.eof());
  EXPECT_EQ(ds.recordCount(), 0);
  // A field of an empty result reads as 0 instead of raising.
  EXPECT_EQ(ds.fieldByName("ID").asInteger(), 0);
}

// A forward-only dataset frees the rows it has passed, a block at a time:
// at its last row it holds no more than that row's block, and it cannot go
// back to the first row.
TEST_F(DbLayer, AForwardOnlyDatasetFreesThePassedRows) {
  Dataset ds(conn, QStringLiteral("cdsA"));
  ds.setForwardOnly(true);
  // Two 200-row sequences crossed give 200 × 200 = 40,000 rows. The first column is a.n × 1000 +
  // b.n, so the first row is 1001 and the last (a = b = 200) is 200200. The CHAR(40) column pads
  // every row, so together they pass 2 MiB.
  ds.setCommandText(QStringLiteral(
      "WITH RECURSIVE r(n) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT n + 1 FROM r WHERE n < 200) "
      "SELECT a.n * 1000 + b.n, CAST('linha' AS CHAR(40)) FROM r a CROSS JOIN r b"));
  ds.open();
  // Right after open the dataset holds every row's bytes.
  const std::size_t all = ds.rowBytes();
  ASSERT_GT(all, std::size_t(2) << 20);  // rows of several blocks
  std::int64_t rows = 0, last = 0;
  std::size_t least = all;
  for (ds.first(); !ds.eof(); ds.next()) {
    ++rows;
    last = ds.field(0).asInteger();
    least = std::min(least, ds.rowBytes());
  }
  EXPECT_EQ(rows, 40000);
  EXPECT_EQ(last, 200200);
  EXPECT_EQ(ds.recordCount(), 40000);
  // At its lowest the dataset held no more than 1 MiB, so blocks already passed were freed.
  EXPECT_LE(least, std::size_t(1) << 20);
  try {
    ds.first();
    ADD_FAILURE() << "went back";
  } catch (const DatasetError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("cdsA: Não é possível voltar à primeira linha de uma leitura que só avança"));
  }
  // The next opening reads whole again.
  ds.close();
  // Reopening reads every row again, so first() works once more.
  ds.open();
  EXPECT_EQ(ds.recordCount(), 40000);
  ds.first();
  EXPECT_EQ(ds.field(0).asInteger(), 1001);
}

TEST_F(DbLayer, DatasetMisuseIsWordedAsTheComponentsWordIt) {
  Dataset ds(conn, QStringLiteral("cdsX"));
  try {
    // Any use of a dataset that was never opened raises, with its name as a prefix.
    ds.recordCount();
    FAIL();
  } catch (const DatasetError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("cdsX: Cannot perform this operation on a closed dataset"));
  }
  ds.setCommandText(QStringLiteral("SELECT ID FROM T"));
  ds.open();
  try {
    ds.fieldByName("NOPE");
    FAIL();
  } catch (const DatasetError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("cdsX: Field 'NOPE' not found"));
  }
}

TEST_F(DbLayer, DatabaseFailuresCarryCodesAndTheNameOnTheNextLine) {
  struct Case {
    const char* sql;
    const char* words;
    const char* name;
    long code;
  };
  // Both cases carry the same code and differ only in the words and the name.
  for (const Case& c : {Case{"SELECT * FROM MISSING_TABLE", "Table unknown", "MISSING_TABLE", 335544569},
                        Case{"SELECT NO_SUCH_COL FROM T", "Column unknown", "NO_SUCH_COL", 335544569}}) {
    Dataset ds(conn);
    ds.setCommandText(QString::fromLatin1(c.sql));
    try {
      ds.open();
      ADD_FAILURE() << c.sql;
    } catch (const DriverError& e) {
      EXPECT_TRUE(e.hasCode(c.code)) << c.sql;
      const QString upper = e.message().toUpper();
      const QString words = QString::fromLatin1(c.words).toUpper();
      ASSERT_TRUE(upper.contains(words)) << e.what();
      // at points just past the words: the next character must be a newline, and the unknown name
      // starts right after it.
      const qsizetype at = upper.indexOf(words) + words.size();
      EXPECT_EQ(e.message().mid(at, 1), QStringLiteral("\n"));
      EXPECT_TRUE(e.message().mid(at + 1).startsWith(QString::fromLatin1(c.name))) << e.what();
    }
  }
}

TEST_F(DbLayer, MissingDatabaseFileIsADriverError) {
  Connection other;
  other.params().database = dir.filePath("NOPE.FDB");
  try {
    other.open();
    FAIL();
  } catch (const DriverError& e) {
    EXPECT_TRUE(e.hasCode(335544344)) << e.what();  // I/O error on open
    // A failed open leaves the connection disconnected.
    EXPECT_FALSE(other.connected());
  }
}

TEST_F(DbLayer, TransactionsCommitOrRollBackAsAWhole) {
  conn.startTransaction();
  conn.execute(QStringLiteral("UPDATE T SET NOME = ? WHERE ID = 1"), {QStringLiteral("novo")});
  // The rollback discards the update, so NOME is still "um".
  conn.rollback();
  Dataset ds(conn);
  ds.setCommandText(QStringLiteral("SELECT NOME FROM T WHERE ID = 1"));
  ds.open();
  EXPECT_EQ(ds.field(0).asString(), QStringLiteral("um"));
  ds.close();

  conn.startTransaction();
  // execute returns the number of rows affected: one row with ID 1.
  EXPECT_EQ(conn.execute(QStringLiteral("UPDATE T SET NOME = ? WHERE ID = 1"), {QStringLiteral("dois")}), 1);
  conn.commit();
  // Opened again with the same command text, the dataset sees the committed value.
  ds.open();
  EXPECT_EQ(ds.field(0).asString(), QStringLiteral("dois"));
}

TEST_F(DbLayer, BeforeConnectRunsOnEveryConnectAndMayAbort) {
  Connection c;
  int calls = 0;
  // The hook gets the connection itself before each connect and may change its parameters. Here it
  // supplies the database path, which c lacks.
  c.beforeConnect = [&](Connection& self) {
    ++calls;
    self.params().database = params.database;
  };
  c.open();
  // reconnect runs the hook again, so it has run twice in total.
  c.reconnect();
  EXPECT_EQ(calls, 2);
  c.close();
  // An Abort thrown by the hook comes out of open() unchanged, and no connection is made.
  c.beforeConnect = [](Connection&) { throw platform::Abort(); };
  EXPECT_THROW(c.open(), platform::Abort);
  EXPECT_FALSE(c.connected());
}

TEST(ClientLibrary, WindowsNamesMeanThisSystemsClient) {
  // Windows library names in any case, and the empty name, all resolve to the system client.
  for (const char* name : {"gds32.DLL", "fbclient.dll", "FBCLIENT.DLL", "x.Dll", ""})
    EXPECT_EQ(resolveClientLibrary(QString::fromLatin1(name)), QStringLiteral("libfbclient.so.2")) << name;
  // A path is kept exactly as given.
  EXPECT_EQ(resolveClientLibrary(QStringLiteral("/opt/fb/libfbclient.so")), QStringLiteral("/opt/fb/libfbclient.so"));
  Connection c;
  c.params().clientLibrary = QStringLiteral("libnope-not-here.so");
  c.params().database = QStringLiteral("/tmp/x.fdb");
  // A library that cannot be loaded makes open() fail with a DriverError.
  EXPECT_THROW(c.open(), DriverError);
}

}  // namespace

namespace {

TEST_F(DbLayer, PreparedStatementRunsManyTimesInTheOpenTransaction) {
  // Prepared before the transaction starts; its runs still join whatever transaction is open when
  // they execute.
  PreparedStatement insert(conn, QStringLiteral("INSERT INTO T (ID, NOME, VALOR, DT) VALUES (?, ?, ?, ?)"));
  conn.startTransaction();
  for (int i = 10; i < 13; ++i)
    EXPECT_EQ(insert.execute({std::int64_t(i), QStringLiteral("nº %1").arg(i), Decimal(i * 100 + 5, 2), QDate(2024, 1, i)}), 1);
  // Values of different lengths and nulls in later runs.
  insert.execute({std::int64_t(13), QStringLiteral("um nome bem mais comprido que os outros"), platform::db::null(),
                  platform::db::null()});
  conn.rollback();
  Dataset ds(conn);
  ds.setCommandText(QStringLiteral("SELECT COUNT(*) FROM T"));
  ds.open();
  // Only the fixture's row with ID 1 is left, because all four inserts were rolled back.
  EXPECT_EQ(ds.field(0).asInteger(), 1);  // rolled back with the transaction

  conn.startTransaction();
  for (int i = 10; i < 14; ++i)
    insert.execute({std::int64_t(i), QStringLiteral("nº %1").arg(i), Decimal(i * 100 + 5, 2), QDate(2024, 1, i)});
  conn.commit();
  // Outside a transaction each run commits on its own.
  insert.execute({std::int64_t(20), QStringLiteral("só"), Decimal(1, 2), QDate(2024, 2, 1)});
  ds.close();
  ds.setCommandText(QStringLiteral("SELECT ID, NOME, VALOR, DT FROM T WHERE ID >= 10 ORDER BY ID"));
  ds.open();
  ASSERT_EQ(ds.recordCount(), 5);
  EXPECT_EQ(ds.fieldByName("NOME").asString(), QStringLiteral("nº 10"));
  // For i = 10, Decimal(10 × 100 + 5, 2) is 10.05.
  EXPECT_EQ(ds.fieldByName("VALOR").asDecimal(), Decimal(1005, 2));
  EXPECT_EQ(ds.fieldByName("DT").asDate(), QDate(2024, 1, 10));
  // Four moves from ID 10 pass 11, 12 and 13 and land on 20.
  ds.next(); ds.next(); ds.next(); ds.next();
  EXPECT_EQ(ds.fieldByName("NOME").asString(), QStringLiteral("só"));
}

TEST_F(DbLayer, PreparedStatementFailuresLeaveItUsable) {
  // The primary key makes a second ID 1 a key violation.
  conn.executeScript(QStringLiteral("ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);\n"));
  PreparedStatement insert(conn, QStringLiteral("INSERT INTO T (ID, NOME) VALUES (?, ?)"));
  EXPECT_THROW(insert.execute({std::int64_t(5)}), DriverError);                           // too few values
  EXPECT_THROW(insert.execute({std::int64_t(1), QStringLiteral("dup")}), KeyViolation);  // key taken
  // After both failures the same statement still inserts a row.
  EXPECT_EQ(insert.execute({std::int64_t(6), QStringLiteral("seis")}), 1);
  // A statement that cannot be prepared fails in its constructor.
  EXPECT_THROW(PreparedStatement(conn, QStringLiteral("INSERT INTO NOPE VALUES (?)")), DriverError);
  conn.close();
  // Running on a closed connection fails instead of opening it.
  EXPECT_THROW(insert.execute({std::int64_t(7), QStringLiteral("sete")}), DriverError);
}

}  // namespace

namespace {

// A DOUBLE PRECISION amount read as an exact decimal (4 places): the largest
// that 64 bits of units hold, and the next ones, which fail with their value
// instead of reading as zero.
TEST_F(DbLayer, DoubleAmountsAtTheLimitOfAnExactDecimal) {
  struct Caso {
    double valor;
    std::optional<Decimal> esperado;
    const char* mostrado;
  };
  // With 4 places, 922337203685477.5 is 9223372036854775000 units, just under the 64-bit maximum
  // of 9223372036854775807. 922337203685478.0 would be 9223372036854780000, which is past it.
  // 1234.56 is 12345600.
  const Caso casos[] = {
      {922337203685477.5, Decimal(9223372036854775000, 4), nullptr},
      {-922337203685477.5, Decimal(-9223372036854775000, 4), nullptr},
      {922337203685478.0, std::nullopt, "'922337203685478.0000'"},
      {-1e15, std::nullopt, "'-1000000000000000.0000'"},
      {1e300, std::nullopt, "'10000000000000000525047602552044202487"},
      {1234.56, Decimal(12345600, 4), nullptr},
  };
  std::int64_t id = 100;
  for (const Caso& c : casos) {
    // id is incremented before it is bound, so the first case uses 101.
    conn.execute(QStringLiteral("INSERT INTO T (ID, F) VALUES (?, ?)"), {++id, c.valor});
    Dataset ds(conn);
    ds.setCommandText(QStringLiteral("SELECT F FROM T WHERE ID = ?"));
    ds.setParams({id});
    ds.open();
    SCOPED_TRACE(c.valor);
    if (c.esperado) {
      EXPECT_EQ(ds.field(0).asDecimal(), *c.esperado);
    } else {
      try {
        ds.field(0).asDecimal();
        ADD_FAILURE() << "no failure";
      } catch (const platform::ConversionError& e) {
        // The failure quotes the value it could not hold, with four decimals.
        EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.mostrado))) << e.message().toStdString();
      }
    }
  }
}

}  // namespace

namespace {

// A text longer than its parameter takes is refused before it is sent,
// naming the parameter and both lengths; it is never sent cut short.
TEST_F(DbLayer, TextLongerThanItsParameterIsRefused) {
  struct Caso {
    const char* coluna;
    QString texto;
    qsizetype guardado;  // -1: refused
    const char* mensagem;
  };
  const QString a40(40, QLatin1Char('a'));
  const Caso casos[] = {
      {"NOME", a40, 40, nullptr},
      {"NOME", a40 + QStringLiteral("   "), 40, nullptr},  // blanks past the length are dropped
      {"NOME", a40 + QStringLiteral("b"), -1, "aceita um texto de no máximo 40 bytes; o texto dado tem 41 bytes"},
      {"COD", QStringLiteral("abcde"), 5, nullptr},
      {"COD", QStringLiteral("abcdef"), -1, "aceita um texto de no máximo 5 bytes; o texto dado tem 6 bytes"},
      {"OBS", QString(65535, QLatin1Char('x')), 65535, nullptr},
      {"OBS", QString(65536, QLatin1Char('x')), -1, "aceita um texto de no máximo 65535 bytes; o texto dado tem 65536 bytes"},
      {"OBS", QString(70000, QLatin1Char('x')), -1, "aceita um texto de no máximo 65535 bytes; o texto dado tem 70000 bytes"},
  };
  std::int64_t id = 100;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.coluna) + " " + std::to_string(c.texto.size()));
    const QString sql = QStringLiteral("INSERT INTO T (ID, %1) VALUES (?, ?)").arg(QLatin1String(c.coluna));
    ++id;
    if (c.guardado < 0) {
      try {
        // The text is refused before it is sent. The message names the second placeholder
        // ("Parâmetro 2") and gives both byte lengths.
        conn.execute(sql, {id, c.texto});
        ADD_FAILURE() << "no failure";
      } catch (const DriverError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Parâmetro 2"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensagem))) << e.message().toStdString();
      }
      // Prepared once, run many times: the same check, and the statement
      // stays usable.
      PreparedStatement insert(conn, sql);
      EXPECT_THROW(insert.execute({id, c.texto}), DriverError);
      // The same statement, given a one-byte text under the same id, still inserts.
      EXPECT_EQ(insert.execute({id, QStringLiteral("b")}), 1);
      continue;
    }
    conn.execute(sql, {id, c.texto});
    Dataset ds(conn);
    ds.setCommandText(QStringLiteral("SELECT CHAR_LENGTH(%1) FROM T WHERE ID = ?").arg(QLatin1String(c.coluna)));
    ds.setParams({id});
    ds.open();
    EXPECT_EQ(ds.field(0).asInteger(), c.guardado);
  }
  Dataset ds(conn);
  // Every stored OBS has either 1 character (the retries' "b") or 65535. Any length in between
  // would be a refused text stored cut short.
  ds.setCommandText(QStringLiteral("SELECT COUNT(*) FROM T WHERE CHAR_LENGTH(OBS) BETWEEN 2 AND 65534"));
  ds.open();
  EXPECT_EQ(ds.field(0).asInteger(), 0);  // nothing cut short was stored
}

}  // namespace
