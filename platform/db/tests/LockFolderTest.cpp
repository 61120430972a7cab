// The embedded engine's lock folder: which folder a user gets, how a folder
// found there is judged, and that it is made private and refused, with its
// reason, when it cannot be the user's own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "platform/db/LockFolder.h"

using platform::db::chooseLockFolder;
using platform::db::ensurePrivateFolder;
using platform::db::FolderFacts;
using platform::db::FolderVerdict;
using platform::db::judgeFolder;
using platform::db::LockFolderInputs;

namespace {

// Going by the verdicts the cases below expect, the three flags read as present, a link and a
// folder: folder() is a present folder that is no link, link() a present link, and file()
// something present that is neither; owner and mode follow.
FolderFacts folder(uid_t owner, mode_t mode) { return {true, false, true, owner, mode}; }
// A link's own mode is given as 0777, and both link cases below expect Link whatever the owner, so
// the mode does not decide for a link.
FolderFacts link(uid_t owner) { return {true, true, false, owner, 0777}; }
FolderFacts file(uid_t owner, mode_t mode) { return {true, false, false, owner, mode}; }
// Value-initialized: every flag false, owner 0 and mode 0, which the cases expect to be judged
// Missing.
const FolderFacts kMissing{};

// lstat, not stat, so a link reports itself rather than its target. Masking with 07777 keeps the
// setuid, setgid and sticky bits, so 02700 or 01777 can be told from 0700. A failed lstat gives
// mode_t(-1), which no expected mode equals.
mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// A user other than this one, for folders that are not his: "nobody" where
// there is one, else a number no one has.
uid_t otherUser() {
  // "nobody" is passed over when the test itself runs as it, since a folder of the running user
  // would then not be another's.
  if (const passwd* pw = ::getpwnam("nobody"); pw && pw->pw_uid != ::geteuid()) return pw->pw_uid;
  return 64999;
}

}  // namespace

// judgeFolder works on the given facts and uid alone, so no folder on disk is touched. The table
// shows the order of its checks: a link is judged before its owner (a link of uid 1001 is Link,
// not OtherOwner), and the owner before the mode (uid 107's folder at 0770 is OtherOwner, not
// OpenToOthers).
TEST(LockFolder, FolderJudgedAsTheUsersOwn) {
  // A fixed uid rather than the running user's, since judgeFolder takes the user as an argument.
  const uid_t me = 1000;
  struct Case {
    const char* what;
    FolderFacts facts;
    FolderVerdict expected;
  } cases[] = {
      {"his, 0700", folder(me, 0700), FolderVerdict::Ready},
      {"his, readable by others", folder(me, 0755), FolderVerdict::Narrow},
      {"his, readable by the group", folder(me, 0750), FolderVerdict::Narrow},
      {"his, narrower", folder(me, 0500), FolderVerdict::Narrow},
      {"his with setgid", folder(me, 02700), FolderVerdict::Narrow},
      {"his, the group may write", folder(me, 0770), FolderVerdict::OpenToOthers},
      {"his, everyone may write", folder(me, 0777), FolderVerdict::OpenToOthers},
      {"his, only others may write", folder(me, 0702), FolderVerdict::OpenToOthers},
      {"his, sticky and open", folder(me, 01777), FolderVerdict::OpenToOthers},
      {"another's, 0700", folder(1001, 0700), FolderVerdict::OtherOwner},
      {"the superuser's", folder(0, 0700), FolderVerdict::OtherOwner},
      {"the engine's own, as its tools make it", folder(107, 0770), FolderVerdict::OtherOwner},
      {"a link of his", link(me), FolderVerdict::Link},
      {"a link of another's", link(1001), FolderVerdict::Link},
      {"a file of his", file(me, 0700), FolderVerdict::NotFolder},
      {"nothing", kMissing, FolderVerdict::Missing},
  };
  // For his own folder, exactly 0700 is Ready. Any write bit for the group or others, sticky or
  // not (0770, 0702, 01777), is OpenToOthers. Every other mode is Narrow: wider for reading
  // (0755), narrower (0500) or with setgid (02700).
  for (const Case& c : cases) EXPECT_EQ(judgeFolder(c.facts, me), c.expected) << c.what;
  // The owner is compared with the uid passed in. So uid 0 owning a 0700 folder is Ready for uid
  // 0, while the same facts are OtherOwner for uid 1000.
  EXPECT_EQ(judgeFolder(folder(0, 0700), 0), FolderVerdict::Ready) << "the superuser's, for the superuser";
}

// Every input is given in LockFolderInputs, with folder facts in place of real folders, so each
// case sets out a machine state without making it.
TEST(LockFolder, ChoiceKeepsTheEnvironmentElseTakesAPlaceOnlyTheUserCanWrite) {
  const uid_t me = 1000;
  // A clerk in a desktop session, as logind sets him up.
  LockFolderInputs base;
  // In base the runtime folder is his and exactly 0700, so it is chosen. The home is his at 0750,
  // which judgeFolder calls Narrow, yet the cases that drop the runtime folder still expect its
  // .cache, so a Narrow home is accepted.
  base.uid = me;
  base.runtimeEnv = "/run/user/1000";
  base.runtime = folder(me, 0700);
  base.homeEnv = "/home/maria";
  base.home = folder(me, 0750);
  base.accountHome = QStringLiteral("/home/maria");
  base.host = QStringLiteral("caixa1");
  // The fallback is the home's .cache, and its lock folder carries the machine name: "caixa1"
  // gives "/home/maria/.cache/firebird-lock-caixa1". The runtime folder's lock folder,
  // "firebird-lock", has none.
  const QString cache = QStringLiteral("/home/maria/.cache");
  const QString inCache = cache + QStringLiteral("/firebird-lock-caixa1");

  struct Case {
    const char* what;
    std::function<void(LockFolderInputs&)> change;
    QString folder;     // empty with `keep`: none of this system's
    QString container;
    bool keep = false;
  } cases[] = {
      {"the session's runtime folder", [](LockFolderInputs&) {}, QStringLiteral("/run/user/1000/firebird-lock"),
       QStringLiteral("/run/user/1000")},
      {"FIREBIRD_LOCK set: kept", [](LockFolderInputs& in) { in.lockEnv = "/srv/locks"; }, QString(), QString(), true},
      {"FIREBIRD_LOCK naming the engine's default: kept", [](LockFolderInputs& in) { in.lockEnv = "/tmp/firebird"; },
       QString(), QString(), true},
      {"a runtime folder written as a path with a trailing slash",
       [](LockFolderInputs& in) { in.runtimeEnv = "/run/user/1000/"; }, QStringLiteral("/run/user/1000/firebird-lock"),
       QStringLiteral("/run/user/1000")},
      {"no runtime folder", [](LockFolderInputs& in) { in.runtimeEnv.clear(); in.runtime = kMissing; }, inCache, cache},
      {"another user's runtime folder (su without -)",
       [](LockFolderInputs& in) { in.runtimeEnv = "/run/user/1001"; in.runtime = folder(1001, 0700); }, inCache, cache},
      {"a runtime folder of his that is not 0700", [](LockFolderInputs& in) { in.runtime = folder(me, 0755); }, inCache,
       cache},
      {"a runtime folder others may write", [](LockFolderInputs& in) { in.runtime = folder(me, 0777); }, inCache, cache},
      {"a runtime folder that is a link", [](LockFolderInputs& in) { in.runtime = link(me); }, inCache, cache},
      {"a runtime folder that is gone", [](LockFolderInputs& in) { in.runtime = kMissing; }, inCache, cache},
      {"a relative runtime folder", [](LockFolderInputs& in) { in.runtimeEnv = "run"; }, inCache, cache},
      {"XDG_CACHE_HOME on a local disk",
       [](LockFolderInputs& in) { in.runtimeEnv.clear(); in.cacheEnv = "/var/cache/users/maria"; },
       QStringLiteral("/var/cache/users/maria/firebird-lock-caixa1"), QStringLiteral("/var/cache/users/maria")},
      {"a relative XDG_CACHE_HOME: ignored",
       [](LockFolderInputs& in) { in.runtimeEnv.clear(); in.cacheEnv = "cache"; }, inCache, cache},
      {"HOME another user's: the account's home",
       [](LockFolderInputs& in) {
         // HOME names a folder of uid 1001, so it is passed over for accountHome. accountHome
         // differs from HOME here, so the expected path shows which of the two was taken.
         in.runtimeEnv.clear();
         in.homeEnv = "/home/joao";
         in.home = folder(1001, 0700);
         in.accountHome = QStringLiteral("/srv/homes/maria");
       },
       QStringLiteral("/srv/homes/maria/.cache/firebird-lock-caixa1"), QStringLiteral("/srv/homes/maria/.cache")},
      {"HOME unset: the account's home",
       [](LockFolderInputs& in) { in.runtimeEnv.clear(); in.homeEnv.clear(); in.home = kMissing; }, inCache, cache},
      {"HOME a folder of his other than the account's (a test's, a container's)",
       [](LockFolderInputs& in) { in.runtimeEnv.clear(); in.homeEnv = "/tmp/h"; in.home = folder(me, 0700); },
       QStringLiteral("/tmp/h/.cache/firebird-lock-caixa1"), QStringLiteral("/tmp/h/.cache")},
      {"no home at all",
       [](LockFolderInputs& in) {
         // With no runtime folder, no HOME and no account home there is nowhere to put it: folder
         // and container come out empty, and the environment is not kept.
         in.runtimeEnv.clear();
         in.homeEnv.clear();
         in.home = kMissing;
         in.accountHome.clear();
       },
       QString(), QString()},
      {"an odd machine name", [](LockFolderInputs& in) { in.runtimeEnv.clear(); in.host = QStringLiteral("a/b é"); },
       cache + QStringLiteral("/firebird-lock-a_b__"), cache},
      {"no machine name", [](LockFolderInputs& in) { in.runtimeEnv.clear(); in.host.clear(); },
       cache + QStringLiteral("/firebird-lock-localhost"), cache},
  };
  // Each case starts from a fresh copy of base, so no change carries over to the next case.
  for (const Case& c : cases) {
    LockFolderInputs in = base;
    c.change(in);
    // Worked names: "a/b é" becomes "firebird-lock-a_b__", with the slash, the space and the é
    // each turned into one underscore, and an empty host becomes "localhost". A trailing slash on
    // the runtime path is dropped, so "/run/user/1000/" gives "/run/user/1000/firebird-lock".
    const platform::db::LockFolderChoice choice = chooseLockFolder(in);
    EXPECT_EQ(choice.keepEnvironment, c.keep) << c.what;
    EXPECT_EQ(choice.folder, c.folder) << c.what;
    // The expected container is either the runtime folder itself or the cache folder.
    // makeContainer must then be true only for a cache one: "/home/maria/.cache" gives true,
    // "/run/user/1000" false, and no container at all also gives false.
    EXPECT_EQ(choice.container, c.container) << c.what;
    // Only the cache folder may be made; the runtime folder is the session's.
    EXPECT_EQ(choice.makeContainer, !c.container.isEmpty() && !c.container.startsWith(QLatin1String("/run/")))
        << c.what;
  }

  // The superuser: never /tmp/firebird or the server's folder, and never a
  // clerk's runtime folder or home that su or sudo kept in the environment.
  LockFolderInputs root = base;
  // Root's copy still carries the clerk's runtime folder and HOME "/home/maria", both of uid 1000.
  // Neither is his, so the account home "/root" gives "/root/.cache/firebird-lock-caixa1".
  root.uid = 0;
  root.accountHome = QStringLiteral("/root");
  EXPECT_EQ(chooseLockFolder(root).folder, QStringLiteral("/root/.cache/firebird-lock-caixa1"));
  // Once the runtime folder is root's own and 0700, it is taken as it would be for any user.
  root.runtimeEnv = "/run/user/0";
  root.runtime = folder(0, 0700);
  EXPECT_EQ(chooseLockFolder(root).folder, QStringLiteral("/run/user/0/firebird-lock"));
}

// Works on real folders under a temporary folder, as the running user, and checks both the modes
// left on disk and the texts of the refusals.
TEST(LockFolder, MadePrivateNarrowedOrRefusedWithItsReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const uid_t me = ::geteuid();
  const QString box = dir.path();  // this user's, 0700

  const QString fresh = dir.filePath(QStringLiteral("fresh"));
  // fresh does not exist yet but its container box does, so it is made, and its mode read back is
  // 0700.
  EXPECT_FALSE(ensurePrivateFolder(fresh, box, false, me).refused());
  EXPECT_EQ(modeOf(fresh), 0700u);
  EXPECT_FALSE(ensurePrivateFolder(fresh, box, false, me).refused()) << "an existing folder of his is used again";

  // A folder of his that others may read is a Narrow case: it is narrowed to 0700 in place and not
  // refused.
  const QString wide = dir.filePath(QStringLiteral("wide"));
  ASSERT_TRUE(QDir().mkdir(wide));
  ::chmod(QFile::encodeName(wide).constData(), 0755);
  EXPECT_FALSE(ensurePrivateFolder(wide, box, false, me).refused());
  EXPECT_EQ(modeOf(wide), 0700u) << "narrowed: only others' writing makes it unsafe";

  struct Refused {
    const char* what;
    QString folder;
    QString container;
    bool makeContainer;
    const char* reason;  // a part of the reason
    const char* remedy;  // a part of what to do
  };
  // The refused entries are set up as follows. shared is group-writable at 0770. linked is a link
  // to his own folder, fresh. plain is an empty regular file, made by opening it for writing. open
  // is a sticky container that everyone may write, 01777, and its reason shows the mode with four
  // digits.
  const QString shared = dir.filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkdir(shared));
  ::chmod(QFile::encodeName(shared).constData(), 0770);
  const QString linked = dir.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(fresh, linked));
  const QString plain = dir.filePath(QStringLiteral("file"));
  QFile(plain).open(QIODevice::WriteOnly);
  const QString open = dir.filePath(QStringLiteral("open"));
  ASSERT_TRUE(QDir().mkdir(open));
  ::chmod(QFile::encodeName(open).constData(), 01777);
  // makeContainer is true where ensurePrivateFolder may make the container. "no/such" cannot be
  // made because "no" is missing too, which gives ENOENT. "gone", with makeContainer false, is not
  // made at all and so cannot be opened.
  const Refused cases[] = {
      {"a folder others can write to", shared, box, false, "pode ser gravada por outros usuários (modo 0770)",
       "Remova \""},
      {"a link, even to his own folder", linked, box, false, "é um link simbólico", "Remova \""},
      {"a file", plain, box, false, "não é uma pasta", "Remova \""},
      {"in a folder others can write to", open + QStringLiteral("/lock"), open, false,
       "onde fica a pasta de travas do Firebird deste usuário, pode ser gravada por outros usuários (modo 1777)",
       "install -d -m 700"},
      {"in a container that is a file", plain + QStringLiteral("/lock"), plain, true, "não é uma pasta",
       "install -d -m 700"},
      {"a container that cannot be made", dir.filePath(QStringLiteral("no/such/lock")),
       dir.filePath(QStringLiteral("no/such")), true, "não pôde ser criada: arquivo ou pasta inexistente (ENOENT)",
       "FIREBIRD_LOCK"},
      {"a runtime folder gone", dir.filePath(QStringLiteral("gone/lock")), dir.filePath(QStringLiteral("gone")), false,
       "não pôde ser aberta: arquivo ou pasta inexistente (ENOENT)", "FIREBIRD_LOCK"},
  };
  // Each check is a substring test, so the texts may hold more than these parts. A reason quoting
  // a folder that lies inside the container, such as box plus "/shared", already contains the
  // container's path.
  for (const Refused& c : cases) {
    const platform::db::LockFolderRefusal r = ensurePrivateFolder(c.folder, c.container, c.makeContainer, me);
    EXPECT_TRUE(r.reason.contains(QString::fromUtf8(c.reason))) << c.what << ": " << r.reason.toStdString();
    EXPECT_TRUE(r.reason.contains(c.container)) << c.what << ": " << r.reason.toStdString();
    EXPECT_TRUE(r.remedy.contains(QString::fromUtf8(c.remedy))) << c.what << ": " << r.remedy.toStdString();
  }
  // Unlike wide above, a refused folder is not narrowed: narrowing happens only to a folder that
  // is accepted.
  EXPECT_EQ(modeOf(shared), 0770u) << "a refused folder is left as it is";

  // The cache folder is made when missing, closed to others, and the lock
  // folder in it; a container reached through a link of his is followed.
  const QString cache = dir.filePath(QStringLiteral("home/.cache"));
  ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("home"))));
  EXPECT_FALSE(ensurePrivateFolder(cache + QStringLiteral("/firebird-lock-x"), cache, true, me).refused());
  EXPECT_EQ(modeOf(cache), 0700u);
  EXPECT_EQ(modeOf(cache + QStringLiteral("/firebird-lock-x")), 0700u);
  // cacheLink is a link to his own cache folder. As a container it is followed and accepted,
  // whereas linked above, a link standing as the lock folder itself, is refused.
  const QString cacheLink = dir.filePath(QStringLiteral("home/.cache-link"));
  ASSERT_TRUE(QFile::link(cache, cacheLink));
  EXPECT_FALSE(ensurePrivateFolder(cacheLink + QStringLiteral("/firebird-lock-x"), cacheLink, true, me).refused());
}

// Folders of another user, as the superuser can make them: refused, naming
// him, whether it is the lock folder or the folder it goes in.
TEST(LockFolder, AnotherUsersFolderRefusedNamingHim) {
  // The chown below, which gives a folder to another user, is something only the superuser may do.
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a folder to another user";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const uid_t other = otherUser();
  const passwd* pw = ::getpwuid(other);
  // The expected owner text is "(name, uid)" when the uid has a password entry, else "(uid)"
  // alone, e.g. "(64999)" for the fallback number.
  const QString named = pw ? QStringLiteral("(%1, %2)").arg(QString::fromLocal8Bit(pw->pw_name)).arg(other)
                           : QStringLiteral("(%1)").arg(other);

  const QString taken = dir.filePath(QStringLiteral("taken"));
  ASSERT_TRUE(QDir().mkdir(taken));
  ::chmod(QFile::encodeName(taken).constData(), 0700);
  // taken is 0700 and otherwise fit, but owned by the other user with group 0, so only its owner
  // can cause the refusal.
  ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), other, 0), 0);
  // The user passed is 0, the process's own, so a folder of another uid is not his even for the
  // superuser.
  platform::db::LockFolderRefusal r = ensurePrivateFolder(taken, dir.path(), false, 0);
  EXPECT_TRUE(r.reason.contains(QStringLiteral("\"%1\", pertence a outro usuário %2").arg(taken, named)))
      << r.reason.toStdString();
  EXPECT_TRUE(r.remedy.contains(QStringLiteral("Remova \"%1\"").arg(taken))) << r.remedy.toStdString();
  // Its mode is untouched, still 0700 as set.
  EXPECT_EQ(modeOf(taken), 0700u);

  // Now taken is the container and the lock folder in it does not exist. makeContainer is true,
  // yet the container's other owner stops it before anything is made, as the last check confirms.
  r = ensurePrivateFolder(taken + QStringLiteral("/lock"), taken, true, 0);
  EXPECT_TRUE(r.reason.contains(QStringLiteral("\"%1\", onde fica a pasta de travas do Firebird deste usuário, "
                                               "pertence a outro usuário %2")
                                    .arg(taken, named)))
      << r.reason.toStdString();
  EXPECT_FALSE(QFileInfo::exists(taken + QStringLiteral("/lock"))) << "nothing made in another's folder";
}
