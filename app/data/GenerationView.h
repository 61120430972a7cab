#pragma once
// What the generation data module needs of the generation window: the
// choices it checks (month, mode, code, folder) and the places it reports to
// (progress caption, the two bars, the status list, messages). The window
// implements it; the data module knows nothing else of the window.
#include <QString>
#include <QStringList>

namespace app {

class GenerationView {
 public:
  virtual ~GenerationView() = default;

  // ---- What the run reads -----------------------------------------------
  // The chosen month as its list text ("12 - Dezembro"); empty when none.
  virtual QString monthText() const = 0;
  // True when the run is by group of entities, false by entity.
  virtual bool byGroup() const = 0;
  // The typed code of the entity or of the group, as the mode asks.
  virtual QString code() const = 0;
  // The typed output folder.
  virtual QString folder() const = 0;

  // ---- What the checks point at -----------------------------------------
  enum class Choice { Month, Code, Folder };
  virtual void focusChoice(Choice choice) = 0;
  // A check's message ("Atenção").
  virtual void showNotice(const QString& text) = 0;

  // ---- Progress -----------------------------------------------------------
  virtual QString caption() const = 0;
  // The caption; `alert` shows it in red (a failed run), else in blue.
  virtual void setCaption(const QString& text) = 0;
  virtual void setCaptionAlert(bool alert) = 0;
  // A line under the caption, for what the clerk must see beside the run's
  // outcome without looking further: a failed run's cause, or what the
  // folder still holds after a run that succeeded. `alert` shows it in red,
  // else in blue. An empty text takes the line away; a run's start does.
  virtual void setCaptionNote(const QString& text, bool alert) = 0;
  // The per-query bar (Part) and the bar of the whole run (All): `total`
  // parts, `complete` of them done. A negative total: the count is not
  // known yet; the bar shows that it works, with `complete` rows written so
  // far.
  enum class Bar { Part, All };
  virtual void setBar(Bar bar, int total, int complete) = 0;

  // ---- Status list --------------------------------------------------------
  // State pictures of the status rows.
  enum StateImage { ImgIncorreto = 0, ImgSucesso = 1, ImgPreenchendo = 2, ImgNadaEncontrado = 3 };
  // Adds a row for a file (being filled), brings it into view and answers
  // its number.
  virtual int addStatusRow(const QString& name) = 0;
  // Whether row `row` is still in the list.
  virtual bool hasStatusRow(int row) const = 0;
  // The file name shown in row `row`.
  virtual QString statusRowName(int row) const = 0;
  virtual void setStatusImage(int row, int image) = 0;
  // Columns from the second on: lines, date, size, path.
  virtual void setStatusColumns(int row, const QStringList& columns) = 0;

  // Brings the status list's page to the front: a run starts.
  virtual void showStatusPage() = 0;

  // ---- Failures -----------------------------------------------------------
  // The "Erros" page is about one run at a time: a run's start clears it and
  // heads it with `heading` (which run it is about). Its tab stays as it was.
  virtual void startFailuresPage(const QString& heading) = 0;
  // Why a run failed: added to the "Erros" page, whose tab is then shown.
  virtual void showFailure(const QString& text) = 0;
  // A run's outcome with nothing to report: added to the "Erros" page, its
  // tab left as it was.
  virtual void noteOnFailuresPage(const QString& text) = 0;
  // Brings the "Erros" page to the front: what it says is not shown
  // anywhere else (the output folder's problems).
  virtual void showFailuresPage() = 0;

  // ---- The output folder's lock ------------------------------------------
  // True while a run, or the folder's repair, waits for the folder that
  // another program is writing (the caption says so): closing the view
  // then gives it up. False once the wait is over.
  virtual void setWaitingForFolder(bool waiting) = 0;
};

}  // namespace app
