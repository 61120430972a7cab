#include "app/ui/PartsBar.h"

#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <algorithm>

namespace app {

namespace {
// The busy block moves a few pixels every step: visibly alive, at little
// cost.
constexpr int kPassoMs = 40;
constexpr int kPixelsPorPasso = 6;
}  // namespace

PartsBar::PartsBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(0);
  passo_.setInterval(kPassoMs);
  connect(&passo_, &QTimer::timeout, this, [this] {
    if (isVisible()) update();
  });
}

void PartsBar::setTotalParts(int total) {
  endBusy();
  totalParts_ = std::max(total, 0);
  partsComplete_ = std::min(partsComplete_, totalParts_);
  refresh();
}

void PartsBar::setPartsComplete(int complete) {
  endBusy();
  partsComplete_ = std::clamp(complete, 0, totalParts_);
  refresh();
}

void PartsBar::setBusy(const QString& text) {
  if (!busy_) {
    busy_ = true;
    textVisibleBefore_ = isTextVisible();
    totalParts_ = 0;
    partsComplete_ = 0;
    setRange(0, 0);
    setTextVisible(true);
    ocupada_.start();
    passo_.start();
  }
  if (text == busyText_) return;
  busyText_ = text;
  update();
}

QString PartsBar::text() const { return busy_ ? busyText_ : QProgressBar::text(); }

void PartsBar::endBusy() {
  if (!busy_) return;
  busy_ = false;
  busyText_.clear();
  passo_.stop();
  setTextVisible(textVisibleBefore_);
  setRange(0, 100);
}

QRect PartsBar::filledRect(const QStyleOptionProgressBar& opt) const {
  const QRect inside = style()->subElementRect(QStyle::SE_ProgressBarContents, &opt, this);
  const qint64 span = qint64(opt.maximum) - opt.minimum;
  if (inside.isEmpty() || span <= 0) return QRect();
  const qint64 done = std::clamp<qint64>(qint64(opt.progress) - opt.minimum, 0, span);
  // The fill's length as a styled bar measures its chunk: the fraction done
  // of the contents' length, cut down to whole pixels.
  const bool vertical = !(opt.state & QStyle::State_Horizontal);
  const int length = vertical ? inside.height() : inside.width();
  const int filled = int(length * (double(done) / double(span)));
  if (filled <= 0) return QRect();
  // A horizontal bar fills from its start (the right end right to left), a
  // vertical one from the bottom; an inverted appearance turns either round.
  bool fromFarEnd = vertical || (opt.direction == Qt::RightToLeft);
  if (opt.invertedAppearance) fromFarEnd = !fromFarEnd;
  if (vertical)
    return fromFarEnd ? QRect(inside.left(), inside.bottom() + 1 - filled, inside.width(), filled)
                      : QRect(inside.left(), inside.top(), inside.width(), filled);
  return fromFarEnd ? QRect(inside.right() + 1 - filled, inside.top(), filled, inside.height())
                    : QRect(inside.left(), inside.top(), filled, inside.height());
}

void PartsBar::paintEvent(QPaintEvent* event) {
  if (!busy_) {
    paintPercent(event);
    return;
  }
  QStylePainter p(this);
  QStyleOptionProgressBar opt;
  initStyleOption(&opt);
  opt.textVisible = false;
  opt.minimum = 0;
  opt.maximum = 1;
  opt.progress = 0;
  p.drawControl(QStyle::CE_ProgressBarGroove, opt);
  const QRect inside = style()->subElementRect(QStyle::SE_ProgressBarContents, &opt, this);
  if (inside.isEmpty()) return;
  // A fifth of the bar runs from its start out at its end, and again.
  const int largura = std::max(inside.width() / 5, 8);
  const qint64 passos = ocupada_.isValid() ? ocupada_.elapsed() / kPassoMs : 0;
  const int x = int(passos * kPixelsPorPasso % inside.width());
  const QRect bloco = QRect(inside.x() + x, inside.y(), largura, inside.height()) & inside;
  if (!bloco.isEmpty()) {
    // The bar's own fill, as the window styled it, seen through the block
    // (drawn whole aside: a style may set its own clip as it draws).
    opt.progress = 1;
    const qreal escala = devicePixelRatioF();
    QPixmap cheia(size() * escala);
    cheia.setDevicePixelRatio(escala);
    cheia.fill(Qt::transparent);
    {
      QPainter pc(&cheia);
      style()->drawControl(QStyle::CE_ProgressBarContents, &opt, &pc, this);
    }
    p.drawPixmap(bloco, cheia,
                 QRectF(bloco.x() * escala, bloco.y() * escala, bloco.width() * escala, bloco.height() * escala));
  }
  if (busyText_.isEmpty()) return;
  p.save();
  p.setClipRegion(QRegion(inside).subtracted(QRegion(bloco)));
  p.setPen(palette().color(QPalette::Text));
  p.drawText(inside, Qt::AlignCenter, busyText_);
  p.restore();
  if (bloco.isEmpty()) return;
  p.setClipRect(bloco);
  p.setPen(palette().color(QPalette::HighlightedText));
  p.drawText(inside, Qt::AlignCenter, busyText_);
}

void PartsBar::paintPercent(QPaintEvent* event) {
  QStyleOptionProgressBar opt;
  initStyleOption(&opt);
  if (!opt.textVisible || opt.text.isEmpty() || opt.maximum == opt.minimum) {
    QProgressBar::paintEvent(event);
    return;
  }
  QStylePainter p(this);
  opt.textVisible = false;
  p.drawControl(QStyle::CE_ProgressBar, opt);
  // The percent is drawn twice, each time seen only through its own part of
  // the bar: in the bar's text colour over the empty part, and in its light
  // colour (the highlighted text) over the fill. A styled fill may be as
  // dark as the text at one end and as light as the empty part at the
  // other: a single colour cannot be read over both.
  opt.textVisible = true;
  const QRect cheia = filledRect(opt);
  opt.rect = style()->subElementRect(QStyle::SE_ProgressBarLabel, &opt, this);
  p.save();
  p.setClipRegion(QRegion(rect()).subtracted(QRegion(cheia)));
  p.drawControl(QStyle::CE_ProgressBarLabel, opt);
  p.restore();
  if (cheia.isEmpty()) return;
  // Styles take the label's colour from different roles: all of them light.
  const QColor clara = palette().color(QPalette::HighlightedText);
  for (const QPalette::ColorRole papel : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    opt.palette.setColor(papel, clara);
  p.setClipRect(cheia);
  p.drawControl(QStyle::CE_ProgressBarLabel, opt);
}

void PartsBar::refresh() {
  setValue(totalParts_ == 0 ? 0 : int(qint64(partsComplete_) * 100 / totalParts_));
}

}  // namespace app
