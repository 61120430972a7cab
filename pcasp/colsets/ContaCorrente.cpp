/*
 * Answers the current-account column sets from a static rule table grouped by state. The rows of
 * one state are narrowed by type, then by part, then by the era of the fiscal year, and the first
 * row left in table order gives the answer: its key list for part "A", otherwise the SQL text of
 * one column. A reuse row redirects to the answer of another state, year or type. The exported
 * helpers without a lookup walk the same table to list its states, its boundary years, its highest
 * type and the cases where more than one row matches.
 */
#include "pcasp/colsets/ContaCorrente.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <set>

#include "pcasp/AnoExercicio.h"
#include "pcasp/colsets/ContaCorrenteTabela.h"
#include "platform/Errors.h"

namespace pcasp::colsets {

namespace {

const QString kIndicador = QStringLiteral("COALESCE(CONDIA_TCE.ISF, CONPLA_TCE.IDENTIFICADOR_SUP_FINAN)");
const QString kMarcaFonte = QStringLiteral("{FONTE}");
const QString kPadrao = QStringLiteral("*");

// The fiscal year: the text as given, converted to a whole number only when
// a table asks for the number.
class Ano {
 public:
  explicit Ano(QString texto) : texto_(std::move(texto)) {}
  const QString& texto() const { return texto_; }
  // Converts at most once per Ano object; because respondeLinhas takes its Ano by value, the
  // conversion is done on that copy.
  int numero() {
    if (!numero_) numero_ = AnoDoTexto(texto_);
    return *numero_;
  }

 private:
  QString texto_;
  std::optional<int> numero_;
};

// Only these four names map to a column; "A" and any other text give nullopt, which respondeParte
// handles before it calls this.
std::optional<Coluna> colunaDaParte(const QString& parte) {
  if (parte == QLatin1String("S")) return Coluna::S;
  if (parte == QLatin1String("G")) return Coluna::G;
  if (parte == QLatin1String("TCES")) return Coluna::TCES;
  if (parte == QLatin1String("TCEG")) return Coluna::TCEG;
  return std::nullopt;
}

const Texto& textoDa(const Linha& l, Coluna c) {
  switch (c) {
    case Coluna::S: return l.s;
    case Coluna::G: return l.g;
    case Coluna::TCES: return l.tces;
    case Coluna::TCEG: return l.tceg;
  }
  return l.s;
}

// Group columns render their items without "AS" names.
bool colunaDeGrupo(Coluna c) { return c == Coluna::G || c == Coluna::TCEG; }

bool nomeSimples(const QString& item) {
  // Upper-case identifiers only: "VALOR" matches, while "Valor" or "T.VALOR" do not and are kept
  // as written.
  static const QRegularExpression re(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
  return re.match(item).hasMatch();
}

// A computed item without its trailing "AS" name.
QString semNome(const QString& item) {
  // Example: "SUM(X) AS TOTAL" becomes "SUM(X)"; only an alias at the very end is removed.
  static const QRegularExpression re(QStringLiteral("\\s*\\bAS\\s+[A-Za-z_][A-Za-z0-9_]*\\s*$"));
  QString r = item;
  r.remove(re);
  return r;
}

// The checks run in order. Example: "VALOR" becomes "CONDIA_TCE.VALOR", "=T.X" becomes "T.X" in
// every column, and "ISF" becomes the COALESCE followed by " AS ISF" outside group columns but the
// bare COALESCE inside them.
QString textoDoItem(const QString& item, bool grupo, const QString& fonte) {
  if (item == QLatin1String("ISF")) return grupo ? kIndicador : kIndicador + QStringLiteral(" AS ISF");
  if (item == QLatin1String("@FONTE")) return grupo ? fonte : fonte + QStringLiteral(" AS FONTERECURSO ");
  if (item.startsWith(QLatin1Char('='))) return item.mid(1);
  if (nomeSimples(item)) return QStringLiteral("CONDIA_TCE.") + item;
  return grupo ? semNome(item) : item;
}

QStringList itensDa(const Linha& l, Coluna c) {
  const Texto& t = textoDa(l, c);
  switch (t.forma) {
    case Texto::Forma::Itens: return t.itens;
    case Texto::Forma::PelaRegra: return l.chaves.value_or(QStringList{});
    // Como borrows the items of the referenced column, but textoDaColuna renders them under the
    // group rule of the column that was asked for.
    case Texto::Forma::Como: return itensDa(l, t.ref);
    default: return {};
  }
}

std::optional<QString> textoDaColuna(const Linha& l, Coluna c, const QString& fonte) {
  const Texto& t = textoDa(l, c);
  switch (t.forma) {
    case Texto::Forma::Nenhum: return std::nullopt;
    case Texto::Forma::Literal: return t.texto;
    case Texto::Forma::Modelo: {
      const qsizetype i = t.texto.indexOf(kMarcaFonte);
      if (i < 0) return t.texto;
      // Only the first "{FONTE}" is replaced: "A {FONTE} B" with the source "X" gives "A X B".
      return t.texto.left(i) + fonte + t.texto.mid(i + kMarcaFonte.size());
    }
    case Texto::Forma::Itens:
    case Texto::Forma::PelaRegra:
    case Texto::Forma::Como: {
      QStringList partes;
      for (const QString& item : itensDa(l, c)) partes << textoDoItem(item, colunaDeGrupo(c), fonte);
      return partes.join(QStringLiteral(", "));
    }
    // Igual, by contrast, takes the referenced column's finished text, rendered under that
    // column's own rule.
    case Texto::Forma::Igual: return textoDaColuna(l, t.ref, fonte);
  }
  return std::nullopt;
}

bool respondeTipo(const Linha& l, int tipo) {
  return l.qualquerTipo || std::find(l.tipos.begin(), l.tipos.end(), tipo) != l.tipos.end();
}

bool respondeParte(const Linha& l, const QString& parte) {
  // Part "A" asks for the key list, so only a row with keys or a reuse answers it; a reuse row
  // answers every part because the row it points to decides.
  if (parte == QLatin1String("A")) return l.reuso.has_value() || l.chaves.has_value();
  const auto c = colunaDaParte(parte);
  if (!c) return false;
  return l.reuso.has_value() || textoDa(l, *c).forma != Texto::Forma::Nenhum;
}

bool respondeAno(const Linha& l, Ano& ano) {
  switch (l.era.teste) {
    case Era::Teste::Todos: return true;
    // Both ends are inclusive, and only this test needs the number: with de 2018 and ate 2020,
    // "2020" passes and "2021" does not.
    case Era::Teste::Numero: {
      const int n = ano.numero();
      return n >= l.era.de && n <= l.era.ate;
    }
    case Era::Teste::TextoIgual: return ano.texto() == l.era.texto;
    case Era::Teste::TextoDiferente: return ano.texto() != l.era.texto;
  }
  return false;
}

using Linhas = std::vector<const Linha*>;

const QHash<QString, Linhas>& linhasPorEstado() {
  static const QHash<QString, Linhas> indice = [] {
    QHash<QString, Linhas> h;
    // Built once on first use; within each state the rows keep table order, and that order decides
    // which row respondeLinhas picks.
    for (const Linha& l : Tabela()) h[l.uf].push_back(&l);
    return h;
  }();
  return indice;
}

// Converts the year at the chosen step whenever any row of the set is marked for it, so the
// conversion, and whatever AnoDoTexto does with a text that is not a number, happens at that step
// even if no later row needs the number.
void converteSe(const Linhas& linhas, Momento momento, Ano& ano) {
  for (const Linha* l : linhas)
    if (l->momento == momento) {
      ano.numero();
      return;
    }
}

Linhas filtra(const Linhas& linhas, auto&& condicao) {
  Linhas r;
  for (const Linha* l : linhas)
    if (condicao(*l)) r.push_back(l);
  return r;
}

std::optional<QVariant> respondeEstado(const QString& uf, Ano ano, const QString& fonte, int tipo,
                                       const QString& parte);

std::optional<QVariant> valorDaLinha(const Linha& l, const Ano& ano, const QString& fonte, int tipo,
                                     const QString& parte) {
  // A reuse row looks up another state, using its own year and type where it has them and the
  // caller's otherwise; the part and the source stay the same.
  if (l.reuso) {
    const Ano anoDoReuso = l.reuso->ano ? Ano(*l.reuso->ano) : ano;
    return respondeEstado(l.reuso->uf, anoDoReuso, fonte, l.reuso->tipo.value_or(tipo), parte);
  }
  // respondeParte passes a row without reuse only if it has keys for "A" or a known column for the
  // other parts, so both of these dereferences find a value.
  if (parte == QLatin1String("A")) return QVariant(*l.chaves);
  const auto texto = textoDaColuna(l, *colunaDaParte(parte), fonte);
  if (!texto) return std::nullopt;
  return QVariant(*texto);
}

// One state's rows: the type, then the part, then the era; the year is
// converted where the rows ask for it, and only there.
std::optional<QVariant> respondeLinhas(const Linhas& doEstado, Ano ano, const QString& fonte, int tipo,
                                       const QString& parte) {
  converteSe(doEstado, Momento::AntesDoTipo, ano);
  const Linhas doTipo = filtra(doEstado, [&](const Linha& l) { return respondeTipo(l, tipo); });
  if (doTipo.empty()) return std::nullopt;
  converteSe(doTipo, Momento::AntesDaParte, ano);
  const Linhas daParte = filtra(doTipo, [&](const Linha& l) { return respondeParte(l, parte); });
  if (daParte.empty()) return std::nullopt;
  converteSe(daParte, Momento::DepoisDaParte, ano);
  // The first row whose era matches wins; if no era matches, there is no answer, even though the
  // type and the part matched.
  for (const Linha* l : daParte)
    if (respondeAno(*l, ano)) return valorDaLinha(*l, ano, fonte, tipo, parte);
  return std::nullopt;
}

std::optional<QVariant> respondeEstado(const QString& uf, Ano ano, const QString& fonte, int tipo,
                                       const QString& parte) {
  const auto& indice = linhasPorEstado();
  const auto it = indice.constFind(uf);
  // An unknown state answers nullopt here; only GetContaCorrente falls back to the default rows.
  if (it == indice.constEnd()) return std::nullopt;
  return respondeLinhas(*it, std::move(ano), fonte, tipo, parte);
}

}  // namespace

std::optional<QVariant> GetContaCorrente(const QString& UFPlano, const QString& Exercicio,
                                         const QString& FiltroFonte, int Tipo, const QString& Parte) {
  const auto& indice = linhasPorEstado();
  auto it = indice.constFind(UFPlano);
  // A state with no rows of its own uses the rows stored under "*".
  if (it == indice.constEnd()) it = indice.constFind(kPadrao);
  return respondeLinhas(*it, Ano(Exercicio), FiltroFonte, Tipo, Parte);
}

std::optional<QVariant> GetContaCorrentePI(const QString& Exercicio, int Tipo, const QString& Parte) {
  // PI and MT always read their own rows, with an empty source; PE is read only when the chart's
  // state is PE.
  return respondeEstado(QStringLiteral("PI"), Ano(Exercicio), QString(), Tipo, Parte);
}

std::optional<QVariant> GetContaCorrentePE(const QString& UFPlano, const QString& Exercicio, int Tipo,
                                           const QString& Parte) {
  if (UFPlano != QLatin1String("PE")) return std::nullopt;
  return respondeEstado(QStringLiteral("PE"), Ano(Exercicio), QString(), Tipo, Parte);
}

std::optional<QVariant> GetContaCorrenteMT(const QString& Exercicio, int Tipo, const QString& Parte) {
  return respondeEstado(QStringLiteral("MT"), Ano(Exercicio), QString(), Tipo, Parte);
}

QStringList EstadosComTabela() {
  QStringList r;
  for (const Linha& l : Tabela())
    if (l.uf != kPadrao && !r.contains(l.uf)) r << l.uf;
  return r;
}

QStringList AnosDeFronteira() {
  std::set<int> anos;
  for (const Linha& l : Tabela()) {
    switch (l.era.teste) {
      case Era::Teste::Todos: break;
      case Era::Teste::Numero:
        // Each open range edge adds the years on both sides of it: de 2018 and ate 2020 give 2017,
        // 2018, 2020 and 2021.
        if (l.era.de != INT_MIN) anos.insert({l.era.de - 1, l.era.de});
        if (l.era.ate != INT_MAX) anos.insert({l.era.ate, l.era.ate + 1});
        break;
      case Era::Teste::TextoIgual:
      case Era::Teste::TextoDiferente: {
        bool ok = false;
        const int n = l.era.texto.toInt(&ok);
        // A text test on a numeric text adds that year and its two neighbours; the set keeps the
        // years sorted and unique.
        if (ok) anos.insert({n - 1, n, n + 1});
        break;
      }
    }
  }
  QStringList r;
  for (int a : anos) r << QString::number(a);
  return r;
}

int MaiorTipo() {
  int maior = 0;
  for (const Linha& l : Tabela())
    for (int t : l.tipos) maior = std::max(maior, t);
  // 0 when no row lists a type.
  return maior;
}

// For every state, listed type, part and boundary year, counts the rows that pass all three tests;
// more than one means the answer depends on table order, and each such case is reported as one
// text line.
QStringList LinhasSobrepostas() {
  const QStringList partes = {"A", "S", "G", "TCES", "TCEG"};
  QStringList r;
  for (auto it = linhasPorEstado().constBegin(); it != linhasPorEstado().constEnd(); ++it) {
    std::set<int> tipos;
    for (const Linha* l : *it) tipos.insert(l->tipos.begin(), l->tipos.end());
    // A state whose rows list no types, so that only rows accepting any type can match, is still
    // checked once, with type 0.
    if (tipos.empty()) tipos.insert(0);
    for (int tipo : tipos)
      for (const QString& parte : partes)
        for (const QString& a : AnosDeFronteira()) {
          Ano ano(a);
          int n = 0;
          for (const Linha* l : *it)
            if (respondeTipo(*l, tipo) && respondeParte(*l, parte) && respondeAno(*l, ano)) ++n;
          if (n > 1)
            r << QStringLiteral("%1 tipo %2 parte %3 ano %4: %5 linhas").arg(it.key()).arg(tipo).arg(parte, a).arg(n);
        }
  }
  return r;
}

}  // namespace pcasp::colsets
