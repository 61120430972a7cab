#pragma once
// Building blocks shared by the section tables: the IE bounds, the history
// tests, reversal twins and the section header.
#include <QString>
#include <QStringList>
#include <vector>

#include "xmlgen/HistoryTests.h"
#include "xmlgen/PostingSections.h"

namespace xmlgen::kit {

// Budget execution lines (IE 2 to 29) and the same without the openings (IE 3 to 29).
inline const QStringList kIe1 = {QStringLiteral("a.IE > 1"), QStringLiteral("a.IE < 30")};
inline const QStringList kIe2 = {QStringLiteral("a.IE > 2"), QStringLiteral("a.IE < 30")};
// The history tests, shared with the journal-entry queries.
using history::kAnula;
using history::kNotAnula;

// The reversal twin of an ordinary branch: typed ESTORNO, its account sides
// exchanged and, when given, a history test added.
inline PostingBranch reversal(PostingBranch b, const QString& historyTest = {}) {
  b.tipoLanc = TipoLanc::Estorno;
  for (auto& c : b.conditions) c = swapSides(c);
  if (!historyTest.isEmpty()) b.conditions << historyTest;
  return b;
}

// An ORDINARIO branch and its ESTORNO twin: same TIPO, columns and joins; the
// twin's account test is the ORDINARIO one with the debit and credit sides
// exchanged. Each twin's conditions are the IE bounds, its account test and
// then its own further conditions.
struct Twins {
  QString tipo;
  unsigned filled = groups::None;
  QStringList joins{};
  QStringList ie{};
  QString test;             // the ORDINARIO branch's account test
  QStringList ordinario{};  // further conditions of the ORDINARIO branch
  QStringList estorno{};    // further conditions of the ESTORNO branch
  std::vector<ColumnOverride> overrides{};
  // The ORDINARIO branch leaves out every line its twin takes, so that no
  // line is written both as ORDINARIO and as ESTORNO.
  bool exclusive = false;
};

inline void addTwins(std::vector<PostingBranch>& branches, const Twins& t) {
  const QString reversedTest = swapSides(t.test);
  QStringList ordinario = t.ie + QStringList{t.test} + t.ordinario;
  if (t.exclusive) {
    // "is not true": a line the twin does not take for want of a value (a
    // null side or history) stays with the ORDINARIO branch.
    ordinario << QStringLiteral("(%1 and %2) is not true").arg(reversedTest, t.estorno.join(QStringLiteral(" and ")));
  }
  branches.push_back({.tipo = t.tipo,
                      .tipoLanc = TipoLanc::Ordinario,
                      .filled = t.filled,
                      .joins = t.joins,
                      .conditions = ordinario,
                      .overrides = t.overrides});
  branches.push_back({.tipo = t.tipo,
                      .tipoLanc = TipoLanc::Estorno,
                      .filled = t.filled,
                      .joins = t.joins,
                      .conditions = t.ie + QStringList{reversedTest} + t.estorno,
                      .overrides = t.overrides});
}

// A section's header: number, caption (UTF-8) and its three row rules.
inline PostingSection section(int number, const char* caption, ThirdColumn third, ContentRule content,
                              TipoContaRule tipoConta, TipoLancRule tipoLanc) {
  PostingSection s;
  s.number = number;
  s.caption = QString::fromUtf8(caption);
  s.third = third;
  s.content = content;
  s.tipoConta = tipoConta;
  s.tipoLanc = tipoLanc;
  return s;
}

}  // namespace xmlgen::kit
