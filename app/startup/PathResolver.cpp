/*
 * Maps a code word to a folder or database path built from the VELQ section of velq.ini, and tests
 * a database connection at such a path. RetornaCaminhoSistema reads every key on each call and
 * fills blank reference and photo keys from the main ones. It then picks the path from one of two
 * tables: one used when a server is named, and one used without a server, where everything lives
 * under Caminho_Base_Dados. Some code words also create their folder on disk. TestaConexaoBanco
 * resolves the server's view of a path and attaches with the configured client library and
 * credentials. It answers false with a reason on failure, but lets stop requests through.
 */
#include "app/startup/PathResolver.h"

#include <QDir>
#include <QFileInfo>

#include "app/startup/ConfigLocator.h"
#include "app/startup/DatabaseMessages.h"
#include "app/startup/ExceptionHandler.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/stop/StopRequests.h"

namespace app {

using platform::config::IniFile;

namespace {

// This machine's folder separator.
const QString L = QStringLiteral("/");

// Head(x): x up to and including the first "VELQ_8" (any letter case, written
// "VELQ_8"); x itself when it holds none.
QString Head(const QString& x) {
  // The search runs on the upper-cased text, so "velq_8" matches too, while the head keeps x's own
  // letters before the match: "/opt/Velq_8/bin" gives "/opt/VELQ_8".
  const qsizetype at = MaiusculasAscii(x).indexOf(QLatin1String("VELQ_8"));
  return at < 0 ? x : x.left(at) + QStringLiteral("VELQ_8");
}

// Only called where a year is shifted or an offset read, so a non-numeric Ano fails only for those
// code words; "B" just pastes the text. An empty Ano fails too, as "'' is not a valid integer
// value".
int ComoInteiro(const QString& texto) {
  bool ok = false;
  const int v = texto.toInt(&ok);
  if (!ok) throw platform::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(texto));
  return v;
}

// The extension of a file name (from its last dot after the last folder
// separator or drive colon), with the dot; empty when it has none.
QString Extensao(const QString& nome) {
  // inicio is one past the furthest backslash, slash or colon, so a dot before it belongs to a
  // folder. "C:\DADOS.V2\FOTOS" has its dot at 8 and inicio 12, giving no extension;
  // "C:\DADOS\F.FDB" gives ".FDB".
  qsizetype inicio = 0;
  for (QChar sep : {u'\\', u'/', u':'}) inicio = std::max(inicio, nome.lastIndexOf(sep) + 1);
  const qsizetype ponto = nome.lastIndexOf(u'.');
  return ponto >= inicio ? nome.mid(ponto) : QString();
}

// mkpath makes every missing parent. An existing folder returns early; a file standing at that
// path fails isDir and then mkpath, raising InOutError.
void CriaTodosNiveis(const QString& pasta) {
  if (QFileInfo(pasta).isDir()) return;
  if (!QDir().mkpath(pasta))
    throw platform::InOutError(QStringLiteral("Não é possível criar o diretório: ") + pasta);
}

// Only the last level is made, so mkdir fails, and InOutError is raised, when the parent does not
// exist yet.
void CriaUltimoNivel(const QString& pasta) {
  if (QFileInfo(pasta).isDir()) return;
  if (!QDir().mkdir(pasta))
    throw platform::InOutError(QStringLiteral("Não é possível criar o diretório: ") + pasta);
}

}  // namespace

void RetornaCaminhoSistema(const QString& Codigo, QString& Caminho) {
  // The file is reopened and every key reread on each call, so a changed configuration shows at
  // the next call; absent keys read empty, except SO_Servidor.
  const IniFile ini = AbreVelqIni(QStringLiteral("velq.ini"));
  const auto le = [&](const char* chave, const QString& padrao = QString()) {
    return ini.readString(QStringLiteral("VELQ"), QLatin1String(chave), padrao);
  };
  const QString Y = le("Ano");
  const QString SRV = le("Servidor");
  const QString SRVF = le("ServidorFOTOS");
  QString SRVT = le("ServidorTABDEF");
  const QString SO = le("SO_Servidor", QStringLiteral("WINDOWS"));
  const QString CBD = le("Caminho_Base_Dados");
  const QString CBF = le("Caminho_Base_Fotos");
  QString CBDT = le("Caminho_Base_Dados_TABDEF");
  const QString DSV = le("Diretorio_Servidor");
  QString DST = le("Diretorio_Servidor_TABDEF");
  QString DSF = le("Diretorio_Servidor_FOTOS");

  // Reference and photo folders that are blank after trimming fall back to Diretorio_Servidor.
  // CBDT and SRVT below are tested untrimmed, so a value of spaces is kept.
  if (DST.trimmed().isEmpty()) DST = DSV;
  if (DSF.trimmed().isEmpty()) DSF = DSV;
  const QString headCBD = Head(CBD);
  if (CBDT.isEmpty()) CBDT = headCBD;
  if (SRVT.isEmpty()) SRVT = SRV;
  const QString headDSV = Head(DSV);
  const QString headDST = Head(DST);

  // Only the exact upper-case "LINUX" gives "/"; the default "WINDOWS", or any other value, gives
  // a backslash. S joins the database-side paths, while L joins the folders made here.
  const QString S = SO == QLatin1String("LINUX") ? QStringLiteral("/") : QStringLiteral("\\");
  // Code words are compared upper-cased, so "ba2" resolves as "BA2".
  const QString c = MaiusculasAscii(Codigo);
  const auto exato = [&](const char* w) { return c == QLatin1String(w); };
  const auto duas = [&](const char* w) { return c.left(2) == QLatin1String(w); };
  const auto tres = [&](const char* w) { return c.left(3) == QLatin1String(w); };
  // The year moved by n (the rest of a two-letter code word, 1 when empty).
  const auto anoMenos = [&](int n) { return QString::number(ComoInteiro(Y) - n); };
  const auto anoMais = [&](int n) { return QString::number(ComoInteiro(Y) + n); };
  // The rest after two letters is the year offset: "BA" alone means 1 and "BA3" means 3. A rest
  // that is not a number, as in "DAX", raises ConversionError.
  const auto deslocamento = [&]() {
    const QString resto = c.mid(2);
    return resto.isEmpty() ? 1 : ComoInteiro(resto);
  };
  // When Caminho_Base_Fotos names a .FDB file (any letter case, trailing blanks ignored), it is
  // the database itself; otherwise it is a folder holding FOTOS and VELQFOTOS.FDB, joined with S.
  const auto fotos = [&](const QString& prefixo) {
    return Extensao(CBF).trimmed().toUpper() == QLatin1String(".FDB")
               ? prefixo + CBF
               : prefixo + CBF + QStringLiteral("FOTOS") + S + QStringLiteral("VELQFOTOS.FDB");
  };
  const QString ARQ = QStringLiteral("ARQ");

  // Cleared first, so with a server set, a code word that no branch matches returns empty.
  Caminho.clear();
  if (!SRV.isEmpty()) {
    // With Servidor=srv, Caminho_Base_Dados=/dados/, Ano 2020 and LINUX, "B" gives
    // "srv:/dados/ARQ2020/" and "BA2" gives "srv:/dados/ARQ2018/".
    const QString B = SRV + QStringLiteral(":") + CBD + ARQ;
    if (exato("D")) Caminho = DSV + ARQ + Y + L;
    else if (exato("DF")) Caminho = DSF + QStringLiteral("FOTOS") + L;
    else if (exato("B")) Caminho = B + Y + S;
    else if (exato("BF")) Caminho = fotos(SRVF + QStringLiteral(":"));
    else if (duas("DA")) Caminho = DSV + ARQ + anoMenos(deslocamento()) + L;
    else if (duas("DS")) Caminho = DSV + ARQ + anoMais(deslocamento()) + L;
    else if (duas("BA")) Caminho = B + anoMenos(deslocamento()) + S;
    else if (duas("BS")) Caminho = B + anoMais(deslocamento()) + S;
    else if (tres("B2A")) Caminho = B + anoMenos(2) + S;
    else if (tres("B3A")) Caminho = B + anoMenos(3) + S;
    else if (tres("B4A")) Caminho = B + anoMenos(4) + S;
    else if (exato("TD")) {
      // The reference folder under the head of Diretorio_Servidor_TABDEF, made with every level;
      // "TB" below is the server's side and is not created.
      Caminho = headDST + (headDST.endsWith(L) ? QString() : L) + QStringLiteral("TABDEF") + L;
      CriaTodosNiveis(Caminho);
    } else if (exato("TB")) {
      const QString t = SRVT + QStringLiteral(":") + CBDT;
      Caminho = t + (t.endsWith(S) ? QString() : S) + QStringLiteral("TABDEF") + S;
    } else if (exato("BK")) Caminho = CBD + ARQ + Y + S;
    else if (exato("BKF")) Caminho = fotos(QString());
    else if (exato("BKA")) Caminho = CBD + ARQ + anoMenos(1) + S;
    else if (exato("BKT")) Caminho = CBD + ARQ + Y + S + QStringLiteral("TEMP") + S;
    else if (exato("BKAD")) {
      Caminho = DSV + ARQ + Y + L + QStringLiteral("BCK") + L;
      CriaTodosNiveis(Caminho);
    } else if (exato("BKAB")) {
      // The server's view is returned, but the folder is made through the matching
      // Diretorio_Servidor path of the same year's BCK; TPB below follows the same pattern for
      // TEMP.
      Caminho = CBD + ARQ + Y + L + QStringLiteral("BCK") + L;
      CriaTodosNiveis(DSV + ARQ + Y + L + QStringLiteral("BCK") + L);
    } else if (exato("AP")) Caminho = DSV;
    else if (exato("TPD")) {
      Caminho = DSV + ARQ + Y + L + QStringLiteral("TEMP") + L;
      // Only the last level is made, so the year's folder must already exist or InOutError is
      // raised.
      CriaUltimoNivel(Caminho);
    } else if (exato("TPB")) {
      Caminho = CBD + ARQ + Y + L + QStringLiteral("TEMP") + L;
      CriaUltimoNivel(DSV + ARQ + Y + L + QStringLiteral("TEMP") + L);
    } else if (exato("DE")) {
      Caminho = DSV + ARQ + Y + L + QStringLiteral("EXPORTA") + L;
      CriaTodosNiveis(Caminho);
    } else if (exato("DI")) {
      Caminho = DSV + ARQ + Y + L + QStringLiteral("IMPORTA") + L;
      CriaTodosNiveis(Caminho);
    } else if (exato("RTM")) {
      Caminho = DSV + QStringLiteral("RTM") + L;
      CriaUltimoNivel(Caminho);
    } else if (exato("EXE")) Caminho = headDSV + (headDSV.endsWith(L) ? QString() : L);
    // The server table ends here; any code word unknown to it leaves the path empty.
    return;
  }

  // Without a server, every code word maps under Caminho_Base_Dados, so "D" and "B" give the same
  // path, and S still follows SO_Servidor. Any code word not listed, "TB" and "TD" included, gets
  // the head plus TABDEF.
  const QString B = CBD + ARQ;
  if (exato("B") || exato("D") || exato("BK")) Caminho = B + Y + S;
  else if (duas("BA") || duas("DA")) Caminho = B + anoMenos(deslocamento()) + S;
  else if (tres("B2A")) Caminho = B + anoMenos(2) + S;
  else if (tres("B3A")) Caminho = B + anoMenos(3) + S;
  else if (tres("B4A")) Caminho = B + anoMenos(4) + S;
  else if (exato("AP")) Caminho = CBD;
  else if (exato("BKAD") || exato("BKAB")) {
    Caminho = B + Y + S + QStringLiteral("BCK") + S;
    CriaTodosNiveis(Caminho);
  } else if (exato("TPB") || exato("TPD")) {
    Caminho = B + Y + S + QStringLiteral("TEMP") + S;
    CriaUltimoNivel(Caminho);
  } else if (exato("DE")) {
    Caminho = B + Y + S + QStringLiteral("EXPORTA") + S;
    CriaTodosNiveis(Caminho);
  } else if (exato("DI")) {
    Caminho = B + Y + S + QStringLiteral("IMPORTA") + S;
    CriaTodosNiveis(Caminho);
  } else if (exato("RTM")) {
    // RTM sits directly under Caminho_Base_Dados, without ARQ and the year.
    Caminho = CBD + QStringLiteral("RTM") + S;
    CriaUltimoNivel(Caminho);
  } else if (exato("EXE")) Caminho = headCBD + (headCBD.endsWith(S) ? QString() : S);
  else Caminho = headCBD + (headCBD.endsWith(S) ? QString() : S) + QStringLiteral("TABDEF") + S;
}

// Convenience form of the overload above; its exceptions pass through unchanged.
QString RetornaCaminhoSistema(const QString& Codigo) {
  QString caminho;
  RetornaCaminhoSistema(Codigo, caminho);
  return caminho;
}

bool TestaConexaoBanco(const QString& NomeArquivo, const QString& Codigo, QString* Motivo,
                       platform::db::Connection* Conexao) {
  const IniFile ini = AbreVelqIni(QStringLiteral("velq.ini"));
  QString dll = ini.readString(QStringLiteral("VELQ"), QStringLiteral("DLL"), QString());
  // A missing or empty DLL key falls back to fbclient.dll.
  if (dll.isEmpty()) dll = QStringLiteral("fbclient.dll");

  // "D" (this machine's view of the folder) is tested through "B", the
  // server's view, which is what the connection uses.
  QString codigo = Codigo;
  // Only the first upper-case D becomes B, wherever it stands: "D" becomes "B", "TD" becomes "TB",
  // "DA2" becomes "BA2" and "BKAD" becomes "BKAB". A lower-case "d" is left alone and resolves,
  // once upper-cased, as the "D" path.
  const qsizetype d = codigo.indexOf(u'D');
  if (d >= 0) codigo[d] = u'B';
  // Resolved before the try, so a bad year or a folder that cannot be made propagates instead of
  // answering false.
  const QString banco = RetornaCaminhoSistema(codigo) + NomeArquivo;

  platform::db::Connection propria;
  // Without a caller's connection, a local one is used and ends with this call.
  platform::db::Connection& cnx = Conexao ? *Conexao : propria;
  platform::db::ConnectionParams& p = cnx.params();
  try {
    p.database = banco;
    p.clientLibrary = dll;
    platform::db::applyCredentials(p);
    cnx.attach();
    // A caller's connection stays attached on success so the same attachment serves the work; only
    // the local one is closed.
    if (!Conexao) cnx.close();
    return true;
  } catch (const platform::StopRequested&) {
    throw;  // the program is ending: no message that the database was not found
  } catch (...) {
    // Closed on every failure, the caller's connection too, so the caller gets it back closed.
    cnx.close();
    // A connection refused, or cut, because the program is ending is no
    // missing database either.
    if (platform::stop::stopRequested()) throw platform::StopRequested();
    if (Motivo) *Motivo = MotivoErroBanco(std::current_exception());
    return false;
  }
}

}  // namespace app
