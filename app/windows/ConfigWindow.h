#pragma once
// Configuration window: renumbering of a month's journal entries (page
// "Sequência Diário") and the responsible persons of an entity (page
// "Responsáveis", whose tab is hidden).
#include <QMap>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/ui/DbControls.h"
#include "app/ui/PartsBar.h"
#include "controls/dateedit/DateEdit.h"
#include "platform/db/Value.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QTabWidget;
class QTableView;

namespace app {

class Tdm_Config;

class TFrmConfig : public QWidget {
  Q_OBJECT
 public:
  // On the configuration window's data module (which must outlive the
  // window).
  explicit TFrmConfig(QWidget* parent, Tdm_Config* dmConfig);
  ~TFrmConfig() override;

  Tdm_Config& dmConfig() { return *dm_; }

  // Fills the two entity lists; runs when the window shows (or earlier, when
  // the opener wants a failure before the window appears).
  void FormShow();

  void BtnOkDiarioClick();
  void BtnCancelDiarioClick();
  void BtnSairClick();

  void ComboEmpresaRespChange();
  void BtnIncluirClick();
  void BtnAlterarClick();
  void BtnExcluirClick();
  void BtnOkClick();
  void BtnCancelClick();

  // State of the responsible-person record being edited.
  enum class EstadoResp { Navegacao, Edicao, Insercao };
  EstadoResp estadoResp() const { return estadoResp_; }

  // A renumbering started by "Confirmar" runs (on the data module's thread)
  // and the window has not taken its end yet.
  bool emAcerto() const { return emAcerto_; }

  // Written for the record by a renumbering that passes its checks; nothing
  // in this program reads them: the month ("03") and the entity.
  QString MesSequencia() const { return mesSequencia_; }
  QString EmpresasSequencia() const { return empresasSequencia_; }

 signals:
  // The window has taken the end of its renumbering (its message shown,
  // the window unlocked).
  void fimAcerto();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The responsible persons' list model and the date edits' record.
  DatasetModel* DSListaResponsaveis = nullptr;
  controls::dateedit::TDataSource* dsResp = nullptr;

  void montaSequenciaDiario();
  // The end of the renumbering (the data module's fimSequencia): its
  // outcome taken and shown, the window unlocked. No box when the program
  // is ending.
  void fimDoAcerto();
  // The window no longer follows its renumbering: unlocked, the module's
  // signals let go.
  void desligaAcerto();
  // The renumbering goes with the window: given up and waited for, the
  // window unlocked.
  void abandonaAcerto();
  // Page "Responsáveis": its frame, then the record page, the list page and
  // the handlers.
  void montaResponsaveis();
  void montaCadastroResponsavel(QScrollArea* rolagem);
  void montaListaResponsaveis();
  void conectaResponsaveis();
  void fechaJanela();
  void carregaResponsavel();
  void mostraRegistro(const QMap<QString, platform::db::Value>& valores);
  QMap<QString, platform::db::Value> leCampos() const;
  // Shows the list anew with row `linha` (from 0, kept within the list) current.
  void recarregaResponsaveis(int linha = 0);
  int linhaDoCodigo(qint64 codigo);

  // Controls (tests find them by object name).
  // Page "Sequência Diário".
  QTabWidget* RzPageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QComboBox* ComboMes = nullptr;
  RzComboBox* ComboEmpresaSeqDiario = nullptr;
  PartsBar* ProgTotal = nullptr;
  RzBitBtn* BtnOkDiario = nullptr;
  RzBitBtn* BtnCancelDiario = nullptr;

  // Page "Responsáveis".
  QWidget* tsResponsavel = nullptr;
  RzComboBox* ComboEmpresaResp = nullptr;
  RzBitBtn* BtnIncluir = nullptr;
  RzBitBtn* BtnAlterar = nullptr;
  RzBitBtn* BtnExcluir = nullptr;
  RzBitBtn* BtnLocalizar = nullptr;
  RzBitBtn* BtnImprimir = nullptr;
  QTabWidget* RzPageControl2 = nullptr;
  QWidget* tsCadastro = nullptr;
  QWidget* tsListagem = nullptr;
  QTableView* DBGrid5 = nullptr;
  DbEdit* EdtCodigo = nullptr;
  DbComboBox* EdtTipoResp = nullptr;
  DbEdit* EdtCPFResp = nullptr;
  DbEdit* EdtNome = nullptr;
  DbEdit* EdtCargo = nullptr;
  DbEdit* EdtEmail = nullptr;
  DbEdit* EdtLogradouro = nullptr;
  DbEdit* EdtNumero = nullptr;
  DbEdit* EdtBairro = nullptr;
  DbEdit* EdtCEP = nullptr;
  DbEdit* EdtCidade = nullptr;
  DbComboBox* EdtUFLogr = nullptr;
  DbEdit* EdtDDD = nullptr;
  DbEdit* EdtTelef = nullptr;
  DbEdit* DBEdit1 = nullptr;
  DbEdit* DBEdit2 = nullptr;
  DbEdit* DBEdit3 = nullptr;
  DbEdit* DBEdit4 = nullptr;
  controls::dateedit::TEvDBDateEdit* EdtInicioCargo = nullptr;
  controls::dateedit::TEvDBDateEdit* EdtFimCargo = nullptr;
  controls::dateedit::TEvDBDateEdit* EvDBDateEdit1 = nullptr;
  controls::dateedit::TEvDBDateEdit* EvDBDateEdit2 = nullptr;
  RzBitBtn* BtnOk = nullptr;
  RzBitBtn* BtnCancel = nullptr;

  Tdm_Config* dm_;
  bool carregado_ = false;
  // The month and entity of this window's renumbering, kept once chosen.
  int mes_ = 0;
  qint64 empresa_ = -1;
  // While a renumbering runs: the module's signals followed, and the filter
  // that keeps the clerk's input off the window.
  bool emAcerto_ = false;
  std::vector<QMetaObject::Connection> conexoesAcerto_;
  QObject* travaEntrada_ = nullptr;
  QString mesSequencia_;
  QString empresasSequencia_;

  EstadoResp estadoResp_ = EstadoResp::Navegacao;
  // Key of the record being changed (entity and code as they were read).
  std::optional<std::pair<platform::db::Value, platform::db::Value>> chaveOriginal_;
  QMap<QString, platform::db::Value> novoRegistro_;  // defaults of an appended record
  // A posted change not yet written to the database.
  std::optional<QMap<QString, platform::db::Value>> pendente_;
  bool pendenteInclusao_ = false;
};


}  // namespace app
