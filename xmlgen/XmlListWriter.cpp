/*
 * Builds an XML list file in a byte buffer and passes it to an OutputFile in blocks of about
 * kBlock bytes. begin, end and text keep a stack of open element names and flags that decide where
 * line breaks go and whether an element closes as "/>". Text is encoded as UTF-8 straight into the
 * buffer. check flushes once a block is reached, finish closes every element and writes the rest,
 * and commit then puts the file in place.
 */
#include "xmlgen/XmlListWriter.h"

#include "platform/Errors.h"

namespace xmlgen {

namespace {

// The file is handed blocks of about this size.
constexpr qsizetype kBlock = 1 << 16;

// Accepts exactly the XML 1.0 character ranges, so U+0001, U+FFFE and any lone surrogate code unit
// (0xD800 to 0xDFFF) fail.
bool allowed(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Writes c as UTF-8 at p; answers the position after it.
char* putUtf8(char* p, char32_t c) {
  // Writes one to four bytes depending on the code point's range, with no terminator, so the
  // caller must leave room; U+00E9 is below 0x800 and becomes 0xC3 0xA9.
  if (c < 0x80) {
    *p++ = char(c);
  } else if (c < 0x800) {
    *p++ = char(0xC0 | (c >> 6));
    *p++ = char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *p++ = char(0xE0 | (c >> 12));
    *p++ = char(0x80 | ((c >> 6) & 0x3F));
    *p++ = char(0x80 | (c & 0x3F));
  } else {
    *p++ = char(0xF0 | (c >> 18));
    *p++ = char(0x80 | ((c >> 12) & 0x3F));
    *p++ = char(0x80 | ((c >> 6) & 0x3F));
    *p++ = char(0x80 | (c & 0x3F));
  }
  return p;
}

char* put(char* p, const char* text) {
  while (*text) *p++ = *text++;
  return p;
}

}  // namespace

// A surrogate pair is kept or dropped as a whole, by the code point it forms, and a half with no
// partner is dropped: U+1F600 stays as its two units, while U+0001 is left out.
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
  out_.reserve(kBlock + 4096);
  out_.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  begin(QStringLiteral("lista"));
}

XmlListWriter::~XmlListWriter() = default;

// Closes a pending start tag with ">"; `content` says whether text follows.
void XmlListWriter::finishStartTag(bool content) {
  if (inStartTag_) {
    out_.append('>');
    inStartTag_ = false;
  }
  wroteContent_ = content;
}

void XmlListWriter::indent(std::size_t level) {
  out_.append('\n');
  ++pendingBreaks_;
  out_.append(qsizetype(level * 2), ' ');
}

// afterText is read before finishStartTag clears wroteContent_, so no line break is added right
// after text and that text gains no whitespace; the new tag is indented by the depth before the
// push, two blanks for a child of lista.
void XmlListWriter::begin(const QString& name) {
  const bool afterText = wroteContent_;
  finishStartTag(false);
  if (!afterText) indent(open_.size());
  open_.push_back(name);
  out_.append('<');
  appendName(name);
  inStartTag_ = lastWasStart_ = true;
}

// With nothing open the call does nothing. A closing tag goes on its own line only after child
// elements; after text it follows on the same line, as in "<x>v</x>".
void XmlListWriter::end() {
  if (open_.empty()) return;
  if (inStartTag_) {
    // Nothing inside: an empty element.
    out_.append("/>");
    inStartTag_ = lastWasStart_ = false;
    open_.pop_back();
    return;
  }
  const bool afterText = wroteContent_;
  finishStartTag(false);
  if (!afterText && !lastWasStart_) indent(open_.size() - 1);
  lastWasStart_ = false;
  out_.append("</");
  appendName(open_.back());
  out_.append('>');
  open_.pop_back();
}

void XmlListWriter::appendName(const QString& name) {
  const qsizetype start = out_.size();
  out_.resize(start + name.size() * 3);
  char* p = out_.data() + start;
  for (const QChar c : name) p = putUtf8(p, c.unicode());
  out_.resize(p - out_.constData());
}

// The value's allowed characters, escaped; carriage returns as character
// references so that readers keep them.
void XmlListWriter::escaped(const QString& value) {
  const qsizetype n = value.size();
  // An empty value leaves the start tag pending, so end() then writes "<name/>".
  if (n == 0) return;
  // Room for the longest a unit can become ("&quot;"), and the start tag's ">".
  const qsizetype start = out_.size();
  // Example: "a&b" with a start tag pending reserves 19 bytes and uses 8, ">a&amp;b"; the resize
  // at the end shrinks the buffer to them.
  out_.resize(start + 1 + n * 6);
  char* p = out_.data() + start;
  const QChar* s = value.constData();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = s[i];
    char32_t cp = c.unicode();
    if (c.isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(c, s[i + 1]);
      ++i;
    } else if (c.isSurrogate()) {
      continue;  // a lone half of a pair
    }
    if (!allowed(cp)) continue;
    // The start tag is closed only when an allowed character is met, so a value made only of
    // disallowed characters still gives an empty element.
    if (inStartTag_) {
      *p++ = '>';
      inStartTag_ = false;
    }
    wroteContent_ = true;
    switch (cp) {
      case '&': p = put(p, "&amp;"); break;
      case '<': p = put(p, "&lt;"); break;
      case '>': p = put(p, "&gt;"); break;
      case '"': p = put(p, "&quot;"); break;
      case '\r': p = put(p, "&#13;"); break;
      case '\n':
        *p++ = '\n';
        ++pendingBreaks_;
        break;
      default: p = putUtf8(p, cp); break;
    }
  }
  out_.resize(p - out_.constData());
}

void XmlListWriter::text(const QString& name, const QString& value) {
  begin(name);
  escaped(value);
  end();
}

void XmlListWriter::flush() {
  if (failed_) throw platform::InOutError(failure_);
  if (out_.isEmpty()) return;
  try {
    file_.write(out_.constData(), out_.size());
    // Counters change only after write returns, so they never count bytes the file refused; on
    // failure the buffer is kept and the failure remembered.
    written_.bytes += out_.size();
    written_.lineBreaks += pendingBreaks_;
  } catch (const platform::InOutError& e) {
    // The file is gone; every later write or commit repeats the reason.
    failed_ = true;
    failure_ = e.message();
    throw;
  }
  out_.resize(0);
  pendingBreaks_ = 0;
}

void XmlListWriter::check() {
  if (out_.size() >= kBlock || failed_) flush();
}

void XmlListWriter::finish() {
  // A second call, such as commit after finish, does nothing.
  if (file_.finished()) return;
  while (!open_.empty()) end();
  out_.append('\n');
  ++pendingBreaks_;
  flush();
  file_.finish();
}

void XmlListWriter::commit() {
  finish();
  file_.putInPlace();
}

}  // namespace xmlgen
