// The posting sections of the budget, revenue, expense and credit-opening
// events (sections 1 to 32) against the demo database: entity 4, March 2024
// (database/sql/demo_sections_01_32.sql).
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "TestDb.h"
#include "database/Fixtures.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "xmlgen/Formatting.h"
#include "xmlgen/Generation.h"
#include "xmlgen/PostingQuery.h"
#include "xmlgen/PostingSections.h"

using platform::db::Connection;
using platform::db::Dataset;
using namespace xmlgen;
using xmlgen::testing::dataPath;
using xmlgen::testing::readText;

namespace {

constexpr int kMonth = 3;
const QString kEntity = QStringLiteral("4");

// Sections 1 to 32, in run order.
std::vector<PostingSection> firstSections() {
  std::vector<PostingSection> v;
  for (auto part : {sections01to10, sections11to21, sections22to32}) {
    auto s = part();
    v.insert(v.end(), s.begin(), s.end());
  }
  return v;
}

// One accounting database per test program, in a folder of its own: the
// schema, the demo rows and the rows of these sections.
class DemoDatabase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    const QString file = dir_->filePath(QStringLiteral("VELQ2024.FDB"));
    fixtures::createAccountingDatabase(file);
    fixtures::loadDemoData(file);
    conn_ = std::make_unique<Connection>();
    conn_->params().database = file;
    platform::db::applyCredentials(conn_->params());
    conn_->executeScript(readText(QStringLiteral(TCERA_SOURCE_DIR "/database/sql/demo_sections_01_32.sql")));
  }
  static void TearDownTestSuite() {
    conn_.reset();
    dir_.reset();
  }
  static Connection& conn() { return *conn_; }

 private:
  // The suite's shared database, set up once for all its tests (test-suite wide).
  static inline std::unique_ptr<QTemporaryDir> dir_;
  static inline std::unique_ptr<Connection> conn_;
};

// ---------------------------------------------------------------------------
// Captions and run order
// ---------------------------------------------------------------------------

class CaptionRecorder : public GenerationProgress {
 public:
  void caption(const QString& text) override { captions << text; }
  QStringList captions;
};

TEST_F(DemoDatabase, SectionsRunInOrderUnderTheirCaptions) {
  const QStringList expected = {
      "1-PREVISÃO INICIAL DA RECEITA",
      "2-PREVISÃO ADICIONAL DA RECEITA",
      "4-EMPENHAMENTO DA DESPESA ORÇAMENTÁRIA",
      "6-REQUISIÇÃO DE MATERIAL DE CONSUMO AO ALMOXARIFADO",
      "8-FIXAÇÃO DA DESPESA ORÇAMENTÁRIA",
      "14-RECONHECIMENTO DO FATO GERADOR DA RECEITA ANTES DA ARRECADAÇÃO - CRÉDITOS A CURTO PRAZO",
      "15-ARRECADAÇÃO DA RECEITA APÓS A OCORRÊNCIA DO FATO GERADOR - CRÉDITOS A CURTO PRAZO",
      "16-ARRECADAÇÃO DA RECEITA CONCOMITANTE A OCORRÊNCIA DO FATO GERADOR",
      "18-APROPRIAÇÃO DAS VARIAÇÕES PATRIMONIAIS DIMINUTIVAS, NO LONGO PRAZO, CURTO DA EXECUÇÃO ORÇAMENTÁRIA",
      "19-APROPRIAÇÃO DAS VARIAÇÕES PATRIMONIAIS DIMINUTIVAS, NO LONGO PRAZO, ANTES DA EXECUÇÃO ORÇAMENTÁRIA",
      "22-PAGAMENTO DA DESPESA ORÇAMENTÁRIA",
      "23-DEPRECIAÇÃO ACUMULADA DE BENS MÓVEIS",
      "28-RECONHECIMENTO DE JUROS E ENCARGOS",
      "38-PAGAMENTO DA DESPESA ORÇAMENTÁRIA DE PRECATÓRIOS",
      "42-TRANSFERÊNCIAS FINANCEIRAS CONCEDIDAS",
      "51-APROPRIAÇÃO DOS DESCONTOS RETIDOS NO PAGAMENTO DA DESPESA",
      "53-LIQUIDAÇÃO DA DESPESA ORÇAMENTÁRIA",
      "54-LIQUIDAÇÃO DA DESPESA ORÇAMENTÁRIA E INCORPORAÇÃO DE BENS",
      "55-LIQUIDAÇÃO DA DESPESA ORÇAMENTÁRIA COM INCORPORAÇÃO DE BENS AO ESTOQUE",
      "58-TRANSFERÊNCIAS FINANCEIRAS RECEBIDAS",
      "64-ABERTURA DE CRÉDITO ADICIONAL SUPLEMENTAR POR ANULAÇÃO DE DOTAÇÃO",
      "65-ABERTURA DE CRÉDITO ADICIONAL SUPLEMENTAR POR SUPERÁVIT FINANCEIRO",
      "66-ABERTURA DE CRÉDITO ADICIONAL SUPLEMENTAR POR EXCESSO DE ARRECADAÇÃO",
      "67-ABERTURA DE CRÉDITO ADICIONAL SUPLEMENTAR POR OPERAÇÕES DE CRÉDITO",
      "69-ABERTURA DE CRÉDITO ADICIONAL ESPECIAL POR ANULAÇÃO DE DOTAÇÃO",
      "70-ABERTURA DE CRÉDITO ADICIONAL ESPECIAL POR SUPERÁVIT FINANCEIRO",
      "71 - ABERTURA DE CRÉDITO ADICIONAL ESPECIAL POR EXCESSO DE ARRECADAÇÃO",
      "72-ABERTURA DE CRÉDITO ADICIONAL ESPECIAL POR OPERAÇÕES DE CRÉDITO",
      "74-ABERTURA DE CRÉDITO ADICIONAL EXTRAORDINÁRIO POR ANULAÇÃO DE DOTAÇÃO",
      "75-ABERTURA DE CRÉDITO ADICIONAL EXTRAORDINÁRIO POR SUPERÁVIT FINANCEIRO",
      "76-ABERTURA DE CRÉDITO ADICIONAL EXTRAORDINÁRIO POR EXCESSO DE ARRECADAÇÃO",
      "77-ABERTURA DE CRÉDITO ADICIONAL EXTRAORDINÁRIO POR OPERAÇÕES DE CRÉDITO",
  };
  CaptionRecorder progress;
  QTemporaryDir out;
  Gera_Partida({conn(), out.path(), kMonth, EntityFilter::entity(kEntity), &progress}, firstSections());
  EXPECT_EQ(progress.captions, expected);

  // The registry holds all 64 in run order, numbered 1 to 64: these, then
  // the captions of the 33-64 files' list.
  QStringList all = expected;
  for (const QString& line : readText(dataPath(QStringLiteral("Captions_33_64.txt"))).split(QLatin1Char('\n')))
    if (!line.isEmpty()) all << line;
  const auto registry = postingSections();
  ASSERT_EQ(registry.size(), 64u);
  QStringList captions;
  for (size_t i = 0; i < registry.size(); ++i) {
    EXPECT_EQ(registry[i].number, int(i) + 1);
    captions << registry[i].caption;
  }
  EXPECT_EQ(captions, all);
}

// ---------------------------------------------------------------------------
// The whole posting file of the demo month
// ---------------------------------------------------------------------------

// The file as a list of its partida elements, each with its order key
// (entry number and detail-account kind, as far as the file shows it).
struct Posting {
  QString key;
  QString text;
};

struct PostingFile {
  QString head;
  std::vector<Posting> postings;
  QString tail;
};

PostingFile parsePostings(const QString& text) {
  static const QRegularExpression block(QStringLiteral("[ ]*<partida>.*?</partida>\\n"),
                                        QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression numero(QStringLiteral("<lancamento>\\s*<numero>([^<]*)</numero>"));
  static const QRegularExpression tipo(QStringLiteral("<tipoDeContaCorrente>\\s*<numero>([^<]*)</numero>"));
  PostingFile file;
  qsizetype last = 0;
  auto it = block.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    if (file.postings.empty()) file.head = text.mid(0, m.capturedStart());
    const QString t = m.captured(0);
    file.postings.push_back({numero.match(t).captured(1) + QLatin1Char('/') + tipo.match(t).captured(1), t});
    last = m.capturedEnd();
  }
  if (file.postings.empty()) file.head = text;
  file.tail = text.mid(last);
  return file;
}

// A query orders its rows by entry number and TIPO only; rows that agree in
// both come in the engine's order. Sorting each run of such rows makes two
// files comparable.
std::vector<QString> canonical(const std::vector<Posting>& postings) {
  std::vector<QString> out;
  size_t i = 0;
  while (i < postings.size()) {
    size_t j = i + 1;
    while (j < postings.size() && postings[j].key == postings[i].key) ++j;
    std::vector<QString> run;
    for (size_t k = i; k < j; ++k) run.push_back(postings[k].text);
    std::sort(run.begin(), run.end());
    out.insert(out.end(), run.begin(), run.end());
    i = j;
  }
  return out;
}

QString generatePartida(Connection& conn, const QString& folder) {
  Gera_Partida({conn, folder, kMonth, EntityFilter::entity(kEntity), nullptr}, firstSections());
  return readText(QDir(folder).filePath(QStringLiteral("Partida.xml")));
}

TEST_F(DemoDatabase, PartidaOfTheDemoMonthMatchesTheExpectedFile) {
  QTemporaryDir out;
  const PostingFile actual = parsePostings(generatePartida(conn(), out.path()));
  const PostingFile expected =
      parsePostings(readText(dataPath(QStringLiteral("partida_secoes_01_32.xml"))));
  EXPECT_EQ(actual.head, expected.head);
  EXPECT_EQ(actual.tail, expected.tail);
  const auto a = canonical(actual.postings);
  const auto e = canonical(expected.postings);
  for (size_t i = 0; i < std::min(a.size(), e.size()); ++i) {
    if (a[i] != e[i]) {
      ADD_FAILURE() << "posting " << i + 1 << " differs\nexpected:\n"
                    << e[i].toStdString() << "actual:\n"
                    << a[i].toStdString();
      break;
    }
  }
  EXPECT_EQ(a.size(), e.size());
}

// ---------------------------------------------------------------------------
// Each branch takes its own lines
// ---------------------------------------------------------------------------

// The rows one branch selects on its own, as "NUMERO BALCO NATUREZA VALOR",
// ordered by NUMERO, then as text.
std::vector<QString> branchRows(Connection& conn, const PostingSection& section, int branch) {
  PostingSection one = section;
  one.branches = {section.branches.at(size_t(branch - 1))};
  const BoundQuery q = buildPostingQuery(one, kMonth, EntityFilter::entity(kEntity));
  Dataset ds(conn);
  ds.setCommandText(q.sql);
  ds.setParams(q.params);
  ds.open();
  std::vector<QString> rows;
  for (ds.first(); !ds.eof(); ds.next())
    rows.push_back(ds.fieldByName(QStringLiteral("NUMERO")).asString() + QLatin1Char(' ') +
                   ds.fieldByName(QStringLiteral("BALCO")).asString() + QLatin1Char(' ') +
                   ds.fieldByName(QStringLiteral("NATUREZA")).asString() + QLatin1Char(' ') +
                   fmt::money(ds.fieldByName(QStringLiteral("VALOR")).asDecimal()));
  std::sort(rows.begin(), rows.end(), [](const QString& x, const QString& y) {
    const int nx = x.section(QLatin1Char(' '), 0, 0).toInt(), ny = y.section(QLatin1Char(' '), 0, 0).toInt();
    return nx != ny ? nx < ny : x < y;
  });
  return rows;
}

TEST_F(DemoDatabase, EachBranchTakesExactlyItsOwnLines) {
  const xmlgen::testing::BranchTable table = xmlgen::testing::readBranchTable(QStringLiteral("BranchLines_01_32.txt"));
  ASSERT_FALSE(table.count({0, 0})) << "malformed line: " << table.at({0, 0}).at(0).at(0).toStdString();
  const auto sections = firstSections();
  size_t branches = 0;
  for (const auto& s : sections) branches += s.branches.size();
  ASSERT_EQ(table.size(), branches) << "every branch has its rows in the table";
  for (const auto& [id, months] : table) {
    const PostingSection& s = sections.at(size_t(id.first - 1));
    const QStringList& rows = months.count(kMonth) ? months.at(kMonth) : QStringList();
    std::vector<QString> expected(rows.begin(), rows.end());
    EXPECT_EQ(branchRows(conn(), s, id.second), expected) << "section " << id.first << ", branch " << id.second;
  }
}

// ---------------------------------------------------------------------------
// Detail-account content and what never becomes a posting
// ---------------------------------------------------------------------------

TEST_F(DemoDatabase, DetailContentAndLinesLeftOut) {
  QTemporaryDir out;
  const PostingFile file = parsePostings(generatePartida(conn(), out.path()));
  // Postings found by entry number, account and nature.
  auto find = [&](const QString& numero, const QString& conta, const QString& natureza) {
    std::vector<QString> found;
    static const QRegularExpression content(QStringLiteral("<conteudoContaCorrente>([^<]*)</conteudoContaCorrente>"));
    for (const auto& p : file.postings)
      if (p.text.contains(QStringLiteral("<codigo>") + conta + QStringLiteral("</codigo>")) &&
          p.text.contains(QStringLiteral("<numero>") + numero + QStringLiteral("</numero>")) &&
          p.text.contains(QStringLiteral("<natureza>") + natureza + QStringLiteral("</natureza>")))
        found.push_back(content.match(p.text).captured(1));
    return found;
  };
  struct Case {
    const char* what;
    const char* numero;
    const char* conta;
    const char* natureza;
    std::vector<const char*> contents;  // empty: no posting at all
  };
  const std::vector<Case> cases = {
      // Layout 1: a document of 11 characters gets three blanks before it.
      {"creditor document of 11 characters", "00000000030", "2.1.3.1.1.03.00", "C", {"   123456789092"}},
      // Layout 2: the revenue code, dots removed, is left-filled to 10 digits.
      {"revenue origin codes of 10 and 4 digits", "00000000001", "6.2.1.1.1.01.00", "C",
       {"1122011100100", "0000001610100"}},
      {"revenue origin code of 8 digits", "00000000014", "6.2.1.1.1.01.00", "D", {"0011180111100"}},
      // Layout 3: an action code of 7 digits is cut to its first 6; a location
      // code of 4 characters gives the body 000002 and an empty unit, 000000.
      {"action code of 7 digits, location code of 4 characters", "00000000003", "5.2.2.1.1.01.01", "D",
       {"175120010001005339039100000001000001" "11", "175120010123456339039100000002000000" "11"}},
      // Layout 4, in pieces: function, subfunction, program, action, category
      // (8 from 6), source, body, unit, year, number, type, supplier (14,
      // blank-filled left), supplier type, reference, application.
      {"type OU outside OR/ES/GL/AN (0); supplier document of 18 characters cut to 14", "00000000006",
       "6.2.2.1.3.01.01", "C",
       {"17" "512" "0010" "001005" "33903900" "100" "000001" "000001" "2024" "000000000046" "0" "07.654.321/000" "1"
        "000000000000" "11"}},
      {"reinforcement (5), no supplier (14 blanks, type 2), location code of 4", "00000000007", "6.2.2.1.3.01.01",
       "C",
       {"17" "512" "0010" "001005" "33903900" "100" "000002" "000000" "2024" "000000000045" "5" "              " "2"
        "000000000000" "11"}},
      {"estimate commitment (2)", "00000000019", "6.2.2.1.3.01.01", "D",
       {"17" "512" "0010" "001005" "44905200" "100" "000001" "000001" "2024" "000000000042" "2" "07123456000190" "1"
        "000000000000" "11"}},
      // Layout 5: bank "1" right-filled to 6; no document number: 15 blanks.
      {"bank 1, no document number", "00000000018", "1.1.1.1.1.06.00", "D",
       {"1     " "0320-7" "19004-X     " "3" "               " "3" "100"}},
      // Lines taken by no branch.
      {"account without a chart row", "00000000043", "4.5.1.9.9.01.00", "C", {}},
      {"allocation that does not exist", "00000000008", "6.2.2.1.1.01.00", "D", {}},
      {"reversed allocation line without ANULA", "00000000009", "6.2.2.1.1.01.00", "C", {}},
      {"destination-source line with IE 2", "00000000002", "8.2.1.1.1.01.00", "D", {}},
  };
  for (const auto& c : cases) {
    std::vector<QString> expected;
    for (const char* s : c.contents) expected.push_back(QString::fromUtf8(s));
    auto found = find(QLatin1String(c.numero), QLatin1String(c.conta), QLatin1String(c.natureza));
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.what;
  }
}

}  // namespace
