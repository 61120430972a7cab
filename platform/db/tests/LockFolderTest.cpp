// The embedded engine's lock folder: which folder a user gets, and that it
// is made private and refused when it is not the user's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/db/LockFolder.h"

using platform::db::chooseLockFolder;
using platform::db::ensurePrivateFolder;

TEST(LockFolder, ChoiceKeepsTheEnvironmentAndGivesEveryUserHisOwn) {
  struct Case {
    QByteArray env;
    uid_t uid;
    QString expected;
  } cases[] = {
      {QByteArray(), 1000, QStringLiteral("/tmp/firebird-1000")},
      {QByteArray(), 65534, QStringLiteral("/tmp/firebird-65534")},
      {QByteArray("/srv/locks"), 1000, QString()},  // the environment names one: kept
      {QByteArray(), 0, QStringLiteral("/tmp/firebird-0")},  // the superuser too: not a local server's folder
      {QByteArray("/tmp/firebird"), 0, QString()},           // unless he names one
  };
  for (const Case& c : cases)
    EXPECT_EQ(chooseLockFolder(c.env, c.uid), c.expected) << c.env.constData() << " uid " << c.uid;
}

TEST(LockFolder, MadePrivateAndRefusedWhenNotTheUsersOwn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const uid_t me = ::geteuid();
  struct stat st {};

  const QString fresh = dir.filePath(QStringLiteral("fresh"));
  ASSERT_TRUE(ensurePrivateFolder(fresh, me));
  ASSERT_EQ(::lstat(fresh.toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(ensurePrivateFolder(fresh, me)) << "an existing folder of the user is used again";

  const QString shared = dir.filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkdir(shared));
  ::chmod(shared.toLocal8Bit().constData(), 0777);
  EXPECT_FALSE(ensurePrivateFolder(shared, me)) << "a folder others can write to";

  const QString link = dir.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(fresh, link));
  EXPECT_FALSE(ensurePrivateFolder(link, me)) << "a link, even to the user's own folder";

  const QString file = dir.filePath(QStringLiteral("file"));
  QFile(file).open(QIODevice::WriteOnly);
  EXPECT_FALSE(ensurePrivateFolder(file, me)) << "a file";

  EXPECT_FALSE(ensurePrivateFolder(fresh, me + 1)) << "a folder of another user";
  EXPECT_FALSE(ensurePrivateFolder(dir.filePath(QStringLiteral("no/such/parent")), me));
}
