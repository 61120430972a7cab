#include "app/data/ConfigDataModule.h"

#include <QStringList>

#include "app/data/MainDataModule.h"
#include "platform/Errors.h"
#include "xmlgen/EntityFilter.h"

namespace app {

Tdm_Config* dm_Config = nullptr;

namespace {

using platform::db::Field;
using platform::db::FieldType;
using platform::db::Value;

// A value read from a dataset, to be bound again as it was read (NULL stays
// NULL, a date stays a date).
Value valorDe(const Field& f) {
  if (f.isNull()) return platform::db::null();
  switch (f.type()) {
    case FieldType::Integer:
    case FieldType::Boolean:
      return std::int64_t(f.asInteger());
    case FieldType::Decimal:
      return f.asDecimal();
    case FieldType::Float:
      return f.asFloat();
    case FieldType::Date:
      return f.asDate();
    case FieldType::Timestamp:
      return f.asDateTime();
    case FieldType::Time:
    case FieldType::Text:
    case FieldType::Blob:
      break;
  }
  return f.asString();
}

// The journal entries of one entity and month: lines sharing the entity's
// type, the kind (0 counted as 1), the date, the event and the key.
const char* const kSqlGrupos =
    "select B.TIPO AS TipoUnidade, case when a.ie = 0  then 1 else a.ie end as ie, a.datae, "
    "coalesce(a.evento,'NC') Evento, coalesce(a.chave,a.automa,'NC') Chave "
    "from condia_tce a inner join tabempresa b on b.empresa = a.ug "
    "where a.ug = ? and extract(month from a.datae) = ? "
    "group by B.TIPO, a.datae, case when a.ie = 0  then 1 else a.ie end, coalesce(a.evento,'NC'), "
    "coalesce(a.chave,a.automa,'NC') order by 1,2,3,4,5";

// Numbers the lines of one entry. A NULL entity type or kind matches NULL,
// so no line of an entry is left out.
const char* const kSqlNumera =
    "update condia_tce A set A.seq_tirvel = ? "
    "where ( SELECT B.TIPO FROM TABEMPRESA B WHERE B.EMPRESA = A.UG) is not distinct from ? "
    "and (case when a.ie = 0  then 1 else a.ie end) is not distinct from ? "
    "and a.datae = ? and coalesce(a.evento,'NC') = ? and coalesce(a.chave,a.automa,'NC') = ? "
    "and a.ug = ? and extract(month from a.datae) = ?";

}  // namespace

QObject* CriaDm_Config(QObject* owner) {
  if (!BaseDados::dm) throw platform::Error(QStringLiteral("The main data module does not exist"));
  dm_Config = new Tdm_Config(BaseDados::dm->Conexao, owner);
  dm_Config->setObjectName(QStringLiteral("dm_Config"));
  return dm_Config;
}

Tdm_Config::Tdm_Config(platform::db::Connection& conexao, QObject* owner)
    : QObject(owner),
      Conexao(conexao),
      cdsListaEmpresa(conexao, QStringLiteral("cdsListaEmpresa")),
      cdsResp(conexao, QStringLiteral("cdsResp")),
      cdsA(conexao, QStringLiteral("cdsA")) {
  cdsListaEmpresa.setCommandText(QStringLiteral("select empresa, nome from tabempresa order by empresa"));
  cdsResp.setCommandText(QStringLiteral("SELECT * FROM RESPONSAVEIS WHERE EMPRESA = ?"));
}

Tdm_Config::~Tdm_Config() {
  if (dm_Config == this) dm_Config = nullptr;
}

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
  const Value ug = std::int64_t(empresa);
  const Value mesValor = std::int64_t(mes);
  Conexao.startTransaction();
  try {
    // Continue from the previous month's highest number; January starts anew.
    std::int64_t numero = 0;
    if (mes > 1) {
      cdsA.close();
      cdsA.setCommandText(QStringLiteral(
          "select max(coalesce(seq_tirvel,0)) as Cod from Condia_tce where ug = ? and extract(month from datae) = ?"));
      cdsA.setParams({ug, std::int64_t(mes - 1)});
      cdsA.open();
      numero = cdsA.fieldByName(QStringLiteral("Cod")).asInteger();
      cdsA.close();
    }

    cdsA.close();
    cdsA.setCommandText(
        QStringLiteral("select count(*) as Linhas from condia_tce where ug = ? and extract(month from datae) = ?"));
    cdsA.setParams({ug, mesValor});
    cdsA.open();
    const std::int64_t linhas = cdsA.fieldByName(QStringLiteral("Linhas")).asInteger();
    cdsA.close();

    cdsA.setCommandText(QString::fromLatin1(kSqlGrupos));
    cdsA.setParams({ug, mesValor});
    cdsA.open();
    const int grupos = cdsA.recordCount();
    if (progresso.inicio) progresso.inicio(grupos);

    const QString update = QString::fromLatin1(kSqlNumera);
    std::int64_t numeradas = 0;
    for (cdsA.first(); !cdsA.eof(); cdsA.next()) {
      ++numero;
      numeradas += Conexao.execute(update, {numero, valorDe(cdsA.fieldByName(QStringLiteral("TipoUnidade"))),
                                            valorDe(cdsA.fieldByName(QStringLiteral("ie"))),
                                            valorDe(cdsA.fieldByName(QStringLiteral("datae"))),
                                            valorDe(cdsA.fieldByName(QStringLiteral("Evento"))),
                                            valorDe(cdsA.fieldByName(QStringLiteral("Chave"))), ug, mesValor});
      if (progresso.avanca) progresso.avanca();
    }
    cdsA.close();
    cdsA.setParams({});

    // Every line of the month belongs to exactly one entry; a line that no
    // entry reached would keep an old number under a success message.
    if (numeradas != linhas)
      throw platform::Error(QStringLiteral("%1 de %2 linhas do Diário do mês foram numeradas.").arg(numeradas).arg(linhas));

    Conexao.commit();
    return grupos;
  } catch (...) {
    cdsA.close();
    cdsA.setParams({});
    if (Conexao.inTransaction()) {
      try {
        Conexao.rollback();
      } catch (...) {
        // A lost connection undoes the transaction by itself; the first
        // failure is the one to report.
      }
    }
    throw;
  }
}

}  // namespace app
