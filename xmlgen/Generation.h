#pragma once
// The two file steps of a generation run, usable without a window:
// Gera_Lancamento writes Lancamento.xml (the month's journal entries) and
// Gera_Partida writes Partida.xml (their postings, section by section). Both
// report through GenerationProgress and raise on any failure; a file is put
// in place only when it has been written whole. Within a run (RunFiles) the
// two files are put in place together at its end.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/folder/PairPlacement.h"
#include "xmlgen/EntityFilter.h"
#include "xmlgen/PostingSections.h"

namespace platform::db { class Connection; class Dataset; }

namespace xmlgen {

// What a file step wrote into its file, counted as it was written: its lines
// (line breaks; the file ends with one) and its bytes.
struct WrittenFile {
  qint64 lines = 0;
  qint64 bytes = 0;
};

// What a generation window shows while the steps run. Every call is made on
// the thread that runs the steps (a window's worker hands them on to the
// window's thread).
class GenerationProgress {
 public:
  virtual ~GenerationProgress() = default;
  // The progress caption (the journal step's, then the posting step's
  // section captions).
  virtual void caption(const QString& text) { (void)text; }
  // A query, read whole, returned `rows` rows (perhaps none): the per-query
  // bar gets that many parts, none complete. Its rows may be written while
  // they are read: those written before this call come with the next
  // rowWritten.
  virtual void partStarted(int rows) { (void)rows; }
  // Rows written: `done` of the `rows` parts complete (one more row, or
  // right after partStarted, the rows already written).
  virtual void rowWritten(int done, int rows) { (void)done; (void)rows; }
  // Rows of a query whose count is not known yet: `done` written so far (0
  // as a file step asks for the query, and again before its first row; then
  // one more row each time). partStarted follows once the query is counted.
  virtual void rowsSoFar(int done) { (void)done; }
  // File status: `name` is "Lancamento"/"Partida" with code "2" when the step
  // starts, then "Lancamento.xml"/"Partida.xml" with "1" (written) or "3"
  // (nothing found) once the file is in place (within a run, both at its
  // end, in step order; that report comes through filePlaced); `path` is
  // the file's full path.
  virtual void fileStatus(const QString& name, const QString& code, const QString& path) {
    (void)name; (void)code; (void)path;
  }
  // The report of a file now in place ("1" or "3", as fileStatus gives it),
  // with what was written into it, so that nobody needs to read the file
  // back; by default, fileStatus.
  virtual void filePlaced(const QString& name, const QString& code, const QString& path, const WrittenFile& written) {
    (void)written;
    fileStatus(name, code, path);
  }
};

class XmlListWriter;
class RunFiles;
class ReadAhead;

struct GenerationInput {
  platform::db::Connection& connection;  // the fiscal year's accounting database
  QString folder;                        // existing output folder
  int month = 1;                         // 1..12; 12 adds the year's closing
  EntityFilter filter;                   // entity, group or every entity
  GenerationProgress* progress = nullptr;
  // The run's files: when given, each step leaves its whole file to the run,
  // which puts them in place together; otherwise a step puts its own file in
  // place at its end.
  RunFiles* files = nullptr;
  // The run's reading of its queries (runQueries), one ahead, made after its
  // snapshot; when absent, each step reads its own queries ahead.
  ReadAhead* reads = nullptr;
};

// Runs the rows of the query last asked of `reads` (`ds`, the dataset it
// gave) through `writeRow` as they come, each row followed by the file's
// check. While the query's count is not known, the per-query bar is told
// the rows written so far (rowsSoFar, from 0 before the first row); the
// count is asked once per block of rows, and once known the bar gets it
// (partStarted, none for a query without rows), at the rows already
// written, and goes on row by row (rowWritten). A query counted before its
// first row goes straight to partStarted. Answers the rows written.
int writeQueryRows(ReadAhead& reads, platform::db::Dataset& ds, GenerationProgress& progress, XmlListWriter& xml,
                   const std::function<void()>& writeRow);

// The files of one run. Each file step writes its file whole to a temporary
// file and hands it over; putInPlace, at the end of the run, puts every file
// in place (recorded, so that a program stopped between the renames leaves
// a pair that recoverFolder completes; `placed` runs right after the
// renames, before a stop request may end the process: PairPlacement) and
// then reports each one's status ("1" or "3", as its step would have) with
// what was written into it (filePlaced). A run that fails before that leaves
// the folder as it was: the files handed over go, unplaced, with this object.
class RunFiles {
 public:
  RunFiles();
  ~RunFiles();
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // A finished file and the status call that follows its save.
  void add(std::unique_ptr<XmlListWriter> file, const QString& statusName, const QString& code);
  // `watch` as PairPlacement::putInPlace takes it.
  void putInPlace(GenerationProgress* progress, const std::function<void()>& placed = {},
                  const platform::folder::PlacementWatch& watch = {});

 private:
  struct Entry;
  std::vector<Entry> files_;
};

// Makes an output folder ready for a run after any earlier stop of the
// program (killed, or the machine losing power): a pair whose putting in
// place was interrupted is completed while the folder is as it left it;
// when nothing of it is in place (or every target was replaced since) its
// files not yet moved go; and temporary files that no program is writing
// are removed (PairPlacement::recoverFolder). Raises platform::InOutError
// when an interrupted pair cannot be completed, MixedPairError, at every
// call until a run puts a whole pair in place, when it has left new files
// beside others that a run must replace, and UnjudgedPairError (a
// MixedPairError), at every call until it can be judged, when a file or
// record cannot be read, then keeping every file; `watch` as
// PairPlacement::recoverFolder takes it.
void recoverFolder(const QString& folder, const platform::folder::PlacementWatch& watch = {});

// The one state of the database that a run reads: a read-only snapshot
// transaction on the connection, from the run's start to its end, in which
// every query of both file steps runs; so both files show the same lines,
// whatever other connections save meanwhile. end() commits it once the
// reads are done; a run that ends otherwise (failure, stop request) rolls
// it back as the object goes.
class RunSnapshot {
 public:
  explicit RunSnapshot(platform::db::Connection& connection);
  ~RunSnapshot();
  RunSnapshot(const RunSnapshot&) = delete;
  RunSnapshot& operator=(const RunSnapshot&) = delete;
  void end();

 private:
  platform::db::Connection& connection_;
  bool open_ = false;
};

inline constexpr const char* kStatusWritten = "1";
inline constexpr const char* kStatusFilling = "2";
inline constexpr const char* kStatusNothingFound = "3";

// The progress caption of the journal step.
inline constexpr const char* kJournalCaption = "LANÇAMENTOS CONTÁBEIS";

// Writes <folder>/Lancamento.xml, under the caption kJournalCaption.
// Answers the status code reported at the end: "3" when neither query found
// an entry, else "1".
QString Gera_Lancamento(const GenerationInput& in);

// Writes <folder>/Partida.xml from the given sections (normally all 64), in
// order; a December-only section runs only when the month is 12.
void Gera_Partida(const GenerationInput& in, const std::vector<PostingSection>& sections = postingSections());

// Writes posting elements from the rows of one section's open query. The
// result columns are looked up once, when it is made.
class PartidaWriter {
 public:
  PartidaWriter(platform::db::Dataset& rows, const PostingSection& section);
  // One `partida` for the dataset's current row.
  void write(XmlListWriter& xml) const;
  // The detail-account content of a layout (1..7, or 8 for layout 2 with an
  // 8-digit revenue code) from the current row.
  QString contaCorrente(int layout) const;
  // The layout the section's content rule picks for a TIPO (0: empty content).
  static int layoutFor(ContentRule rule, const QString& tipo);

 private:
  struct Fields;
  const PostingSection& section_;
  std::shared_ptr<Fields> f_;
};

}  // namespace xmlgen
