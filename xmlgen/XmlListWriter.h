#pragma once
// Streams an output file: UTF-8 with the XML declaration, root element
// "lista", one element per line indented by two blanks. The text goes to a
// temporary file in the target's folder, which replaces the target only when
// the whole file has been written (commit); otherwise the target is left as
// it was.
#include <QSaveFile>
#include <QString>
#include <QXmlStreamWriter>

namespace xmlgen {

class XmlListWriter {
 public:
  // Opens the temporary file and writes the declaration and <lista>.
  // Raises platform::InOutError when the file cannot be created.
  explicit XmlListWriter(const QString& path);
  ~XmlListWriter();  // discards the temporary file unless committed
  XmlListWriter(const XmlListWriter&) = delete;
  XmlListWriter& operator=(const XmlListWriter&) = delete;

  void begin(const QString& name);
  void end();
  // An element with text content (no content when empty). The text is written
  // as it is: never trimmed; reserved characters escaped; carriage returns as
  // character references so that readers keep them; characters that XML 1.0
  // does not allow are left out.
  void text(const QString& name, const QString& value);

  // Raises platform::InOutError when a write has failed so far.
  void check() const;
  // Closes </lista>, flushes and puts the file in place. Raises
  // platform::InOutError on any write failure (the target is then untouched).
  void commit();

  const QString& path() const { return path_; }

 private:
  QString path_;
  QSaveFile file_;
  QXmlStreamWriter xml_;
  bool committed_ = false;
};

// The text without the characters that XML 1.0 does not allow.
QString xmlSafe(const QString& text);

}  // namespace xmlgen
