#include "platform/folder/PairPlacement.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/folder/PairRecord.h"
#include "platform/folder/PairRepair.h"
#include "platform/stop/StopRequests.h"

namespace platform::folder {

using namespace files;

void PairPlacement::putInPlace(const std::vector<OutputFile*>& files, const std::function<void()>& placed,
                               const PlacementWatch& watch) {
  if (files.empty()) return;
  // Until the first rename nothing has moved: a failure discards every
  // temporary file and says which file (or record) it met.
  const auto discardAll = [&] {
    for (OutputFile* f : files) f->discard();
  };
  const auto failBecause = [&](const QString& message) {
    discardAll();
    throw PlacementError(message);
  };
  const auto failBefore = [&](const QString& path, int error) { failBecause(saveError(path, error)); };
  QList<QByteArray> targets;
  for (OutputFile* f : files) {
    if (!f->finished() || !f->isOpen()) failBefore(f->target(), EBADF);
    // The record names files of one folder: files of two folders are a
    // mistake of the module's own calls, not a reason of the system's.
    if (f->folder() != files.front()->folder())
      failBecause(QStringLiteral("Erro interno do módulo: %1 e %2 não estão na mesma pasta, e só arquivos de uma mesma "
                                 "pasta são gravados juntos.")
                      .arg(files.front()->target(), f->target()));
    targets << encoded(QFileInfo(f->target()).fileName());
  }
  const QByteArray folder = encoded(files.front()->folder());
  // What would stop a rename after another file had moved is found before
  // any moves.
  for (OutputFile* f : files)
    if (const QString why = blockedTarget(folder, encoded(f->target())); !why.isEmpty()) failBecause(why);
  FileSystemCalls& sys = FileSystemCalls::current();
  // What the targets held, read ahead while the files were written, is
  // waited for before the folder's lock (under it, only a target changed
  // since is read again), as the lock is: a stop request or the caller
  // giving up ends the wait, every temporary file going. A worker still in
  // a read (a folder that no longer answers) is left to end by itself.
  try {
    for (OutputFile* f : files)
      f->waitTargetRead([&] {
        if (platform::stop::stopRequested()) throw platform::StopRequested();
        if (watch.givenUp && watch.givenUp()) throw platform::Abort();
      });
  } catch (...) {
    discardAll();
    throw;
  }
  // Another program putting its pair in place in this folder, or repairing
  // it, finishes first; a pair it left half in place is resolved before
  // this one goes there, so that it can never go over this one later.
  // Records kept as the folder's mark of new files beside others go once
  // this pair is in place, with the temporary files they name; records that
  // could not be judged stay.
  FolderLock lock;
  std::vector<Resolution> marks;
  try {
    lock.acquire(folder, watch);
    if (watch.placing) watch.placing();
    const HiddenFiles found = hiddenFiles(folder, targets);
    removeLeftInWriting(folder, found.writing);
    marks = resolveRecords(folder, found.records, targets, lock.keepsModes());
  } catch (const PlacementError&) {
    discardAll();
    throw;
  } catch (const platform::InOutError& e) {
    discardAll();
    throw PlacementError(e.message());
  } catch (...) {
    discardAll();
    throw;
  }
  // Every file gets its name in the folder first; only then come the
  // renames, one right after the other.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (const int error = files[i]->name()) failBefore(files[i]->target(), error);
    sys.reached(FileSystemCalls::Moment::FileNamed, int(i));
  }
  // The named files reach the disk before the record that names them, and
  // the record before the first rename.
  if (const int error = syncFolder(folder)) {
    discardAll();
    throw PlacementError(QStringLiteral("Erro ao gravar na pasta %1: %2").arg(files.front()->folder(), reason(error)));
  }
  sys.reached(FileSystemCalls::Moment::Named, -1);
  // Each file's content as it was written, and what its target holds now.
  std::vector<RecordEntry> entries;
  for (std::size_t i = 0; i < files.size(); ++i) {
    OutputFile* f = files[i];
    entries.push_back(RecordEntry{encoded(QFileInfo(f->temporaryPath()).fileName()), targets[qsizetype(i)],
                                  f->contentText(), f->targetContent()});
  }
  // The mode each file takes just before its rename: the file it replaces
  // is looked at under the folder's lock.
  std::vector<mode_t> modes;
  for (OutputFile* f : files) modes.push_back(finalModeFor(encoded(f->target())));
  PairRecord record;
  if (const int error = record.write(folder, entries)) failBefore(QFile::decodeName(record.path()), error);
  sys.reached(FileSystemCalls::Moment::Recorded, -1);
  {
    // The renames and the status that says they happened are held against
    // the end of the process, for a bounded time: the record makes renames
    // cut short safe.
    const platform::stop::StopHold hold;
    QStringList moved;
    for (std::size_t i = 0; i < files.size(); ++i) {
      OutputFile* f = files[i];
      // Each file is its owner's alone until its rename: one left waiting
      // by a stop between the renames too.
      int error = f->takeMode(modes[i]);
      if (!error && sys.rename(encoded(f->temporaryPath()).constData(), encoded(f->target()).constData()) != 0) error = errno;
      if (error) {
        // Nothing moved: the temporary files go, and the record with them.
        if (i == 0) {
          record.remove();
          failBefore(f->target(), error);
        }
        // The first files are in place: the record and the files not yet
        // moved stay, so that the pair is completed before the folder is
        // used again.
        QStringList pending;
        for (std::size_t j = i; j < files.size(); ++j) {
          files[j]->keep();
          pending << QFileInfo(files[j]->target()).fileName();
        }
        record.leave();
        throw PlacementError(saveError(f->target(), error), moved, pending);
      }
      f->moved();
      moved << QFileInfo(f->target()).fileName();
      sys.reached(FileSystemCalls::Moment::Moved, int(i));
    }
    if (placed) placed();
  }
  // The renames themselves reach the disk with the folder's entries; only
  // then does the record go. When they may not have, the record stays: the
  // pair is in place, and a stop before its names reach the disk leaves it
  // for the next repair, which otherwise finds every file moved and removes
  // it.
  if (const int error = syncFolder(folder)) {
    leftAlone(record.path(), std::strerror(error));
    record.leave();
    return;
  }
  sys.reached(FileSystemCalls::Moment::Synced, -1);
  // The marks go after that sync too.
  record.remove();
  for (const Resolution& mark : marks) {
    if (!mark.judged) continue;
    for (const QByteArray& t : mark.keptTemps) removeIfUnused(t);
    ::unlink(mark.keptRecord.constData());
  }
  sys.reached(FileSystemCalls::Moment::Done, -1);
}

void PairPlacement::recoverFolder(const QString& folder, const QStringList& targets, const PlacementWatch& watch) {
  repairFolder(folder, targets, watch);
}

}  // namespace platform::folder
