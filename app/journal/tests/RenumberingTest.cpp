// The journal renumbering gives every line the number the statement-per-entry
// renumbering gives it: the month's entries read as groups, then one UPDATE
// per entry finding its lines by the entry's values. That algorithm is kept
// here as the reference; both run on identical databases and every line's
// number is compared, on hand-made lines with the awkward values (missing
// type, kind, event or key, kind 0, texts equal but for trailing blanks or
// letter case, keys with apostrophes, entities alike but for their type), on
// a large random month, and on the demo installation's journal. The run on
// a thread of its own gives the same numbers, given up it leaves the month
// as it was, and refused for a transaction already open on its connection it
// leaves that one alone.
#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "app/journal/Renumbering.h"
#include "database/testing/TestDatabase.h"
#include "platform/Errors.h"
#include "platform/db/PreparedStatement.h"
#include "platform/testing/PrintQString.h"

namespace {

using platform::db::Connection;
using platform::db::Field;
using platform::db::FieldType;
using platform::db::Value;

// --- The reference: one UPDATE per entry -----------------------------------

Value valorDe(const Field& f) {
  if (f.isNull()) return platform::db::null();
  switch (f.type()) {
    case FieldType::Integer:
    case FieldType::Boolean:
      return std::int64_t(f.asInteger());
    case FieldType::Decimal:
      return f.asDecimal();
    case FieldType::Float:
      return f.asFloat();
    case FieldType::Date:
      return f.asDate();
    case FieldType::Timestamp:
      return f.asDateTime();
    case FieldType::Time:
    case FieldType::Text:
    case FieldType::Blob:
      break;
  }
  return f.asString();
}

std::int64_t inteiro(Connection& c, const QString& sql, const std::vector<Value>& params) {
  platform::db::Dataset ds(c);
  ds.setCommandText(sql);
  ds.setParams(params);
  ds.open();
  ds.first();
  return ds.eof() ? 0 : ds.field(0).asInteger();
}

int renumeracaoPorEntrada(Connection& c, qint64 empresa, int mes) {
  const Value ug = std::int64_t(empresa);
  const Value mesValor = std::int64_t(mes);
  c.startTransaction();
  try {
    std::int64_t numero = 0;
    if (mes > 1)
      numero = inteiro(c, QStringLiteral("select max(coalesce(seq_tirvel,0)) as Cod from Condia_tce where ug = ? and "
                                         "extract(month from datae) = ?"),
                       {ug, std::int64_t(mes - 1)});
    const std::int64_t linhas = inteiro(
        c, QStringLiteral("select count(*) as Linhas from condia_tce where ug = ? and extract(month from datae) = ?"),
        {ug, mesValor});
    platform::db::Dataset grupos(c);
    grupos.setCommandText(QStringLiteral(
        "select B.TIPO AS TipoUnidade, case when a.ie = 0  then 1 else a.ie end as ie, a.datae, "
        "coalesce(a.evento,'NC') Evento, coalesce(a.chave,a.automa,'NC') Chave "
        "from condia_tce a inner join tabempresa b on b.empresa = a.ug "
        "where a.ug = ? and extract(month from a.datae) = ? "
        "group by B.TIPO, a.datae, case when a.ie = 0  then 1 else a.ie end, coalesce(a.evento,'NC'), "
        "coalesce(a.chave,a.automa,'NC') order by 1,2,3,4,5"));
    grupos.setParams({ug, mesValor});
    grupos.open();
    const QString update = QStringLiteral(
        "update condia_tce A set A.seq_tirvel = ? "
        "where ( SELECT B.TIPO FROM TABEMPRESA B WHERE B.EMPRESA = A.UG) is not distinct from ? "
        "and (case when a.ie = 0  then 1 else a.ie end) is not distinct from ? "
        "and a.datae = ? and coalesce(a.evento,'NC') = ? and coalesce(a.chave,a.automa,'NC') = ? "
        "and a.ug = ? and extract(month from a.datae) = ?");
    std::int64_t numeradas = 0;
    for (grupos.first(); !grupos.eof(); grupos.next()) {
      ++numero;
      numeradas += c.execute(update, {numero, valorDe(grupos.field(0)), valorDe(grupos.field(1)),
                                      valorDe(grupos.field(2)), valorDe(grupos.field(3)), valorDe(grupos.field(4)),
                                      ug, mesValor});
    }
    if (numeradas != linhas) throw platform::Error(QStringLiteral("%1 of %2 lines numbered").arg(numeradas).arg(linhas));
    c.commit();
    return grupos.recordCount();
  } catch (...) {
    if (c.inTransaction()) c.rollback();
    throw;
  }
}

// --- Databases ----------------------------------------------------------

const char* const kEmpresas =
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, TRAVA) VALUES (7, 'Prefeitura', 'P', '2024-12-31');\n"
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, TRAVA) VALUES (8, 'Camara', 'C', '2024-12-31');\n"
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, TRAVA) VALUES (20, 'Instituto sem Tipo', NULL, '2024-12-31');\n"
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, TRAVA) VALUES (21, 'Fundo de tipo vazio', '', '2024-12-31');\n";

// (id, entity, kind, date, event, key, automatic key, old number)
const char* const kLinhas =
    // entity 7, February: the highest number is 57, one line has none
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (1, 7, 1, '2024-02-10', 'E1', 'K1', 12);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (2, 7, 1, '2024-02-20', 'E1', 'K2', 57);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (3, 7, 1, '2024-02-21', 'E1', 'K3', NULL);\n"
    // entity 7, March
    // kind 0 is kind 1; a missing kind is a value of its own, ordered first
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (10, 7, 1, '2024-03-05', 'E1', 'K1', 900);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (11, 7, 0, '2024-03-05', 'E1', 'K1', NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (12, 7, NULL, '2024-03-05', 'E1', 'K1', 5);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (13, 7, NULL, '2024-03-05', 'E1', 'K1', 6);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (14, 7, -1, '2024-03-05', 'E1', 'K1', 6);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (15, 7, 2, '2024-03-01', 'E1', 'K1', 6);\n"
    // a missing event is 'NC', and so is a missing key and automatic key
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA) VALUES (20, 7, 1, '2024-03-06', NULL, NULL, NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA) VALUES (21, 7, 1, '2024-03-06', 'NC', 'NC', NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA) VALUES (22, 7, 1, '2024-03-06', NULL, NULL, 'NC');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA) VALUES (23, 7, 1, '2024-03-06', '', '', NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA) VALUES (24, 7, 1, '2024-03-06', 'E1', NULL, '');\n"
    // the key comes from the automatic key when missing
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA) VALUES (30, 7, 1, '2024-03-07', 'E2', NULL, 'A9');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA) VALUES (31, 7, 1, '2024-03-07', 'E2', 'A9', 'ZZ');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA) VALUES (32, 7, 1, '2024-03-07', 'E2', 'A8', 'A9');\n"
    // trailing blanks compare equal, letter case does not; apostrophes, accents, full width
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (40, 7, 1, '2024-03-08', 'E3', 'K1');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (41, 7, 1, '2024-03-08', 'E3 ', 'K1  ');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (42, 7, 1, '2024-03-08', 'e3', 'k1');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (43, 7, 1, '2024-03-08', ' E3', 'K1');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (44, 7, 1, '2024-03-08', 'E3', 'D''AVILA');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (45, 7, 1, '2024-03-08', 'E3', 'AÇÃO ''N''');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (46, 7, 1, '2024-03-08', 'E3', 'ACAO ''N''');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (47, 7, 1, '2024-03-08', '12345678901234567890', "
    "'123456789012345678901234567890');\n"
    // the last day of the month and a line in April, whose number stays
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (50, 7, 1, '2024-03-31', 'E1', 'K1', 1);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (51, 7, 1, '2024-04-01', 'E1', 'K1', 77);\n"
    // entity 8: the same lines as some of entity 7's, another type
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (60, 8, 1, '2024-03-05', 'E1', 'K1', 33);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (61, 8, 0, '2024-03-05', 'E1', 'K1', 34);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (62, 8, NULL, '2024-03-05', 'E1', 'K1', 35);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA) VALUES (63, 8, 1, '2024-03-07', 'E2', NULL, 'A9');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (64, 8, 1, '2024-02-05', 'E1', 'K1', NULL);\n"
    // entity 20 (no type) and 21 (empty type), March
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (70, 20, 1, '2024-03-02', 'E1', 'K1');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (71, 20, NULL, '2024-03-03', 'E1', 'K1');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (72, 20, NULL, '2024-03-02', NULL, NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (73, 20, 0, '2024-03-02', 'E1', 'K1');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (80, 21, 1, '2024-03-02', 'E1', 'K1');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (81, 21, NULL, '2024-03-02', 'E1', 'K1');\n"
    // entity 7, January and December
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (90, 7, 1, '2024-01-15', 'E1', 'K5', 700);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (91, 7, 1, '2024-01-02', 'E1', 'K6', 701);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (92, 7, 9, '2024-12-31', 'E9', 'K9');\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE) VALUES (93, 7, 9, '2024-12-01', 'E9', 'K9');\n";

// Every line's number by id ("" for none).
std::map<qint64, QString> numeros(Connection& c) {
  std::map<qint64, QString> out;
  for (const QStringList& row : testdb::read(c, QStringLiteral("SELECT ID, SEQ_TIRVEL FROM CONDIA_TCE")))
    out[row.value(0).toLongLong()] = row.value(1);
  return out;
}

// Two identical databases: one renumbered by the reference, one by the
// renumbering under test.
struct Par {
  testdb::TestDatabase referencia;
  testdb::TestDatabase nova;
  void run(const QString& script) {
    referencia.run(script);
    nova.run(script);
  }
};

struct Caso {
  const char* nome;
  qint64 empresa;
  int mes;
};

TEST(JournalRenumbering, GivesEveryLineTheNumberOfTheStatementPerEntry) {
  Par par;
  par.run(QString::fromLatin1(kEmpresas));
  par.run(QString::fromUtf8(kLinhas));
  ASSERT_EQ(numeros(par.referencia.conn), numeros(par.nova.conn));

  // In this order, on the same databases: a later month continues from the
  // numbers an earlier case gave.
  const Caso casos[] = {
      {"type P, March after February", 7, 3},
      {"type C, lines alike entity 7's, March", 8, 3},
      {"type C, February, then March again", 8, 2},
      {"type C, March after the new February", 8, 3},
      {"no type", 20, 3},
      {"empty type", 21, 3},
      {"January starts at one", 7, 1},
      {"December", 7, 12},
      {"a month without lines", 7, 5},
      {"April after the renumbered March", 7, 4},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const int esperadas = renumeracaoPorEntrada(par.referencia.conn, caso.empresa, caso.mes);
    int inicio = -1, avancos = 0;
    journal::RenumberingProgress progresso;
    progresso.start = [&](int n) { inicio = n; };
    progresso.advance = [&] { ++avancos; };
    EXPECT_EQ(journal::renumberMonth(par.nova.conn, caso.empresa, caso.mes, progresso), esperadas);
    EXPECT_EQ(inicio, esperadas);
    EXPECT_EQ(avancos, esperadas);
    EXPECT_FALSE(par.nova.conn.inTransaction());
    EXPECT_EQ(numeros(par.nova.conn), numeros(par.referencia.conn));
  }

  // The awkward values do what the reference does with them; spelled out so
  // that a reference that went astray would show too.
  const auto n = numeros(par.nova.conn);
  // March of entity 7 after February's 57: the missing kind first (58); the
  // kind -1 (59); kind 1 (and 0) by date: 05/03 (60), 06/03 by event and key:
  // '' / '' (61), 'E1' / '' (62), 'NC' / 'NC' (63, three lines), ...
  EXPECT_EQ(n.at(12), QStringLiteral("58"));
  EXPECT_EQ(n.at(13), QStringLiteral("58"));
  EXPECT_EQ(n.at(14), QStringLiteral("59"));
  EXPECT_EQ(n.at(10), QStringLiteral("60"));
  EXPECT_EQ(n.at(11), QStringLiteral("60"));
  EXPECT_EQ(n.at(23), QStringLiteral("61"));
  EXPECT_EQ(n.at(24), QStringLiteral("62"));
  EXPECT_EQ(n.at(20), QStringLiteral("63"));
  EXPECT_EQ(n.at(21), QStringLiteral("63"));
  EXPECT_EQ(n.at(22), QStringLiteral("63"));
  EXPECT_EQ(n.at(30), n.at(31));  // key 'A9', from the automatic key or not
  EXPECT_NE(n.at(30), n.at(32));
  EXPECT_EQ(n.at(40), n.at(41));  // trailing blanks
  EXPECT_NE(n.at(40), n.at(42));  // letter case
  EXPECT_NE(n.at(40), n.at(43));  // a leading blank
  EXPECT_NE(n.at(45), n.at(46));
  EXPECT_EQ(n.at(51), QString::number(n.at(15).toInt() + 1));  // April continues March's last (kind 2)
  EXPECT_EQ(n.at(91), QStringLiteral("1"));
  EXPECT_EQ(n.at(90), QStringLiteral("2"));
  EXPECT_EQ(n.at(93), QStringLiteral("1"));  // December after a November without lines
  EXPECT_EQ(n.at(92), QStringLiteral("2"));
  EXPECT_EQ(n.at(70), n.at(73));
  EXPECT_NE(n.at(70), n.at(71));
}

// Random lines over a few values of each column, missing ones among them,
// for three entities and three months; the same lines in both databases.
void linhasAleatorias(Par& par, unsigned semente, int quantas) {
  std::mt19937 gerador(semente);
  auto um = [&](std::initializer_list<Value> valores) {
    return *(valores.begin() + std::uniform_int_distribution<std::size_t>(0, valores.size() - 1)(gerador));
  };
  const Value nulo = platform::db::null();
  auto t = [](const char* s) { return Value(QString::fromLatin1(s)); };
  std::vector<std::vector<Value>> linhas;
  for (int i = 0; i < quantas; ++i) {
    const int mes = std::uniform_int_distribution<int>(2, 4)(gerador);
    const int dia = std::uniform_int_distribution<int>(1, 3)(gerador) * 9;
    linhas.push_back({std::int64_t(1000 + i), um({std::int64_t(7), std::int64_t(8), std::int64_t(20)}),
                      um({nulo, std::int64_t(0), std::int64_t(1), std::int64_t(1), std::int64_t(2)}), QDate(2024, mes, dia),
                      um({nulo, t("E1"), t("E1 "), t("NC"), t("e1"), t("E2"), t("")}),
                      um({nulo, nulo, t("K1"), t("K1 "), t("NC"), t("A1"), t("")}),
                      um({nulo, t("A1"), t("NC"), t("K1"), t("")}), um({nulo, std::int64_t(i % 50)})});
  }
  for (testdb::TestDatabase* banco : {&par.referencia, &par.nova}) {
    banco->conn.startTransaction();
    {
      platform::db::PreparedStatement insere(
          banco->conn, QStringLiteral("INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA, SEQ_TIRVEL) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
      for (const auto& linha : linhas) insere.execute(linha);
    }
    banco->conn.commit();
  }
}

TEST(JournalRenumbering, GivesTheSameNumbersOnARandomMonth) {
  Par par;
  par.run(QString::fromLatin1(kEmpresas));
  linhasAleatorias(par, 22, 3000);
  ASSERT_EQ(numeros(par.referencia.conn), numeros(par.nova.conn));
  for (const Caso& caso : {Caso{"type P", 7, 3}, Caso{"type C", 8, 3}, Caso{"no type", 20, 3}, Caso{"type P, April", 7, 4},
                           Caso{"type P, February", 7, 2}, Caso{"type P, March again", 7, 3}}) {
    SCOPED_TRACE(caso.nome);
    const int esperadas = renumeracaoPorEntrada(par.referencia.conn, caso.empresa, caso.mes);
    EXPECT_GT(esperadas, 10);
    EXPECT_EQ(journal::renumberMonth(par.nova.conn, caso.empresa, caso.mes), esperadas);
    EXPECT_EQ(numeros(par.nova.conn), numeros(par.referencia.conn));
  }
}

}  // namespace

namespace {

// The demo installation's journal: every entity and month with lines, in
// the order of the months.
TEST(JournalRenumbering, GivesTheSameNumbersOnTheDemoJournal) {
  testdb::DemoInstallation referencia(fixtures::Content::Full), nova(fixtures::Content::Full);
  const testdb::Rows meses = testdb::read(
      nova.accounting, QStringLiteral("select distinct extract(month from DATAE), UG from CONDIA_TCE where DATAE is not null "
                                      "order by 1, 2"));
  ASSERT_GE(meses.size(), 2u);
  for (const QStringList& m : meses) {
    SCOPED_TRACE((m[1] + QLatin1Char('/') + m[0]).toStdString());
    const int esperadas = renumeracaoPorEntrada(referencia.accounting, m[1].toLongLong(), m[0].toInt());
    EXPECT_EQ(journal::renumberMonth(nova.accounting, m[1].toLongLong(), m[0].toInt()), esperadas);
    EXPECT_EQ(numeros(nova.accounting), numeros(referencia.accounting));
  }
}

}  // namespace

namespace {

// The run on a thread of its own: the same numbers, its progress and its
// end reported on that thread; the connection free again afterwards.
TEST(JournalRenumberingRun, GivesTheNumbersOfTheReference) {
  Par par;
  par.run(QString::fromLatin1(kEmpresas));
  par.run(QString::fromUtf8(kLinhas));
  for (const Caso& caso : {Caso{"type P, March after February", 7, 3}, Caso{"no type", 20, 3},
                           Caso{"January starts at one", 7, 1}, Caso{"a month without lines", 7, 5}}) {
    SCOPED_TRACE(caso.nome);
    const int esperadas = renumeracaoPorEntrada(par.referencia.conn, caso.empresa, caso.mes);
    int inicio = -1, avancos = 0, fins = 0;
    journal::RenumberingProgress progresso;
    progresso.start = [&](int n) { inicio = n; };
    progresso.advance = [&] { ++avancos; };
    journal::RenumberingRun acerto(par.nova.conn, caso.empresa, caso.mes, progresso, [&] { ++fins; });
    EXPECT_EQ(acerto.result(), esperadas);
    EXPECT_TRUE(acerto.ended());
    EXPECT_EQ(inicio, esperadas);
    EXPECT_EQ(avancos, esperadas);
    EXPECT_EQ(fins, 1);
    EXPECT_FALSE(par.nova.conn.inTransaction());
    EXPECT_EQ(numeros(par.nova.conn), numeros(par.referencia.conn));
  }
}

// Given up while its update waits for a line another transaction holds,
// the run ends without that transaction's end: its statement cancelled,
// its transaction rolled back. The held line is the month's last (lines are
// numbered by key), so that every other line of the month has been written
// when the cancel comes: none of them keeps its new number. A later
// renumbering of the month works.
TEST(JournalRenumberingRun, GivenUpLeavesTheMonthAsItWas) {
  testdb::TestDatabase banco;
  banco.run(QString::fromLatin1(kEmpresas));
  banco.run(QString::fromUtf8(kLinhas));
  const auto antes = numeros(banco.conn);
  testdb::RowLock trava(banco.file, QStringLiteral("UPDATE CONDIA_TCE SET SEQ_TIRVEL = SEQ_TIRVEL WHERE ID = 50"));

  // March of entity 7: 23 lines in 17 entries; the progress reaches 16
  // entries with the 22nd line, the one before the held one.
  std::atomic<int> avancos{0};
  int fins = 0;
  journal::RenumberingProgress progresso;
  progresso.advance = [&] { ++avancos; };
  {
    journal::RenumberingRun acerto(banco.conn, 7, 3, progresso, [&] { ++fins; });
    while (avancos < 16) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The update of the held line waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(acerto.ended());
    acerto.cancel();
    EXPECT_TRUE(acerto.ended());
    EXPECT_THROW(acerto.result(), platform::Abort);
  }
  EXPECT_EQ(avancos, 16);
  EXPECT_EQ(fins, 1);
  EXPECT_FALSE(banco.conn.inTransaction());
  trava.release();
  EXPECT_EQ(numeros(banco.conn), antes);

  EXPECT_EQ(journal::renumberMonth(banco.conn, 7, 3), 17);
  EXPECT_EQ(numeros(banco.conn).at(12), QStringLiteral("58"));
}

// Asked while another transaction is open on its connection (a generation
// run's snapshot, between two of its reads), the renumbering is refused with
// the connection's words and leaves that transaction to its owner: still
// open, still reading the database as it was when it began (a number another
// connection committed since stays unseen), ended as its owner ends it. The
// month keeps its numbers. Both ways in: the renumbering itself and its run
// on a thread of its own.
TEST(JournalRenumberingRun, RefusedWhileAnotherTransactionIsOpenLeavesThatOneAlone) {
  const struct {
    const char* nome;
    std::function<int(Connection&)> renumera;
  } casos[] = {
      {"renumberMonth", [](Connection& c) { return journal::renumberMonth(c, 7, 3); }},
      {"on a thread of its own", [](Connection& c) { return journal::RenumberingRun(c, 7, 3).result(); }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    testdb::TestDatabase banco;
    banco.run(QString::fromLatin1(kEmpresas));
    banco.run(QString::fromUtf8(kLinhas));
    const auto antes = numeros(banco.conn);
    banco.conn.startSnapshot();
    ASSERT_EQ(numeros(banco.conn), antes);
    {
      Connection outra;
      outra.params() = banco.conn.params();
      outra.execute(QStringLiteral("UPDATE CONDIA_TCE SET SEQ_TIRVEL = 999 WHERE ID = 51"));
      outra.close();
    }
    try {
      caso.renumera(banco.conn);
      ADD_FAILURE() << "not refused";
    } catch (const platform::db::DriverError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("Já existe uma transação ativa"));
    }
    ASSERT_TRUE(banco.conn.inTransaction());
    EXPECT_EQ(numeros(banco.conn), antes);
    banco.conn.commit();
    auto depois = antes;
    depois[51] = QStringLiteral("999");
    EXPECT_EQ(numeros(banco.conn), depois);
  }
}

}  // namespace
