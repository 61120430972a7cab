/*
 * Writes the two output files. Each step opens a writer (startFile), takes its datasets in query
 * order from a ReadAhead (the run's or its own), and passes every row through writeQueryRows,
 * which drives the progress bar. save then either puts the file in place or hands it to RunFiles,
 * which places both files together and reports them in the order they were added. PartidaWriter
 * binds a section's result columns once and picks a detail-account layout per row. RunSnapshot
 * keeps every query of a run inside one transaction.
 */
#include "xmlgen/Generation.h"

#include <QDir>
#include <array>
#include <exception>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/folder/PairPlacement.h"
#include "xmlgen/Formatting.h"
#include "xmlgen/PostingQuery.h"
#include "xmlgen/ReadAhead.h"
#include "xmlgen/XmlListWriter.h"

namespace xmlgen {

using platform::db::Dataset;
using platform::db::Field;
using platform::folder::OutputFile;
using platform::folder::PairPlacement;
using platform::folder::PlacementWatch;

namespace {

// A null progress maps to one shared do-nothing instance, whose base-class calls do nothing, so
// callers never test for null.
GenerationProgress& progressOf(GenerationProgress* progress) {
  static GenerationProgress silent;
  return progress ? *progress : silent;
}

GenerationProgress& progressOf(const GenerationInput& in) { return progressOf(in.progress); }

// The run's reading ahead, or the step's own over its queries.
class StepReads {
 public:
  // With the run's reading, the step borrows it and `queries` is unused; otherwise it owns a
  // ReadAhead over them, which lives as long as this object. The step then asks for the queries in
  // the same order as the vector.
  StepReads(const GenerationInput& in, std::vector<RunQuery> queries) {
    if (in.reads) {
      reads_ = in.reads;
    } else {
      own_ = std::make_unique<ReadAhead>(in.connection, std::move(queries));
      reads_ = own_.get();
    }
  }
  // The rows of `q`; the bar works while they are asked for (a query may
  // take the database a while before its first row).
  Dataset& next(const BoundQuery& q, GenerationProgress& progress) {
    progress.rowsSoFar(0);
    return reads_->next(q);
  }
  ReadAhead& reads() { return *reads_; }

 private:
  std::unique_ptr<ReadAhead> own_;
  ReadAhead* reads_ = nullptr;
};

QString trimmed(const Field& f) { return f.asString().trimmed(); }

// The journal entries of one query's rows.
int writeLancamentos(ReadAhead& reads, Dataset& ds, GenerationProgress& progress, XmlListWriter& xml) {
  // The fields are looked up once; the lambda captures them by reference, so each call reads the
  // dataset's current row.
  Field& tipo = ds.fieldByName(QStringLiteral("TIPO"));
  Field& numero = ds.fieldByName(QStringLiteral("NUMERO"));
  Field& tipoLanc = ds.fieldByName(QStringLiteral("TIPO_LANC"));
  Field& data = ds.fieldByName(QStringLiteral("DATA"));
  Field& historico = ds.fieldByName(QStringLiteral("HISTORICO"));
  Field& orgao = ds.fieldByName(QStringLiteral("ORGAO"));
  Field& unidade = ds.fieldByName(QStringLiteral("UNIDADE"));
  return writeQueryRows(reads, ds, progress, xml, [&] {
    xml.begin(QStringLiteral("lancamento"));
    // The entry number is cleaned and zero-filled to 11 digits, never cut.
    xml.text(QStringLiteral("numero"), fmt::numericField(numero.asString(), 11));
    xml.text(QStringLiteral("data"), fmt::date(data.asDate()));
    xml.text(QStringLiteral("tipoDeLancamento"), trimmed(tipoLanc));
    xml.text(QStringLiteral("historico"), historico.asString());
    xml.begin(QStringLiteral("unidadeOrcamentaria"));
    xml.text(QStringLiteral("codigo"), fmt::numericField(unidade.asString(), 2));
    xml.begin(QStringLiteral("orgao"));
    xml.text(QStringLiteral("codigo"), fmt::numericField(orgao.asString(), 2));
    // Closes orgao, then unidadeOrcamentaria; the final end at the bottom closes lancamento.
    xml.end();
    xml.end();
    xml.begin(QStringLiteral("clp"));
    xml.text(QStringLiteral("codigo"), trimmed(tipo));
    xml.end();
    xml.end();
  });
}

QString filePath(const GenerationInput& in, const QString& name) { return QDir(in.folder).filePath(name); }

WrittenFile writtenTo(const XmlListWriter& xml) { return WrittenFile{xml.lineBreaks(), xml.bytes()}; }

// The file of a step. Within a run, what its target holds is read while
// the step writes (for the record of the pair), not when the pair goes in
// place.
std::unique_ptr<XmlListWriter> startFile(const GenerationInput& in, const QString& path) {
  auto xml = std::make_unique<XmlListWriter>(path);
  // Only within a run, where the file is placed later together with the other one.
  if (in.files) xml->file().readTargetAhead();
  return xml;
}

// The end of a file step: the whole file goes in place now, or to the run.
void save(const GenerationInput& in, std::unique_ptr<XmlListWriter> xml, const QString& statusName,
          const QString& code) {
  // The file is finished before it is handed over or placed; in run mode the report waits for
  // RunFiles.
  xml->finish();
  if (in.files) {
    in.files->add(std::move(xml), statusName, code);
    return;
  }
  const QString path = xml->path();
  xml->file().putInPlace();
  // Reported only after putInPlace returns, so a file that failed to move is never reported as
  // written.
  progressOf(in).filePlaced(statusName, code, path, writtenTo(*xml));
}

// Fill rules of the detail-account pieces.
enum class Fill { Number, NumberRight, TextLeft, TextRight };
// One fixed-width piece of the detail-account content; each piece comes out exactly `width`
// characters.
struct Piece {
  Column column;
  int width;
  Fill fill;
  int from = 0;  // NumberRight: the width the value is zero-filled to first
};

// Indexed by layout number: 0 is empty, 1 to 7 follow the TIPO digit, and 8 is layout 2 with the
// revenue code filled to 8 before its right fill to 10. Widths add up to 15, 13, 38, 84, 44, 3 and
// 30 for layouts 1 to 7. at() throws for any layout outside 0..8.
const std::vector<Piece>& layoutPieces(int layout) {
  using C = Column;
  static const std::array<std::vector<Piece>, 9> layouts = {{
      {},
      {{C::CREDOR_DOCUMENTO, 14, Fill::TextLeft}, {C::CREDOR_TIPO, 1, Fill::Number}},
      {{C::RECEITA_COD, 10, Fill::NumberRight, 10}, {C::RECEITA_FONTE, 3, Fill::Number}},
      {{C::DOTAC_FUNCAO, 2, Fill::Number},
       {C::DOTAC_SUBFUNCAO, 3, Fill::Number},
       {C::DOTAC_PROGRAMA, 4, Fill::Number},
       {C::DOTAC_ACAO, 6, Fill::Number},
       {C::DOTAC_CATEC, 6, Fill::Number},
       {C::DOTAC_FONTE, 3, Fill::Number},
       {C::DOTAC_ORGAO, 6, Fill::Number},
       {C::DOTAC_UNIDADE, 6, Fill::Number},
       {C::DOTAC_CODAPLICACAO, 2, Fill::Number}},
      {{C::DESPESA_FUNCAO, 2, Fill::Number},
       {C::DESPESA_SUBFUNCAO, 3, Fill::Number},
       {C::DESPESA_PROGRAMA, 4, Fill::Number},
       {C::DESPESA_ACAO, 6, Fill::Number},
       {C::DESPESA_CATEGORIA, 8, Fill::NumberRight, 6},
       {C::DESPESA_FONTE, 3, Fill::Number},
       {C::DESPESA_ORGAO, 6, Fill::Number},
       {C::DESPESA_UNIDADE, 6, Fill::Number},
       {C::DESPESA_EMP_ANO, 4, Fill::Number},
       {C::DESPESA_EMP_NRO, 12, Fill::Number},
       {C::DESPESA_EMP_TIPO, 1, Fill::Number},
       {C::DESPESA_FORNEC_DOCUMENTO, 14, Fill::TextLeft},
       {C::DESPESA_FORNEC_TIPO, 1, Fill::Number},
       {C::DESPESA_EMP_NRO_REFERENCIA, 12, Fill::Number},
       {C::DESPESA_CODAPLICACAO, 2, Fill::Number}},
      {{C::MOV_BANCO, 6, Fill::TextRight},
       {C::MOV_AGENCIA, 6, Fill::TextRight},
       {C::MOV_CONTA, 12, Fill::TextRight},
       {C::MOV_CONTA_TIPO, 1, Fill::Number},
       {C::MOV_DOCUMENTO, 15, Fill::TextRight},
       {C::MOV_DOCUMENTO_TIPO, 1, Fill::Number},
       {C::MOV_CONTA_FONTE, 3, Fill::Number}},
      {{C::DESTINACAO_FONTE, 3, Fill::Number}},
      {{C::DESPESA_FUNCAO, 2, Fill::Number},
       {C::DESPESA_SUBFUNCAO, 3, Fill::Number},
       {C::DESPESA_CATEGORIA, 6, Fill::Number},
       {C::DESPESA_FONTE, 3, Fill::Number},
       {C::DESPESA_EMP_ANO, 4, Fill::Number},
       {C::DESPESA_EMP_NRO, 12, Fill::Number}},
      // layout 2 with an 8-digit revenue code
      {{C::RECEITA_COD, 10, Fill::NumberRight, 8}, {C::RECEITA_FONTE, 3, Fill::Number}},
  }};
  return layouts.at(size_t(layout));
}

constexpr int kLayoutRevenue8 = 8;
// One field slot per Column value up to VALOR.
constexpr int kColumnCount = int(Column::VALOR) + 1;

}  // namespace

// Pointers into the dataset's fields; only TIPO_LANC may stay null, and operator[] does not check,
// so write tests that slot directly.
struct PartidaWriter::Fields {
  std::array<Field*, kColumnCount> col{};
  Field& operator[](Column c) const { return *col[size_t(c)]; }
};

// A shared_ptr, so copies of the writer share the same lookups.
PartidaWriter::PartidaWriter(Dataset& rows, const PostingSection& section)
    : section_(section), f_(std::make_shared<Fields>()) {
  for (int i = 0; i < kColumnCount; ++i) {
    const auto c = Column(i);
    // The TIPO_LANC column is looked up only when the section takes tipoDeLancamento from it;
    // otherwise it is never asked of the dataset.
    if (c == Column::TIPO_LANC && (section.third != ThirdColumn::TipoLanc || section.tipoLanc != TipoLancRule::FromColumn))
      continue;  // read only where the row rule takes it
    f_->col[size_t(i)] = &rows.fieldByName(columnName(c));
  }
}

int PartidaWriter::layoutFor(ContentRule rule, const QString& tipo) {
  const QString t = tipo.trimmed();
  // k is the TIPO digit when the trimmed text is a single character from 1 to 7, else 0; "12", "0"
  // and "" all give 0.
  const int k = (t.size() == 1 && t.at(0) >= QLatin1Char('1') && t.at(0) <= QLatin1Char('7'))
                    ? t.at(0).unicode() - '0'
                    : 0;
  switch (rule) {
    case ContentRule::Layout2: return 2;
    case ContentRule::Layout3: return 3;
    case ContentRule::Layout5: return 5;
    case ContentRule::Layout6: return 6;
    case ContentRule::Layout7: return 7;
    case ContentRule::Empty: return 0;
    // For example, "7" gives 0 here, since only 1 to 6 are kept.
    case ContentRule::ByTipo1to6: return k <= 6 ? k : 0;
    // "2" picks layout 8, the 8-digit revenue code; the other digits behave as in ByTipo1to6.
    case ContentRule::ByTipo1to6Revenue8: return k == 2 ? kLayoutRevenue8 : (k <= 6 ? k : 0);
    case ContentRule::ByTipo1to7: return k;
    // " 4 " gives layout 7; 1, 2, 3, 5 and 7 keep their own layout.
    case ContentRule::ByTipo1235_47AsLayout7: return k == 4 ? 7 : k;
    case ContentRule::Layout1ForTipo1: return k == 1 ? 1 : 0;
    case ContentRule::ByTipo3and6: return (k == 3 || k == 6) ? k : 0;
  }
  return 0;
}

QString PartidaWriter::contaCorrente(int layout) const {
  // Layout 0 (and any negative value) gives empty content.
  if (layout <= 0) return {};
  QString out;
  for (const auto& p : layoutPieces(layout)) {
    const QString v = (*f_)[p.column].asString();
    switch (p.fill) {
      case Fill::Number: out += fmt::number(v, p.width); break;
      case Fill::NumberRight: out += fmt::numberRight(v, p.width, p.from); break;
      case Fill::TextLeft: out += fmt::textLeft(v, p.width); break;
      case Fill::TextRight: out += fmt::textRight(v, p.width); break;
    }
  }
  return out;
}

void PartidaWriter::write(XmlListWriter& xml) const {
  const Fields& f = *f_;
  // TIPO is written untrimmed as the account type number; only the tests below trim it.
  const QString tipo = f[Column::TIPO].asString();
  const QString balco = f[Column::BALCO].asString();

  xml.begin(QStringLiteral("partida"));
  xml.begin(QStringLiteral("contaContabil"));
  xml.text(QStringLiteral("codigo"), balco);
  xml.end();
  xml.text(QStringLiteral("conteudoContaCorrente"), contaCorrente(layoutFor(section_.content, tipo)));
  // The element is written for Always, and for UnlessZero only when TIPO is not "0"; any other
  // rule leaves it out.
  const bool tipoConta = section_.tipoConta == TipoContaRule::Always ||
                         (section_.tipoConta == TipoContaRule::UnlessZero && tipo.trimmed() != QLatin1String("0"));
  if (tipoConta) {
    xml.begin(QStringLiteral("tipoDeContaCorrente"));
    xml.text(QStringLiteral("numero"), tipo);
    xml.end();
  }
  xml.text(QStringLiteral("natureza"), f[Column::NATUREZA].asString());
  // The superavit indicator belongs only to accounts whose trimmed code starts with 1 or 2.
  const QString classe = balco.trimmed().left(1);
  if (classe == QLatin1String("1") || classe == QLatin1String("2"))
    xml.text(QStringLiteral("indicadorSuperavitFinanceiro"), f[Column::ISF].asString());
  xml.begin(QStringLiteral("lancamento"));
  xml.text(QStringLiteral("numero"), fmt::numericField(f[Column::NUMERO].asString(), 11));
  // When the column was not bound, every posting is written as ORDINARIO.
  xml.text(QStringLiteral("tipoDeLancamento"), f.col[size_t(Column::TIPO_LANC)]
                                                   ? f[Column::TIPO_LANC].asString().trimmed()
                                                   : QStringLiteral("ORDINARIO"));
  xml.end();
  xml.text(QStringLiteral("valor"), fmt::money(f[Column::VALOR].asDecimal()));
  xml.end();
}

// rows is negative while ReadAhead does not yet know the query's count. The do-while re-walks ds
// from first() for each block, as long as reads.more() answers true. For example, if the count
// arrives with the second block after 300 rows, the bar gets rowsSoFar(1..300), then
// partStarted(N) and rowWritten(300, N).
int writeQueryRows(ReadAhead& reads, Dataset& ds, GenerationProgress& progress, XmlListWriter& xml,
                   const std::function<void()>& writeRow) {
  int done = 0;
  int rows = reads.rowCount();
  if (rows >= 0) progress.partStarted(rows);
  else progress.rowsSoFar(0);
  do {
    for (ds.first(); !ds.eof(); ds.next()) {
      writeRow();
      // The file is checked after each row, so a write failure stops the step at that row.
      xml.check();
      ++done;
      if (rows >= 0)
        progress.rowWritten(done, rows);
      else
        progress.rowsSoFar(done);
    }
    // The count comes with the query's last block: asked once a block.
    if (rows < 0) {
      rows = reads.rowCount();
      if (rows >= 0) {
        progress.partStarted(rows);
        // With no rows written yet, partStarted alone leaves the bar at zero.
        if (done > 0) progress.rowWritten(done, rows);
      }
    }
  } while (reads.more());
  return done;
}

QString Gera_Lancamento(const GenerationInput& in) {
  GenerationProgress& progress = progressOf(in);
  const QString path = filePath(in, QStringLiteral("Lancamento.xml"));
  // Status "2" carries the name without its extension; the final report uses the file name.
  progress.fileStatus(QStringLiteral("Lancamento"), QLatin1String(kStatusFilling), path);
  progress.caption(QString::fromUtf8(kJournalCaption));

  auto xml = startFile(in, path);
  const std::vector<RunQuery> queries = journalQueries(in.month, in.filter);
  StepReads reads(in, queries);
  int rows = 0;
  // Rows are added up over every journal query, so "3" means that none of them found an entry.
  for (const RunQuery& q : queries) rows += writeLancamentos(reads.reads(), reads.next(q.query, progress), progress, *xml);

  const QString code = QLatin1String(rows > 0 ? kStatusWritten : kStatusNothingFound);
  save(in, std::move(xml), QStringLiteral("Lancamento.xml"), code);
  return code;
}

void Gera_Partida(const GenerationInput& in, const std::vector<PostingSection>& sections) {
  GenerationProgress& progress = progressOf(in);
  const QString path = filePath(in, QStringLiteral("Partida.xml"));
  progress.fileStatus(QStringLiteral("Partida"), QLatin1String(kStatusFilling), path);

  auto xml = startFile(in, path);
  // Reads ahead over the queries for this month, filter and sections; the loop below then asks for
  // each remaining section's query in section order.
  StepReads reads(in, postingQueries(in.month, in.filter, sections));
  for (const auto& section : sections) {
    // December-only sections are skipped before their caption is shown; sections without branches
    // still show their caption.
    if (section.decemberOnly && in.month != 12) continue;
    progress.caption(section.caption);
    if (section.branches.empty()) continue;
    Dataset& ds = reads.next(buildPostingQuery(section, in.month, in.filter), progress);
    // Made after the section's dataset is open, so its columns bind to that dataset.
    const PartidaWriter writer(ds, section);
    writeQueryRows(reads.reads(), ds, progress, *xml, [&] { writer.write(*xml); });
  }
  // Partida.xml is always reported as written, even when no section returned rows.
  save(in, std::move(xml), QStringLiteral("Partida.xml"), QLatin1String(kStatusWritten));
}

void recoverFolder(const QString& folder, const PlacementWatch& watch) {
  // The pair's two file names must match the names the steps save.
  PairPlacement::recoverFolder(folder, {QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}, watch);
}

RunSnapshot::RunSnapshot(platform::db::Connection& connection) : connection_(connection) {
  // If startSnapshot throws, no object is made, so the destructor never runs.
  connection_.startSnapshot();
  open_ = true;
}

RunSnapshot::~RunSnapshot() {
  // Rolls back only a snapshot that end() has not closed and that the connection still holds.
  if (!open_ || !connection_.inTransaction()) return;
  try {
    // Exceptions are swallowed so that the destructor never throws while a failure is unwinding.
    connection_.rollback();
  } catch (...) {
    // The run's own failure stands; a lost connection took the transaction.
  }
}

void RunSnapshot::end() {
  // A second call does nothing; open_ is cleared before the commit.
  if (!open_) return;
  open_ = false;
  connection_.commit();
}

struct RunFiles::Entry {
  std::unique_ptr<XmlListWriter> file;
  QString statusName;
  QString code;
};

RunFiles::RunFiles() = default;
RunFiles::~RunFiles() = default;

// The order of add calls is the order in which putInPlace reports the files.
void RunFiles::add(std::unique_ptr<XmlListWriter> file, const QString& statusName, const QString& code) {
  files_.push_back(Entry{std::move(file), statusName, code});
}

void RunFiles::putInPlace(GenerationProgress* progress, const std::function<void()>& placed,
                          const PlacementWatch& watch) {
  // Both temporary files are whole and on the disk before either target is
  // touched; then the two renames run back to back, recorded. A program
  // stopped between them leaves the record, and the next run (or the next
  // opening of the generation window) completes the pair before anything
  // else; stopped at any earlier moment it leaves the older pair. A file is
  // reported only once it is in place.
  std::vector<OutputFile*> files;
  // The pointers stay valid because files_ still owns the writers during placement.
  for (const Entry& e : files_) files.push_back(&e.file->file());
  PairPlacement::putInPlace(files, placed, watch);
  // Entries are moved out only after placement succeeds; if it throws, they stay in files_ and go,
  // unplaced, with this object.
  std::vector<Entry> inPlace = std::move(files_);
  files_.clear();
  GenerationProgress& report = progressOf(progress);
  for (const Entry& e : inPlace) report.filePlaced(e.statusName, e.code, e.file->path(), writtenTo(*e.file));
}

}  // namespace xmlgen
