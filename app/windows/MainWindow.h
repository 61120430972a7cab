#pragma once
// The MDI main window: banner with "Sair", side bar with "Gerar TXT" and
// "Configurações", status bar with the fiscal year, the client's name, the
// version and the user. One child window at a time.
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/windows/GenerationWindow.h"
#include "app/windows/WindowModules.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolButton;
class QFrame;

namespace controls::focus {
class TEvFocusColor;
}  // namespace controls::focus

namespace platform::db {
class Connection;
class Dataset;
}  // namespace platform::db

namespace app {

class Tdm;

// The running program's version as four numbers joined by "." (the version
// the build stamps in); missing parts count as 0.
QString RetornaVersaoArquivo();

// A creator of the window "Gerar TXT" opens; `parent` is the main window.
using GenerationWindowFactory = std::function<QWidget*(QWidget* parent)>;

class TFrmPrincipalRA2018 : public QMainWindow {
  Q_OBJECT
 public:
  // Where the window looks for its surroundings; defaults are the program's.
  struct Ambiente {
    QString pastaPrograma;                  // empty: the executable's folder (PastaExecutavel)
    std::optional<QStringList> argumentos;  // none: the program's command line
    // The data modules of the windows it opens: "Configurações" opens the
    // configuration window on dm_Config, "Gerar TXT" the generation window
    // on dmGeraArqXML.
    ModulosDasJanelas modulos;
    // What "Gerar TXT" opens instead (empty: the generation window; without
    // either, a message that the generation is unavailable).
    GenerationWindowFactory janelaGeracao;
  };

  // On the main data module's connection and client row (modulos.dm).
  explicit TFrmPrincipalRA2018(const ModulosDasJanelas& modulos, Ambiente ambiente = {}, QWidget* parent = nullptr);
  // On the given connection and client row (which must outlive the window).
  TFrmPrincipalRA2018(platform::db::Connection& conexao, platform::db::Dataset& qrCliente, Ambiente ambiente = {},
                      QWidget* parent = nullptr);
  ~TFrmPrincipalRA2018() override;  // disconnects the accounting connection

  // Width of each side panel for a window `larguraJanela` wide: what exceeds
  // 1024 pixels split in two, halves rounded up; 0 below 1024.
  static int larguraLateral(int larguraJanela);

  QString statusPanelText(int panel) const;
  // The open child window (its MDI frame, to look at), or null.
  const QMdiSubWindow* filhaAtiva() const { return filhaAberta(); }

  void FormCreate();
  void FormShow();
  void FormResize();
  void FormPaint();
  void FormKeyPress(QChar key);
  void spSairClick();
  void btnGerarClick();
  void btnConfigClick();

  // The fiscal year the window shows, written for the record when it is
  // shown; nothing in this program reads it.
  QString AnoExercicio() const { return anoExercicio_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  TFrmPrincipalRA2018(Tdm& dm, QWidget* parent);
  QMdiSubWindow* filhaAberta() const;
  void monta();
  // Closes the open child for what `seguimento` asks (the generation window
  // says it under its caption when its run must end first); false when the
  // child stays for now.
  bool fechaFilha(TfrmGeraArquivoXML::Seguimento seguimento);
  bool fechaSubjanela(QMdiSubWindow* sub, TfrmGeraArquivoXML::Seguimento seguimento);
  void abreFilha(QWidget* janela);
  // What a generation window that closed at its run's end was asked for:
  // done once it is gone.
  void segue(TfrmGeraArquivoXML::Seguimento seguimento);

  platform::db::Connection& conexao_;
  platform::db::Dataset& qrCliente_;
  Ambiente ambiente_;
  QMdiArea* mdiArea_ = nullptr;
  bool mostrada_ = false;
  std::optional<TfrmGeraArquivoXML::Seguimento> depois_;  // what follows the closing child's end
  QString anoExercicio_;

  // Controls (tests find them by object name).
  QFrame* painel2 = nullptr;
  QFrame* Panel13 = nullptr;
  QFrame* Panel14 = nullptr;
  QFrame* Panel15 = nullptr;
  QToolButton* spSair = nullptr;
  QFrame* Barra = nullptr;
  QFrame* RzGroupBar1 = nullptr;
  QLabel* RzGroup1 = nullptr;  // the group's caption
  QToolButton* btnGerar = nullptr;
  QToolButton* btnConfig = nullptr;
  QFrame* Panel1 = nullptr;
  QFrame* PLeft = nullptr;
  QFrame* PCenter = nullptr;
  QFrame* PRight = nullptr;
  QLabel* StatusPanel[4] = {};
  controls::focus::TEvFocusColor* EvFocusColor1 = nullptr;
};

}  // namespace app
