/*
 * Loads an INI-style file once, in the constructor, into a two-level hash keyed by case-folded
 * section and key names, and answers lookups from it. The constructor first sorts out a folder, a
 * missing file, a read failure or bytes holding a NUL. Otherwise it decodes the bytes as UTF-8
 * after a byte-order mark, or else as Windows-1252, and hands the text to parse. find folds both
 * names the same way parse stored them, so readString, hasKey and hasSection agree on letter case.
 * findFileNoCase separately picks a file's spelling within a folder.
 */
#include "platform/config/IniFile.h"

#include "platform/text/Cp1252.h"
#include "platform/text/ReadFile.h"
#include "platform/text/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringView>

namespace platform::config {
namespace {

// Folding at storage and at lookup makes "VELQ", "Velq" and "velq" one name.
QString fold(const QString& name) { return name.toCaseFolded(); }

// Blanks the profile reader trims around names and values.
bool isTrimmed(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f' || u == 0x1A;
}

QStringView trim(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isTrimmed(s[b])) ++b;
  while (e > b && isTrimmed(s[e - 1])) --e;
  return s.mid(b, e - b);
}

}  // namespace

IniFile::IniFile(const QString& path) : path_(path) {
  const QFileInfo info(path);
  if (info.isDir()) {
    state_ = State::Directory;
    return;
  }
  if (!info.exists()) return;  // Missing
  QByteArray bytes;
  // A nonzero return is the system error number, turned into the clerk's text; nothing read is
  // parsed.
  if (const int error = text::readInPieces(path, [&](const char* piece, std::size_t size) {
        bytes.append(piece, qsizetype(size));
      })) {
    state_ = State::Unreadable;
    errorText_ = text::systemErrorText(error);
    return;
  }
  // One NUL anywhere rejects the whole file, so not even the text before it yields keys.
  if (bytes.contains('\0')) {
    state_ = State::NotText;
    return;
  }
  state_ = State::Read;
  // loaded_ is set only here, so it is true exactly when the state is Read, including for an empty
  // file.
  loaded_ = true;
  static const QByteArray bom("\xEF\xBB\xBF");
  if (bytes.startsWith(bom))
    parse(QString::fromUtf8(bytes.constData() + bom.size(), bytes.size() - bom.size()));
  else
    parse(text::fromCp1252(bytes));
}

void IniFile::parse(const QString& content) {
  QHash<QString, QString>* current = nullptr;  // null: keys are ignored
  QSet<QString> seen;
  const QStringView all(content);
  qsizetype start = 0;
  // The `<=` lets a last line without LF be read. For "a\n" (size 2) the second pass starts at 2,
  // finds no LF, takes an empty line and skips it, then start becomes 3 and the loop ends.
  while (start <= all.size()) {
    qsizetype end = all.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = all.size();
    // Trimming also drops the CR before LF, so CR LF and LF endings read alike.
    const QStringView line = trim(all.mid(start, end - start));
    start = end + 1;
    if (line.isEmpty() || line[0] == QLatin1Char(';')) continue;
    // A line starting with "[" but with no "]" gets -1 and falls through to be read as a possible
    // key line.
    const qsizetype close = line[0] == QLatin1Char('[') ? line.lastIndexOf(QLatin1Char(']')) : -1;
    if (close > 0) {
      // The name is everything between "[" and the last "]" on the line.
      const QString key = fold(line.mid(1, close - 1).toString());
      if (seen.contains(key)) {
        // With current null, the keys under the repeated section are skipped until the next new
        // section.
        current = nullptr;  // a repeated section is not read
      } else {
        seen.insert(key);
        current = &sections_[key];
      }
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Keys before the first section are dropped, because current starts out null.
    if (eq < 0 || current == nullptr) continue;
    const QString key = fold(trim(line.left(eq)).toString());
    QStringView value = trim(line.mid(eq + 1));
    // As the Windows profile reader does, one pair of matching quotes (single
    // or double) around the whole value is dropped.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    // The first occurrence of a key in a section is kept; later ones are ignored.
    if (!current->contains(key)) current->insert(key, value.toString());
  }
}

const QString* IniFile::find(const QString& section, const QString& key) const {
  const auto s = sections_.constFind(fold(section));
  if (s == sections_.cend()) return nullptr;
  const auto k = s->constFind(fold(key));
  return k == s->cend() ? nullptr : &k.value();
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
  const QString* value = find(section, key);
  return value ? *value : def;
}

bool IniFile::hasKey(const QString& section, const QString& key) const { return find(section, key) != nullptr; }

bool IniFile::hasSection(const QString& section) const { return sections_.contains(fold(section)); }

QString findFileNoCase(const QString& folder, const QString& name) {
  const QDir dir(folder);
  // Only files are listed, so a folder with the wanted name never matches.
  const QStringList entries =
      dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  const QString* match = nullptr;
  for (const QString& entry : entries) {
    // The exact spelling returns at once; otherwise the first case-insensitive match in name order
    // is kept.
    if (entry == name) return dir.filePath(entry);
    if (!match && entry.compare(name, Qt::CaseInsensitive) == 0) match = &entry;
  }
  return dir.filePath(match ? *match : name);
}

}  // namespace platform::config
