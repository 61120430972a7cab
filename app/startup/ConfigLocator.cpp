/*
 * Finds the folder the configuration file is read from, and explains why an opened configuration
 * file cannot be used. LocalizaArquivoIni starts from PastaExecutavel and reads TERMINAL_SERVICES
 * from the VELQ.INI in the executable's folder. When that key is "S" and APPDATA is set, it copies
 * the file into a per-user folder and answers that folder instead. AbreVelqIni opens a file in the
 * answered folder, and ProblemaArquivoIni turns the state of an IniFile into a one-line message. A
 * folder set by DefinePastaExecutavel takes precedence over the detected executable folder for
 * every later call in the process.
 */
#include "app/startup/ConfigLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "app/startup/ExceptionHandler.h"

namespace app {

using platform::config::findFileNoCase;
using platform::config::IniFile;

namespace {

// This machine's folder separator.
const QString L = QStringLiteral("/");

// A function-local static, so the override exists before any caller reads it; an empty value means
// no override.
QString& pastaExecutavelDefinida() {
  // Process-wide: the executable's folder is the process's (tests stand another in).
  static QString pasta;
  return pasta;
}

}  // namespace

IniFile AbreVelqIni(const QString& nomeNaPasta) {
  return IniFile(findFileNoCase(LocalizaArquivoIni(QStringLiteral("VELQ.INI"), false), nomeNaPasta));
}

QString ProblemaArquivoIni(const IniFile& ini) {
  const QFileInfo info(ini.path());
  const QDir pasta = info.absoluteDir();
  QString caminho = info.absoluteFilePath();
  QString motivo;
  const QString ehPasta = QStringLiteral("é uma pasta, não um arquivo");
  switch (ini.state()) {
    case IniFile::State::Read:
      // A file that was read can still be unusable: zero bytes, or lacking the [VELQ] section that
      // AbreVelqIni callers read their keys from.
      if (info.size() == 0) motivo = QStringLiteral("está vazio");
      else if (!ini.hasSection(QStringLiteral("VELQ"))) motivo = QStringLiteral("não tem a seção [VELQ]");
      break;
    case IniFile::State::Missing: {
      // The file is looked for without regard to letter case among files; a
      // folder of that name is not one.
      const QStringList pastas = pasta.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
      for (const QString& nome : pastas) {
        if (nome.compare(info.fileName(), Qt::CaseInsensitive) == 0) {
          // The message names the folder as it is spelled on disk, which may differ in case from
          // the name looked for.
          caminho = pasta.filePath(nome);
          motivo = ehPasta;
          break;
        }
      }
      if (motivo.isEmpty()) {
        // When nothing of that name exists, the message names the folder with the canonical
        // upper-case file name.
        caminho = pasta.filePath(QStringLiteral("VELQ.INI"));
        motivo = QStringLiteral("não existe");
      }
      break;
    }
    case IniFile::State::Directory: motivo = ehPasta; break;
    case IniFile::State::Unreadable:
      motivo = QStringLiteral("não pôde ser lido: ") + ini.errorText();
      break;
    case IniFile::State::NotText: motivo = QStringLiteral("não é um arquivo de texto"); break;
  }
  // An empty reason means the file can be used, so the caller receives an empty string.
  if (motivo.isEmpty()) return QString();
  return QStringLiteral("Arquivo de configuração ") + caminho + QStringLiteral(": ") + motivo + QLatin1Char('.');
}

// ---- The executable's folder ------------------------------------------------------

QString PastaExecutavel() {
  const QString& definida = pastaExecutavelDefinida();
  if (!definida.isEmpty()) return definida;
  // Without a QCoreApplication the folder comes from the resolved /proc/self/exe link;
  // section(u'/', 0, -2) drops the last part, the executable's file name.
  QString pasta = QCoreApplication::instance()
                      ? QCoreApplication::applicationDirPath()
                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
  if (!pasta.endsWith(L)) pasta += L;
  return pasta;
}

void DefinePastaExecutavel(const QString& pasta) {
  QString p = pasta;
  // An empty argument stays empty, so PastaExecutavel falls back to detection.
  if (!p.isEmpty() && !p.endsWith(L)) p += L;
  pastaExecutavelDefinida() = p;
}

QString LeVariavelAmbiente(const QString& Nome) {
  return QString::fromLocal8Bit(qgetenv(Nome.toLocal8Bit().constData()));
}

void LocalizaArquivoIni(const QString& NomeArquivo, bool ForcaCopia, QString& Pasta) {
  InstalaTratamentoExcecao();
  const QString exe = PastaExecutavel();
  Pasta = exe;

  // The per-user folder: APPDATA\Brovanti\[folder of the installation\]VELQ_8\.
  QString A = LeVariavelAmbiente(QStringLiteral("APPDATA"));
  const bool temPastaUsuario = !A.trimmed().isEmpty();
  if (temPastaUsuario) {
    // The separator follows the style of the APPDATA value: forward slashes when it has any,
    // backslashes otherwise.
    const QString sep = A.contains(u'/') ? QStringLiteral("/") : QStringLiteral("\\");
    A = A + sep + QStringLiteral("Brovanti") + sep;
    // For this domain, the name of the folder above the executable's folder is inserted, with
    // spaces turned into underscores. Example: exe "/opt/Sistema X/bin/" splits into "", "opt",
    // "Sistema_X", "bin", "", and item size-3 is "Sistema_X".
    if (LeVariavelAmbiente(QStringLiteral("USERDOMAIN")).trimmed().toUpper() == QLatin1String("DCBROVANTI")) {
      QString caminho = exe;
      caminho.replace(u' ', u'_');
      const QStringList itens = caminho.trimmed().split(L);
      if (itens.size() > 2) {
        const QString pai = itens.at(itens.size() - 3).trimmed();
        if (!pai.isEmpty()) A += pai + sep;
      }
    }
    A += QStringLiteral("VELQ_8") + sep;
  }

  // The TERMINAL_SERVICES switch is always read from VELQ.INI in the executable's folder, whatever
  // NomeArquivo is.
  const IniFile local(findFileNoCase(exe, QStringLiteral("VELQ.INI")));
  const bool copiaEmUso =
      local.readString(QStringLiteral("VELQ"), QStringLiteral("TERMINAL_SERVICES"), QStringLiteral("N")).trimmed() ==
      QLatin1String("S");
  // Without APPDATA there is no per-user folder: the executable's file serves.
  if (!copiaEmUso || !temPastaUsuario) return;

  const QString copia = findFileNoCase(A, NomeArquivo);
  if (!QFileInfo::exists(copia) || ForcaCopia) {
    // Each failure below returns early, leaving Pasta at the executable's folder set above.
    if (!QDir().mkpath(A)) return;
    // A forced copy refreshes the per-user file from the executable's.
    if (ForcaCopia && QFileInfo::exists(copia) && !QFile::remove(copia)) return;
    if (!QFile::copy(findFileNoCase(exe, NomeArquivo), A + NomeArquivo)) return;
  }
  // The per-user folder is answered only when the file is now present there.
  if (QFileInfo::exists(findFileNoCase(A, NomeArquivo))) Pasta = A;
}

QString LocalizaArquivoIni(const QString& NomeArquivo, bool ForcaCopia) {
  QString pasta;
  LocalizaArquivoIni(NomeArquivo, ForcaCopia, pasta);
  return pasta;
}

}  // namespace app
