#pragma once
// The failures of the output folder's files: a file that could not be put
// in place, and what the repair after a stop found and kept in the folder.
#include <QString>
#include <QStringList>
#include <utility>

#include "platform/Errors.h"

namespace platform::folder {

// A failure to put files in place: `moved` names the targets (file names)
// already replaced by their new files, `pending` those whose new files stay
// for the repair (PairPlacement). With nothing moved, the folder holds its
// earlier files.
class PlacementError : public platform::InOutError {
 public:
  PlacementError(const QString& message, QStringList moved = {}, QStringList pending = {})
      : InOutError(message), moved_(std::move(moved)), pending_(std::move(pending)) {}
  const QStringList& moved() const { return moved_; }
  const QStringList& pending() const { return pending_; }

 private:
  QStringList moved_, pending_;
};

// What the repair found and kept in the folder (see PairRepair.h): new
// files of an interrupted pair beside files that are not, which a run that
// puts its pair in place there ends. A run goes on past it.
class MixedPairError : public platform::InOutError {
 public:
  using InOutError::InOutError;
};

// A record the repair could not judge (see PairRepair.h), with any other
// finding of the same repair: kept, with every temporary file of the
// targets, until it can be judged. A run goes on past it too; its pair does
// not end it.
class UnjudgedPairError : public MixedPairError {
 public:
  // `message` says every finding; `unjudged` only what could not be judged,
  // which stays after a pair goes in place.
  UnjudgedPairError(const QString& message, QString unjudged)
      : MixedPairError(message), unjudged_(std::move(unjudged)) {}
  const QString& unjudged() const { return unjudged_; }

 private:
  QString unjudged_;
};

}  // namespace platform::folder
