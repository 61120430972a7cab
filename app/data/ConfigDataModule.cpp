#include "app/data/ConfigDataModule.h"

#include <QStringList>

#include "app/journal/Renumbering.h"
#include "platform/Errors.h"
#include "xmlgen/EntityFilter.h"

namespace app {

using platform::db::Field;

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

Tdm_Config::~Tdm_Config() = default;

void Tdm_Config::AbreResponsaveis(const QString& Empresa) {
  cdsResp.close();
  cdsResp.setParams({Empresa});
  cdsResp.open();
}

QString Tdm_Config::ACHA_GRUPO(const QString& TABELA, const QString& GRUPO) {
  Q_UNUSED(TABELA);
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
  if (trava.isNull())
    recusa = QStringLiteral("Diário Razão não lançado para a Entidade");
  else if (trava.asDate().month() < mes)
    recusa = QStringLiteral("Diário Razão não Lançado para o Mês");
  else if (!travaDiario.isNull() && travaDiario.asDate().month() > mes)
    recusa = QStringLiteral(
                 "Não é possivel acertar a numeração do lançamentos do diario, pois o mesmo esta travado até ") +
             travaDiario.asString();
  cdsA.close();
  cdsA.setParams({});
  return recusa;
}

int Tdm_Config::AcertaSequenciaDiario(qint64 empresa, int mes, const ProgressoSequencia& progresso) {
  cdsA.close();
  cdsA.setParams({});
  return journal::renumberMonth(Conexao, empresa, mes, {progresso.inicio, progresso.avanca});
}

}  // namespace app
