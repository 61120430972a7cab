/*
 * Renders every answer of GetContaCorrente as text for the reviewed listing that the column-set
 * tests compare against. Every state with a table and a few default-set codes are crossed with
 * type numbers from -1 to one past the highest, eight parts, and all boundary years plus "2015 "
 * and 'ano'. For each type and part, years with an identical answer are grouped together. Runs of
 * consecutive types with identical blocks are printed once as a range. A ConversionError is
 * written as "conversion error", so the listing also records where a year that is not a number
 * raises.
 */
#include "pcasp/colsets/tools/Listagem.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "pcasp/colsets/ContaCorrente.h"
#include "platform/Errors.h"

namespace pcasp::colsets {

namespace {

// A placeholder expression, so MG texts show exactly where the funding-source expression is
// pasted.
const QString kFonte = QStringLiteral("<FiltroFonte>");

// No answer becomes "-". Keys become a bracketed list of quoted names, for example ["UG",
// "BALCO"]. A text is quoted so that leading and trailing blanks stay visible.
QString resposta(const QString& uf, const QString& ano, int tipo, const QString& parte) {
  std::optional<QVariant> r;
  try {
    r = GetContaCorrente(uf, ano, kFonte, tipo, parte);
  } catch (const platform::ConversionError&) {
    return QStringLiteral("conversion error");
  }
  if (!r) return QStringLiteral("-");
  if (r->typeId() == QMetaType::QStringList) {
    QStringList nomes;
    for (const QString& n : r->toStringList()) nomes << QLatin1Char('"') + n + QLatin1Char('"');
    return QStringLiteral("[") + nomes.join(QStringLiteral(", ")) + QStringLiteral("]");
  }
  return QLatin1Char('"') + r->toString() + QLatin1Char('"');
}

QString mostraAno(const QString& ano) { return QLatin1Char('\'') + ano + QLatin1Char('\''); }

// The answers of one type: per part, the years grouped by their answer. A
// type that answers nothing is one line.
QStringList blocoDoTipo(const QString& uf, int tipo, const QStringList& partes, const QStringList& anos) {
  const QString kErro = QStringLiteral("conversion error");
  QStringList linhas;
  QStringList soErro;  // parts that answer nothing but raise for the year that is not a number
  for (const QString& parte : partes) {
    std::vector<std::pair<QString, QStringList>> grupos;
    for (const QString& ano : anos) {
      const QString r = resposta(uf, ano, tipo, parte);
      // A linear search keeps the groups in first-seen order, and within a group the years keep
      // the ascending order of anos.
      auto g = std::find_if(grupos.begin(), grupos.end(), [&](const auto& p) { return p.first == r; });
      if (g == grupos.end()) grupos.push_back({r, {mostraAno(ano)}});
      else g->second << mostraAno(ano);
    }
    // A part that answers nothing in every year is left out, as the listing's header states.
    if (grupos.size() == 1 && grupos.front().first == QLatin1String("-")) continue;
    // A part whose only answer besides "-" is a conversion error for 'ano' is collected apart; for
    // example, RO part "x" gets no lines of its own.
    if (grupos.size() == 2 && grupos[0].first == QLatin1String("-") && grupos[1].first == kErro &&
        grupos[1].second == QStringList{mostraAno(QStringLiteral("ano"))}) {
      soErro << QLatin1Char('"') + parte + QLatin1Char('"');
      continue;
    }
    linhas << QStringLiteral("  part \"%1\"").arg(parte);
    for (const auto& [r, deAnos] : grupos)
      linhas << (grupos.size() == 1 ? QStringLiteral("    every year: %1").arg(r)
                                    : QStringLiteral("    %1: %2").arg(deAnos.join(QLatin1Char(' ')), r));
  }
  // If no part answered, the type becomes a single line. It names the parts that raise for 'ano',
  // or says that all of them do.
  if (linhas.isEmpty()) {
    if (soErro.isEmpty()) return {QStringLiteral("nothing")};
    if (soErro.size() == partes.size()) return {QStringLiteral("nothing; 'ano': conversion error for every part")};
    return {QStringLiteral("nothing; 'ano': conversion error for part %1").arg(soErro.join(QLatin1Char(' ')))};
  }
  if (!soErro.isEmpty())
    linhas << QStringLiteral("  part %1: nothing; 'ano': conversion error").arg(soErro.join(QLatin1Char(' ')));
  return linhas;
}

}  // namespace

QString ListagemContaCorrente() {
  const QStringList partes = {"A", "S", "G", "TCES", "TCEG", "a", "s", ""};
  QStringList anos = AnosDeFronteira();
  anos << QStringLiteral("2015 ") << QStringLiteral("ano");
  // States with a table, then states that get the default set: a state
  // without a table, the MA code, a lower-case code of a state with a table,
  // and an empty code.
  QStringList estados = EstadosComTabela();
  estados << QStringLiteral("AL") << QStringLiteral("MA") << QStringLiteral("rr") << QString();
  std::vector<int> tipos;
  // One type below zero and one above MaiorTipo() make the listing show where the answered range
  // ends on each side.
  for (int t = -1; t <= MaiorTipo() + 1; ++t) tipos.push_back(t);

  QStringList out;
  out << QStringLiteral("# Detail-account column sets: the whole answer space.");
  out << QStringLiteral("# Funding-source expression: %1").arg(kFonte);
  QStringList mostrados;
  for (const QString& a : anos) mostrados << mostraAno(a);
  out << QStringLiteral("# Years: %1").arg(mostrados.join(QLatin1Char(' ')));
  out << QStringLiteral("# Parts: \"A\" \"S\" \"G\" \"TCES\" \"TCEG\" \"a\" \"s\" \"\"");
  out << QStringLiteral("# \"-\" is no answer; a part not listed under a type answers nothing in any year.");

  for (const QString& uf : estados) {
    out << QString() << QStringLiteral("== state '%1'").arg(uf);
    // Consecutive types with the same answers are listed once, as a range.
    int primeiro = 0, ultimo = 0;
    QStringList bloco;
    auto fecha = [&]() {
      if (bloco.isEmpty()) return;
      const QString faixa = primeiro == ultimo ? QString::number(primeiro)
                                               : QStringLiteral("%1..%2").arg(primeiro).arg(ultimo);
      if (bloco.size() == 1) {
        out << faixa + QStringLiteral(": ") + bloco.front();
      } else {
        out << faixa + QLatin1Char(':');
        out << bloco;
      }
    };
    for (int tipo : tipos) {
      const QStringList b = blocoDoTipo(uf, tipo, partes, anos);
      // An identical block only extends the range: with types -1 to 5 all answering "nothing", the
      // state gets the single line "-1..5: nothing".
      if (!bloco.isEmpty() && b == bloco) {
        ultimo = tipo;
        continue;
      }
      // Write out the range that ended before starting a new one.
      fecha();
      bloco = b;
      primeiro = ultimo = tipo;
    }
    // Write out the last range of the state.
    fecha();
  }
  // The final newline means the file's last line is terminated, which the test's split depends on.
  return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace pcasp::colsets
