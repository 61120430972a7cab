#include "platform/folder/PairRepair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/folder/FileSystemCalls.h"
#include "platform/stop/StopRequests.h"

namespace platform::folder {

using namespace files;

QString blockedTarget(const QByteArray& folder, const QByteArray& target) {
  struct stat st;
  // The target itself: a link at its name is replaced by the rename,
  // whatever it names.
  if (::lstat(target.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return saveError(QFile::decodeName(target), EISDIR);
  struct stat dir;
  const uid_t me = ::geteuid();
  if (me == 0 || ::lstat(target.constData(), &st) != 0 || st.st_uid == me || ::stat(folder.constData(), &dir) != 0 ||
      !(dir.st_mode & S_ISVTX) || dir.st_uid == me)
    return {};
  return saveError(QFile::decodeName(target),
                   QStringLiteral("o arquivo é de outro usuário, numa pasta compartilhada (com o bit sticky) que não "
                                  "é sua: só o dono do arquivo ou o da pasta pode substituí-lo."));
}

// A temporary file of this user that no program is writing any more goes.
void removeIfUnused(const QByteArray& path) {
  struct stat st;
  const int fd = openOwnRegular(path, st);
  if (fd < 0) return;
  if (lockIfUnused(fd, path)) ::unlink(path.constData());
  ::close(fd);
}

namespace {

QString decodedList(const QList<QByteArray>& paths) {
  QStringList names;
  for (const QByteArray& p : paths) names << QFile::decodeName(p);
  return names.join(QStringLiteral(", "));
}

// Gives a waiting temporary file of this user the mode of the file it
// replaces (files::finalModeFor) just before its rename: until then it is
// its owner's alone. Answers 0, or the error of a change refused for
// another reason than a disk that keeps no modes; a file gone meanwhile is
// left to its rename to say.
int giveFinalMode(const QByteArray& temp, const QByteArray& target) {
  struct stat st;
  int openError = 0;
  const int fd = openOwnRegular(temp, st, &openError);
  // One that has got another name since it was judged is not moved.
  if (fd < 0) return openError == kOtherLinks ? EMLINK : 0;
  const Closer closer{fd};
  if (FileSystemCalls::current().fchmod(fd, finalModeFor(target)) == 0) return 0;
  const int error = errno;
  return keepsNoModes(error) ? 0 : error;
}

// A record goes only once the folder's entries are on the disk, the renames
// it stands for among them; when they may not be, it stays for the next
// repair. Answers whether it went.
bool removeRecord(const QByteArray& folder, const QByteArray& path) {
  if (const int error = syncFolder(folder)) {
    leftAlone(path, std::strerror(error));
    return false;
  }
  ::unlink(path.constData());
  return true;
}

// A record that could not be judged, `why` for the clerk and `english` for
// stderr: nothing of it moves or goes (the record, its temporary files,
// every target), and this is said at every repair until it can be judged
// (or, `until`, as long as it is there).
Resolution unjudged(const QByteArray& path, const QString& why, const QByteArray& english, const QString& until = {}) {
  std::fprintf(stderr,
               "tcera: %s: cannot be judged (%s): nothing moved or removed, the record and the temporary files kept\n",
               path.constData(), english.constData());
  Resolution r;
  r.judged = false;
  r.keptRecord = path;
  r.problem = QStringLiteral("A gravação interrompida anotada em %1 não pôde ser avaliada: %2. Nenhum arquivo da pasta "
                             "foi movido ou removido; a anotação e os arquivos temporários foram mantidos, e este "
                             "aviso é repetido %3.")
                  .arg(QFile::decodeName(path), why,
                       until.isEmpty() ? QStringLiteral("até que ela possa ser avaliada") : until);
  return r;
}

// The record at `path` opened and locked, and its text read: answers its
// descriptor, which holds the lock until it is closed, or -1.
int readRecordFile(const QByteArray& path, const QList<QByteArray>& targets, RecordFindings& found) {
  struct stat own;
  int error = 0;
  const int fd = openOwnRegular(path, own, &error);
  if (fd < 0) {
    found.access = error == kOtherLinks ? RecordFindings::Access::OtherLinks
                   : error             ? RecordFindings::Access::CannotOpen
                                       : RecordFindings::Access::NotOurs;
    found.error = error;
    return -1;
  }
  found.mode = own.st_mode & 07777;
  FileSystemCalls& sys = FileSystemCalls::current();
  if (sys.lock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lockError = errno;
    found.access = lockError == EWOULDBLOCK ? RecordFindings::Access::Held : RecordFindings::Access::CannotLock;
    found.error = lockError;
    return fd;
  }
  if (!isNamed(fd, path)) return fd;  // gone meanwhile
  QByteArray text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = sys.pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      found.access = RecordFindings::Access::CannotRead;
      found.error = errno;
      return fd;
    }
    if (n == 0 || text.size() > 65536) break;
    text.append(buffer, n);
    at += n;
  }
  found.access = RecordFindings::Access::Read;
  found.text = text;
  found.reading = readRecord(text, targets);
  return fd;
}

// What each file of a whole record holds now: a temporary file is whole
// when it is there (this user's) with the content recorded; a target holds
// its new file's content, what it held when the record was written, or
// neither. The first two can be alike (a run that wrote a file as it was):
// the target then needs nothing. A stop request ends a read at its next
// block, as it ends a placement's read ahead: the repair then ends with
// platform::StopRequested, having changed nothing.
void readRecordFiles(const QByteArray& folder, RecordFindings& found) {
  const std::vector<RecordEntry>& entries = found.reading.entries;
  const std::size_t n = entries.size();
  const auto temp = [&](std::size_t i) { return inFolder(folder, entries[i].temp); };
  const auto target = [&](std::size_t i) { return inFolder(folder, entries[i].target); };
  found.files.assign(n, EntryState{});
  const auto cannotRead = [&](const QByteArray& file, int why) {
    if (why == kOtherLinks) found.notOwn << QFile::decodeName(file);
    else found.unread << QStringLiteral("%1: %2").arg(QFile::decodeName(file), readFailure(why));
    found.unreadText << file + ": " + readFailureText(why);
  };
  const ReadWith untilStopped{nullptr, nullptr, &platform::stop::stopRequested};
  const auto stopped = [](int readError) {
    if (readError == kReadGivenUp) throw platform::StopRequested();
  };
  for (std::size_t i = 0; i < n; ++i) {
    EntryState& s = found.files[i];
    struct stat st;
    int readError = 0;
    if (const int tfd = openOwnRegular(temp(i), st, &readError); tfd >= 0) {
      const QByteArray content = contentOf(tfd, &readError, untilStopped);
      ::close(tfd);
      stopped(readError);
      s.whole = !readError && content == entries[i].content;
    }
    if (readError) cannotRead(temp(i), readError);
    const QByteArray now = contentAt(target(i), &readError, nullptr, untilStopped);
    stopped(readError);
    if (readError) cannotRead(target(i), readError);
    s.holdsNew = now == entries[i].content;
    // A file that could not be read when the record was written is never
    // taken for untouched.
    s.holdsEarlier = now == entries[i].earlier && now != "?";
  }
}

// What the judged record calls for, done: the pair completed, the record
// and its temporary files removed, or the record kept as the folder's mark.
Resolution act(const QByteArray& folder, const QByteArray& path, const RecordFindings& found, const Verdict& verdict) {
  const std::vector<RecordEntry>& entries = found.reading.entries;
  const std::vector<EntryState>& files = found.files;
  const std::size_t n = entries.size();
  const auto temp = [&](std::size_t i) { return inFolder(folder, entries[i].temp); };
  const auto target = [&](std::size_t i) { return inFolder(folder, entries[i].target); };
  switch (verdict.action) {
    case Verdict::Action::Nothing:
      return {};
    case Verdict::Action::Unjudged:
      return unjudged(path, verdict.why, verdict.whyText, verdict.until);
    case Verdict::Action::Complete: {
      const auto failed = [&](const QString& why) {
        return platform::InOutError(
            why + QStringLiteral("\nA gravação interrompida anotada em %1 não pôde ser completada; a anotação foi mantida.")
                      .arg(QFile::decodeName(path)));
      };
      FileSystemCalls& sys = FileSystemCalls::current();
      // Every target can take its file before any moves.
      for (std::size_t i = 0; i < n; ++i)
        if (!files[i].holdsNew)
          if (const QString why = blockedTarget(folder, target(i)); !why.isEmpty()) throw failed(why);
      for (std::size_t i = 0; i < n; ++i) {
        if (files[i].holdsNew) continue;
        int error = giveFinalMode(temp(i), target(i));
        if (!error && sys.rename(temp(i).constData(), target(i).constData()) != 0) error = errno;
        if (error) throw failed(saveError(QFile::decodeName(target(i)), error));
      }
      for (std::size_t i = 0; i < n; ++i)
        if (files[i].holdsNew && files[i].whole) removeIfUnused(temp(i));
      // Until the renames are on the disk (this repair's, or those of the
      // program stopped after its last rename and before its folder's sync),
      // the record stays for the next repair, which then finds every file
      // moved.
      removeRecord(folder, path);
      return {};
    }
    case Verdict::Action::Drop:
      for (std::size_t i = 0; i < n; ++i) removeIfUnused(temp(i));
      if (!removeRecord(folder, path)) return {};
      std::fputs(verdict.said.constData(), stderr);
      return {};
    case Verdict::Action::Mark: {
      // Temporary files that are not whole go.
      Resolution r;
      r.keptRecord = path;
      for (std::size_t i = 0; i < n; ++i) {
        if (files[i].whole) r.keptTemps << temp(i);
        else removeIfUnused(temp(i));
      }
      std::fputs(verdict.said.constData(), stderr);
      r.problem = verdict.problem;
      return r;
    }
  }
  return {};
}

}  // namespace

Verdict judgeRecord(const RecordFindings& found, const QByteArray& folder, const QByteArray& path,
                    const QList<QByteArray>& targets) {
  Verdict v;
  const auto cannotJudge = [&](const QString& why, const QByteArray& english, const QString& until = {}) {
    v.action = Verdict::Action::Unjudged;
    v.why = why;
    v.whyText = english;
    v.until = until;
    return v;
  };
  switch (found.access) {
    case RecordFindings::Access::NotOurs:
      return v;
    case RecordFindings::Access::CannotOpen:
      return cannotJudge(QStringLiteral("não foi possível ler a anotação: %1").arg(reason(found.error)),
                      QByteArray("the record cannot be opened: ") + std::strerror(found.error));
    case RecordFindings::Access::OtherLinks:
      return cannotJudge(QStringLiteral("a anotação tem outro nome (link), nesta pasta ou em outra, e o módulo só "
                                        "toma como sua uma anotação de um nome só"),
                         "the record has another name (link)");
    default:
      break;
  }
  // Records are made 0600: one of another mode, where the disk keeps
  // modes, is not this module's alone.
  if (found.keepsModes && found.mode != 0600)
    return cannotJudge(QStringLiteral("a anotação tem as permissões %1, e o módulo grava as suas com 600")
                           .arg(QString::number(found.mode, 8)),
                       "the record's mode is " + QByteArray::number(found.mode, 8) + ", not 600");
  switch (found.access) {
    case RecordFindings::Access::NotOurs:
    case RecordFindings::Access::CannotOpen:
    case RecordFindings::Access::OtherLinks:
      return v;
    case RecordFindings::Access::Held:
      return cannotJudge(QStringLiteral("a anotação está em uso por outro programa"), "held by another program",
                      QStringLiteral("até que o outro programa a deixe"));
    case RecordFindings::Access::CannotLock:
      return cannotJudge(QStringLiteral("não foi possível travar a anotação: %1").arg(reason(found.error)),
                      QByteArray("the record cannot be locked: ") + std::strerror(found.error));
    case RecordFindings::Access::CannotRead:
      return cannotJudge(QStringLiteral("não foi possível ler a anotação: %1").arg(reason(found.error)),
                      QByteArray("the record cannot be read: ") + std::strerror(found.error));
    case RecordFindings::Access::Read:
      break;
  }
  const QByteArray& text = found.text;
  const RecordReading& reading = found.reading;
  QStringList files;
  for (const QByteArray& t : targets) files << QFile::decodeName(t);
  // What no version of this module would leave stays until the clerk has
  // looked at the folder.
  const QString untilRemoved =
      QStringLiteral("enquanto ela estiver na pasta: confira %1 e remova a anotação").arg(files.join(QStringLiteral(" e ")));
  switch (reading.state) {
    case RecordState::OtherFormat: {
      // A whole head line of another format: a record of another version of
      // this module, whose pair this one cannot judge.
      const QByteArray shown = text.left(text.indexOf('\n')).left(40);
      return cannotJudge(QStringLiteral("a anotação é de um formato que esta versão do módulo não lê (\"%1\")")
                          .arg(QString::fromLatin1(shown)),
                      "a record of another format: " + shown,
                      QStringLiteral("enquanto ela estiver na pasta: abra a pasta com a versão do módulo que a gravou, "
                                     "que a completa, ou confira %1 e remova a anotação")
                          .arg(files.join(QStringLiteral(" e "))));
    }
    case RecordState::Changed:
      return cannotJudge(reading.why, reading.whyText, untilRemoved);
    case RecordState::Whole:
      break;
  }
  const std::vector<RecordEntry>& entries = reading.entries;
  const std::size_t n = entries.size();
  const auto target = [&](std::size_t i) { return inFolder(folder, entries[i].target); };
  // A waiting file with another name (a link made elsewhere) is not this
  // module's alone: it is neither moved nor removed.
  if (!found.notOwn.isEmpty())
    return cannotJudge(QStringLiteral("%1 %2 outro nome (link), nesta pasta ou em outra, e o módulo só toma como seu um "
                                      "arquivo de um nome só")
                           .arg(found.notOwn.size() == 1 ? QStringLiteral("o arquivo") : QStringLiteral("os arquivos"),
                                found.notOwn.join(QStringLiteral(", ")) +
                                    (found.notOwn.size() == 1 ? QStringLiteral(" tem") : QStringLiteral(" têm"))),
                       "not its own alone: " + found.unreadText.join(", "));
  // A file that cannot be read leaves the record unjudged.
  if (!found.unread.isEmpty())
    return cannotJudge((found.unread.size() == 1 ? QStringLiteral("não foi possível ler o arquivo %1")
                                              : QStringLiteral("não foi possível ler os arquivos %1"))
                        .arg(found.unread.join(QStringLiteral("; "))),
                    "cannot read " + found.unreadText.join(", "));
  // A target is moved when it holds the new content, untouched when it
  // holds its earlier one and not the new, replaced when neither.
  bool anyMoved = false, anyReplaced = false, allReplaced = true, completable = true;
  QList<QByteArray> moved, earlier, replaced;
  for (std::size_t i = 0; i < n; ++i) {
    const EntryState& s = found.files[i];
    anyMoved = anyMoved || (s.holdsNew && !s.holdsEarlier);
    const bool isReplaced = !s.holdsNew && !s.holdsEarlier;
    anyReplaced = anyReplaced || isReplaced;
    allReplaced = allReplaced && isReplaced;
    if (isReplaced || (!s.holdsNew && !s.whole)) completable = false;
    (s.holdsNew ? moved : isReplaced ? replaced : earlier) << target(i);
  }
  // Every target moved or untouched, and every file not yet moved whole:
  // the pair is completed.
  if (completable) {
    v.action = Verdict::Action::Complete;
    return v;
  }
  // Every target replaced since (a later pair put there, by this clerk or
  // another), or nothing of the record in place and a new file no longer
  // whole: the folder keeps the pair it holds, and the record goes with its
  // temporary files.
  if (allReplaced || (!anyMoved && !anyReplaced)) {
    v.action = Verdict::Action::Drop;
    if (allReplaced)
      v.said = "tcera: " + path + ": a stale record (" + replaced.join(", ") +
               " changed since): its temporary files and the record removed, the folder's files kept\n";
    else
      v.said = "tcera: " + path +
               ": nothing of its pair had moved and a new file is no longer whole: record removed, the folder "
               "keeps its earlier files\n";
    return v;
  }
  // New files beside others, or a target replaced beside one untouched or
  // moved (a new file changed in place, say, which no later pair explains):
  // the record stays in the folder as its mark, and this is said at every
  // repair until a whole pair goes in place there.
  v.action = Verdict::Action::Mark;
  const QString repeated = QStringLiteral("gere os arquivos novamente: até que uma geração grave os dois arquivos, "
                                          "este aviso é repetido.");
  if (!anyReplaced) {
    v.said = "tcera: " + path + ": new " + moved.join(", ") + " beside earlier " + earlier.join(", ") +
             ", whose new file is no longer whole; record kept\n";
    v.problem = QStringLiteral("A gravação interrompida anotada em %1 não pôde ser completada: o arquivo novo de %2 "
                               "não está mais inteiro. A pasta tem %3 novo e %2 anterior; %4")
                    .arg(QFile::decodeName(path), decodedList(earlier), decodedList(moved), repeated);
  } else {
    v.said = "tcera: " + path + ": " + replaced.join(", ") + " changed since beside" +
             (moved.isEmpty() ? "" : " new ") + moved.join(", ") + (earlier.isEmpty() ? "" : " earlier ") +
             earlier.join(", ") + "; record kept\n";
    QStringList held;
    if (!moved.isEmpty()) held << QStringLiteral("%1 novo").arg(decodedList(moved));
    if (!earlier.isEmpty()) held << QStringLiteral("%1 anterior").arg(decodedList(earlier));
    held << QStringLiteral("%1 diferente do novo e do anterior").arg(decodedList(replaced));
    v.problem = QStringLiteral("A gravação interrompida anotada em %1 não pôde ser completada: a pasta não está como "
                               "ela a deixou. A pasta tem %2; a anotação foi mantida; %3")
                    .arg(QFile::decodeName(path), held.join(QStringLiteral(", ")), repeated);
  }
  return v;
}

// A record left by a program stopped while its pair went in place (see
// above), decided by what the files hold: read (the record, locked while it
// is repaired, then the files it names), judged, acted on. A record that is
// not this user's alone (another link to it, or another mode than 0600
// where the disk keeps modes), that cannot be read (its mode, an
// input/output error), that another program holds, that is of a format
// this version does not read, that was changed since it was written, or
// that names a file that cannot be read or is not this user's alone, is
// not judged (see unjudged).
Resolution resolveRecord(const QByteArray& folder, const QByteArray& name, const QList<QByteArray>& targets,
                         bool keepsModes) {
  const QByteArray path = inFolder(folder, name);
  RecordFindings found;
  found.keepsModes = keepsModes;
  const Closer closer{readRecordFile(path, targets, found)};
  if (found.access == RecordFindings::Access::Read && found.reading.state == RecordState::Whole)
    readRecordFiles(folder, found);
  return act(folder, path, found, judgeRecord(found, folder, path, targets));
}

HiddenFiles hiddenFiles(const QByteArray& folder, const QList<QByteArray>& targets) {
  HiddenFiles found;
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return found;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name == kLockName) found.lockFile = true;
    else if (isRecordName(name)) found.records.push_back(name);
    else if (isWritingName(name)) found.writing.push_back(name);
    for (const QByteArray& t : targets)
      if (isTemporaryOf(name, t)) found.temporaries.push_back(name);
  }
  ::closedir(dir);
  return found;
}

// Resolves every record of the targets in the folder; answers what each
// leaves (see resolveRecord).
std::vector<Resolution> resolveRecords(const QByteArray& folder, const std::vector<QByteArray>& records,
                                       const QList<QByteArray>& targets, bool keepsModes) {
  std::vector<Resolution> left;
  for (const QByteArray& name : records)
    if (Resolution r = resolveRecord(folder, name, targets, keepsModes); !r.keptRecord.isEmpty())
      left.push_back(std::move(r));
  return left;
}

void removeLeftInWriting(const QByteArray& folder, const std::vector<QByteArray>& writing) {
  for (const QByteArray& name : writing) removeIfUnused(inFolder(folder, name));
}

void repairFolder(const QString& folder, const QStringList& targets, const PlacementWatch& watch) {
  const QByteArray path = encoded(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
  QList<QByteArray> names;
  for (const QString& t : targets) names << encoded(t);
  const HiddenFiles found = hiddenFiles(path, names);
  if (!found.any()) return;
  // No program puts a pair in place here meanwhile (one that has just
  // finished has taken its record and files away: they are then gone). The
  // lock file goes with the lock.
  FolderLock lock;
  lock.acquire(path, watch);
  removeLeftInWriting(path, found.writing);
  // Given up between its steps, the repair leaves the folder as a stop
  // there would: every record resolved so far is, the others wait for the
  // next repair.
  const auto goOn = [&] {
    if (platform::stop::stopRequested()) throw platform::StopRequested();
    if (watch.givenUp && watch.givenUp()) throw platform::Abort();
  };
  QStringList problems, unjudgedProblems;
  QList<QByteArray> kept;
  bool allJudged = true;
  for (const QByteArray& record : found.records) {
    goOn();
    for (const Resolution& r : resolveRecords(path, {record}, names, lock.keepsModes())) {
      problems << r.problem;
      if (!r.judged) unjudgedProblems << r.problem;
      kept += r.keptTemps;
      allJudged = allJudged && r.judged;
    }
  }
  goOn();
  // A record that could not be judged may name any temporary file of the
  // targets: none goes while it is there.
  if (allJudged)
    for (const QByteArray& name : found.temporaries)
      if (!kept.contains(inFolder(path, name))) removeIfUnused(inFolder(path, name));
  if (!allJudged)
    throw UnjudgedPairError(problems.join(QLatin1Char('\n')), unjudgedProblems.join(QLatin1Char('\n')));
  if (!problems.isEmpty()) throw MixedPairError(problems.join(QLatin1Char('\n')));
}

}  // namespace platform::folder
