#pragma once
// Where the configuration file "VELQ.INI" is read from: the executable's
// folder, or a per-user copy of it.
#include <QString>

#include "platform/config/IniFile.h"

namespace app {

// The folder of the running executable, with its trailing "/". Defaults to
// the application's directory; a test (or a tool) may point it elsewhere.
QString PastaExecutavel();
void DefinePastaExecutavel(const QString& pasta);  // empty restores the default

// The folder (with its trailing separator) in which the caller opens the
// configuration file: the executable's folder, or the per-user copy under
// "APPDATA" when the executable folder's file has TERMINAL_SERVICES=S.
// Installs the application exception handler on every call.
void LocalizaArquivoIni(const QString& NomeArquivo, bool ForcaCopia, QString& Pasta);
QString LocalizaArquivoIni(const QString& NomeArquivo = QStringLiteral("VELQ.INI"), bool ForcaCopia = false);

// The configuration file `nomeNaPasta` (found without regard to letter case)
// in the folder LocalizaArquivoIni answers.
platform::config::IniFile AbreVelqIni(const QString& nomeNaPasta);

// Why the configuration file `ini` cannot be used, as one line naming it
// with its full path: missing, a folder, unreadable, not a text file, empty,
// or without the section [VELQ]. Empty when it can be used.
QString ProblemaArquivoIni(const platform::config::IniFile& ini);

// The value of an environment variable; empty when it is not set.
QString LeVariavelAmbiente(const QString& Nome);

}  // namespace app
