#pragma once
// Reader of the accounting system's configuration files ("VELQ.INI"):
// - a line "[name]" opens a section (the name runs to the last "]");
//   "key=value" lines belong to the last section opened; lines before the
//   first section, lines without "=" and lines beginning with ";" are
//   ignored;
// - the key is the text before the first "=", the value everything after it
//   up to the end of the line; blanks around both are trimmed, and one pair
//   of matching quotes (single or double) around the whole value is
//   dropped; nothing else is interpreted (no comments after a value, no
//   escapes, no continuation lines, no length limit);
// - section and key names compare without regard to letter case; when a
//   section name or a key occurs twice, the first occurrence counts;
// - lines end at LF or CR LF; the bytes are Windows-1252 (a file that
//   starts with the UTF-8 byte-order mark is read as UTF-8).
// The file is read once, when the object is built; a file that cannot be
// used (missing, a folder, unreadable, not a text file) gives no keys, so
// every key answers its default, and state() says why.
#include <QHash>
#include <QString>

namespace platform::config {

class IniFile {
 public:
  explicit IniFile(const QString& path);

  // The key's value; `def` only when the key is absent (a key written with
  // an empty value answers the empty text).
  QString readString(const QString& section, const QString& key, const QString& def) const;
  bool hasKey(const QString& section, const QString& key) const;
  bool hasSection(const QString& section) const;

  const QString& path() const { return path_; }
  // False when the file did not exist or could not be read.
  bool loaded() const { return loaded_; }

  enum class State {
    Read,        // read (possibly empty)
    Missing,     // no such file
    Directory,   // the name is a folder's
    Unreadable,  // it could not be opened or read (errorText() says why)
    NotText,     // its bytes hold a NUL: not a text file, nothing is taken from it
  };
  State state() const { return state_; }
  // The system's reason when the file could not be opened or read, in the
  // clerk's words with the error's name ("permissão negada (EACCES)").
  const QString& errorText() const { return errorText_; }

 private:
  void parse(const QString& content);
  const QString* find(const QString& section, const QString& key) const;

  QString path_;
  bool loaded_ = false;
  State state_ = State::Missing;
  QString errorText_;
  // Case-folded section name -> case-folded key -> value.
  QHash<QString, QHash<QString, QString>> sections_;
};

// The path of the file called `name` in `folder`, found without regard to
// letter case ("VELQ.INI", "Velq.ini" and "velq.ini" are one file): the
// exact spelling when it exists, else the first match in name order, else
// `folder` joined with `name` as given (a file that does not exist).
QString findFileNoCase(const QString& folder, const QString& name);

}  // namespace platform::config
