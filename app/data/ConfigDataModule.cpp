/*
 * Serves the configuration window's data on one accounting connection it borrows: entity lists, an
 * entity's responsible persons and their saves, a group's codes as an SQL list, and the journal
 * renumbering. Saves are built as statements with bound values and run through naTransacao, which
 * opens a transaction only when the connection has none. cdsA is shared, so each use sets its own
 * command text and parameters and leaves it closed. A started renumbering lives in acerto_ until
 * ConcluiAcertoSequencia takes it or CancelaAcertoSequencia drops it, and only one may exist at a
 * time.
 */
#include "app/data/ConfigDataModule.h"

#include <QStringList>
#include <algorithm>

#include "app/journal/Renumbering.h"
#include "platform/Errors.h"
#include "xmlgen/EntityFilter.h"

namespace app {

using platform::db::Field;

// The connection is held by reference, so it must outlive this module.
Tdm_Config::Tdm_Config(platform::db::Connection& conexao, QObject* owner)
    : QObject(owner),
      Conexao(conexao),
      cdsListaEmpresa(conexao, QStringLiteral("cdsListaEmpresa")),
      cdsResp(conexao, QStringLiteral("cdsResp")),
      cdsA(conexao, QStringLiteral("cdsA")) {
  setObjectName(QStringLiteral("dm_Config"));
  cdsListaEmpresa.setCommandText(QStringLiteral("select empresa, nome from tabempresa order by empresa"));
  cdsResp.setCommandText(QStringLiteral("SELECT * FROM RESPONSAVEIS WHERE EMPRESA = ?"));
}

// Drops any started renumbering first, so its run does not outlive the module whose connection it
// works on.
Tdm_Config::~Tdm_Config() { CancelaAcertoSequencia(); }

void Tdm_Config::AbreResponsaveis(const QString& Empresa) {
  // Closing first makes the new parameter take effect on reopen: AbreResponsaveis("12") binds "12"
  // to EMPRESA = ?.
  cdsResp.close();
  cdsResp.setParams({Empresa});
  cdsResp.open();
}

QList<Tdm_Config::Entidade> Tdm_Config::ListaEmpresas() {
  QList<Entidade> lista;
  cdsListaEmpresa.close();
  // Reopening rereads the table, and an empty table gives an empty list.
  cdsListaEmpresa.open();
  for (cdsListaEmpresa.first(); !cdsListaEmpresa.eof(); cdsListaEmpresa.next())
    lista.push_back({cdsListaEmpresa.fieldByName(QStringLiteral("EMPRESA")).asInteger(),
                     cdsListaEmpresa.fieldByName(QStringLiteral("NOME")).asString()});
  return lista;
}

QList<Tdm_Config::Entidade> Tdm_Config::EntidadesAtivas() {
  QList<Entidade> lista;
  cdsA.close();
  // Clears parameters left by an earlier use of cdsA, because this statement has no placeholders.
  // A null INCORPORADO counts as not incorporated.
  cdsA.setParams({});
  cdsA.setCommandText(QStringLiteral(
      "SELECT EMPRESA, NOME FROM TABEMPRESA WHERE COALESCE(INCORPORADO, 'N') <> 'S' ORDER BY NOME "));
  cdsA.open();
  for (cdsA.first(); !cdsA.eof(); cdsA.next())
    lista.push_back({cdsA.fieldByName(QStringLiteral("EMPRESA")).asInteger(),
                     cdsA.fieldByName(QStringLiteral("NOME")).asString()});
  cdsA.close();
  return lista;
}

void Tdm_Config::naTransacao(const std::function<void()>& grava) {
  // Inside the caller's transaction this call neither commits nor rolls back, and the caller
  // decides.
  const bool propria = !Conexao.inTransaction();
  try {
    if (propria) Conexao.startTransaction();
    grava();
    if (propria) Conexao.commit();
  } catch (...) {
    // Rolls back only the transaction it opened, and only if it is still open. The rethrow passes
    // the failure on.
    if (propria && Conexao.inTransaction()) Conexao.rollback();
    throw;
  }
}

void Tdm_Config::IncluiResponsavel(const QMap<QString, platform::db::Value>& valores) {
  QStringList colunas, marcas;
  std::vector<platform::db::Value> parametros;
  // Keys must be column names of RESPONSAVEIS, since they are written into the statement. QMap
  // walks keys in sorted order, so columns and values line up. For example, {CODIGO:3, NOME:"Ana"}
  // gives "INSERT INTO RESPONSAVEIS (CODIGO, NOME) VALUES (?, ?)".
  for (auto it = valores.begin(); it != valores.end(); ++it) {
    colunas << it.key();
    marcas << QStringLiteral("?");
    parametros.push_back(it.value());
  }
  const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(dspRespGetTableName(), colunas.join(QStringLiteral(", ")),
                               marcas.join(QStringLiteral(", ")));
  naTransacao([&] { Conexao.execute(sql, parametros); });
}

void Tdm_Config::AlteraResponsavel(const QMap<QString, platform::db::Value>& valores,
                                   const platform::db::Value& empresa, const platform::db::Value& codigo) {
  QStringList atribuicoes;
  std::vector<platform::db::Value> parametros;
  for (auto it = valores.begin(); it != valores.end(); ++it) {
    atribuicoes << it.key() + QStringLiteral(" = ?");
    parametros.push_back(it.value());
  }
  // The key values go after the SET values to match the two trailing placeholders. {NOME:"Ana"},
  // 12, 3 binds Ana, 12, 3.
  parametros.push_back(empresa);
  parametros.push_back(codigo);
  const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE EMPRESA = ? AND CODIGO = ?")
                          .arg(dspRespGetTableName(), atribuicoes.join(QStringLiteral(", ")));
  naTransacao([&] { Conexao.execute(sql, parametros); });
}

void Tdm_Config::ExcluiResponsavel(const platform::db::Value& empresa, const platform::db::Value& codigo) {
  const QString sql =
      QStringLiteral("DELETE FROM ") + dspRespGetTableName() + QStringLiteral(" WHERE EMPRESA = ? AND CODIGO = ?");
  naTransacao([&] { Conexao.execute(sql, {empresa, codigo}); });
}

QString Tdm_Config::ACHA_GRUPO(const QString& TABELA, const QString& GRUPO) {
  Q_UNUSED(TABELA);
  // With members 12, 15 and 40 the result is "(12 , 15 , 40)".
  const QStringList codigos = xmlgen::groupMembers(Conexao, GRUPO.trimmed());
  if (codigos.isEmpty()) return QString();
  return QLatin1Char('(') + codigos.join(QStringLiteral(" , ")) + QLatin1Char(')');
}

QString Tdm_Config::VerificaTravas(qint64 empresa, int mes) {
  cdsA.close();
  cdsA.setCommandText(QStringLiteral("select trava, travadiario from tabempresa where empresa = ?"));
  cdsA.setParams({std::int64_t(empresa)});
  cdsA.open();
  cdsA.first();
  const Field& trava = cdsA.fieldByName(QStringLiteral("trava"));
  const Field& travaDiario = cdsA.fieldByName(QStringLiteral("travadiario"));
  QString recusa;
  // Checked in this order, comparing months only. A trava in March with mes 5 is refused as month
  // not posted. A trava in June with a travadiario in April and mes 3 is refused as locked.
  if (trava.isNull())
    recusa = QStringLiteral("Diário Razão não lançado para a Entidade");
  else if (trava.asDate().month() < mes)
    recusa = QStringLiteral("Diário Razão não Lançado para o Mês");
  else if (!travaDiario.isNull() && travaDiario.asDate().month() > mes)
    recusa = QStringLiteral(
                 "Não é possivel acertar a numeração do lançamentos do diario, pois o mesmo esta travado até ") +
             travaDiario.asString();
  cdsA.close();
  // Clears the integer parameter so the next use of cdsA does not inherit it.
  cdsA.setParams({});
  return recusa;
}

int Tdm_Config::AcertaSequenciaDiario(qint64 empresa, int mes, const ProgressoSequencia& progresso) {
  // Refuses while a started run exists, since both would work on Conexao.
  if (acerto_) throw platform::Error(QStringLiteral("Já há um acerto da numeração do diário em andamento."));
  cdsA.close();
  cdsA.setParams({});
  journal::RenumberingRun acerto(Conexao, empresa, mes, {progresso.inicio, progresso.avanca});
  return acerto.result();
}

void Tdm_Config::IniciaAcertoSequencia(qint64 empresa, int mes) {
  if (acerto_) throw platform::Error(QStringLiteral("Já há um acerto da numeração do diário em andamento."));
  cdsA.close();
  cdsA.setParams({});
  // The window's bar shows whole hundredths: the entries numbered go to it
  // when that changes, not one signal per entry.
  struct Contagem {
    int total = 0;
    int feitas = 0;
    int centesimos = -1;
  };
  // Shared because both callbacks, held by the run, update the same counts after this call
  // returns.
  auto contagem = std::make_shared<Contagem>();
  journal::RenumberingProgress progresso;
  progresso.start = [this, contagem](int total) {
    contagem->total = total;
    emit inicioSequencia(total);
  };
  progresso.advance = [this, contagem] {
    const int feitas = ++contagem->feitas;
    // With total 250: feitas 3 gives 1 and is emitted, feitas 4 gives 1 and is skipped, feitas 5
    // gives 2 and is emitted. max(…,1) keeps a total of 0 from dividing by zero.
    const int centesimos = int(qint64(feitas) * 100 / std::max(contagem->total, 1));
    // The last entry is always emitted. The starting value of -1 lets the first advance through.
    if (centesimos == contagem->centesimos && feitas != contagem->total) return;
    contagem->centesimos = centesimos;
    emit avancoSequencia(feitas);
  };
  acerto_ = std::make_unique<journal::RenumberingRun>(Conexao, empresa, mes, std::move(progresso),
                                                      [this] { emit fimSequencia(); });
}

// Also true when nothing was started.
bool Tdm_Config::AcertoTerminado() { return !acerto_ || acerto_->ended(); }

int Tdm_Config::ConcluiAcertoSequencia() {
  if (!acerto_) throw platform::Error(QStringLiteral("Nenhum acerto da numeração do diário foi iniciado."));
  // Moved out first, so acerto_ is empty even when result() raises, and a new run can start.
  const std::unique_ptr<journal::RenumberingRun> acerto = std::move(acerto_);
  return acerto->result();
}

void Tdm_Config::CancelaAcertoSequencia() { acerto_.reset(); }

}  // namespace app
