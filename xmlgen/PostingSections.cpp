/*
 * Exchanges debit and credit tests in SQL condition text, and builds the list of all posting
 * sections once, by joining the six section tables in run order.
 */
#include "xmlgen/PostingSections.h"

#include <QRegularExpression>

namespace xmlgen {

QString swapSides(const QString& condition) {
  static const QRegularExpression sides(QStringLiteral(R"(a\.(DEBIT|CREDI) > 0\.00)"));
  QString out;
  qsizetype last = 0;
  auto it = sides.globalMatch(condition);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(condition).mid(last, m.capturedStart() - last);
    // The output is built from the untouched input, so a test already swapped is never swapped
    // back: "a.DEBIT > 0.00 or a.CREDI > 0.00" becomes "a.CREDI > 0.00 or a.DEBIT > 0.00".
    out += m.captured(1) == QLatin1String("DEBIT") ? QStringLiteral("a.CREDI > 0.00") : QStringLiteral("a.DEBIT > 0.00");
    last = m.capturedEnd();
  }
  out += QStringView(condition).mid(last);
  return out;
}

const std::vector<PostingSection>& postingSections() {
  // A function-local static is built on the first call only, even when threads call at once.
  static const std::vector<PostingSection> all = [] {
    std::vector<PostingSection> v;
    for (auto part : {sections01to10, sections11to21, sections22to32, sections33to42, sections43to53, sections54to64}) {
      auto s = part();
      v.insert(v.end(), std::make_move_iterator(s.begin()), std::make_move_iterator(s.end()));
    }
    return v;
  }();
  return all;
}

}  // namespace xmlgen
