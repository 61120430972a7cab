// tcera-mkdemo: lays out a demo installation (VELQ.INI, the accounting
// database of the demo year with its demo rows, the chart reference
// database) in a folder.
//
//   tcera-mkdemo [--force] <folder>
//
// An existing file of the installation is left alone unless --force is
// given, which replaces it. The databases belong to the login ISC_USER
// names (the built-in one without it).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "database/Fixtures.h"
#include "platform/Errors.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tcera-mkdemo"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Creates a demo installation: VELQ.INI, ARQ%1/VELQ%1.FDB with demo data and "
                     "TABDEF/TCE_PCASP.FDB with the reference rows.")
          .arg(fixtures::kDemoYear));
  parser.addHelpOption();
  const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Replace existing files."));
  parser.addOption(force);
  parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Folder of the installation."));
  parser.process(app);

  QTextStream err(stderr);
  QTextStream out(stdout);
  const QStringList args = parser.positionalArguments();
  if (args.size() != 1) {
    err << parser.helpText();
    return 2;
  }
  const QString folder = args.first();
  try {
    const QString ini = fixtures::createDemoInstallation(
        folder, parser.isSet(force) ? fixtures::Existing::Replace : fixtures::Existing::Refuse);
    out << ini << '\n'
        << fixtures::demoAccountingDatabase(folder) << '\n'
        << fixtures::demoReferenceDatabase(folder) << '\n';
  } catch (const fixtures::ExistingFile& e) {
    // The command to run names the databases' owner as this run had it:
    // without ISC_USER the new databases would belong to the built-in login.
    const QString owner = qEnvironmentVariable("ISC_USER");
    err << "tcera-mkdemo: " << e.message() << " (--force replaces the installation: "
        << (owner.isEmpty() ? QString() : QStringLiteral("ISC_USER=") + owner + QLatin1Char(' '))
        << "tcera-mkdemo --force " << folder << ")\n";
    return 1;
  } catch (const platform::Error& e) {
    err << "tcera-mkdemo: " << e.message() << '\n';
    return 1;
  } catch (const std::exception& e) {
    err << "tcera-mkdemo: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
