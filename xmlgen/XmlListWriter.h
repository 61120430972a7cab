#pragma once
// Streams an output file: UTF-8 with the XML declaration, root element
// "lista", one element per line indented by two blanks (an element without
// content as "<name/>"), the layout Qt's stream writer gives with automatic
// formatting. The text goes to a temporary file in the target's folder
// (OutputFile), which replaces the target only when the whole file has reached
// the disk (commit, or finish and PairPlacement::putInPlace for files that go
// in place together); otherwise the target is left as it was.
//
// The writer encodes and escapes into a buffer of its own and hands the file
// large blocks, each write checked: a month of hundreds of thousands of
// postings is written in a fraction of the time its queries take.
#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/folder/OutputFile.h"

namespace xmlgen {

class XmlListWriter {
 public:
  // Opens the temporary file and writes the declaration and <lista>.
  // Raises platform::InOutError when the file cannot be created.
  explicit XmlListWriter(const QString& path);
  ~XmlListWriter();  // discards the temporary file unless put in place
  XmlListWriter(const XmlListWriter&) = delete;
  XmlListWriter& operator=(const XmlListWriter&) = delete;

  void begin(const QString& name);
  void end();
  // An element with text content (no content when empty). The text is written
  // as it is: never trimmed; reserved characters escaped; carriage returns as
  // character references so that readers keep them; characters that XML 1.0
  // does not allow are left out.
  void text(const QString& name, const QString& value);

  // Hands the file what is buffered when it makes a block; raises
  // platform::InOutError when a write fails (or has failed before).
  void check();
  // Closes </lista> and writes the rest; the whole file has then reached
  // the disk, still under its temporary name. Raises platform::InOutError on
  // any write failure.
  void finish();
  // finish(), then puts the file in place. Raises platform::InOutError on
  // any failure (the target is then untouched).
  void commit();

  platform::folder::OutputFile& file() { return file_; }

  // What has been handed to the file: its line breaks and its bytes. The
  // writer writes a carriage return only as a character reference and ends
  // the file with a line break, so once finished the breaks are the file's
  // lines as a line count reads them (Funcoes::ContaLinhasArquivo).
  qint64 lineBreaks() const { return written_.lineBreaks; }
  qint64 bytes() const { return written_.bytes; }

  const QString& path() const { return path_; }

 private:
  void finishStartTag(bool content);
  void indent(std::size_t level);
  void escaped(const QString& value);
  void appendName(const QString& name);
  void flush();

  QString path_;
  platform::folder::OutputFile file_;
  QByteArray out_;                  // encoded text not yet handed to the file
  qint64 pendingBreaks_ = 0;        // the line breaks in out_
  struct {
    qint64 lineBreaks = 0;
    qint64 bytes = 0;
  } written_;                       // what the file has taken
  std::vector<QString> open_;       // names of the open elements
  bool inStartTag_ = false;         // "<name" written, its ">" not yet
  bool lastWasStart_ = false;       // the last thing written was a start tag
  bool wroteContent_ = false;       // the last thing written was text
  bool failed_ = false;             // a write to the file has failed
  QString failure_;                 // its message
};

// The text without the characters that XML 1.0 does not allow.
QString xmlSafe(const QString& text);

}  // namespace xmlgen
