// Detail-account layouts, the row-writing rules and the XML text rules, on
// single rows selected from literals.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QXmlStreamWriter>
#include <map>
#include <random>

#include "TestDb.h"
#include "platform/Errors.h"
#include "platform/db/Dataset.h"
#include "platform/text/Funcoes.h"
#include "xmlgen/Generation.h"
#include "xmlgen/PostingQuery.h"
#include "xmlgen/XmlListWriter.h"

using namespace xmlgen;
using namespace xmlgen::testing;

namespace {

// One result row with every posting column: the given SQL expressions, null
// for the rest.
class Row : public ::testing::Test {
 protected:
  // Each test gets its own database and builds its result rows from literals only, so no table
  // data is needed.
  TestDb db{false};
  // Held by pointer so that each call to select replaces the dataset whole; partida and
  // contaCorrente read whichever single row was selected last.
  std::unique_ptr<platform::db::Dataset> ds;

  // Builds one select column per Column value from 0 through VALOR, in enum order, each aliased by
  // columnName, and reads it from RDB$DATABASE, which gives exactly one row. For a map holding
  // only VALOR, every earlier column is the null cast and the last column is the given expression.
  void select(const std::map<Column, QString>& values) {
    QStringList cols;
    for (int i = 0; i <= int(Column::VALOR); ++i) {
      const auto c = Column(i);
      const auto it = values.find(c);
      // A column missing from the map is a null typed as varchar(20); a given entry is pasted into
      // the SQL as written, so it must be a valid SQL expression, quotes included.
      cols << (it == values.end() ? QStringLiteral("cast(null as varchar(20))") : it->second) +
                  QStringLiteral(" as ") + columnName(c);
    }
    // The earlier dataset, if any, is destroyed here, so a PartidaWriter built on it must not
    // outlive the next select.
    ds = std::make_unique<platform::db::Dataset>(db.conn);
    ds->setCommandText(QStringLiteral("select ") + cols.join(QStringLiteral(", ")) +
                       QStringLiteral(" from RDB$DATABASE"));
    ds->open();
  }

  // The partida written for the row under a section's rules.
  QString partida(const PostingSection& section) {
    const QString path = QDir(db.out).filePath(QStringLiteral("row.xml"));
    {
      // The writer lives in its own scope and commits before the file is read. Without commit
      // nothing is put in place, as WritesWholeOrNothing shows.
      XmlListWriter xml(path);
      PartidaWriter(*ds, section).write(xml);
      xml.commit();
    }
    const QString text = readText(path);
    // Cuts from the first "<partida>" to the end of the first "</partida>"; 10 is the length of
    // that closing tag, so the result keeps both tags and the indentation between them.
    const qsizetype from = text.indexOf(QStringLiteral("<partida>"));
    return text.mid(from, text.indexOf(QStringLiteral("</partida>")) + 10 - from);
  }
};

TEST_F(Row, LayoutsHaveTheirFixedWidthsAndFills) {
  using C = Column;
  struct Case {
    const char* what;
    std::map<Column, QString> values;
    int layout;
    QString content;
  };
  // Layout numbers are those passed to contaCorrente. In layout 2, '4321' is zero-filled on the
  // left to 10 and the source '101' follows, giving 13 characters. In layout 8 the same code is
  // zero-filled to 8 and then padded with two zeros on the right, so "00004321" plus "00" plus
  // "101". The creditor document takes 14 blank-filled characters and is cut at 14; the creditor
  // type follows, and a null type writes "0".
  const Case cases[] = {
      {"creditor document of 11 characters", {{C::CREDOR_DOCUMENTO, "'12345678901'"}, {C::CREDOR_TIPO, "'2'"}}, 1,
       QStringLiteral("   123456789012")},
      {"creditor document of 18 characters is cut", {{C::CREDOR_DOCUMENTO, "'123456789012345678'"}}, 1,
       QStringLiteral("123456789012340")},
      {"accented creditor document keeps 14 characters", {{C::CREDOR_DOCUMENTO, "'São João'"}}, 1,
       QStringLiteral("      São João0")},
      {"revenue code left-filled to 10", {{C::RECEITA_COD, "'4321'"}, {C::RECEITA_FONTE, "'101'"}}, 2,
       QStringLiteral("0000004321101")},
      {"8-digit revenue code right-filled to 10", {{C::RECEITA_COD, "'4321'"}, {C::RECEITA_FONTE, "'101'"}}, 8,
       QStringLiteral("0000432100101")},
      {"8-digit form cuts a longer code", {{C::RECEITA_COD, "'1234567890'"}}, 8, QStringLiteral("1234567890000")},
      {"allocation: action cut to 6, null parts zero-filled",
       {{C::DOTAC_ACAO, "'1234567'"}, {C::DOTAC_FUNCAO, "'4'"}, {C::DOTAC_UNIDADE, "'0000'||''"}}, 3,
       QStringLiteral("04") + QStringLiteral("000") + QStringLiteral("0000") + QStringLiteral("123456") +
           QStringLiteral("000000") + QStringLiteral("000") + QStringLiteral("000000") + QStringLiteral("000000") +
           QStringLiteral("00")},
      {"expense: category right-filled to 8, null commitment type 0",
       {{C::DESPESA_CATEGORIA, "'339030'"}, {C::DESPESA_FORNEC_DOCUMENTO, "'1234'"}, {C::DESPESA_EMP_ANO, "2024"}}, 4,
       QStringLiteral("000000000000000") + QStringLiteral("33903000") + QStringLiteral("000000000000000") +
           QStringLiteral("2024000000000000") + QStringLiteral("0") + QStringLiteral("          1234") +
           QStringLiteral("0000000000000") + QStringLiteral("00")},
      {"bank movement: texts right-filled with blanks",
       {{C::MOV_BANCO, "'1'"}, {C::MOV_CONTA, "'12345-6'"}, {C::MOV_DOCUMENTO, "'DOC.1/2'"}}, 5,
       QStringLiteral("1     ") + QStringLiteral("      ") + QStringLiteral("12345-6     ") + QStringLiteral("0") +
           QStringLiteral("DOC.1/2        ") + QStringLiteral("0") + QStringLiteral("000")},
      {"destination source", {{C::DESTINACAO_FONTE, "'1'||'01'"}}, 6, QStringLiteral("101")},
      {"payables: category as a plain number of 6",
       {{C::DESPESA_CATEGORIA, "'339030'"}, {C::DESPESA_EMP_NRO, "42"}}, 7,
       QStringLiteral("00000339030000") + QStringLiteral("0000") + QStringLiteral("000000000042")},
      {"number cleaning: dots, blanks and accents out, letters kept", {{C::DESTINACAO_FONTE, "'a.b '"}}, 6,
       QStringLiteral("0AB")},
  };
  // Each case selects a fresh row. A default PostingSection is enough because the layout is passed
  // to contaCorrente directly, not chosen by a rule.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    select(c.values);
    PostingSection s;
    const QString content = PartidaWriter(*ds, s).contaCorrente(c.layout);
    EXPECT_EQ(content, c.content);
  }
}

// Layout 0 means the rule gives no layout for that TIPO. The eleventh entry checks " 4 ", which
// every rule treats exactly as "4", so blanks around TIPO do not change the choice.
TEST(ContentRules, PickTheLayoutByTipo) {
  using R = ContentRule;
  // TIPO "0".."9" and " 4 " for each rule: the layout (8: revenue code of 8 digits).
  const std::pair<R, std::array<int, 11>> rules[] = {
      {R::Layout2, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      {R::Layout7, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
      {R::Empty, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {R::ByTipo1to6, {0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 4}},
      {R::ByTipo1to6Revenue8, {0, 1, 8, 3, 4, 5, 6, 0, 0, 0, 4}},
      {R::ByTipo1to7, {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 4}},
      {R::ByTipo1235_47AsLayout7, {0, 1, 2, 3, 7, 5, 6, 7, 0, 0, 7}},
      {R::Layout1ForTipo1, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {R::ByTipo3and6, {0, 0, 0, 3, 0, 0, 6, 0, 0, 0, 0}},
  };
  // Every rule is checked for every TIPO from 0 to 9, so a rule that should leave a TIPO without a
  // layout is tested as well as those that pick one.
  for (const auto& [rule, layouts] : rules) {
    for (int t = 0; t <= 9; ++t) EXPECT_EQ(PartidaWriter::layoutFor(rule, QString::number(t)), layouts[t]) << t;
    EXPECT_EQ(PartidaWriter::layoutFor(rule, QStringLiteral(" 4 ")), layouts[10]);
  }
}

// In the first row, TIPO "0" under UnlessZero writes no tipoDeContaCorrente element. The number
// 987 is zero-filled to 11 digits, and the trailing blanks of 'ESTORNO  ' are dropped. That row's
// expected text also has no indicadorSuperavitFinanceiro element, even though ISF is 'F'.
TEST_F(Row, TipoZeroAndUnknownTipoUnderTheByTipoRule) {
  PostingSection s;
  s.content = ContentRule::ByTipo1to6;
  s.tipoConta = TipoContaRule::UnlessZero;
  s.tipoLanc = TipoLancRule::FromColumn;
  select({{Column::TIPO, "'0'"}, {Column::NUMERO, "987"}, {Column::TIPO_LANC, "'ESTORNO  '"},
          {Column::BALCO, "'3.3.1.1.1.01.00'"}, {Column::NATUREZA, "'D'"}, {Column::ISF, "'F'"},
          {Column::VALOR, "cast(1234.5 as numeric(15,2))"}});
  EXPECT_EQ(partida(s), QStringLiteral(
                            "<partida>\n    <contaContabil>\n      <codigo>3.3.1.1.1.01.00</codigo>\n"
                            "    </contaContabil>\n    <conteudoContaCorrente/>\n    <natureza>D</natureza>\n"
                            "    <lancamento>\n      <numero>00000000987</numero>\n"
                            "      <tipoDeLancamento>ESTORNO</tipoDeLancamento>\n    </lancamento>\n"
                            "    <valor>1234.50</valor>\n  </partida>"));
  // TIPO "9" has no layout under ByTipo1to6, so the content is empty while tipoDeContaCorrente
  // still carries 9. A 12-digit number is kept whole rather than cut to 11, and a null ISF writes
  // an empty indicadorSuperavitFinanceiro element.
  select({{Column::TIPO, "'9'"}, {Column::NUMERO, "123456789012"}, {Column::TIPO_LANC, "'ORDINARIO'"},
          {Column::BALCO, "'2.1.1.1.1.01.00'"}, {Column::NATUREZA, "'C'"},
          {Column::VALOR, "cast(-7 as numeric(15,2))"}});
  EXPECT_EQ(partida(s), QStringLiteral(
                            "<partida>\n    <contaContabil>\n      <codigo>2.1.1.1.1.01.00</codigo>\n"
                            "    </contaContabil>\n    <conteudoContaCorrente/>\n    <tipoDeContaCorrente>\n"
                            "      <numero>9</numero>\n    </tipoDeContaCorrente>\n    <natureza>C</natureza>\n"
                            "    <indicadorSuperavitFinanceiro/>\n    <lancamento>\n"
                            "      <numero>123456789012</numero>\n      <tipoDeLancamento>ORDINARIO</tipoDeLancamento>\n"
                            "    </lancamento>\n    <valor>-7.00</valor>\n  </partida>"));
}

// The expected texts show the value rules. Null writes 0.00, and 0.1 + 0.2 in numeric(18,4) gives
// exactly 0.30. The value 2.675 rounds up to 2.68. A value of -0.004 becomes 0.00 with no minus
// sign, and an 18-digit value keeps every digit.
TEST_F(Row, ValueIsExactWithTwoDecimalsAndAPoint) {
  PostingSection s;
  const std::pair<const char*, const char*> cases[] = {
      {"cast(1234.5 as numeric(15,2))", "1234.50"},
      {"cast(-7 as numeric(15,2))", "-7.00"},
      {"cast(null as numeric(15,2))", "0.00"},
      {"cast(92233720368547.75 as numeric(18,2))", "92233720368547.75"},
      {"cast(0.1 as numeric(18,4)) + cast(0.2 as numeric(18,4))", "0.30"},
      {"cast(2.675 as numeric(18,3))", "2.68"},
      {"cast(-0.004 as numeric(18,3))", "0.00"},
  };
  for (const auto& [expr, text] : cases) {
    select({{Column::VALOR, QString::fromUtf8(expr)}});
    const QString p = partida(s);
    EXPECT_TRUE(p.contains(QStringLiteral("<valor>") + QString::fromUtf8(text) + QStringLiteral("</valor>")))
        << expr << " -> " << p.toStdString();
  }
}

// U+0001, U+000B, U+FFFE and the lone high surrogate U+D800 are dropped. Tab, newline, ç, € and
// the valid surrogate pair (one astral character) are kept unchanged.
TEST(XmlText, ForbiddenCharactersAreLeftOutAndTheRestKept) {
  const QString text = QStringLiteral("a") + QChar(0x01) + QChar(0x0B) + QStringLiteral("\tb\nc") + QChar(0xFFFE) +
                       QChar(0xD800) + QStringLiteral("ç€") + QChar(0xD83D) + QChar(0xDE00);
  EXPECT_EQ(xmlSafe(text), QStringLiteral("a\tb\ncç€") + QChar(0xD83D) + QChar(0xDE00));
}

// Each document is written twice: by XmlListWriter and by a QXmlStreamWriter with two-space auto
// formatting into memory. The test then requires byte-equal files.
TEST(XmlFile, LayoutIsTheQtStreamWritersWithAutomaticFormatting) {
  // Random documents written both ways: elements nested and empty, texts
  // with reserved, forbidden, accented and astral characters and carriage
  // returns (as character references), and more than one block of output.
  // The writer's own count of what it wrote is the file's: its lines as a
  // line count reads them, and its size.
  const QString pool = QStringLiteral("ab <>&\"'\r\n\té€") + QChar(0x01) + QChar(0xFFFE) + QChar(0xD800) +
                       QChar(0xD83D) + QChar(0xDE00);
  // A fixed seed makes the 60 random documents the same on every run, so a failure can be
  // reproduced by its document number.
  std::mt19937 random(7);
  auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
  QTemporaryDir dir;
  for (int doc = 0; doc < 60; ++doc) {
    SCOPED_TRACE(doc);
    const QString path = dir.filePath(QStringLiteral("d.xml"));
    QByteArray expected;
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter qt(&buffer);
    qt.setAutoFormatting(true);
    qt.setAutoFormattingIndent(2);
    qt.writeStartDocument(QStringLiteral("1.0"));
    qt.writeStartElement(QStringLiteral("lista"));
    qint64 lines = -1, bytes = -1;
    {
      XmlListWriter ours(path);
      int depth = 0;
      // Document 0 takes 40000 steps so that its output spans more than one block of the writer;
      // the other documents are small and varied.
      const int steps = doc == 0 ? 40000 : pick(60);
      for (int i = 0; i < steps; ++i) {
        const int what = pick(4);
        const QString name = QStringLiteral("e%1").arg(pick(3));
        // Nesting is capped at depth 4, and an end is only issued inside an open element. That
        // keeps both writers' element stacks valid.
        if (what == 0 && depth < 4) {
          ours.begin(name);
          qt.writeStartElement(name);
          ++depth;
        } else if (what == 1 && depth > 0) {
          ours.end();
          qt.writeEndElement();
          --depth;
        } else {
          QString value;
          for (int k = pick(8); k > 0; --k) value += pool.at(pick(int(pool.size())));
          ours.text(name, value);
          qt.writeStartElement(name);
          // The Qt side mirrors XmlListWriter's text handling by hand. It applies xmlSafe first,
          // then splits on carriage returns and writes each one as the reference "&#13;" between
          // the pieces. Empty pieces are skipped, so a value with no text writes an empty element.
          const QStringList parts = xmlSafe(value).split(QChar(0x0D));
          for (qsizetype p = 0; p < parts.size(); ++p) {
            if (p > 0) qt.writeEntityReference(QStringLiteral("#13"));
            if (!parts[p].isEmpty()) qt.writeCharacters(parts[p]);
          }
          qt.writeEndElement();
        }
        ours.check();
      }
      ours.commit();
      // The counts are taken after commit and must match a line count of the finished file and the
      // size of the Qt output.
      lines = ours.lineBreaks();
      bytes = ours.bytes();
    }
    qt.writeEndDocument();
    // ASSERT stops this document at the first byte mismatch, so the two count checks only run on
    // identical files.
    ASSERT_EQ(readBytes(path), expected);
    EXPECT_EQ(lines, Funcoes::ContaLinhasArquivo(path));
    EXPECT_EQ(bytes, expected.size());
  }
}

TEST(XmlFile, WritesWholeOrNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Lancamento.xml"));
  {
    XmlListWriter xml(path);
    xml.begin(QStringLiteral("lancamento"));
    xml.text(QStringLiteral("historico"), QStringLiteral(" <a & b> \"c\" 'd' é\r\n "));
    xml.text(QStringLiteral("vazio"), QString());
    xml.end();
    xml.commit();
  }
  // The expected bytes show the escaping: <, > and & are escaped and the double quote becomes
  // &quot;, while the apostrophe stays literal. The carriage return becomes &#13;, and an empty
  // text writes a self-closing element.
  EXPECT_EQ(readBytes(path),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lista>\n  <lancamento>\n"
                           "    <historico> &lt;a &amp; b&gt; &quot;c&quot; 'd' é&#13;\n </historico>\n"
                           "    <vazio/>\n  </lancamento>\n</lista>\n")
                .toUtf8());
  {
    // Abandoned before commit (a failure half-way): the earlier file stays.
    XmlListWriter xml(path);
    // The writer is destroyed without commit, as a failure half-way would leave it.
    xml.begin(QStringLiteral("lancamento"));
  }
  EXPECT_TRUE(readText(path).contains(QStringLiteral("<vazio/>")));
  // Hidden files are listed too, so any leftover working file from the abandoned write would show
  // up here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Lancamento.xml")});
}

TEST(XmlFile, AFileThatCannotBePutInPlaceFailsTheCommit) {
  QTemporaryDir dir;
  // A folder stands where the file should go: the finished text cannot replace it.
  const QString path = dir.filePath(QStringLiteral("Partida.xml"));
  // A directory is created at the target path, so replacing it with the finished file must fail.
  ASSERT_TRUE(QDir().mkpath(path));
  EXPECT_THROW(
      {
        XmlListWriter xml(path);
        xml.text(QStringLiteral("historico"), QStringLiteral("texto"));
        xml.commit();
      },
      platform::InOutError);
  // The failed commit leaves the directory in place, and no file of any kind is left in the
  // folder.
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

}  // namespace
