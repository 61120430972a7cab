#pragma once
// The generation window: the clerk chooses the reference month, an entity or
// a group of entities and the output folder, starts the generation of the two
// monthly files and watches its progress and the status of each file. The
// window holds no generation logic: it checks what is typed, opens the
// lookups and hands the run to the generation data module, which reads the
// choices and writes into its progress caption, progress bars and status list
// through GenerationView. The controls are the window's own.
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/data/GenerationView.h"
#include "app/windows/WindowModules.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace platform::db {
class Dataset;
}

namespace app {

class PartsBar;

// What a lookup window answers when the user confirms a row.
struct LookupResult {
  QString code;
  QString name;
};

class TdmGeraArqXML;
class GenerationWorker;

class TfrmGeraArquivoXML : public QWidget, public GenerationView {
  Q_OBJECT
 public:
  // On the generation data module of `modulos` (dmGeraArqXML; its lookups
  // and the group's entity list on dm_Config, its pictures from DMImg).
  explicit TfrmGeraArquivoXML(const ModulosDasJanelas& modulos = {}, QWidget* parent = nullptr);
  ~TfrmGeraArquivoXML() override;

  // State images of lstStatus (index into imgStatus): GenerationView's
  // ImgIncorreto, ImgSucesso, ImgPreenchendo, ImgNadaEncontrado.
  // Item data role holding an item's state image (-1 when none).
  static constexpr int StateImageRole = Qt::UserRole + 1;
  static int stateImage(const QTreeWidgetItem* item);

  // GenerationView.
  QString monthText() const override;
  bool byGroup() const override;
  QString code() const override;
  QString folder() const override;
  void focusChoice(Choice choice) override;
  void showNotice(const QString& text) override;
  QString caption() const override;
  void setCaption(const QString& text) override;
  void setCaptionAlert(bool alert) override;
  void setCaptionNote(const QString& text, bool alert) override;
  void setBar(Bar bar, int total, int complete) override;
  int addStatusRow(const QString& name) override;
  bool hasStatusRow(int row) const override;
  QString statusRowName(int row) const override;
  void setStatusImage(int row, int image) override;
  void setStatusColumns(int row, const QStringList& columns) override;
  void showStatusPage() override;
  void startFailuresPage(const QString& heading) override;
  void showFailure(const QString& text) override;
  void noteOnFailuresPage(const QString& text) override;
  void showFailuresPage() override;
  void setWaitingForFolder(bool waiting) override;

  // Event handlers.
  void FormShow();
  void cbGeraTalmoPorChange();
  void btnEntidadeClick();
  void spGrupoClick();
  void edEmpresaExit();
  void edgrupoExit();
  void edCaminhoExit();
  void btnGeraArqClick();

  // True while a run is in progress (from the click to the data module's
  // execucaoTerminada): the choices are disabled, a second run does not
  // start and the window does not close at once. While the run waits for a
  // folder another program is writing, closing the window gives the run up;
  // otherwise the window asks first (PerguntaDeInterrupcao, No by default),
  // and Yes gives it up. Either way the close returns, the line under the
  // caption says what happens, and the window closes on the run's end
  // (nothing of the window waits for the worker); a close meanwhile asks
  // nothing (fechaPara). A run that ended while the question was open
  // leaves nothing to give up: Yes closes the window.
  bool emExecucao() const { return emExecucao_; }
  // True from a close that gave the run up until the window closes.
  bool interrompendo() const { return fechaAoTerminar_; }
  // What a close asks for: the window's close alone (its own X, "Sair"),
  // the program's end (the main window's X, Esc), or another window in its
  // place ("Gerar TXT", "Configurações").
  enum class Seguimento { Janela, Programa, NovaGeracao, Configuracoes };
  // Closes the window (its subwindow, when it has one) for `seguimento`:
  // true when it closed. False when it stays, or when its run was given up
  // (interrompendo()): the window then closes at the run's end, and
  // fechadaAoTerminar() says what the last close asked for. A close while
  // the run is given up asks nothing; it only changes what follows.
  bool fechaPara(Seguimento seguimento);
  // The question a close during a run asks, and the line under the caption
  // once it is answered Yes: the run is being given up, or (its pair already
  // going in place, which is never cut short) it ends first; then what the
  // close asked for happens.
  static QString PerguntaDeInterrupcao();
  static QString NotaDeInterrupcao(Seguimento seguimento = Seguimento::Janela);
  static QString NotaDeColocacao(Seguimento seguimento = Seguimento::Janela);
  // True while the run, or the folder's repair, waits for that folder.
  bool aguardandoPasta() const { return aguardandoPasta_; }

  // The generation data module the window works with (platform::Error when
  // it has none).
  TdmGeraArqXML& dataModule();

  // The entity, or the group's entity list, the last exit of the code edits
  // found; written for the record, nothing in this program reads it.
  QString EmpresaSelecionada() const { return empresaSelecionada_; }

  // The lookups this window opens: by default the entity and group search
  // windows on the generation data module's connection; both answer nothing
  // when the user cancels. Replaceable (tests); an empty function answers
  // nothing.
  using Lookup = std::function<std::optional<LookupResult>(QWidget* owner)>;
  void setPesquisaEmpresa(Lookup pesquisa) { PesquisaEmpresa = std::move(pesquisa); }
  void setPesquisaGrupo(Lookup pesquisa) { PesquisaGrupo = std::move(pesquisa); }
  // The entity codes of a group as a list text ("(12 , 15)"), for the
  // record of the chosen entities. By default (empty) the configuration data
  // module's ACHA_GRUPO, when the window has that module.
  using GroupMembers = std::function<QString(const QString& TABELA, const QString& GRUPO)>;
  void setAchaGrupo(GroupMembers achaGrupo) { AchaGrupo = std::move(achaGrupo); }

  // The default output folder: the user's home folder + "/XML/".
  static QString pastaPadrao();
  // The per-query bar's text while its query's count is not known yet:
  // the rows written so far ("12.345 registros gravados").
  static QString textoDaBarraOcupada(int registros);

 signals:
  // The window closes at the end of the run a close gave up; `seguimento`
  // is what the last close asked for (the main window does it once the
  // window is gone).
  void fechadaAoTerminar(app::TfrmGeraArquivoXML::Seguimento seguimento);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The check of a typed code on leaving its edit, shared by the entity and
  // the group: a blank code clears the name; a code that is no number is
  // refused with `invalid`'s message; a known code shows its name (when
  // `rowUsable`, if set, accepts the row); an unknown one opens the search.
  // Then `keep` records the code the edit holds.
  struct CodeCheck {
    QLineEdit* edit = nullptr;
    QLabel* name = nullptr;
    QToolButton* search = nullptr;
    std::function<QString(const QString& code)> invalid;
    // The name of the code's row, or nothing when there is no such row.
    std::function<std::optional<QString>(const QString& code)> read;
    std::function<bool()> rowUsable;  // asked after the name is shown
    std::function<void(const QString& code)> keep;
  };
  void confereCodigo(const CodeCheck& check);

  void setStateImage(QTreeWidgetItem* item, int image);
  // The window's parts, top to bottom, then the handlers.
  void buildUi();
  void buildChoices(QVBoxLayout* root);
  void buildCommands(QVBoxLayout* root);
  void buildPages(QVBoxLayout* root);
  void buildProgress(QVBoxLayout* root);
  void connectHandlers();
  void setChoicesEnabled(bool enabled);
  // Closes the window, or the subwindow that holds it.
  void fechaJanela();
  // The worker of the folder's repair and of the runs: the data module's,
  // or, without one, the window's own (proprio_).
  GenerationWorker* trabalhador() const;
  bool shown_ = false;
  bool emExecucao_ = false;
  bool aguardandoPasta_ = false;
  bool fechaAoTerminar_ = false;  // closed during the run: it closes at the run's end
  bool perguntando_ = false;      // the question of a close during a run is open
  // What the close under way asks for, and what the close that gave the
  // run up (or a later one) asked for; whether the line under the caption
  // says that the pair goes in place first.
  Seguimento pedido_ = Seguimento::Janela;
  Seguimento seguimento_ = Seguimento::Janela;
  bool notaDeColocacao_ = false;
  void mostraNotaDoFechamento();
  // The repair of a window without a data module runs on a worker of its
  // own, given up and waited for as the window goes.
  std::unique_ptr<GenerationWorker> proprio_;
  QMetaObject::Connection fimDaExecucao_;  // the end of the run under way
  QPointer<TdmGeraArqXML> dm_;  // the data module this window is attached to
  ModulosDasJanelas modulos_;
  QString empresaSelecionada_;
  Lookup PesquisaEmpresa;  // entity search: code and name
  Lookup PesquisaGrupo;    // group search: code and description
  GroupMembers AchaGrupo;

  // Controls (tests find them by object name).
  QFrame* pTitulo;
  QGroupBox* RzGroupBox1;
  QComboBox* cboMes;
  QGroupBox* RzGroupBox2;
  QComboBox* cbGeraTalmoPor;
  QGroupBox* PAINELEMPRESA;
  QLineEdit* edEmpresa;
  QToolButton* btnEntidade;
  QLabel* lblNome;
  QGroupBox* PAINELGRUPO;
  QLineEdit* edgrupo;
  QToolButton* spGrupo;
  QLabel* LBLGRUPO;
  QGroupBox* GroupBox2;
  QLineEdit* edCaminho;
  QToolButton* btnAbrir;
  QLabel* lblStatus;
  QCheckBox* chFORNECEDOR;
  QCheckBox* chValidar;
  QPushButton* BitVerificacao;
  QPushButton* Button1;
  QPushButton* btnVisualizar;
  QLabel* lblArq;
  QLabel* lblNota;  // the line under the caption (hidden while empty)
  PartsBar* GParte;
  PartsBar* GTodos;
  QPushButton* btnGeraArq;
  QPushButton* BitParar;
  QTabWidget* RzPageControl1;
  QWidget* tsGerador;
  QTreeWidget* lstStatus;
  QPlainTextEdit* Memo1;
  QWidget* Panel2;
  QWidget* tsErro;
  QPlainTextEdit* mErro;
  QList<QImage> imgStatus;  // 0 red, 1 green, 2 being filled, 3 nothing found
};


}  // namespace app
