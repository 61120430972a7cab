#pragma once
// The paths of the code words of the configuration file (databases, backup
// and work folders by fiscal year) and the connection test built on them.
#include <QString>

namespace platform::db { class Connection; }

namespace app {

// The path of a code word ("B", "D", "TB", "TD", "BA2", ...), read from the
// "VELQ" section of the configuration file; empty for an unknown code word.
// A year (or a year offset) that is not a whole number raises
// platform::ConversionError; a folder that cannot be made raises
// platform::InOutError "Não é possível criar o diretório: " + folder.
void RetornaCaminhoSistema(const QString& Codigo, QString& Caminho);
QString RetornaCaminhoSistema(const QString& Codigo);

// True when a throw-away connection to the database NomeArquivo, in the
// folder of Codigo (its first "D" read as "B"), opens and closes. Connection
// failures answer False, and then `Motivo` (when given) receives why
// (MotivoErroBanco); a failure to resolve the
// path, and a stop request (platform::StopRequested; also any failure once
// the program was asked to stop), propagate.
// With `Conexao` (not connected) the test attaches that connection instead,
// with the test's database, client library and credentials and its own other
// parameters (character set), and leaves it connected when the test
// succeeds: the database is attached once, for the test and the work.
bool TestaConexaoBanco(const QString& NomeArquivo, const QString& Codigo, QString* Motivo = nullptr,
                       platform::db::Connection* Conexao = nullptr);

}  // namespace app
