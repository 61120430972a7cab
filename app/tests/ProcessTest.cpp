// The module as a process: a request to stop (SIGTERM, as a session logout
// or Ctrl+C sends) ends it in order, at any moment from its main on, instead
// of leaving it running with its database connections closed under it or
// showing a box about a failure the request caused, and a generation run it
// ends leaves only whole files behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "app/data/GenerationDataModule.h"
#include "xmlgen/Generation.h"

namespace {

QProcessEnvironment offscreen() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

// The status the module gives itself when a stop request ends it.
constexpr int kStoppedStatus = 1;

// A demo installation: the demo databases and their VELQ.INI in a folder,
// the program copied in beside them.
struct Installation {
  QString folder;  // the installation's folder, the program's working folder
  QString exe;     // the program's copy in it
};

// Lays out the demo installation in folder "demo" of `dir` with `program`
// copied in under its own name. The tool lays it out in a process of its own:
// this process keeps no engine of its own on the files the module opens.
::testing::AssertionResult installDemo(const QTemporaryDir& dir, const QString& program, Installation& out) {
  if (!dir.isValid()) return ::testing::AssertionFailure() << "no temporary folder";
  out.folder = dir.filePath(QStringLiteral("demo"));
  if (QProcess::execute(QStringLiteral(TCERA_MKDEMO), {out.folder}) != 0)
    return ::testing::AssertionFailure() << "the demo tool failed on " << out.folder.toStdString();
  out.exe = out.folder + QLatin1Char('/') + QFileInfo(program).fileName();
  if (!QFile::copy(program, out.exe))
    return ::testing::AssertionFailure() << "cannot copy " << program.toStdString() << " into "
                                         << out.folder.toStdString();
  return ::testing::AssertionSuccess();
}

}  // namespace

namespace {

// Waits until `process` has a file of that name open: false when it ends
// first. However long a loaded machine takes, the suite's time limit bounds
// the wait.
bool holdsFileOpen(QProcess& process, const QString& name) {
  const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
  for (;;) {
    for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      if (fd.symLinkTarget().endsWith(QLatin1Char('/') + name)) return true;
    if (process.waitForFinished(50)) return false;
  }
}

}  // namespace

TEST(Process, StopRequestEndsTheModule) {
  QTemporaryDir dir;
  Installation demo;
  ASSERT_TRUE(installDemo(dir, QStringLiteral(TCERA_EXE), demo));
  const QString& folder = demo.folder;
  const QString& exe = demo.exe;

  QProcess module;
  module.setProcessEnvironment(offscreen());
  module.setWorkingDirectory(folder);
  module.start(exe, {QStringLiteral("tcera"), QStringLiteral("demo")});
  ASSERT_TRUE(module.waitForStarted(-1));
  // Let it connect (it then holds the accounting database open) and come to
  // its main window; a slow machine takes longer, a fixed pause is not enough.
  ASSERT_TRUE(holdsFileOpen(module, QStringLiteral("VELQ2024.FDB")))
      << module.readAllStandardError().toStdString();
  QThread::msleep(1000);
  ASSERT_EQ(module.state(), QProcess::Running) << module.readAllStandardError().toStdString();

  module.terminate();
  const bool ended = module.waitForFinished(120000);  // generous: a loaded machine is slow to end a process
  if (!ended) module.kill();
  ASSERT_TRUE(ended) << module.readAllStandardError().toStdString();
  // Ended by itself, not by the signal.
  EXPECT_EQ(module.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(module.exitCode(), kStoppedStatus) << module.readAllStandardError().toStdString();
}

namespace {

// Waits until process `pid` has come as far as its main (which blocks SIGINT
// and SIGTERM, to take them on a thread of its own): false when it ends
// first. The suite's time limit bounds the wait.
bool reachedMain(qint64 pid) {
  const QString status = QStringLiteral("/proc/%1/status").arg(pid);
  for (;;) {
    QFile f(status);
    if (!f.open(QIODevice::ReadOnly)) return false;  // ended
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith("State:") && line.contains('Z')) {
        return false;  // ended, not yet waited for
      } else if (line.startsWith("SigBlk:")) {
        const qulonglong blocked = line.mid(7).trimmed().toULongLong(nullptr, 16);
        const qulonglong stops = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
        if ((blocked & stops) == stops) return true;
      }
    QThread::usleep(200);
  }
}

}  // namespace

// SIGTERM at early moments of the start-up (before, during and after the
// first connections, up to the main window): every time the module ends by
// itself with the stop status, and shows no box (a box saying the database
// was not found, because the stop request broke the connection test, would
// tell the clerk something false).
TEST(Process, StopRequestsEarlyInTheStartUpEndItWithoutABox) {
  QTemporaryDir dir;
  Installation demo;
  ASSERT_TRUE(installDemo(dir, QStringLiteral(TCERA_STARTUP_RUN), demo));
  const QString& folder = demo.folder;
  const QString& exe = demo.exe;

  auto start = [&](QProcess& module) {
    module.setProcessEnvironment(offscreen());
    module.setWorkingDirectory(folder);
    module.start(exe, {});
    return module.waitForStarted(-1) && reachedMain(module.processId());
  };

  // How long the start-up takes here, up to its first connection.
  QProcess first;
  ASSERT_TRUE(start(first));
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(holdsFileOpen(first, QStringLiteral("VELQ2024.FDB")));
  const qint64 attachMs = clock.elapsed();
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(120000));
  ASSERT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), kStoppedStatus) << first.readAllStandardError().toStdString();

  // Moments from the start of main to four times the first connection's.
  const qint64 span = std::max<qint64>(300, 4 * attachMs);
  const int kTrials = 100;
  QStringList failures;
  for (int k = 0; k < kTrials; ++k) {
    const qint64 moment = span * k / kTrials;
    QProcess module;
    ASSERT_TRUE(start(module)) << module.readAllStandardError().toStdString();
    QThread::usleep(static_cast<unsigned long>(moment * 1000));
    ::kill(pid_t(module.processId()), SIGTERM);
    // Generous: a loaded machine can take long to end a process.
    const bool ended = module.waitForFinished(120000);
    if (!ended) {
      module.kill();
      module.waitForFinished(10000);
    }
    const QString errors = QString::fromLocal8Bit(module.readAllStandardError());
    QString outcome;
    if (!ended) outcome = QStringLiteral("hang");
    else if (module.exitStatus() == QProcess::CrashExit) outcome = QStringLiteral("crash");
    else if (module.exitCode() != kStoppedStatus) outcome = QStringLiteral("exit %1").arg(module.exitCode());
    else if (errors.contains(QStringLiteral("message: "))) outcome = QStringLiteral("a box");
    if (!outcome.isEmpty())
      failures << QStringLiteral("SIGTERM %1 ms after main: %2\n%3").arg(moment).arg(outcome, errors);
  }
  std::printf("first connection %lld ms after main; %d trials over %lld ms, %lld failed\n",
              static_cast<long long>(attachMs), kTrials, static_cast<long long>(span),
              static_cast<long long>(failures.size()));
  EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

namespace {

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

struct Trial {
  qint64 moment = 0;      // ms after the run started
  bool signalled = false; // false: the run had ended before the moment
  QString outcome;        // exit status, "crash" or "hang"
  qint64 endedAfter = -1; // ms from the signal to the end
  QString lancamento, partida;  // "older", "new" or what was wrong
  QStringList others;     // any other entry in the folder
};

// What a file of the folder is: the one that was there before the run, the
// complete one the run writes, or neither.
QString stateOf(const QString& path, const QByteArray& older, const QByteArray& newer) {
  if (!QFile::exists(path)) return QStringLiteral("MISSING");
  const QByteArray bytes = contents(path);
  if (bytes == older) return QStringLiteral("older");
  if (bytes == newer) return QStringLiteral("new");
  return QStringLiteral("BROKEN (%1 bytes)").arg(bytes.size());
}

// A month of `lines` journal lines in December, made by the benchmark's
// tool in a process of its own (as the module's files always are here) as
// ARQ2024/VELQ2024.FDB under `dir`; answers its path, or empty (with the
// failure added to the test) when it could not be made.
QString makeMonth(const QTemporaryDir& dir, int lines) {
  const QString db = dir.filePath(QStringLiteral("ARQ2024/VELQ2024.FDB"));
  if (!QDir().mkpath(dir.filePath(QStringLiteral("ARQ2024")))) {
    ADD_FAILURE() << "no folder for the database";
    return QString();
  }
  QProcess make;
  make.start(QStringLiteral(TCERA_BENCH), {QStringLiteral("generate"), QStringLiteral("--db"), db,
                                           QStringLiteral("--lines"), QString::number(lines),
                                           QStringLiteral("--month"), QStringLiteral("12")});
  if (!make.waitForFinished(-1) || make.exitCode() != 0) {
    ADD_FAILURE() << make.readAllStandardError().toStdString();
    return QString();
  }
  return db;
}

}  // namespace

// The generation driver on a database that cannot be opened: it says why
// and ends with its failure status, instead of dying on the failure.
TEST(Process, TheGenerationDriverReportsAFailedConnection) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString missing = dir.filePath(QStringLiteral("ARQ2024/VELQ2024.FDB"));
  QProcess run;
  run.setProcessEnvironment(offscreen());
  run.start(QStringLiteral(TCERA_GENERATION_RUN), {missing, dir.path() + QLatin1Char('/'), QStringLiteral("12"),
                                                   QStringLiteral("1")});
  ASSERT_TRUE(run.waitForFinished(-1));
  const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << errors.toStdString();
  EXPECT_EQ(run.exitCode(), 2) << errors.toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral("cannot connect to ") + missing)) << errors.toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral("VELQ2024.FDB"))) << errors.toStdString();
}

// The window driver's event-gap figure measures a run that wrote its files:
// a run that could not (its output folder missing, or the folder's lock not
// a file) ends with the failure status and gives no figure, as it gives no
// files, and says why on stderr, in the words the clerk reads.
TEST(Process, TheGenerationDriverMeasuresOnlyARunThatWroteItsFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString demo = dir.filePath(QStringLiteral("demo"));
  ASSERT_EQ(QProcess::execute(QStringLiteral(TCERA_MKDEMO), {demo}), 0);
  const QString db = demo + QStringLiteral("/ARQ2024/VELQ2024.FDB");
  const QString saida = dir.filePath(QStringLiteral("xml")) + QLatin1Char('/');
  ASSERT_TRUE(QDir().mkpath(saida));
  // A folder where the lock file should be: refused whoever runs the test
  // (a folder closed to writing is not, for the superuser).
  const QString travada = dir.filePath(QStringLiteral("travada")) + QLatin1Char('/');
  ASSERT_TRUE(QDir().mkpath(travada + QStringLiteral(".tcera-lock")));
  struct Caso {
    const char* caso;
    QString pasta;
    QStringList motivo;  // the lines of stderr that say why; none when it wrote
  };
  const Caso casos[] = {
      {"a folder that is not there",
       dir.filePath(QStringLiteral("nao-existe")) + QLatin1Char('/'),
       {QStringLiteral("message: Diretório não encontrado ou inacessível!")}},
      {"a folder whose lock is a folder",
       travada,
       {QStringLiteral("error: Erro ao "), travada + QStringLiteral(".tcera-lock")}},
      {"an existing folder", saida, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    QProcess run;
    QProcessEnvironment env = offscreen();
    env.insert(QStringLiteral("TCERA_EVENT_GAPS"), QStringLiteral("1"));
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(TCERA_GENERATION_RUN), {db, c.pasta, QStringLiteral("3"), QStringLiteral("4")});
    ASSERT_TRUE(run.waitForFinished(-1));
    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    const bool medida = QRegularExpression(QStringLiteral("^event-gap-ms: \\d+ at \\d+ of \\d+$"),
                                           QRegularExpression::MultilineOption)
                            .match(errors)
                            .hasMatch();
    if (c.motivo.isEmpty()) {
      EXPECT_EQ(run.exitCode(), 0) << errors.toStdString();
      EXPECT_TRUE(medida) << errors.toStdString();
      EXPECT_TRUE(QFile::exists(c.pasta + QStringLiteral("Lancamento.xml")));
      EXPECT_TRUE(QFile::exists(c.pasta + QStringLiteral("Partida.xml")));
      EXPECT_FALSE(errors.contains(QStringLiteral("error: "))) << errors.toStdString();
    } else {
      EXPECT_EQ(run.exitCode(), 2) << errors.toStdString();
      EXPECT_FALSE(errors.contains(QStringLiteral("event-gap-ms"))) << errors.toStdString();
      for (const QString& m : c.motivo) EXPECT_TRUE(errors.contains(m)) << m.toStdString() << "\n" << errors.toStdString();
      EXPECT_FALSE(QFile::exists(c.pasta + QStringLiteral("Lancamento.xml")));
    }
  }
}

// SIGTERM at moments spread over a large month's run: every time the run
// ends by itself, quickly, with the older pair or the whole new pair in the
// folder and nothing else.
TEST(Process, StopRequestsDuringAGenerationRunLeaveTheOlderPairOrTheNewOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString db = makeMonth(dir, 30000);
  ASSERT_FALSE(db.isEmpty());

  auto start = [&](QProcess& run, const QString& folder) {
    run.setProcessEnvironment(offscreen());
    run.start(QStringLiteral(TCERA_GENERATION_RUN), {db, folder, QStringLiteral("12"), QStringLiteral("1")});
    // The run starts when the module is up and the click comes.
    return run.waitForStarted(-1) && run.waitForReadyRead(-1) && run.readLine().startsWith("started");
  };

  // A whole run first: the new files, and how long a run takes.
  const QString reference = dir.filePath(QStringLiteral("whole")) + QLatin1Char('/');
  ASSERT_TRUE(QDir().mkpath(reference));
  QProcess whole;
  ASSERT_TRUE(start(whole, reference)) << whole.readAllStandardError().toStdString();
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(whole.waitForFinished(-1));
  const qint64 runMs = clock.elapsed();
  ASSERT_EQ(whole.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
  const QByteArray newLancamento = contents(reference + QStringLiteral("Lancamento.xml"));
  const QByteArray newPartida = contents(reference + QStringLiteral("Partida.xml"));
  ASSERT_GT(newLancamento.size(), 1000000);
  ASSERT_GT(newPartida.size(), 1000000);

  const QByteArray oldLancamento = "<?xml version=\"1.0\"?>\n<lista><!-- an older run --></lista>\n";
  const QByteArray oldPartida = "<?xml version=\"1.0\"?>\n<lista><!-- an older run's postings --></lista>\n";
  const int kTrials = 14;
  // Each trial's row as it ends: a run cut short by the suite's time limit
  // still shows how far it came.
  std::printf("whole run %lld ms\n%8s  %-7s  %-8s  %12s  %-10s  %-10s  %s\n", static_cast<long long>(runMs),
              "moment", "signal", "outcome", "ended after", "Lancamento", "Partida", "other entries");
  std::fflush(stdout);
  for (int k = 0; k < kTrials; ++k) {
    Trial t;
    t.moment = runMs * k / kTrials;
    const QString folder = dir.filePath(QStringLiteral("trial-%1").arg(k)) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("Lancamento.xml"), oldLancamento));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("Partida.xml"), oldPartida));

    QProcess run;
    ASSERT_TRUE(start(run, folder)) << run.readAllStandardError().toStdString();
    // The run reports its end ("finished") as the click returns: a signal
    // sent before that must end it with the stop status.
    if (!run.waitForFinished(int(t.moment)) && !run.readAllStandardOutput().contains("finished")) {
      t.signalled = true;
      ::kill(pid_t(run.processId()), SIGTERM);
    }
    QElapsedTimer afterSignal;
    afterSignal.start();
    // The module ends within the grace period and the wait for the renames
    // of a request (10 s in all, on its own clock, however loaded the
    // machine): a run that has not ended long after that hangs.
    const bool ended = run.state() == QProcess::NotRunning || run.waitForFinished(120000);
    if (!ended) {
      run.kill();
      run.waitForFinished(10000);
      t.outcome = QStringLiteral("hang");
    } else {
      if (t.signalled) t.endedAfter = afterSignal.elapsed();
      t.outcome = run.exitStatus() == QProcess::CrashExit ? QStringLiteral("crash") : QStringLiteral("exit %1").arg(run.exitCode());
    }
    t.lancamento = stateOf(folder + QStringLiteral("Lancamento.xml"), oldLancamento, newLancamento);
    t.partida = stateOf(folder + QStringLiteral("Partida.xml"), oldPartida, newPartida);
    t.others = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    t.others.removeAll(QStringLiteral("Lancamento.xml"));
    t.others.removeAll(QStringLiteral("Partida.xml"));
    std::printf("%5lld ms  %-7s  %-8s  %9s ms  %-10s  %-10s  %s\n", static_cast<long long>(t.moment),
                t.signalled ? "SIGTERM" : "none", qPrintable(t.outcome),
                t.endedAfter < 0 ? "-" : qPrintable(QString::number(t.endedAfter)), qPrintable(t.lancamento),
                qPrintable(t.partida), t.others.isEmpty() ? "-" : qPrintable(t.others.join(QLatin1Char(' '))));
    std::fflush(stdout);

    SCOPED_TRACE(QStringLiteral("SIGTERM %1 ms into the run").arg(t.moment).toStdString());
    EXPECT_NE(t.outcome, QStringLiteral("hang"));
    EXPECT_NE(t.outcome, QStringLiteral("crash")) << run.readAllStandardError().toStdString();
    if (t.signalled) {
      // The status says what the folder holds: the stop status with the
      // older pair, success when the request came after the new pair was in
      // place.
      EXPECT_EQ(t.outcome, QStringLiteral("exit %1").arg(t.lancamento == QLatin1String("new") ? 0 : kStoppedStatus));
    } else {
      EXPECT_EQ(t.outcome, QStringLiteral("exit 0"));
      EXPECT_TRUE(t.lancamento == QLatin1String("new") && t.partida == QLatin1String("new"));
    }
    for (const QString& state : {t.lancamento, t.partida})
      EXPECT_TRUE(state == QLatin1String("older") || state == QLatin1String("new")) << state.toStdString();
    // The two files go together: the older pair or the new pair.
    EXPECT_EQ(t.lancamento, t.partida);
    EXPECT_TRUE(t.others.isEmpty()) << t.others.join(QLatin1Char(' ')).toStdString();
  }
}

// The moment the pair goes in place, in the module's own process: a stop
// request that comes once both files are in place ends the run well, its
// status rows filled; a kill between the two renames leaves the new journal
// file beside the older posting file, and the next run makes the folder
// whole before anything else.
TEST(Process, AStopOnceThePairIsInPlaceEndsWellAndAKillBetweenTheRenamesIsRepaired) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString db = makeMonth(dir, 3000);
  ASSERT_FALSE(db.isEmpty());

  struct Result {
    QProcess::ExitStatus how;
    int status;
    QString output;
  };
  auto run = [&](const QString& folder, const QStringList& extra) {
    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.start(QStringLiteral(TCERA_GENERATION_RUN),
            QStringList{db, folder, QStringLiteral("12"), QStringLiteral("1")} + extra);
    p.waitForFinished(-1);
    return Result{p.exitStatus(), p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
  };
  auto folderWithOlderPair = [&](const QString& name) {
    const QString folder = dir.filePath(name) + QLatin1Char('/');
    EXPECT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(writeFile(folder + QStringLiteral("Lancamento.xml"), "<lista><!-- older --></lista>\n"));
    EXPECT_TRUE(writeFile(folder + QStringLiteral("Partida.xml"), "<lista><!-- older postings --></lista>\n"));
    return folder;
  };
  auto entries = [](const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  };
  const QStringList pair = {QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")};

  const QString whole = folderWithOlderPair(QStringLiteral("whole"));
  const Result reference = run(whole, {});
  ASSERT_EQ(reference.how, QProcess::NormalExit);
  ASSERT_EQ(reference.status, 0) << reference.output.toStdString();
  const QByteArray newLancamento = contents(whole + QStringLiteral("Lancamento.xml"));
  const QByteArray newPartida = contents(whole + QStringLiteral("Partida.xml"));

  const QString stopped = folderWithOlderPair(QStringLiteral("stopped"));
  const Result afterPlacing = run(stopped, {QStringLiteral("term-after-placing")});
  EXPECT_EQ(afterPlacing.how, QProcess::NormalExit);
  EXPECT_EQ(afterPlacing.status, 0) << afterPlacing.output.toStdString();
  // Both status rows in the written state (1) with their line counts.
  for (const QString& name : {QStringLiteral("Lancamento"), QStringLiteral("Partida")})
    EXPECT_TRUE(afterPlacing.output.contains(QRegularExpression(QStringLiteral("status: %1 1 [1-9][0-9]*\n").arg(name))))
        << afterPlacing.output.toStdString();
  EXPECT_EQ(contents(stopped + QStringLiteral("Lancamento.xml")), newLancamento);
  EXPECT_EQ(contents(stopped + QStringLiteral("Partida.xml")), newPartida);
  EXPECT_EQ(entries(stopped), pair);

  const QString killed = folderWithOlderPair(QStringLiteral("killed"));
  const QByteArray olderPartida = contents(killed + QStringLiteral("Partida.xml"));
  const Result betweenRenames = run(killed, {QStringLiteral("kill-between-renames")});
  EXPECT_EQ(betweenRenames.how, QProcess::CrashExit);
  EXPECT_EQ(contents(killed + QStringLiteral("Lancamento.xml")), newLancamento);
  EXPECT_EQ(contents(killed + QStringLiteral("Partida.xml")), olderPartida);
  // The pair, its record, the posting file's temporary and the folder's
  // lock file that the killed program held.
  EXPECT_EQ(entries(killed).size(), 5) << entries(killed).join(QLatin1Char(' ')).toStdString();
  const Result next = run(killed, {});
  EXPECT_EQ(next.status, 0) << next.output.toStdString();
  EXPECT_EQ(contents(killed + QStringLiteral("Lancamento.xml")), newLancamento);
  EXPECT_EQ(contents(killed + QStringLiteral("Partida.xml")), newPartida);
  EXPECT_EQ(entries(killed), pair);
}

namespace {

void stopABlockedRun(const QString& block) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString db = makeMonth(dir, 3000);
  ASSERT_FALSE(db.isEmpty());

  const QString folder = dir.filePath(QStringLiteral("blocked")) + QLatin1Char('/');
  ASSERT_TRUE(QDir().mkpath(folder));
  const QByteArray oldLancamento = "<lista><!-- older --></lista>\n";
  const QByteArray oldPartida = "<lista><!-- older postings --></lista>\n";
  ASSERT_TRUE(writeFile(folder + QStringLiteral("Lancamento.xml"), oldLancamento));
  ASSERT_TRUE(writeFile(folder + QStringLiteral("Partida.xml"), oldPartida));

  QProcess run;
  run.setProcessEnvironment(offscreen());
  run.start(QStringLiteral(TCERA_GENERATION_RUN), {db, folder, QStringLiteral("12"), QStringLiteral("1"), block});
  ASSERT_TRUE(run.waitForStarted(-1));
  QByteArray out;
  while (!out.contains("blocked\n") && run.waitForReadyRead(-1)) out += run.readAllStandardOutput();
  ASSERT_TRUE(out.contains("blocked\n")) << out.toStdString() << run.readAllStandardError().toStdString();

  ::kill(pid_t(run.processId()), SIGTERM);
  // Generous: the grace period, on a loaded machine.
  const bool ended = run.waitForFinished(120000);
  if (!ended) {
    run.kill();
    run.waitForFinished(10000);
  }
  const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
  ASSERT_TRUE(ended) << "still running two minutes after the stop request\n" << errors.toStdString();
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << errors.toStdString();
  EXPECT_EQ(run.exitCode(), kStoppedStatus) << errors.toStdString();
  EXPECT_EQ(contents(folder + QStringLiteral("Lancamento.xml")), oldLancamento);
  EXPECT_EQ(contents(folder + QStringLiteral("Partida.xml")), oldPartida);
  // Before the pair goes in place the temporary files have no names:
  // nothing else is left (where the system cannot make them so, hidden ones
  // would stay for the next run). As the pair goes in place, they have
  // their hidden names, and the folder's lock file is there: the next run's
  // repair takes them away.
  const auto others = [&] {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.removeAll(QStringLiteral("Lancamento.xml"));
    names.removeAll(QStringLiteral("Partida.xml"));
    return names;
  };
  if (block == QLatin1String("block-folder-sync")) {
    EXPECT_TRUE(others().filter(QRegularExpression(QStringLiteral("^\\.tcera-(temp|lock)"))) == others())
        << others().join(QLatin1Char(' ')).toStdString();
    xmlgen::recoverFolder(folder);
  }
  EXPECT_TRUE(others().isEmpty()) << others().join(QLatin1Char(' ')).toStdString();
}

}  // namespace


// A main thread that waits for good outside the database (a write to a
// disk that no longer answers, a sync of an output folder that has gone
// silent as the pair goes in place) never comes back to answer a stop
// request: the process is ended for it after the grace period (and at most
// the bounded wait for the renames), with the stop status, and the folder
// holds the older pair, as after a kill at that moment.
TEST(Process, AStopRequestEndsARunWhoseWriteNeverReturns) {
  for (const char* block : {"block-writing", "block-folder-sync"}) {
    SCOPED_TRACE(block);
    stopABlockedRun(QString::fromLatin1(block));
  }
}

namespace {

// Runs `sql` on the database file `db` from this process, and lets the file
// go again (the engine closes a database its last connection leaves).
void executeOn(const QString& db, const QString& sql) {
  platform::db::Connection c;
  c.params().database = db;
  platform::db::applyCredentials(c.params());
  c.execute(sql);
  c.close();
}

// Every line's number of `entity` in December, in order of key.
QStringList decemberNumbers(const QString& db, qint64 entity) {
  platform::db::Connection c;
  c.params().database = db;
  platform::db::applyCredentials(c.params());
  QStringList out;
  {
    platform::db::Dataset ds(c);
    ds.setCommandText(QStringLiteral(
        "select id, seq_tirvel from condia_tce where ug = ? and extract(month from datae) = 12 order by id"));
    ds.setParams({std::int64_t(entity)});
    ds.open();
    for (ds.first(); !ds.eof(); ds.next())
      out << QStringLiteral("%1=%2").arg(ds.field(0).asString(), ds.field(1).isNull() ? QStringLiteral("-")
                                                                                      : ds.field(1).asString());
  }
  c.close();
  return out;
}

}  // namespace

// SIGTERM at points spread over a renumbering started from the configuration
// window: the process ends in order by itself (not by the grace period's
// end), with the stop status, no box, and the month untouched (or renumbered
// whole, when the request came after the commit). Without a signal the same
// renumbering changes the month.
TEST(Process, StopRequestsDuringARenumberingEndItInOrderAndLeaveTheMonthAsItWas) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString base = makeMonth(dir, 6000);
  ASSERT_FALSE(base.isEmpty());
  // The journal posted up to December, so that the window lets it run.
  ASSERT_NO_THROW(executeOn(base, QStringLiteral("update tabempresa set trava = '2024-12-31'")));
  const QStringList before = decemberNumbers(base, 1);
  ASSERT_GT(before.size(), 500);

  struct Case {
    int percent;  // -1: no signal
  };
  QStringList renumbered;  // the month after the run without a signal
  for (const Case& c : {Case{-1}, Case{5}, Case{50}, Case{95}}) {
    SCOPED_TRACE(c.percent < 0 ? std::string("no signal") : "SIGTERM at " + std::to_string(c.percent) + "%");
    const QString db = dir.filePath(QStringLiteral("trial-%1.fdb").arg(c.percent + 1));
    ASSERT_TRUE(QFile::copy(base, db));
    QProcess run;
    run.setProcessEnvironment(offscreen());
    run.start(QStringLiteral(TCERA_RENUMBERING_RUN), {db, QStringLiteral("12"), QStringLiteral("1")});
    ASSERT_TRUE(run.waitForStarted(-1));
    QElapsedTimer afterSignal;
    int seen = -1;
    QByteArray output;
    while (c.percent >= 0 && !afterSignal.isValid() && run.waitForReadyRead(-1)) {
      while (run.canReadLine()) {
        const QByteArray line = run.readLine().trimmed();
        output += line + '\n';
        if (line.startsWith("progress: ")) seen = line.mid(10).toInt();
        if (seen >= c.percent && !afterSignal.isValid()) {
          ::kill(pid_t(run.processId()), SIGTERM);
          afterSignal.start();
        }
      }
    }
    if (c.percent >= 0) {
      ASSERT_TRUE(afterSignal.isValid()) << output.toStdString();
    }
    ASSERT_TRUE(run.waitForFinished(-1));
    const qint64 endedAfter = afterSignal.isValid() ? afterSignal.elapsed() : -1;
    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("did not end within"))) << errors.toStdString();
    const QStringList after = decemberNumbers(db, 1);
    EXPECT_EQ(after.size(), before.size());
    if (c.percent < 0) {
      EXPECT_EQ(run.exitCode(), 0) << errors.toStdString();
      EXPECT_TRUE(errors.contains(QStringLiteral("message: Acerto de Sequencial do Lançamento efetuado com sucesso!!!")))
          << errors.toStdString();
      EXPECT_NE(after, before);
      renumbered = after;
    } else {
      EXPECT_EQ(run.exitCode(), kStoppedStatus) << errors.toStdString();
      EXPECT_FALSE(errors.contains(QStringLiteral("message: "))) << errors.toStdString();
      // Untouched, or whole when the renumbering had committed before the
      // request came.
      EXPECT_TRUE(after == before || after == renumbered);
      std::printf("SIGTERM at %d%%: ended %lld ms after it, the month %s\n", seen, static_cast<long long>(endedAfter),
                  after == before ? "untouched" : "renumbered");
    }
  }
}

namespace {

// A generation run in its own process on a folder holding an older pair,
// started with `mode`.
struct FolderRun {
  QTemporaryDir dir;
  QString folder;
  QProcess run;
  const QByteArray oldLancamento = "<lista><!-- older --></lista>\n";
  const QByteArray oldPartida = "<lista><!-- older postings --></lista>\n";

  ::testing::AssertionResult start(const QString& mode) {
    if (!dir.isValid()) return ::testing::AssertionFailure() << "no temporary folder";
    const QString db = makeMonth(dir, 300);
    if (db.isEmpty()) return ::testing::AssertionFailure() << "no month";
    folder = dir.filePath(QStringLiteral("saida")) + QLatin1Char('/');
    if (!QDir().mkpath(folder) || !writeFile(folder + QStringLiteral("Lancamento.xml"), oldLancamento) ||
        !writeFile(folder + QStringLiteral("Partida.xml"), oldPartida))
      return ::testing::AssertionFailure() << "cannot lay out " << folder.toStdString();
    run.setProcessEnvironment(offscreen());
    run.start(QStringLiteral(TCERA_GENERATION_RUN), {db, folder, QStringLiteral("3"), QStringLiteral("1"), mode});
    if (!run.waitForStarted(-1)) return ::testing::AssertionFailure() << "not started";
    return ::testing::AssertionSuccess();
  }
  // The output up to and with the line that begins with `head`, waited for
  // until the run ends (empty then).
  QByteArray readUntil(const QByteArray& head) {
    QByteArray out;
    while (!out.startsWith(head) && !out.contains('\n' + head) && run.waitForReadyRead(-1))
      out += run.readAllStandardOutput();
    out += run.readAllStandardOutput();
    const qsizetype at = out.startsWith(head) ? 0 : out.indexOf('\n' + head);
    if (at < 0) return {};
    const qsizetype begin = at == 0 ? 0 : at + 1;
    const qsizetype end = out.indexOf('\n', begin);
    return out.mid(begin, end < 0 ? -1 : end - begin);
  }
  // Waits up to `ms` for the end; kills it otherwise.
  bool ends(int ms) {
    if (run.waitForFinished(ms)) return true;
    run.kill();
    run.waitForFinished(10000);
    return false;
  }
  bool olderPairKept() const {
    return contents(folder + QStringLiteral("Lancamento.xml")) == oldLancamento &&
           contents(folder + QStringLiteral("Partida.xml")) == oldPartida;
  }
};

}  // namespace

// Another program holds the output folder's lock: the window says at once
// that it waits for the folder, in use by another writing, and closing it
// gives the wait up at once; the folder keeps its pair.
TEST(Process, AWaitForAFolderInUseIsSaidAtOnceAndClosingTheWindowGivesItUp) {
  FolderRun f;
  ASSERT_TRUE(f.dir.isValid());
  ASSERT_TRUE(QDir().mkpath(f.dir.filePath(QStringLiteral("saida"))));
  const int other = ::open(QFile::encodeName(f.dir.filePath(QStringLiteral("saida/.tcera-lock"))).constData(),
                           O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(f.start(QStringLiteral("close-when-waiting")));
  ASSERT_FALSE(f.readUntil("started").isEmpty()) << f.run.readAllStandardError().toStdString();
  QElapsedTimer clock;
  clock.start();
  const QByteArray waiting = f.readUntil("waiting: ");
  const qint64 toldAfter = clock.elapsed();
  ASSERT_FALSE(waiting.isEmpty()) << f.run.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(waiting),
            QStringLiteral("waiting: ") + app::TdmGeraArqXML::TextoDeEspera(QDir::cleanPath(f.folder)));
  EXPECT_TRUE(waiting.contains(", em uso por outra grava")) << waiting.toStdString();
  // Well before the lock's own wait (15 s) would end.
  EXPECT_LT(toldAfter, 10000);
  clock.restart();
  const bool ended = f.ends(60000);
  const QString errors = QString::fromLocal8Bit(f.run.readAllStandardError());
  ::close(other);
  ASSERT_TRUE(ended) << errors.toStdString();
  // Given up at once: not after the repair's wait, then the run's own.
  EXPECT_LT(clock.elapsed(), 10000) << errors.toStdString();
  EXPECT_EQ(f.run.exitCode(), 3) << errors.toStdString();
  EXPECT_TRUE(f.olderPairKept());
}

// The program closed while its run waits in a sync of the output folder
// that never returns (a network folder whose server is gone): the data
// module does not wait for it without end; the process ends within a
// bounded time, says why on stderr, and leaves the older pair.
TEST(Process, ClosingTheProgramWhileAFolderSyncNeverReturnsEndsIt) {
  FolderRun f;
  ASSERT_TRUE(f.start(QStringLiteral("quit-at-folder-sync")));
  ASSERT_FALSE(f.readUntil("blocked").isEmpty()) << f.run.readAllStandardError().toStdString();
  QElapsedTimer clock;
  clock.start();
  const bool ended = f.ends(60000);
  const QString errors = QString::fromLocal8Bit(f.run.readAllStandardError());
  ASSERT_TRUE(ended) << "still running a minute after the program's close\n" << errors.toStdString();
  EXPECT_LT(clock.elapsed(), 30000);
  EXPECT_EQ(f.run.exitStatus(), QProcess::NormalExit) << errors.toStdString();
  EXPECT_EQ(f.run.exitCode(), kStoppedStatus) << errors.toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral("the generation worker did not end within 5000 ms of being given up")))
      << errors.toStdString();
  EXPECT_TRUE(f.olderPairKept());
}
