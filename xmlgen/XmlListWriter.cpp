#include "xmlgen/XmlListWriter.h"

#include "platform/Errors.h"

namespace xmlgen {

namespace {

bool allowed(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

QString xmlSafe(const QString& text) {
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      const char32_t cp = QChar::surrogateToUcs4(c, text.at(i + 1));
      if (allowed(cp)) {
        out += c;
        out += text.at(i + 1);
      }
      ++i;
      continue;
    }
    if (c.isSurrogate()) continue;  // a lone half of a pair
    if (allowed(c.unicode())) out += c;
  }
  return out;
}

XmlListWriter::XmlListWriter(const QString& path) : path_(path), file_(path) {
  if (!file_.open(QIODevice::WriteOnly))
    throw platform::InOutError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(path, file_.errorString()));
  xml_.setDevice(&file_);
  xml_.setAutoFormatting(true);
  xml_.setAutoFormattingIndent(2);
  xml_.writeStartDocument(QStringLiteral("1.0"));
  xml_.writeStartElement(QStringLiteral("lista"));
}

XmlListWriter::~XmlListWriter() {
  if (!committed_) file_.cancelWriting();
}

void XmlListWriter::begin(const QString& name) { xml_.writeStartElement(name); }

void XmlListWriter::end() { xml_.writeEndElement(); }

void XmlListWriter::text(const QString& name, const QString& value) {
  xml_.writeStartElement(name);
  const QString safe = xmlSafe(value);
  qsizetype from = 0;
  for (;;) {
    const qsizetype cr = safe.indexOf(QChar(0x0D), from);
    const QString part = safe.mid(from, cr < 0 ? -1 : cr - from);
    if (!part.isEmpty()) xml_.writeCharacters(part);
    if (cr < 0) break;
    xml_.writeEntityReference(QStringLiteral("#13"));
    from = cr + 1;
  }
  xml_.writeEndElement();
}

void XmlListWriter::check() const {
  if (xml_.hasError() || file_.error() != QFileDevice::NoError)
    throw platform::InOutError(QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(path_, file_.errorString()));
}

void XmlListWriter::commit() {
  xml_.writeEndElement();
  xml_.writeEndDocument();
  check();
  if (!file_.commit())
    throw platform::InOutError(QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(path_, file_.errorString()));
  committed_ = true;
}

}  // namespace xmlgen
