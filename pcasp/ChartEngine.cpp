#include "pcasp/ChartEngine.h"

#include <QSet>
#include <QStringList>

#include "pcasp/Resultados.h"
#include "pcasp/TextoSQL.h"
#include "pcasp/colsets/ContaCorrente.h"
#include "pcasp/filters/FiltrosPCASP.h"
#include "pcasp/filters/InfoMSC.h"
#include "platform/Errors.h"
#include "platform/text/Branco.h"
#include "platform/text/Formats.h"

namespace pcasp {

namespace {

using platform::db::Value;
using platform::text::EmBranco;

// Placeholder for one bound text value. Each query appends it where a value goes and passes the
// values in the same order.
const QString& kTexto = platform::db::kBoundText;

// The placeholder of the ledger-account column in the stored rule texts, and
// the column it stands for in the journal lines.
const QString kMarcaConta = QStringLiteral("/*CONTA*/");
const QString kColunaConta = QStringLiteral("BALCO");

QString TrocaConta(QString regra) { return regra.replace(kMarcaConta, kColunaConta, Qt::CaseSensitive); }

// The first column of the first row as text; empty when there is no row.
QString PrimeiroValor(const DataPacket& dados) {
  // Callers compare the result with 'S' or with a year, so a missing row reads as an empty string
  // instead of failing.
  if (dados.IsEmpty() || dados.FieldCount() == 0) return QString();
  return dados.AsString(0, 0);
}

// The parts of an expense-nature code as the national table keys them.
struct PartesNacionais {
  QString C, G, M, E, D;
  // Points are removed first, then fixed widths of 1, 1, 2, 2 and 2 are cut: "3.3.90.30.01" gives
  // 3, 3, 90, 30, 01. A shorter code leaves the trailing parts empty.
  explicit PartesNacionais(const QString& codigo) {
    const QString s = SemPontos(codigo);
    C = s.mid(0, 1);
    G = s.mid(1, 1);
    M = s.mid(2, 2);
    E = s.mid(4, 2);
    D = s.mid(6, 2);
  }
};

// Each part is followed by the 0x1F separator, so parts cannot run together: {"3","39"} and
// {"33","9"} give different keys.
QString Chave(std::initializer_list<QString> partes) {
  QString chave;
  for (const QString& p : partes) {
    chave += p;
    chave += QChar(0x1f);
  }
  return chave;
}

}  // namespace

// The national table of expense natures of the client's year, with the keys
// its searches and filters use.
struct TPCASP::Nacional {
  // The national rows stay in dados. The sets hold keys of every prefix depth of each row, so a
  // search at any depth is one set lookup. Vazia assumes dados is set, which CarregaNacional does
  // before storing.
  std::shared_ptr<const DataPacket> dados;
  QSet<QString> cgmedTipo;  // C, G, M, E, D and TIPO
  QSet<QString> cgmed;
  QSet<QString> cgme;
  QSet<QString> cgm;
  QSet<QString> cg;
  QSet<QString> c;
  bool Vazia() const { return dados->IsEmpty(); }
};

TPCASP::TPCASP(const QString& Estado, const QString& Exercicio, std::shared_ptr<IPCASPDataAccess> DataAccess,
               const QString& CnpjFonteConcatenada)
    : FDataAccess(std::move(DataAccess)), FExercicio(Exercicio), FEstado(Estado) {
  // A null data access is refused before any query runs.
  if (!FDataAccess) throw platform::Error(QStringLiteral("O motor do PCASP precisa de um acesso aos dados."));
  FCunsultaUtilizaPcasp = true;

  FPCASPAtivo = PrimeiroValor(*FDataAccess->Consulta(QStringLiteral("select pcasp from cadcli"))) ==
                QLatin1String("S");

  if (FEstado == QLatin1String("MG")) {
    const auto cliente = FDataAccess->Consulta(QStringLiteral("select cgc from cadcli"));
    const QString cgc = cliente->IsEmpty() ? QString() : cliente->AsString(0, QStringLiteral("CGC"));
    const QString& unico = CnpjFonteConcatenada;
    // Only MG sets the source expression here. A given CNPJ equal to the client's CGC, with a year
    // up to 2017, gives fongrupo || foncodigo; an empty CNPJ never matches. Otherwise the
    // expression is the second character of foncodigo padded to 2, then characters 2–3 of vingrupo
    // padded to 3. For example, '1' and '5' give '01' → '1' and '005' → '05', so '105'. An empty
    // code becomes NULL through nullif.
    if (!unico.isEmpty() && cgc == unico && AnoComoNumero(FExercicio) <= 2017)
      FFiltroFonte = QStringLiteral(" CONDIA_TCE.fongrupo || CONDIA_TCE.foncodigo ");
    else
      FFiltroFonte = QStringLiteral(
          "SUBSTRING(LPAD(nullif(CONDIA_TCE.foncodigo, ''), 2, '0') from 2 for 1) || "
          "SUBSTRING(LPAD(nullif(CONDIA_TCE.vingrupo, ''), 3, '0') from 2 for 2)");
  }

  // Runs last, once FEstado and FExercicio are set, because the rule states depend on both.
  CarregaUFsPadrao();
}

TPCASP::~TPCASP() = default;

EngineFactory TPCASP::Fabrica(const QString& CnpjFonteConcatenada) {
  // The CNPJ is captured by value, and every call builds a new engine with it.
  return [CnpjFonteConcatenada](const QString& Estado, const QString& Exercicio,
                                std::shared_ptr<IPCASPDataAccess> DataAccess) {
    return std::make_shared<TPCASP>(Estado, Exercicio, std::move(DataAccess), CnpjFonteConcatenada);
  };
}

void TPCASP::CarregaUFsPadrao() {
  // A state with no ESTADOS_PCASP row reads every flag as false and so keeps its own rules, apart
  // from the special cases below.
  const auto estado = FDataAccess->ConsultaPCASP(
      QStringLiteral("select UTILIZA_RECEITA_PADRAO,UTILIZA_DESPESA_PADRAO,UTILIZA_PLANO_PADRAO from ESTADOS_PCASP "
                     "where uf = ") + kTexto,
      {FEstado});
  auto coluna = [&](const char* nome) {
    return estado->IsEmpty() ? QString() : estado->AsString(0, QLatin1String(nome));
  };
  const bool receitaPadrao = coluna("UTILIZA_RECEITA_PADRAO") == QLatin1String("S");
  const bool despesaPadrao = coluna("UTILIZA_DESPESA_PADRAO") == QLatin1String("S");
  const bool planoPadrao = coluna("UTILIZA_PLANO_PADRAO") == QLatin1String("S");
  const QString SP = QStringLiteral("SP");

  // MA: its own rules from 2020, the default set before.
  if (FEstado == QLatin1String("MA")) {
    const bool proprio = AnoComoNumero(FExercicio) >= 2020;
    // MA ignores the table: in 2020 all three rule states are MA, while in 2019 all are SP and the
    // default chart is used.
    F_UF_RECEITA = F_UF_DESPESA = F_UF_PLANO = proprio ? FEstado : SP;
    FUtilizaPlanoPadrao = !proprio;
    return;
  }
  // The states that followed the default set before 2014 (PE for the chart
  // only); the year is needed for them alone.
  const bool inicialTodos = FEstado == QLatin1String("RR") || FEstado == QLatin1String("PI") ||
                            FEstado == QLatin1String("PB");
  const bool inicialPlano = inicialTodos || FEstado == QLatin1String("PE");
  const bool antes2014 = inicialPlano && AnoComoNumero(FExercicio) < 2014;

  // Traces: PI in 2013 takes SP for all three. PE in 2013 takes SP for the chart only, and its
  // receipt and expense follow the table's flags. Any state in 2014 or later follows the flags
  // alone.
  F_UF_RECEITA = (inicialTodos && antes2014) || receitaPadrao ? SP : FEstado;
  F_UF_DESPESA = (inicialTodos && antes2014) || despesaPadrao ? SP : FEstado;
  FUtilizaPlanoPadrao = antes2014 || planoPadrao;
  F_UF_PLANO = FUtilizaPlanoPadrao ? SP : FEstado;
}

bool TPCASP::UtilizaPCASP() {
  // Queries once per engine; later calls return the stored answer.
  if (FCunsultaUtilizaPcasp) {
    FUtilizaPcasp = ConsultaUtilizaPCASP();
    FCunsultaUtilizaPcasp = false;
  }
  return FUtilizaPcasp;
}

bool TPCASP::ConsultaUtilizaPCASP() {
  // PA in 2014 uses the chart when the client's pcasp flag is 'S', without consulting the table.
  if (FExercicio == QLatin1String("2014") && FEstado == QLatin1String("PA") && FPCASPAtivo) return true;
  const auto dados = FDataAccess->ConsultaPCASP(
      QStringLiteral("select exerc_inicial from ESTADOS_PCASP where uf = ") + kTexto, {FEstado});
  // The years are compared as text, so "2014" <= "2024" holds. With no row, the empty string
  // compares below any year, so the chart counts as in use.
  return PrimeiroValor(*dados) <= FExercicio;
}

bool TPCASP::UtilizaPCASPEstadual() {
  static const QStringList estaduais = {QStringLiteral("PR"), QStringLiteral("TO"), QStringLiteral("RO"),
                                        QStringLiteral("MT"), QStringLiteral("AL"), QStringLiteral("RS"),
                                        QStringLiteral("PA")};
  // May trigger UtilizaPCASP's one query; the state must also be in the list.
  return UtilizaPCASP() && estaduais.contains(FEstado);
}

bool TPCASP::UtilizaNovaNaturezaReceita() {
  // The new structure applies from 2018 on, except for TO in 2018, which switches in 2019.
  const int ano = AnoComoNumero(FExercicio);
  if (ano < 2018) return false;
  if (FEstado == QLatin1String("TO") && ano == 2018) return false;
  return true;
}

int TPCASP::GetNiveisReceita() {
  auto estado = [&](std::initializer_list<const char*> siglas) {
    for (const char* s : siglas)
      if (FEstado == QLatin1String(s)) return true;
    return false;
  };
  // Examples: BA in 2020 has 10 levels, and a state whose receipt rules are SP has 8 in 2018 and 9
  // from 2019. Under the older structure, PR has 9 and any unlisted state has 7.
  if (UtilizaNovaNaturezaReceita()) {
    if (estado({"RS", "MT", "TO", "RO", "PR", "AL"})) return 11;
    if (estado({"BA"})) return 10;
    if (estado({"RA", "CE", "PA", "RN"})) return 9;
    if ((F_UF_RECEITA == QLatin1String("SP") || F_UF_RECEITA == QLatin1String("MA")) &&
        AnoComoNumero(FExercicio) >= 2019)
      return 9;
    return 8;
  }
  if (estado({"TO", "AL"})) return 11;
  if (estado({"RO", "RS"})) return 10;
  if (estado({"PR"})) return 9;
  if (estado({"MT", "PA", "RA"})) return 8;
  return 7;
}

QString TPCASP::GetMascaraReceita() {
  const bool nova = UtilizaNovaNaturezaReceita();
  const int niveis = GetNiveisReceita();
  // The base mask of each structure, then one group per level above its base.
  const int base = nova ? 8 : 7;
  QString mascara = nova ? QStringLiteral("0000\\.00\\.0\\.0\\.00") : QStringLiteral("0000\\.00\\.00\\.00");
  // For example, 9 levels of the new structure give "0000\.00\.0\.0\.00\.00;1;_", and 11 levels of
  // the older one add four groups.
  for (int n = base; n < niveis; ++n) mascara += QStringLiteral("\\.00");
  return mascara + QStringLiteral(";1;_");
}

// The length of the sub-element suffix for the given state's index.
int TPCASP::GetTamanhoSubdesdobro(const QString& UF) { return int(SufixoSubdesdobro(IndiceUF(UF)).size()); }

std::shared_ptr<IPCASPDespesaResult> TPCASP::GetDespesa(const QString& Catec) {
  const TCatec catec(Catec);
  // The rule key is the code in the form of the client's state and year; the rule is then searched
  // under F_UF_DESPESA, which may be SP.
  const QString chave = catec.ToString(IndiceUF(FEstado), FExercicio);
  std::shared_ptr<const DataPacket> regra =
      FDataAccess->ConsultaPCASP(SqlRegraDespesa(), {chave, F_UF_DESPESA, FExercicio});
  if (FEstado == QLatin1String("RS") && regra->IsEmpty()) {
    // RS keeps the rules of its own sub-elements in the accounting database.
    regra = FDataAccess->Consulta(QStringLiteral("select * from tabcatec_sub where catecsub = ") + kTexto +
                                      QStringLiteral(" and valido = 'S' and importado = 'N' "),
                                  {Catec});
  }
  auto resultado = std::make_shared<TPCASPDespesaResult>();
  if (!regra->IsEmpty()) {
    resultado->SetFiltroDebito(TrocaConta(regra->AsString(0, QStringLiteral("EMPENHO_DEBITO"))));
    resultado->SetFiltroCredito(TrocaConta(regra->AsString(0, QStringLiteral("EMPENHO_CREDITO"))));
    resultado->SetContaDebito(regra->AsString(0, QStringLiteral("CONTA_VARIACAO")));
    resultado->SetContaCredito(regra->AsString(0, QStringLiteral("CONTA_COMPETEN")));
  }
  return resultado;
}

std::shared_ptr<IPCASPReceitaResult> TPCASP::GetReceita(const QString& Codre) {
  // The same lookup for receipts, with points removed from the key and F_UF_RECEITA as the rule
  // state.
  const QString chave = SemPontos(TCodre(Codre).ToString(IndiceUF(FEstado), FExercicio));
  const auto regra = FDataAccess->ConsultaPCASP(SqlRegraReceita(), {chave, F_UF_RECEITA, FExercicio});
  auto resultado = std::make_shared<TPCASPReceitaResult>();
  if (!regra->IsEmpty()) {
    resultado->SetFILTRO_BALCO_PATRIM_V(TrocaConta(regra->AsString(0, QStringLiteral("FILTRO_VARIACAO"))));
    resultado->SetFILTRO_BALCO_PATRIM_C(TrocaConta(regra->AsString(0, QStringLiteral("FILTRO_COMPETEN"))));
    resultado->SetCONTA_BALCO_PATRIM_V(regra->AsString(0, QStringLiteral("CONTA_VARIACAO")));
    resultado->SetCONTA_BALCO_PATRIM_C(regra->AsString(0, QStringLiteral("CONTA_COMPETEN")));
  }
  return resultado;
}

QString TPCASP::GetContaParEvento(const QString& Conta) {
  // Pairs come from the previous year's table under the chart's rule state; for 2024, rows of 2023
  // are read.
  const QString anoAnterior = QString::number(AnoComoNumero(FExercicio) - 1);
  const auto pares = FDataAccess->ConsultaPCASP(
      QStringLiteral("select GRUPO,CONTA,D_C from GRUPO where EVENTO='8.13-22' AND CONTA LIKE '2%' AND ANO=") +
          kTexto + QStringLiteral(" AND UF = ") + kTexto + QStringLiteral(" ORDER BY GRUPO"),
      {anoAnterior, F_UF_PLANO});
  for (int i = 0; i < pares->RecordCount(); ++i) {
    // The first row with the given account decides, and a credit row gives no pair. With rows A
    // (D) then B (C) in GRUPO order, A pairs with B and B with nothing.
    if (pares->AsString(i, QStringLiteral("CONTA")) != Conta) continue;
    if (pares->AsString(i, QStringLiteral("D_C")) != QLatin1String("D")) return QString();
    // The account paired with a debit is the next one; the last row pairs
    // with itself.
    const int par = i + 1 < pares->RecordCount() ? i + 1 : i;
    return pares->AsString(par, QStringLiteral("CONTA"));
  }
  return QString();
}

std::optional<QVariant> TPCASP::GetArquivoAuxiliar(const QString& NomeArquivo) {
  const auto arquivo = FDataAccess->ConsultaPCASP(
      QStringLiteral("select codigo,dados from arq_aux where nomearq = ") + kTexto,
      {platform::text::upperAscii(NomeArquivo)});
  if (arquivo->IsEmpty()) return std::nullopt;
  const QVariant& dados = arquivo->Value(0, QStringLiteral("dados"));
  if (dados.isNull()) return std::nullopt;
  return dados;
}

const TPCASP::Nacional& TPCASP::CarregaNacional() {
  // Loads once per engine. Even an empty result is stored, so an empty national table is not
  // queried again.
  if (_CdsNMSC) return *_CdsNMSC;
  auto nacional = std::make_unique<Nacional>();
  nacional->dados = FDataAccess->ConsultaPCASP(
      QStringLiteral("select categoria c, grupo g, modalidade m, elemento e, desdobro d, tipo from tabcatec "
                     "where uf = 'ZZ' and ano = ") + kTexto + QStringLiteral(" "),
      {FExercicio});
  const DataPacket& t = *nacional->dados;
  if (!t.IsEmpty()) {
    // Column positions are looked up once; then each row adds its key at all six depths.
    const int c = t.FieldIndex(QStringLiteral("C")), g = t.FieldIndex(QStringLiteral("G")),
              m = t.FieldIndex(QStringLiteral("M")), e = t.FieldIndex(QStringLiteral("E")),
              d = t.FieldIndex(QStringLiteral("D")), tipo = t.FieldIndex(QStringLiteral("TIPO"));
    for (int i = 0; i < t.RecordCount(); ++i) {
      const QString& C = t.AsString(i, c);
      const QString& G = t.AsString(i, g);
      const QString& M = t.AsString(i, m);
      const QString& E = t.AsString(i, e);
      const QString& D = t.AsString(i, d);
      nacional->cgmedTipo.insert(Chave({C, G, M, E, D, t.AsString(i, tipo)}));
      nacional->cgmed.insert(Chave({C, G, M, E, D}));
      nacional->cgme.insert(Chave({C, G, M, E}));
      nacional->cgm.insert(Chave({C, G, M}));
      nacional->cg.insert(Chave({C, G}));
      nacional->c.insert(Chave({C}));
    }
  }
  _CdsNMSC = std::move(nacional);
  return *_CdsNMSC;
}

bool TPCASP::CatecExisteNacional(const QString& Catec, bool Analitico) {
  const Nacional& nacional = CarregaNacional();
  // An empty national table answers false for any code.
  if (nacional.Vazia()) return false;
  const PartesNacionais p(Catec);
  auto existe = [&](const char* tipo) {
    return nacional.cgmedTipo.contains(Chave({p.C, p.G, p.M, p.E, p.D, QLatin1String(tipo)}));
  };
  // Analytic codes need type A; otherwise a synthetic S or an analytic A row will do. All five
  // parts must match.
  if (Analitico) return existe("A");
  return existe("S") || existe("A");
}

QString TPCASP::GetFiltroCatecNacional(const QString& Catec) {
  const Nacional& nacional = CarregaNacional();
  // No national table means no filter at all, so the result is an empty string.
  if (nacional.Vazia()) return QString();
  PartesNacionais p(Catec);
  if (FEstado == QLatin1String("GO")) {
    // GO files these elements under another group.
    const QString cgme = p.C + p.G + p.M + p.E;
    if (cgme == QLatin1String("339094") || cgme == QLatin1String("339001") || cgme == QLatin1String("339003"))
      p.G = QStringLiteral("1");
    else if (cgme == QLatin1String("319034"))
      p.G = QStringLiteral("3");
  }
  auto filtro = [](const QString& prefixo) {
    return QStringLiteral(" TABCATEC.CATEC LIKE '") + Literal(prefixo) + QStringLiteral("%' ");
  };
  // The longest prefix known nationally wins: for "3.3.90.30.01", with 339030 in the table, the
  // filter is " TABCATEC.CATEC LIKE '339030%' ".
  if (nacional.cgme.contains(Chave({p.C, p.G, p.M, p.E}))) return filtro(p.C + p.G + p.M + p.E);
  if (nacional.cgm.contains(Chave({p.C, p.G, p.M}))) return filtro(p.C + p.G + p.M);
  if (nacional.cg.contains(Chave({p.C, p.G}))) return filtro(p.C + p.G);
  if (nacional.c.contains(Chave({p.C}))) return filtro(p.C);
  // Category 7 codes fall back to the prefix 99999999 when the national table has 9.9.99.99.99;
  // otherwise the filter uses the prefix -1.
  if (p.C == QLatin1String("7") &&
      nacional.cgmed.contains(Chave({QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("99"),
                                     QStringLiteral("99"), QStringLiteral("99")})))
    return filtro(QStringLiteral("99999999"));
  return filtro(QStringLiteral("-1"));
}

std::shared_ptr<const DataPacket> TPCASP::GetTabelaCatecNacional() {
  return FDataAccess->ConsultaPCASP(
      QStringLiteral("select CATEC,DESCRICAO,TIPO FROM TABCATEC WHERE UF = 'ZZ' AND ANO = ") + kTexto +
          QStringLiteral(" "),
      {FExercicio});
}

bool TPCASP::ExisteMovimento(std::uint8_t Mes, const QString& Empresa) {
  // A blank Empresa drops every entity condition and its parameter.
  const bool porEmpresa = !EmBranco(Empresa);
  // The entity condition on the given column, and its value.
  auto empresa = [&](const QString& coluna) {
    return porEmpresa ? QStringLiteral("and ") + coluna + QStringLiteral("  = ") + kTexto + QStringLiteral(" ")
                      : QString();
  };
  // Runs one query; the entity's value follows `valores` unless they hold it.
  auto consulta = [&](const QString& sql, std::vector<Value> valores, bool comEmpresa = false) {
    if (porEmpresa && !comEmpresa) valores.push_back(Empresa);
    return !FDataAccess->Consulta(sql, valores)->IsEmpty();
  };
  const QString inicioAno = QStringLiteral("cast('01.01.' || ") + kTexto + QStringLiteral(" as date)");

  // Month 0 asks whether the entity's journal is open on January 1 of the year. A missing
  // abertura_diario counts as 'S', and a missing end or start date doesn't exclude the entity.
  if (Mes == 0) {
    // The entity is open in the year.
    return consulta(
        QStringLiteral("select first 1 a.empresa from tabempresa a where coalesce(a.abertura_diario, 'S') = 'S'  "
                       "and (cast(a.data_ext as date) >= ") + inicioAno +
            QStringLiteral(" or a.data_ext is null) and (cast(a.data_inicio as date) <= ") + inicioAno +
            QStringLiteral(" or a.data_inicio is null)") + empresa(QStringLiteral("a.empresa")),
        {FExercicio, FExercicio});
  }
  // Months past 12 find nothing, without running a query.
  if (Mes > 12) return false;

  // Month 5 is passed as "05".
  const QString mes = QStringLiteral("%1").arg(int(Mes), 2, 10, QLatin1Char('0'));
  const QString doMes = kTexto;
  // The four sources are tried in order, and || stops at the first one with a row. First come
  // ordcai entries after January 1, joined through descon for the entity. Then come the despes,
  // desald and recalp rows of the month whose distribution line has extra = 'N'.
  return consulta(QStringLiteral("select first 1 a.reg from ordcai a inner join descon_detalhe b on b.conta = a.conta "
                                 "and b.contad = a.contad inner join descon c on c.conta = a.conta where a.dtlan > ") +
                      inicioAno + QStringLiteral(" ") +
                      (porEmpresa ? QStringLiteral("and c.empresa  = ") + kTexto + QStringLiteral(" ") : QString()) +
                      QStringLiteral("and extract(month from a.dtlan) = ") + doMes,
                  porEmpresa ? std::vector<Value>{FExercicio, Empresa, mes} : std::vector<Value>{FExercicio, mes},
                  true) ||
         consulta(QStringLiteral("select first 1 a.pkemp from despes a inner join desdis b on b.ficha = a.ficha "
                                 "where b.extra = 'N' and extract(month from a.datae) = ") +
                      doMes + QStringLiteral(" ") + empresa(QStringLiteral("b.empresa")),
                  {mes}) ||
         consulta(QStringLiteral("select first 1 a.nlanc from desald a inner join desdis b on b.ficha = a.ficha "
                                 "where b.extra = 'N' and extract(month from a.dtlan) = ") +
                      doMes + QStringLiteral(" ") + empresa(QStringLiteral("b.empresa")),
                  {mes}) ||
         consulta(QStringLiteral("select first 1 a.nlanc from recalp a inner join recdis b on b.ficha = a.ficha "
                                 "where b.extra = 'N' and extract(month from a.dtlan) = ") +
                      doMes + QStringLiteral(" ") + empresa(QStringLiteral("b.empresa")),
                  {mes});
}

bool TPCASP::PreencheComplementoFonte(IValueCombo* Combo, const QString& Fonte) {
  try {
    // Points are removed, then characters 2–4 choose the list: "1.410.000" becomes "1410000" and
    // picks 410.
    const QString fonte = SemPontos(Fonte);
    if (EmBranco(fonte)) return false;
    const QString tres = fonte.mid(1, 3);
    std::vector<QString> itens, valores;
    if (tres == QLatin1String("410")) {
      itens = {QStringLiteral("Plano Previdênciario - Poder Executivo"),
               QStringLiteral("Plano Previdênciario - Poder Legislativo"),
               QStringLiteral("Plano Previdênciario - Tribunal de Contas dos Municípios"),
               QStringLiteral("Não se Aplica")};
      valores = {QStringLiteral("1111"), QStringLiteral("1121"), QStringLiteral("1123"), QStringLiteral("0000")};
    } else if (tres == QLatin1String("420")) {
      itens = {QStringLiteral("Plano Financeiro - Poder Executivo"),
               QStringLiteral("Plano Financeiro - Poder Legislativo"),
               QStringLiteral("Plano Financeiro - Tribunal de Contas dos Municípios"),
               QStringLiteral("Não se Aplica")};
      valores = {QStringLiteral("2111"), QStringLiteral("2121"), QStringLiteral("2123"), QStringLiteral("0000")};
    } else if (tres == QLatin1String("550")) {
      itens = {QStringLiteral("Transf.União Emenda Parlam. individual")};
      valores = {QStringLiteral("3110")};
    } else if (fonte.mid(1, 2) == QLatin1String("97")) {
      return false;
    } else {
      // "940" and every other source.
      itens = {QStringLiteral("Não se Aplica"), QStringLiteral("Transf.União Emenda Parlam. individual"),
               QStringLiteral("Transf.União Emenda Parlam. bancada")};
      valores = {QStringLiteral("0000"), QStringLiteral("3110"), QStringLiteral("3120")};
    }
    // With a null combo the answer is still true; any exception answers false.
    if (Combo) Combo->SetItems(itens, valores);
    return true;
  } catch (...) {
    return false;
  }
}

bool TPCASP::EhMaterialConsumo(const QString& Catec) {
  const PartesNacionais p(Catec);
  if (p.E == QLatin1String("32") && p.M != QLatin1String("71"))
    return FEstado == QLatin1String("MT") && AnoComoNumero(FExercicio) >= 2020;
  return p.E == QLatin1String("30") && p.M != QLatin1String("71");
}

// The detail-account column sets are a rule table of their own, chosen by the
// chart state, the year and (MG) the funding-source expression.
std::optional<QVariant> TPCASP::GetContaCorrente(int Tipo, const QString& Parte) {
  // Hands over the chart rule state, not the client's own state.
  return colsets::GetContaCorrente(F_UF_PLANO, FExercicio, FFiltroFonte, Tipo, Parte);
}

// The information fragments and the resource and spending filters are rule
// tables of their own; the engine hands them the states and the year.
std::optional<QVariant> TPCASP::GetInfoMSC(int Tipo, const QString& Parte) {
  // The receipt levels go over as a callable, not a value, so GetNiveisReceita runs only if the
  // callee calls it.
  return pcasp::GetInfoMSC(FEstado, F_UF_RECEITA, FExercicio, Tipo, Parte, [this] { return GetNiveisReceita(); });
}

QString TPCASP::GetFiltroRecursoLivre(const QString& Alias) { return pcasp::GetFiltroRecursoLivre(FEstado, Alias); }

QString TPCASP::GetFiltroEnsinoSaude(const QString& Alias, std::uint8_t Item, ICheckList* Lista) {
  return pcasp::GetFiltroEnsinoSaude(FEstado, FExercicio, Alias, Item, Lista);
}

QString TPCASP::GetFiltroEnsinoSaudeDetalhado(const QString& Alias, const QString& AliasRestos, std::uint8_t Item,
                                              ICheckList* Lista) {
  return pcasp::GetFiltroEnsinoSaudeDetalhado(FEstado, FExercicio, Alias, AliasRestos, Item, Lista);
}

}  // namespace pcasp
