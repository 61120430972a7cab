// Configuration window: the entity and month lists, the checks before a
// renumbering, the renumbering of a month's journal lines on a real
// database (on a thread of its own, the window answering and locked
// meanwhile, given up when the window or its module goes), the group
// membership list and the responsible-person page.
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

#include "database/testing/TestDatabase.h"
#include "app/data/MainDataModule.h"
#include "app/ui/PartsBar.h"
#include "app/windows/ConfigWindow.h"
#include "app/data/ConfigDataModule.h"
#include "platform/ui/Messages.h"
#include "platform/ui/BoxNotices.h"
#include "app/startup/ExceptionHandler.h"
#include "platform/Errors.h"

#include "app/tests/qt/WindowControls.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowActive;
using platform::testing::waitUntil;

using xmlgen::testing::ctl;
using app::TFrmConfig;
using platform::ui::MessageRecorder;
using platform::ui::MsgIcon;

namespace {

const char* const kEmpresas =
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, INCORPORADO, TRAVA, TRAVADIARIO) VALUES\n"
    "  (7, 'Prefeitura Municipal', 'P', NULL, '2024-12-31', NULL);\n"
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, INCORPORADO, TRAVA) VALUES (1000, 'Câmara Municipal', 'C', 'N', '2024-12-31');\n"
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, TRAVA) VALUES (10000, 'Fundo de Saúde', 'F', '2024-12-31');\n"
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, INCORPORADO, TRAVA) VALUES (12, 'Autarquia Extinta', 'A', 'S', '2024-12-31');\n"
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, TRAVA) VALUES (20, 'Instituto sem Tipo', NULL, '2024-12-31');\n"
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, TRAVA) VALUES (30, 'Diretoria sem Diário', 'P', NULL);\n"
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, TRAVA) VALUES (40, 'Entidade Lançada até Fevereiro', 'P', '2024-02-29');\n"
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, TRAVA, TRAVADIARIO) VALUES (50, 'Entidade Travada no Diário', 'P', '2024-12-31', '2024-04-30');\n";

// Journal lines: (id, entity, kind, date, event, key, automatic key, number).
const char* const kLinhas =
    // entity 7, February: highest number 57
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (1, 7, 1, '2024-02-10', 'E1', 'K1', 12);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (2, 7, 1, '2024-02-20', 'E1', 'K2', 57);\n"
    // entity 7, March (old numbers that the renumbering replaces)
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (10, 7, 1, '2024-03-05', 'E1', 'K1', 900);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (11, 7, 1, '2024-03-05', 'E1', 'K1', 901);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (12, 7, 0, '2024-03-05', 'E1', 'K1', NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA, SEQ_TIRVEL) VALUES (13, 7, 1, '2024-03-04', 'E2', NULL, 'A9', 902);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, AUTOMA, SEQ_TIRVEL) VALUES (14, 7, 2, '2024-03-01', NULL, NULL, NULL, 903);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (15, 7, 1, '2024-03-10', 'E3', 'D''AVILA', 904);\n"
    // entity 7, January and April
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (20, 7, 1, '2024-01-15', 'E1', 'K5', 700);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (21, 7, 1, '2024-01-02', 'E1', 'K6', 701);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (22, 7, 1, '2024-04-01', 'E1', 'K7', NULL);\n"
    // entity 1000, March; entity 10000, February and March
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (30, 1000, 1, '2024-03-05', 'E1', 'K1', 999);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (31, 10000, 1, '2024-02-05', 'E1', 'K1', 4);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (32, 10000, 1, '2024-03-06', 'E1', 'K2', NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (33, 10000, 1, '2024-03-07', 'E1', 'K3', NULL);\n"
    // entity 20 (no type), March
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (40, 20, 1, '2024-03-02', 'E1', 'K1', NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (41, 20, NULL, '2024-03-03', 'E1', 'K1', NULL);\n"
    // entities 40 and 50 in February, March and April
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (50, 40, 1, '2024-02-03', 'E1', 'K1', NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (51, 40, 1, '2024-03-03', 'E1', 'K1', NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (60, 50, 1, '2024-03-03', 'E1', 'K1', NULL);\n"
    "INSERT INTO CONDIA_TCE (ID, UG, IE, DATAE, EVENTO, CHAVE, SEQ_TIRVEL) VALUES (61, 50, 1, '2024-04-03', 'E1', 'K1', NULL);\n";

const char* const kGrupos =
    "INSERT INTO TABEMPGRUPO (GRUPO, DESCRICAO) VALUES (1, 'Consolidado');\n"
    "INSERT INTO TABEMPGRUPO (GRUPO, DESCRICAO) VALUES (2, 'Vazio');\n"
    "INSERT INTO TABEMPREL (GRUPO, EMPRESA) VALUES (1, 12);\n"
    "INSERT INTO TABEMPREL (GRUPO, EMPRESA) VALUES (1, 15);\n"
    "INSERT INTO TABEMPREL (GRUPO, EMPRESA) VALUES (1, 40);\n";

QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

class ConfigWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<testdb::TestDatabase> banco;
  std::unique_ptr<app::Tdm_Config> dmConfig;

  // Every journal line's number, by id ("" for NULL).
  std::map<int, QString> numeros() {
    std::map<int, QString> out;
    platform::db::Dataset ds(banco->conn);
    ds.setCommandText(QStringLiteral("SELECT ID, SEQ_TIRVEL FROM CONDIA_TCE ORDER BY ID"));
    ds.open();
    for (ds.first(); !ds.eof(); ds.next()) out[int(ds.field(0).asInteger())] = ds.field(1).asString();
    return out;
  }

  std::unique_ptr<TFrmConfig> abreJanela() {
    auto janela = std::make_unique<TFrmConfig>(nullptr, dmConfig.get());
    janela->show();
    return janela;
  }

  // "Confirmar", and the window's end of the renumbering it started (its
  // message shown, the window unlocked); at once when its checks refuse.
  static bool confirma(TFrmConfig& j) {
    ctl<app::RzBitBtn>(&j, "BtnOkDiario")->click();
    return waitUntil([&] { return !j.emAcerto(); });
  }

  static void escolhe(TFrmConfig& j, int mes, const QString& entidadeInicio) {
    ctl<QComboBox>(&j, "ComboMes")->setCurrentIndex(mes - 1);
    for (int i = 0; i < ctl<app::RzComboBox>(&j, "ComboEmpresaSeqDiario")->count(); ++i)
      if (ctl<app::RzComboBox>(&j, "ComboEmpresaSeqDiario")->itemText(i).startsWith(entidadeInicio)) {
        ctl<app::RzComboBox>(&j, "ComboEmpresaSeqDiario")->setCurrentIndex(i);
        return;
      }
    QFAIL(qPrintable(QStringLiteral("entity not listed: ") + entidadeInicio));
  }

 private slots:
  void initTestCase() {
    platform::ui::setApplicationTitle(u("TCE-RA [ZORBI]"));
    // As in the program: the application's handler words the failures it
    // is handed, in message boxes.
    app::DefineAvisosAplicacao(&platform::ui::boxNotices());
    app::InstalaTratamentoExcecao();
  }

  void init() {
    banco = std::make_unique<testdb::TestDatabase>();
    banco->run(QString::fromUtf8(kEmpresas));
    banco->run(QString::fromUtf8(kLinhas));
    banco->run(QString::fromUtf8(kGrupos));
    dmConfig = std::make_unique<app::Tdm_Config>(banco->conn);
  }

  void cleanup() {
    dmConfig.reset();
    banco.reset();
  }

  void listsShowMonthsAndEntitiesByName() {
    auto j = abreJanela();
    QCOMPARE(ctl<QTabWidget>(&*j, "RzPageControl1")->currentWidget(), ctl<QWidget>(&*j, "TabSheet1"));
    QCOMPARE(ctl<QTabWidget>(&*j, "RzPageControl1")->tabText(0), u("Sequência Diário"));
    QVERIFY(!ctl<QTabWidget>(&*j, "RzPageControl1")->isTabVisible(1));
    QCOMPARE(ctl<QComboBox>(&*j, "ComboMes")->count(), 12);
    QCOMPARE(ctl<QComboBox>(&*j, "ComboMes")->itemText(0), u("01 - JANEIRO"));
    QCOMPARE(ctl<QComboBox>(&*j, "ComboMes")->itemText(2), u("03 - MARÇO"));
    QCOMPARE(ctl<QComboBox>(&*j, "ComboMes")->itemText(11), u("12 - DEZEMBRO"));
    QCOMPARE(ctl<QComboBox>(&*j, "ComboMes")->currentIndex(), -1);
    QCOMPARE(ctl<app::RzBitBtn>(&*j, "BtnOkDiario")->text(), u("&Confirmar"));
    QCOMPARE(ctl<app::RzBitBtn>(&*j, "BtnCancelDiario")->text(), u("Cancela&r"));

    // Ordered by name, incorporated entities left out, letters a-z upper-cased.
    QStringList itens;
    for (int i = 0; i < ctl<app::RzComboBox>(&*j, "ComboEmpresaSeqDiario")->count(); ++i) itens << ctl<app::RzComboBox>(&*j, "ComboEmpresaSeqDiario")->itemText(i);
    QCOMPARE(itens, (QStringList{u("1000-CâMARA MUNICIPAL"), u("0030-DIRETORIA SEM DIáRIO"),
                                 u("0040-ENTIDADE LANçADA ATé FEVEREIRO"), u("0050-ENTIDADE TRAVADA NO DIáRIO"),
                                 u("10000-FUNDO DE SAúDE"), u("0020-INSTITUTO SEM TIPO"), u("0007-PREFEITURA MUNICIPAL")}));
    QCOMPARE(ctl<app::RzComboBox>(&*j, "ComboEmpresaSeqDiario")->currentIndex(), -1);

    // The responsible-person page lists every entity by code.
    QCOMPARE(ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->count(), 8);
    QCOMPARE(ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->itemText(0), u("7 - Prefeitura Municipal"));
    QCOMPARE(ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->itemData(0).toString(), u("7"));
    QCOMPARE(ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->currentIndex(), -1);
  }

  void checksRefuseBeforeAnythingIsWritten_data() {
    QTest::addColumn<int>("mes");
    QTest::addColumn<QString>("entidade");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("no month") << 0 << u("0007") << u("Informe o Mês!!!");
    QTest::newRow("no entity") << 3 << QString() << u("Informe a Entidade!!!");
    QTest::newRow("journal never posted") << 3 << u("0030") << u("Diário Razão não lançado para a Entidade");
    QTest::newRow("posted up to February, March asked")
        << 3 << u("0040") << u("Diário Razão não Lançado para o Mês");
    QTest::newRow("journal locked until April, March asked")
        << 3 << u("0050")
        << u("Não é possivel acertar a numeração do lançamentos do diario, pois o mesmo esta travado até 30/04/2024");
  }

  void checksRefuseBeforeAnythingIsWritten() {
    QFETCH(int, mes);
    QFETCH(QString, entidade);
    QFETCH(QString, mensagem);
    const auto antes = numeros();
    auto j = abreJanela();
    if (mes > 0) ctl<QComboBox>(&*j, "ComboMes")->setCurrentIndex(mes - 1);
    if (!entidade.isEmpty()) escolhe(*j, mes > 0 ? mes : 1, entidade);
    if (mes == 0) ctl<QComboBox>(&*j, "ComboMes")->setCurrentIndex(-1);
    MessageRecorder rec;
    QVERIFY(confirma(*j));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().text, mensagem);
    QCOMPARE(rec.last().caption, u("TCE-RA [ZORBI]"));
    QVERIFY(numeros() == antes);
    QVERIFY(ctl<QComboBox>(&*j, "ComboMes")->isEnabled());
    QVERIFY(ctl<app::RzComboBox>(&*j, "ComboEmpresaSeqDiario")->isEnabled());
  }

  void lockedMonthsAcceptTheirOwnBoundary_data() {
    QTest::addColumn<int>("mes");
    QTest::addColumn<QString>("entidade");
    QTest::addColumn<int>("linha");
    QTest::newRow("posted up to February: February") << 2 << u("0040") << 50;
    QTest::newRow("journal locked until April: April") << 4 << u("0050") << 61;
  }

  void lockedMonthsAcceptTheirOwnBoundary() {
    QFETCH(int, mes);
    QFETCH(QString, entidade);
    QFETCH(int, linha);
    auto j = abreJanela();
    escolhe(*j, mes, entidade);
    MessageRecorder rec;
    QVERIFY(confirma(*j));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().text, u("Acerto de Sequencial do Lançamento efetuado com sucesso!!!"));
    QCOMPARE(numeros()[linha], u("1"));
  }

  void renumbersTheMonthContinuingFromThePreviousOne() {
    auto antes = numeros();
    auto j = abreJanela();
    escolhe(*j, 3, u("0007"));
    MessageRecorder rec;
    QVERIFY(confirma(*j));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().text, u("Acerto de Sequencial do Lançamento efetuado com sucesso!!!"));
    QCOMPARE(rec.last().caption, u("TCE-RA [ZORBI]"));
    QCOMPARE(rec.last().icon, MsgIcon::None);

    // February's highest number is 57. Entries in order of kind, date, event
    // and key: kind 1 on 04/03 (key from the automatic key), kind 1 on 05/03
    // (three lines, kind 0 counted as 1), kind 1 on 10/03 (key with an
    // apostrophe), kind 2 on 01/03 (no event nor key).
    auto depois = numeros();
    QCOMPARE(depois[13], u("58"));
    QCOMPARE(depois[10], u("59"));
    QCOMPARE(depois[11], u("59"));
    QCOMPARE(depois[12], u("59"));
    QCOMPARE(depois[15], u("60"));
    QCOMPARE(depois[14], u("61"));
    // Other months and entities keep their numbers.
    for (int id : {10, 11, 12, 13, 14, 15}) antes.erase(id), depois.erase(id);
    QVERIFY(depois == antes);

    QCOMPARE(j->MesSequencia(), u("03"));
    QCOMPARE(j->EmpresasSequencia(), u("7"));
    QVERIFY(!ctl<QComboBox>(&*j, "ComboMes")->isEnabled());
    QVERIFY(!ctl<app::RzComboBox>(&*j, "ComboEmpresaSeqDiario")->isEnabled());
    QCOMPARE(ctl<app::PartsBar>(&*j, "ProgTotal")->totalParts(), 0);

    // Another "Confirmar" renumbers the same month and entity again.
    banco->run(QStringLiteral("UPDATE CONDIA_TCE SET SEQ_TIRVEL = NULL WHERE ID = 14;\n"));
    QVERIFY(confirma(*j));
    QCOMPARE(numeros()[14], u("61"));
  }

  void januaryStartsAtOne() {
    auto j = abreJanela();
    escolhe(*j, 1, u("0007"));
    MessageRecorder rec;
    QVERIFY(confirma(*j));
    auto n = numeros();
    QCOMPARE(n[21], u("1"));  // 02/01
    QCOMPARE(n[20], u("2"));  // 15/01
  }

  void entityCodeOfFiveDigitsIsNeverCut() {
    const auto antes = numeros();
    auto j = abreJanela();
    escolhe(*j, 3, u("10000-"));
    MessageRecorder rec;
    QVERIFY(confirma(*j));
    QCOMPARE(rec.last().text, u("Acerto de Sequencial do Lançamento efetuado com sucesso!!!"));
    QCOMPARE(j->EmpresasSequencia(), u("10000"));
    auto n = numeros();
    QCOMPARE(n[32], u("5"));
    QCOMPARE(n[33], u("6"));
    QCOMPARE(n[30], antes.at(30));  // entity 1000 untouched
    QCOMPARE(n[31], antes.at(31));
  }

  void entityWithoutTypeAndLinesWithoutKindAreNumbered() {
    auto j = abreJanela();
    escolhe(*j, 3, u("0020"));
    MessageRecorder rec;
    QVERIFY(confirma(*j));
    QCOMPARE(rec.last().text, u("Acerto de Sequencial do Lançamento efetuado com sucesso!!!"));
    auto n = numeros();
    // The line without a kind is an entry of its own, ordered first as the
    // database orders missing values.
    QCOMPARE(n[41], u("1"));
    QCOMPARE(n[40], u("2"));
  }

  // A stop request that meets a save shows no box ("...NÃO efetuado..." with
  // the request's own words would tell the clerk something false): the
  // request goes on, to end the program, and nothing is saved.
  void aStopRequestDuringASaveShowsNoBoxAndGoesOn() {
    auto j = abreJanela();
    ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->setCurrentIndex(0);  // entity 7
    j->BtnIncluirClick();
    ctl<app::DbEdit>(&*j, "EdtCodigo")->setText(u("8"));
    // The save's first database call meets the request: the connection,
    // dropped as the end began, refuses to connect again.
    banco->conn.close();
    banco->conn.beforeConnect = [](platform::db::Connection&) { throw platform::StopRequested(); };
    MessageRecorder rec;
    QVERIFY_THROWS_EXCEPTION(platform::StopRequested, j->BtnOkClick());
    QCOMPARE(rec.count(), 0);
    banco->conn.beforeConnect = nullptr;
    QCOMPARE(banco->scalar(u("SELECT COUNT(*) FROM RESPONSAVEIS WHERE CODIGO = 8")), u("0"));
    j->BtnCancelClick();
  }

  void aFailureMidwayUndoesTheWholeMonth() {
    // The third entry's number fails in the database itself.
    banco->run(QStringLiteral(
        "CREATE EXCEPTION E_FALHA 'falha injetada';\n"
        "CREATE TRIGGER T_FALHA FOR CONDIA_TCE BEFORE UPDATE AS BEGIN IF (NEW.SEQ_TIRVEL = 60) THEN EXCEPTION E_FALHA; END;\n"));
    const auto antes = numeros();
    auto j = abreJanela();
    escolhe(*j, 3, u("0007"));
    MessageRecorder rec;
    QVERIFY(confirma(*j));
    QCOMPARE(rec.count(), 1);
    QVERIFY2(rec.last().text.startsWith(u("Acerto de Sequencial do Lançamento NÃO efetuado. Nenhum lançamento foi alterado.")),
             qPrintable(rec.last().text));
    QVERIFY2(rec.last().text.contains(u("falha injetada")), qPrintable(rec.last().text));
    QCOMPARE(rec.last().icon, MsgIcon::Error);
    QVERIFY(numeros() == antes);
    QVERIFY(!banco->conn.inTransaction());
    QCOMPARE(ctl<app::PartsBar>(&*j, "ProgTotal")->totalParts(), 0);
  }

  void monthWithoutLinesChangesNothing() {
    const auto antes = numeros();
    auto j = abreJanela();
    escolhe(*j, 5, u("0007"));
    MessageRecorder rec;
    QVERIFY(confirma(*j));
    QCOMPARE(rec.last().text, u("Acerto de Sequencial do Lançamento efetuado com sucesso!!!"));
    QVERIFY(numeros() == antes);
  }

  void progressCountsTheEntries() {
    QList<std::pair<int, int>> passos;
    app::Tdm_Config::ProgressoSequencia p;
    int total = -1, feitos = 0;
    p.inicio = [&](int t) { total = t; };
    p.avanca = [&] { passos.append({total, ++feitos}); };
    QCOMPARE(dmConfig->AcertaSequenciaDiario(7, 3, p), 4);
    QCOMPARE(total, 4);
    QCOMPARE(feitos, 4);
  }

  // While the renumbering runs (held here by another transaction's write of
  // its first line) the click has returned and the window's thread serves
  // its events: the bar shows the entries; and the window is locked as when
  // the work ran on its thread: "Confirmar" and "Cancelar" look disabled,
  // the clerk's Esc, clicks and close do nothing, no second renumbering
  // starts. Then it ends as always, and the window is unlocked.
  void theWindowAnswersAndStaysLockedDuringARenumbering() {
    auto j = abreJanela();
    escolhe(*j, 3, u("0007"));
    testdb::RowLock trava(banco->file, u("UPDATE CONDIA_TCE SET SEQ_TIRVEL = SEQ_TIRVEL WHERE ID = 10"));
    MessageRecorder rec;
    auto* ok = ctl<app::RzBitBtn>(&*j, "BtnOkDiario");
    auto* cancela = ctl<app::RzBitBtn>(&*j, "BtnCancelDiario");
    ok->click();
    QVERIFY(j->emAcerto());
    QTRY_COMPARE(ctl<app::PartsBar>(&*j, "ProgTotal")->totalParts(), 4);
    QVERIFY(!ok->isEnabled());
    QVERIFY(!cancela->isEnabled());
    QTest::keyClick(ctl<QComboBox>(&*j, "ComboMes"), Qt::Key_Escape);
    QTest::keyClick(&*j, Qt::Key_Escape);
    QTest::mouseClick(cancela, Qt::LeftButton);
    // A press does not even push the button down.
    QTest::mousePress(ok, Qt::LeftButton);
    QVERIFY(!ok->isDown());
    QTest::mouseRelease(ok, Qt::LeftButton);
    QTest::keyClick(&*j, Qt::Key_C, Qt::AltModifier);
    j->BtnOkDiarioClick();
    QVERIFY(!j->close());
    QVERIFY(j->isVisible());
    QCOMPARE(rec.count(), 0);
    QVERIFY(!ctl<QComboBox>(&*j, "ComboMes")->isEnabled());
    QVERIFY(!ctl<app::RzComboBox>(&*j, "ComboEmpresaSeqDiario")->isEnabled());
    QVERIFY(j->emAcerto());
    trava.release();
    QTRY_VERIFY_WITH_TIMEOUT(!j->emAcerto(), 60000);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().text, u("Acerto de Sequencial do Lançamento efetuado com sucesso!!!"));
    const auto depois = numeros();
    QCOMPARE(depois.at(13), u("58"));
    QCOMPARE(depois.at(10), u("59"));
    QCOMPARE(depois.at(14), u("61"));
    QCOMPARE(ctl<app::PartsBar>(&*j, "ProgTotal")->totalParts(), 0);
    // Unlocked afterwards: the buttons act again, and Esc closes the window.
    QVERIFY(ok->isEnabled());
    QVERIFY(cancela->isEnabled());
    QPointer<TFrmConfig> aberta = j.release();
    QTest::keyClick(ctl<QComboBox>(aberta, "ComboMes"), Qt::Key_Escape);
    QTRY_VERIFY(aberta.isNull());
  }

  // From the click until the month's entries are counted (the month's lines
  // are read first: held here by holding the connection the run needs) the
  // bar runs as a busy bar saying what goes on, never an idle "0%"; from the
  // count on it shows the percent of the entries numbered (held here by a
  // lock on the first line's update); at the end it is empty again. A run
  // that fails before the count ends the busy state too.
  void theBarSaysTheRunWorksFromTheClickOn() {
    auto j = abreJanela();
    escolhe(*j, 3, u("0007"));
    auto* bar = ctl<app::PartsBar>(&*j, "ProgTotal");
    QVERIFY(!bar->busy());
    MessageRecorder rec;
    {
      testdb::RowLock trava(banco->file, u("UPDATE CONDIA_TCE SET SEQ_TIRVEL = SEQ_TIRVEL WHERE ID = 10"));
      {
        const auto segura = banco->conn.hold();
        ctl<app::RzBitBtn>(&*j, "BtnOkDiario")->click();
        QVERIFY(j->emAcerto());
        for (int i = 0; i < 5; ++i) {
          QVERIFY(bar->busy());
          QCOMPARE(bar->text(), u("Lendo os lançamentos do mês…"));
          QCOMPARE(bar->totalParts(), 0);
          QTest::qWait(50);
        }
      }
      QTRY_COMPARE(bar->totalParts(), 4);
      QVERIFY(!bar->busy());
      QCOMPARE(bar->text(), u("0%"));
      QVERIFY(j->emAcerto());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!j->emAcerto(), 60000);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().text, u("Acerto de Sequencial do Lançamento efetuado com sucesso!!!"));
    QVERIFY(!bar->busy());
    QCOMPARE(bar->totalParts(), 0);

    // A failure before the count (the connection lost while the run waited
    // for it) ends the busy state with the run.
    {
      const auto segura = banco->conn.hold();
      ctl<app::RzBitBtn>(&*j, "BtnOkDiario")->click();
      QVERIFY(bar->busy());
      banco->conn.close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!j->emAcerto(), 60000);
    QCOMPARE(rec.count(), 2);
    QVERIFY2(rec.last().text.startsWith(u("Acerto de Sequencial do Lançamento NÃO efetuado.")), qPrintable(rec.last().text));
    QVERIFY(!bar->busy());
    QCOMPARE(bar->totalParts(), 0);
  }

  // The window destroyed during a renumbering (as the program's end destroys
  // it) gives the renumbering up at once: no box, no line changed, the
  // connection free and the module ready for another one.
  void destroyingTheWindowDuringARenumberingGivesItUp() {
    const auto antes = numeros();
    QPointer<TFrmConfig> j = new TFrmConfig(nullptr, dmConfig.get());
    j->show();
    escolhe(*j, 3, u("0007"));
    testdb::RowLock trava(banco->file, u("UPDATE CONDIA_TCE SET SEQ_TIRVEL = SEQ_TIRVEL WHERE ID = 10"));
    MessageRecorder rec;
    ctl<app::RzBitBtn>(j, "BtnOkDiario")->click();
    QTRY_COMPARE(ctl<app::PartsBar>(j, "ProgTotal")->totalParts(), 4);
    delete j.data();
    QVERIFY(dmConfig->AcertoTerminado());
    QCoreApplication::processEvents();
    QCOMPARE(rec.count(), 0);
    QVERIFY(!banco->conn.inTransaction());
    trava.release();
    QVERIFY(numeros() == antes);

    auto outra = abreJanela();
    escolhe(*outra, 3, u("0007"));
    QVERIFY(confirma(*outra));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().text, u("Acerto de Sequencial do Lançamento efetuado com sucesso!!!"));
    QCOMPARE(numeros().at(13), u("58"));
  }

  // So does the data module destroyed during a renumbering it runs.
  void destroyingTheModuleDuringARenumberingGivesItUp() {
    const auto antes = numeros();
    testdb::RowLock trava(banco->file, u("UPDATE CONDIA_TCE SET SEQ_TIRVEL = SEQ_TIRVEL WHERE ID = 10"));
    int entradas = -1;
    connect(dmConfig.get(), &app::Tdm_Config::inicioSequencia, this, [&](int n) { entradas = n; });
    dmConfig->IniciaAcertoSequencia(7, 3);
    QTRY_COMPARE(entradas, 4);
    QVERIFY(!dmConfig->AcertoTerminado());
    dmConfig.reset();
    QVERIFY(!banco->conn.inTransaction());
    trava.release();
    QVERIFY(numeros() == antes);
  }

  // One renumbering at a time: while one waits on a locked entry another is
  // refused, run or started, and ending one never started is refused; the
  // refusals are the module's own, in Portuguese.
  void aSecondRenumberingIsRefusedWhileOneRuns() {
    const auto recusa = [](const std::function<void()>& f) -> QString {
      try {
        f();
      } catch (const platform::Error& e) {
        return e.message();
      }
      return u("(aceito)");
    };
    const QString emAndamento = u("Já há um acerto da numeração do diário em andamento.");
    QCOMPARE(recusa([&] { dmConfig->ConcluiAcertoSequencia(); }),
             u("Nenhum acerto da numeração do diário foi iniciado."));
    const auto antes = numeros();
    testdb::RowLock trava(banco->file, u("UPDATE CONDIA_TCE SET SEQ_TIRVEL = SEQ_TIRVEL WHERE ID = 10"));
    int entradas = -1;
    connect(dmConfig.get(), &app::Tdm_Config::inicioSequencia, this, [&](int n) { entradas = n; });
    dmConfig->IniciaAcertoSequencia(7, 3);
    QTRY_COMPARE(entradas, 4);
    QCOMPARE(recusa([&] { dmConfig->IniciaAcertoSequencia(7, 3); }), emAndamento);
    QCOMPARE(recusa([&] { dmConfig->AcertaSequenciaDiario(7, 3); }), emAndamento);
    QVERIFY(!dmConfig->AcertoTerminado());
    dmConfig->CancelaAcertoSequencia();
    trava.release();
    QVERIFY(numeros() == antes);
  }

  void groupMembersAsAnSqlList() {
    QCOMPARE(dmConfig->ACHA_GRUPO(u("TABEMPREL"), u("1")), u("(12 , 15 , 40)"));
    QCOMPARE(dmConfig->ACHA_GRUPO(u("TABEMPREL"), u("2")), QString());
    QCOMPARE(dmConfig->ACHA_GRUPO(QString(), u("99")), QString());
  }

  void escAndCancelCloseOnlyTheWindow() {
    QPointer<TFrmConfig> j = new TFrmConfig(nullptr, dmConfig.get());
    j->show();
    QTest::keyClick(ctl<QComboBox>(&*j, "ComboMes"), Qt::Key_Escape);
    QTRY_VERIFY(j.isNull());

    j = new TFrmConfig(nullptr, dmConfig.get());
    j->show();
    ctl<app::RzBitBtn>(&*j, "BtnCancelDiario")->click();
    QTRY_VERIFY(j.isNull());
  }

  // Shown again (or shown after the opener read the lists), the window lists
  // every entity once and keeps the one chosen.
  void showingAgainListsEveryEntityOnce() {
    auto j = std::make_unique<TFrmConfig>(nullptr, dmConfig.get());
    j->FormShow();  // as the main window does before showing it
    j->show();
    QCOMPARE(ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->count(), 8);
    ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->setCurrentIndex(ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->findData(u("1000")));
    j->hide();
    j->show();
    QCOMPARE(ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->count(), 8);
    QCOMPARE(ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->value(), u("1000"));
    QCOMPARE(ctl<app::RzComboBox>(&*j, "ComboEmpresaSeqDiario")->count(), 7);
  }

  // On "Cadastro" Tab goes down the page as the eye reads it: each field
  // below or right of the one before, the dates after "Cargo" and inside
  // their acts' groups, then the two buttons under them.
  void tabFollowsTheLayoutOfTheRecordPage() {
    auto j = abreJanela();
    j->resize(1024, 768);  // the whole page in sight: nothing scrolls under the walk
    ctl<QTabWidget>(&*j, "RzPageControl1")->setTabVisible(1, true);  // the page is hidden in use
    ctl<QTabWidget>(&*j, "RzPageControl1")->setCurrentWidget(ctl<QWidget>(&*j, "tsResponsavel"));
    j->activateWindow();
    QVERIFY(waitForWindowActive(j.get()));
    ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->setCurrentIndex(0);
    j->BtnIncluirClick();
    QTRY_COMPARE(QApplication::focusWidget(), ctl<app::DbEdit>(&*j, "EdtCodigo"));
    QStringList ordem{ctl<app::DbEdit>(&*j, "EdtCodigo")->objectName()};
    QWidget* pagina = ctl<QWidget>(&*j, "tsCadastro");
    QPoint antes = ctl<app::DbEdit>(&*j, "EdtCodigo")->mapTo(pagina, QPoint(0, 0));
    for (int i = 0; i < 40 && QApplication::focusWidget() != ctl<app::RzBitBtn>(&*j, "BtnCancel"); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* atual = QApplication::focusWidget();
      QVERIFY(atual);
      ordem << atual->objectName();
      QVERIFY2(pagina->isAncestorOf(atual), qPrintable(ordem.join(u(" > "))));
      const QPoint aqui = atual->mapTo(pagina, QPoint(0, 0));
      QVERIFY2(aqui.y() > antes.y() + 3 || (qAbs(aqui.y() - antes.y()) <= 3 && aqui.x() > antes.x()),
               qPrintable(ordem.join(u(" > "))));
      antes = aqui;
    }
    QCOMPARE(ordem, (QStringList{u("EdtCodigo"), u("EdtTipoResp"), u("EdtCPFResp"), u("EdtNome"), u("EdtCargo"),
                                 u("EdtInicioCargo"), u("EdtFimCargo"), u("EdtEmail"), u("EdtLogradouro"),
                                 u("EdtNumero"), u("EdtBairro"), u("EdtCEP"), u("EdtCidade"), u("EdtUFLogr"),
                                 u("EdtDDD"), u("EdtTelef"), u("DBEdit1"), u("DBEdit2"), u("EvDBDateEdit1"),
                                 u("DBEdit3"), u("DBEdit4"), u("EvDBDateEdit2"), u("BtnOk"), u("BtnCancel")}));
    j->BtnCancelClick();
  }

  // A new record's code starts selected: the code typed replaces the "0" the
  // record starts with instead of following it.
  void aNewRecordsCodeIsReplacedByWhatIsTyped() {
    auto j = abreJanela();
    ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->setCurrentIndex(0);  // entity 7
    j->BtnIncluirClick();
    auto* codigo = ctl<app::DbEdit>(&*j, "EdtCodigo");
    QCOMPARE(codigo->text(), u("0"));
    QTest::keyClicks(codigo, u("3"));
    QCOMPARE(codigo->text(), u("3"));
    j->BtnCancelClick();
  }

  void responsibleDatesAreTypedCompletedAndSavedAsDates() {
    auto j = abreJanela();
    QCOMPARE(ctl<controls::dateedit::TEvDBDateEdit>(&*j, "EvDBDateEdit1")->DataField(), u("DATA_NOMEACAO"));
    QVERIFY(ctl<controls::dateedit::TEvDBDateEdit>(&*j, "EdtFimCargo")->ShowButton());
    ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->setCurrentIndex(0);  // entity 7
    j->BtnIncluirClick();
    QVERIFY(ctl<controls::dateedit::TEvDBDateEdit>(&*j, "EdtInicioCargo")->isEnabled());
    ctl<app::DbEdit>(&*j, "EdtCodigo")->setText(u("5"));
    QTest::keyClicks(ctl<controls::dateedit::TEvDBDateEdit>(&*j, "EvDBDateEdit1"), u("2.5.21"));  // completed with the century
    QTest::keyClicks(ctl<controls::dateedit::TEvDBDateEdit>(&*j, "EdtInicioCargo"), u("31022024"));  // cut to the month's end
    j->BtnOkClick();
    QVERIFY(!ctl<controls::dateedit::TEvDBDateEdit>(&*j, "EdtInicioCargo")->isEnabled());  // browse state again
    QCOMPARE(banco->scalar(u("SELECT DATA_NOMEACAO FROM RESPONSAVEIS WHERE CODIGO = 5")), u("02/05/2021"));
    QCOMPARE(banco->scalar(u("SELECT DATA_INICIO FROM RESPONSAVEIS WHERE CODIGO = 5")), u("29/02/2024"));
    QCOMPARE(banco->scalar(u("SELECT COALESCE(DATA_EXONERACAO, DATA_FIM) FROM RESPONSAVEIS WHERE CODIGO = 5")), u(""));
    QCOMPARE(ctl<controls::dateedit::TEvDBDateEdit>(&*j, "EvDBDateEdit1")->text(), u("02/05/2021"));
  }

  void responsiblePersonsAreInsertedChangedAndDeleted() {
    auto j = abreJanela();
    MessageRecorder rec;
    // Without an entity nothing starts.
    j->BtnIncluirClick();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().caption, u("Aviso"));
    QCOMPARE(rec.last().text, u("Informe o Código da Entidade!"));
    QCOMPARE(rec.last().icon, MsgIcon::Information);
    QCOMPARE(j->estadoResp(), TFrmConfig::EstadoResp::Navegacao);

    ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->setCurrentIndex(0);  // entity 7
    j->BtnIncluirClick();
    QCOMPARE(j->estadoResp(), TFrmConfig::EstadoResp::Insercao);
    QCOMPARE(ctl<QTabWidget>(&*j, "RzPageControl2")->currentWidget(), ctl<QWidget>(&*j, "tsCadastro"));
    QCOMPARE(ctl<app::DbEdit>(&*j, "EdtCodigo")->text(), u("0"));
    QVERIFY(ctl<app::RzBitBtn>(&*j, "BtnOk")->isEnabled());
    QVERIFY(!ctl<app::RzBitBtn>(&*j, "BtnIncluir")->isEnabled());
    ctl<app::DbEdit>(&*j, "EdtCodigo")->setText(u("3"));
    QTest::keyClicks(ctl<app::DbEdit>(&*j, "EdtNome"), u("maria da silva"));
    QCOMPARE(ctl<app::DbEdit>(&*j, "EdtNome")->text(), u("MARIA DA SILVA"));
    ctl<app::DbComboBox>(&*j, "EdtTipoResp")->setCurrentIndex(3);
    ctl<controls::dateedit::TEvDBDateEdit>(&*j, "EdtInicioCargo")->setText(u("05/03/2024"));
    j->BtnOkClick();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(j->estadoResp(), TFrmConfig::EstadoResp::Navegacao);
    QVERIFY(!ctl<app::RzBitBtn>(&*j, "BtnOk")->isEnabled());
    QVERIFY(ctl<app::RzBitBtn>(&*j, "BtnIncluir")->isEnabled());
    QCOMPARE(banco->scalar(u("SELECT NOME FROM RESPONSAVEIS WHERE EMPRESA = 7 AND CODIGO = 3")), u("MARIA DA SILVA"));
    QCOMPARE(banco->scalar(u("SELECT TIPO_RESP FROM RESPONSAVEIS WHERE EMPRESA = 7 AND CODIGO = 3")), u("4 - Contador"));
    QCOMPARE(banco->scalar(u("SELECT DATA_INICIO FROM RESPONSAVEIS WHERE EMPRESA = 7 AND CODIGO = 3")), u("05/03/2024"));
    QCOMPARE(banco->scalar(u("SELECT RESP_EMP || RESP_LIQ || RESP_PAG FROM RESPONSAVEIS WHERE CODIGO = 3")), u("NNN"));
    QCOMPARE(ctl<QTableView>(&*j, "DBGrid5")->model()->rowCount(), 1);

    // A second record with the same code fails: the message says so in
    // Portuguese, then in the database's words, and the record stays on
    // screen for correction.
    j->BtnIncluirClick();
    ctl<app::DbEdit>(&*j, "EdtCodigo")->setText(u("3"));
    j->BtnOkClick();
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.last().caption, u("Atenção"));
    const QString duplicado = u("Violação de chave primária! Código já existe! Verifique! \rKey violation.\n");
    QVERIFY2(rec.last().text.startsWith(duplicado), qPrintable(rec.last().text));
    QVERIFY2(rec.last().text.contains(u("violation of PRIMARY or UNIQUE KEY constraint \"PK_RESPONSAVEIS\"")),
             qPrintable(rec.last().text));
    QCOMPARE(j->estadoResp(), TFrmConfig::EstadoResp::Insercao);
    j->BtnCancelClick();
    QCOMPARE(j->estadoResp(), TFrmConfig::EstadoResp::Navegacao);
    QCOMPARE(banco->scalar(u("SELECT COUNT(*) FROM RESPONSAVEIS")), u("1"));

    // Change.
    j->BtnAlterarClick();
    QVERIFY(!ctl<app::DbEdit>(&*j, "EdtCodigo")->isEnabled());
    QCOMPARE(ctl<app::DbEdit>(&*j, "EdtNome")->text(), u("MARIA DA SILVA"));
    ctl<app::DbEdit>(&*j, "EdtCargo")->setText(u("CONTADORA"));
    j->BtnOkClick();
    QCOMPARE(banco->scalar(u("SELECT CARGO FROM RESPONSAVEIS WHERE EMPRESA = 7 AND CODIGO = 3")), u("CONTADORA"));
    QCOMPARE(banco->scalar(u("SELECT NOME FROM RESPONSAVEIS WHERE EMPRESA = 7 AND CODIGO = 3")), u("MARIA DA SILVA"));

    // Delete: "Cancelar" keeps it, OK removes it.
    rec.queueAnswer(false);
    j->BtnExcluirClick();
    QCOMPARE(rec.last().caption, u("Confirma"));
    QCOMPARE(rec.last().text, u("Excluir Responsável?"));
    QCOMPARE(banco->scalar(u("SELECT COUNT(*) FROM RESPONSAVEIS")), u("1"));
    rec.queueAnswer(true);
    j->BtnExcluirClick();
    QCOMPARE(banco->scalar(u("SELECT COUNT(*) FROM RESPONSAVEIS")), u("0"));
    QCOMPARE(ctl<QTableView>(&*j, "DBGrid5")->model()->rowCount(), 0);
    QVERIFY(!banco->conn.inTransaction());
  }

  // After "Confirmar" the person saved (inserted or changed) stays the one
  // on screen, so "Alterar" and "Excluir" act on that person; after
  // "Excluir" the row that takes the deleted one's place is shown.
  void theSavedPersonStaysCurrentAndExcluirTakesIt() {
    banco->run(u("INSERT INTO RESPONSAVEIS (EMPRESA, CODIGO, NOME) VALUES (7, 1, 'MARIA');\n"
                 "INSERT INTO RESPONSAVEIS (EMPRESA, CODIGO, NOME) VALUES (7, 2, 'JOSÉ');\n"
                 "INSERT INTO RESPONSAVEIS (EMPRESA, CODIGO, NOME) VALUES (7, 4, 'ANA');\n"));
    auto j = abreJanela();
    MessageRecorder rec;
    rec.setDefaultAnswer(true);
    auto* grade = ctl<QTableView>(&*j, "DBGrid5");
    const auto nomeNaTela = [&] { return ctl<app::DbEdit>(&*j, "EdtNome")->text(); };
    const auto nomes = [&] {
      QStringList out;
      platform::db::Dataset ds(banco->conn);
      ds.setCommandText(u("SELECT NOME FROM RESPONSAVEIS ORDER BY CODIGO"));
      ds.open();
      for (ds.first(); !ds.eof(); ds.next()) out << ds.field(0).asString();
      return out;
    };
    ctl<app::RzComboBox>(&*j, "ComboEmpresaResp")->setCurrentIndex(0);  // entity 7
    QCOMPARE(nomeNaTela(), u("MARIA"));

    // An edit of the second person: the second stays on screen.
    grade->selectRow(1);
    QCOMPARE(nomeNaTela(), u("JOSÉ"));
    j->BtnAlterarClick();
    ctl<app::DbEdit>(&*j, "EdtCargo")->setText(u("CONTADOR"));
    j->BtnOkClick();
    QCOMPARE(nomeNaTela(), u("JOSÉ"));
    QCOMPARE(ctl<app::DbEdit>(&*j, "EdtCargo")->text(), u("CONTADOR"));
    QCOMPARE(grade->currentIndex().row(), 1);

    // A new person: the new one is on screen, and "Excluir" takes it.
    j->BtnIncluirClick();
    ctl<app::DbEdit>(&*j, "EdtCodigo")->setText(u("3"));
    QTest::keyClicks(ctl<app::DbEdit>(&*j, "EdtNome"), u("teste duplicado"));
    j->BtnOkClick();
    QCOMPARE(nomeNaTela(), u("TESTE DUPLICADO"));
    j->BtnExcluirClick();
    QCOMPARE(rec.last().text, u("Excluir Responsável?"));
    QCOMPARE(nomes(), (QStringList{u("MARIA"), u("JOSÉ"), u("ANA")}));
    // The deleted row was the last: the one before it is shown.
    QCOMPARE(grade->currentIndex().row(), grade->model()->rowCount() - 1);
    QCOMPARE(nomeNaTela(), grade->model()->index(grade->currentIndex().row(), 0).data().toString());

    // The first person deleted: the one that took its place is shown and is
    // the one the next "Excluir" takes.
    grade->selectRow(0);
    const QString primeiro = nomeNaTela();
    j->BtnExcluirClick();
    QVERIFY(!nomes().contains(primeiro));
    QCOMPARE(grade->currentIndex().row(), 0);
    const QString seguinte = nomeNaTela();
    QVERIFY(nomes().contains(seguinte));
    QCOMPARE(grade->model()->index(0, 0).data().toString(), seguinte);
    j->BtnExcluirClick();
    QVERIFY(!nomes().contains(seguinte));
    QCOMPARE(nomes().size(), 1);
    QVERIFY(!banco->conn.inTransaction());
  }
};

QTEST_MAIN(ConfigWindowTest)
#include "ConfigWindowTest.moc"
