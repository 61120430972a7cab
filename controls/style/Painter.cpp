/*
 * Paints the restyled look through Gdi: colour blends, gradients, bevel rings, chevrons, push and
 * arrow buttons, grid header sections, sort glyphs, gray images and a radio-button strip. Colours
 * come from pal(), from syscolor or from the fixed rings and constants below. Header sections and
 * diagonal gradients are first drawn into an offscreen image and then copied to the target
 * painter. Text is drawn with the QPainter pen, while outlines and fills use the Gdi pen and
 * brush, so callers set both.
 */
#include "controls/style/Painter.h"

#include <QFontMetrics>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "controls/SystemColors.h"
#include "controls/style/Palette.h"

namespace controls::style {

namespace rings {
// Each ring holds four colours in the order XPFrame4 reads them: outer top-left, inner top-left,
// outer bottom-right, inner bottom-right.
const Ring focus{QColor(188, 212, 246), QColor(188, 212, 246), QColor(105, 130, 238), QColor(157, 187, 235)};
const Ring hot{QColor(254, 221, 149), QColor(253, 216, 137), QColor(229, 151, 0), QColor(249, 183, 59)};
const Ring tab{QColor(255, 255, 255), QColor(245, 245, 234), QColor(213, 208, 196), QColor(226, 223, 214)};
const Ring bevel{QColor(255, 255, 255), QColor(245, 245, 234), QColor(228, 225, 214), QColor(240, 240, 232)};
const Ring light{QColor(226, 223, 214), QColor(240, 240, 234), QColor(245, 245, 234), QColor(245, 245, 234)};
const Ring arrowNormal{QColor(201, 216, 252), QColor(201, 216, 252), QColor(178, 205, 251), QColor(182, 209, 251)};
const Ring arrowHot{QColor(221, 240, 254), QColor(220, 237, 253), QColor(194, 226, 252), QColor(196, 232, 254)};
const Ring arrowPressed{QColor(124, 164, 240), QColor(131, 166, 244), QColor(162, 178, 238), QColor(151, 167, 238)};
const Ring arrowDisabled{QColor(241, 241, 236), QColor(240, 240, 234), QColor(235, 235, 227), QColor(236, 236, 228)};
}  // namespace rings

namespace fixed {
const QColor tabBar(249, 183, 59);
const QColor tabBarTopLeft(229, 151, 0);
const QColor tabBarBottomRight(253, 216, 137);
const QColor sortArrow(100, 161, 201);
const QColor checkMark(33, 161, 33);
const QColor radioSmoothing(33, 84, 129);
}  // namespace fixed

// Moves p percent from c1 toward c2 with truncating integer steps. For example, 200 toward 100 at
// 33 gives 200 - 33 = 167; p 0 returns c1 and p 100 returns c2. The result is always opaque.
QColor XPBlend(const QColor& c1, const QColor& c2, int p) {
  const QColor a = c1.toRgb(), b = c2.toRgb();
  auto mix = [p](int x, int y) { return x + p * (y - x) / 100; };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

namespace {
// The same blend in 256ths: i 0 gives from and i 255 gives to. The inputs must already be RGB.
QColor step(const QColor& from, const QColor& to, int i) {
  auto mix = [i](int x, int y) { return x + i * (y - x) / 255; };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}
}  // namespace

void XPGradient(Gdi& g, const Box& r, GradientStyle style, const QColor& from0, const QColor& to0) {
  if (r.isEmpty()) return;
  const QColor from = from0.toRgb(), to = to0.toRgb();
  const int w = r.width(), h = r.height();
  if (style == GradientStyle::Vertical || style == GradientStyle::Horizontal) {
    const bool vertical = style == GradientStyle::Vertical;
    const int n = vertical ? h : w;
    for (int i = 0; i < 256; ++i) {
      // Band i covers rows or columns i*n/255 up to (i+1)*n/255, and each band starts where the
      // one before it ends. For n = 10, bands 0 to 24 are empty, band 25 fills pixel 0, and band
      // 254 fills pixel 9. Empty bands are skipped.
      const int a = i * n / 255, b = std::min(n, (i + 1) * n / 255);
      if (b <= a) continue;
      const QColor c = step(from, to, i);
      if (vertical)
        g.fill(Box{r.left, r.top + a, r.right, r.top + b}, c);
      else
        g.fill(Box{r.left + a, r.top, r.left + b, r.bottom}, c);
    }
    return;
  }
  // Any other style is diagonal. 256 quadrilateral bands sweep from the top-left corner to the
  // bottom-right one: the first 128 bands run between the left and top edges, the rest between the
  // bottom and right edges. The image clips the bands to w x h.
  QImage work(w, h, QImage::Format_RGB32);
  work.fill(from);
  {
    QPainter wp(&work);
    wp.setRenderHint(QPainter::Antialiasing, false);
    wp.setPen(Qt::NoPen);
    for (int i = 0; i < 256; ++i) {
      QPolygon poly;
      if (i <= 127)
        poly << QPoint(0, i * h / 128) << QPoint(0, (i + 1) * h / 128) << QPoint((i + 1) * w / 128, 0)
             << QPoint(i * w / 128, 0);
      else
        poly << QPoint((i - 128) * w / 128, h) << QPoint((i - 127) * w / 128, h) << QPoint(w, (i - 127) * h / 128)
             << QPoint(w, (i - 128) * h / 128);
      wp.setBrush(step(from, to, i));
      wp.drawPolygon(poly);
    }
  }
  g.painter().drawImage(r.left, r.top, work);
}

// Softens a rounded outline: at each corner, the two pixels beside it and the diagonal one inside
// get the colour half blended with the background, and the corner pixel is left alone.
void XPCorners(Gdi& g, const Box& r, const QColor& color, const QColor& background) {
  const QColor c = XPBlend(color, background, 50);
  const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  for (const QPoint& p : {QPoint(l, t + 1), QPoint(l + 1, t + 1), QPoint(l + 1, t), QPoint(rr, t + 1),
                          QPoint(rr - 1, t + 1), QPoint(rr - 1, t), QPoint(l, b - 1), QPoint(l + 1, b - 1),
                          QPoint(l + 1, b), QPoint(rr, b - 1), QPoint(rr - 1, b - 1), QPoint(rr - 1, b)})
    g.pixel(p.x(), p.y(), c);
}

void XPCornerDots(Gdi& g, const Box& r, const QColor& color, const QColor& background) {
  const QColor c = XPBlend(color, background, 50);
  g.pixel(r.left, r.top, c);
  g.pixel(r.right - 1, r.top, c);
  g.pixel(r.left, r.bottom - 1, c);
  g.pixel(r.right - 1, r.bottom - 1, c);
}

void XPFrame4(Gdi& g, const Box& r, const Ring& ring) {
  g.frame3D(r, ring[0], ring[2]);
  g.frame3D(r.shrunk(1), ring[1], ring[3]);
}

// Three copies of the same two-stroke check, each one pixel lower, give a stroke three pixels
// thick. Polyline leaves out each end point.
void XPCheckMark(Gdi& g, const Box& r) {
  for (int k = 1; k <= 3; ++k)
    g.polyline({QPoint(r.left + 2, r.top + 3 + k), QPoint(r.left + 4, r.top + 5 + k), QPoint(r.left + 9, r.top + k)});
}

// Three nested V shapes, n = size+1 to size+3, stack into a thick chevron in the Gdi pen. The far
// arm ends one pixel further out because polyline drops its last point. For size 0, n 1 pointing
// down draws (cx-1,cy-1), (cx,cy) and (cx+1,cy-1).
void XPChevron(Gdi& g, const Box& r, Direction d, int size) {
  const int cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
  for (int n = size + 1; n <= size + 3; ++n) {
    switch (d) {
      case Direction::Down:
        g.polyline({QPoint(cx - n, cy - 1), QPoint(cx, cy - 1 + n), QPoint(cx + n + 1, cy - 2)});
        break;
      case Direction::Up:
        g.polyline({QPoint(cx - n, cy + 1), QPoint(cx, cy + 1 - n), QPoint(cx + n + 1, cy + 2)});
        break;
      case Direction::Right:
        g.polyline({QPoint(cx - 1, cy - n), QPoint(cx - 1 + n, cy), QPoint(cx - 2, cy + n + 1)});
        break;
      case Direction::Left:
        g.polyline({QPoint(cx + 1, cy - n), QPoint(cx + 1 - n, cy), QPoint(cx + 2, cy + n + 1)});
        break;
    }
  }
}

void XPArrowButton(Gdi& g, const Box& r, bool enabled, bool hot, bool pressed, Direction d, int size) {
  // Disabled wins over pressed, and pressed wins over hot. The border has no separate hot colour.
  const QColor brush = !enabled  ? pal(Pal::ArrowBtnFaceDisable)
                       : pressed ? pal(Pal::ArrowBtnFaceShadow)
                       : hot     ? pal(Pal::ArrowBtnFaceLight)
                                 : pal(Pal::ArrowBtnFace);
  const QColor pen = !enabled  ? pal(Pal::ArrowBtnBorderDisable)
                     : pressed ? pal(Pal::ArrowBtnBorderShadow)
                               : pal(Pal::ArrowBtnBorder);
  g.setBrush(brush);
  g.setPen(pen);
  g.roundRect(r, 2);
  // Ellipse 2 cuts only the corner pixel, and XPCornerDots fills it with the pen half blended
  // toward the window colour.
  XPCornerDots(g, r, pen, syscolor::clWindow);
  const Box in = r.shrunk(1);
  XPFrame4(g, in, !enabled ? rings::arrowDisabled : pressed ? rings::arrowPressed : hot ? rings::arrowHot : rings::arrowNormal);
  g.setPen(enabled ? pal(Pal::Arrow) : pal(Pal::ArrowDisable));
  XPChevron(g, in, d, size);
}

namespace {
// Measuring and drawing share these flags so that '&' mnemonics are sized the way they are shown.
constexpr int kTextFlags = Qt::TextSingleLine | Qt::TextShowMnemonic;

int textWidth(const QFontMetrics& fm, const QString& text) { return fm.size(kTextFlags, text).width(); }

void drawText(QPainter& p, const QRect& r, int align, const QString& text) {
  const QFontMetrics fm = p.fontMetrics();
  QString shown = text;
  if (textWidth(fm, text) > r.width()) shown = fm.elidedText(text, Qt::ElideRight, r.width(), kTextFlags);
  p.drawText(r, align | kTextFlags, shown);
}
}  // namespace

void XPGlyphText(Gdi& g, const Box& r, const QPixmap& glyph, const QString& text, int spacing, GlyphLayout layout,
                 bool offset, bool centred) {
  QPainter& p = g.painter();
  const QFontMetrics fm = p.fontMetrics();
  // Glyph sizes are converted to device-independent pixels, so high-DPI pixmaps lay out at their
  // logical size.
  const qreal dpr = glyph.isNull() ? 1.0 : glyph.devicePixelRatio();
  const int GW = glyph.isNull() ? 0 : int(glyph.width() / dpr), GH = glyph.isNull() ? 0 : int(glyph.height() / dpr);
  const int TW = text.isEmpty() ? 0 : textWidth(fm, text) + 1;
  const int TH = fm.height();
  const int W = r.width(), H = r.height();
  // Spacing only separates a glyph from text; with either one missing it is dropped.
  if (text.isEmpty() || GW == 0) spacing = 0;
  int gx = 0, gy = 0, tx = 0, ty = 0;
  // Left centred example: W 80, GW 16, TW 41, spacing 4 gives gx = (80-16-41-4)/2 = 9 and tx =
  // 9+16+4 = 29. Bottom puts the text above the glyph, and Right puts it before the glyph.
  switch (layout) {
    case GlyphLayout::Top:
      gx = (W - GW) / 2;
      gy = (H - GH - TH - spacing) / 2;
      tx = int(std::lround((W - TW) / 2.0));
      ty = gy + GH + spacing;
      break;
    case GlyphLayout::Bottom:
      gx = (W - GW) / 2;
      gy = (H - GH - TH - spacing) / 2 + TH + spacing;
      tx = (W - TW) / 2;
      ty = (H - GH - TH - spacing) / 2;
      break;
    case GlyphLayout::Left:
      gx = centred ? (W - GW - TW - spacing) / 2 : 5;
      gy = (H - GH) / 2;
      tx = gx + GW + spacing;
      ty = (H - TH) / 2;
      break;
    case GlyphLayout::Right:
      tx = (W - GW - TW - spacing) / 2;
      gx = tx + TW + spacing;
      gy = (H - GH) / 2;
      ty = (H - TH) / 2;
      break;
  }
  const int o = offset ? 1 : 0;
  if (GW > 0) p.drawPixmap(r.left + gx + o, r.top + gy + o, glyph);
  if (TW > 0) {
    Box t{r.left + tx + o, r.top + ty + o, r.left + tx + o + TW, r.top + ty + o + TH};
    // The text box is kept 3 pixels inside each side of r. Text that still does not fit is elided
    // by drawText.
    t.left = std::max(t.left, r.left + 3);
    t.right = std::min(t.right, r.right - 3);
    if (t.right > t.left) drawText(p, t.rect(), Qt::AlignCenter, text);
  }
}

void XPButtonFace(Gdi& g, const Box& r, const ButtonFace& f) {
  QColor brush, pen;
  if (f.flat && !f.enabled)
    brush = f.back;
  else if (f.pressed)
    brush = XPBlend(pal(Pal::BtnFaceShadow), pal(Pal::BtnFaceLight), 50);
  else if (f.down)
    brush = pal(Pal::BtnFaceShadow);
  else if (f.over || !f.flat)
    brush = pal(Pal::BtnFaceLight);
  else
    brush = f.back;
  if (!f.flat)
    pen = pal(Pal::BtnBorder);
  else if (!f.enabled)
    pen = f.back;
  else if (f.over)
    pen = pal(Pal::BtnBorder);
  else if (f.down)
    pen = pal(Pal::BtnGrayText);
  else
    pen = f.back;
  // When the face colour equals the background (alpha ignored), no face or outline is drawn, so an
  // idle flat button shows what lies under it.
  if (brush.rgb() != f.back.rgb()) {
    g.setBrush(brush);
    g.setPen(pen);
    g.roundRect(r, 4);
  }
  Box caption = r;
  // The drop-down part takes the right 15 pixels: a 2-pixel separator while hovered, a chevron,
  // and a narrower caption.
  if (f.dropDown) {
    if (f.over) g.frame3D(Box{r.right - 14, r.top + 3, r.right - 12, r.bottom - 2}, pal(Pal::BtnGrayText), syscolor::clWindow);
    g.setPen(pal(Pal::Arrow));
    XPChevron(g, Box{r.right - 12, r.top + 3, r.right - 4, r.bottom - 3}, Direction::Down, 0);
    caption.right = r.right - 15;
  }
  // Text is drawn through the QPainter pen, not the Gdi pen set above.
  g.painter().setPen(f.enabled ? f.textColor : pal(Pal::BtnGrayText));
  XPGlyphText(g, caption, f.glyph, f.text, f.spacing, f.layout, f.down || (f.over && f.pressed), f.centred);
  // Enabled and at rest: hovered flat buttons and idle raised ones get the plain bevel, and
  // hovered raised ones get the hot ring.
  if (f.enabled && !f.pressed && !f.down) {
    if (f.flat && f.over)
      XPFrame4(g, r.shrunk(1), rings::bevel);
    else if (!f.flat && !f.over)
      XPFrame4(g, r.shrunk(1), rings::bevel);
    else if (f.over && !f.flat)
      XPFrame4(g, r.shrunk(1), rings::hot);
  }
  if (!f.flat || (f.over && f.enabled))
    XPCorners(g, r, pal(Pal::BtnBorder), f.back);
  else if (f.flat && f.down && f.enabled)
    XPCorners(g, r, pal(Pal::BtnGrayText), f.back);
}

void XPSortArrow(Gdi& g, const Box& r, Direction d) {
  const int cx = r.left + (r.right - r.left) / 2;
  if (d == Direction::Down) {
    // A row k spans cx-k-1 to cx+k-1, which is 2k+1 pixels centred on the tip at cx-1. The rows
    // are 1, 3, 5 and 7 wide, widening away from the tip.
    const int y0 = r.top + 4 + (r.bottom - r.top - 4) / 2;
    g.pixel(cx - 1, y0, g.pen());
    for (int k = 1; k <= 3; ++k) g.line(cx - k - 1, y0 - k, cx + k, y0 - k);
  } else {
    const int y0 = r.top + (r.bottom - r.top - 4) / 2;
    g.pixel(cx - 1, y0, g.pen());
    for (int k = 1; k <= 3; ++k) g.line(cx - k - 1, y0 + k, cx + k, y0 + k);
  }
}

QPixmap XPSortGlyph(int height, Direction d) {
  QImage img(12, std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    // Gdi and the QPainter are closed by the end of the block, before the image is converted.
    Gdi g(p);
    g.setPen(fixed::sortArrow);
    XPSortArrow(g, Box{1, 2, 12, height}, d);
  }
  return QPixmap::fromImage(img);
}

void XPHeaderSection(Gdi& g, const Box& r, const HeaderSection& s) {
  // The work image is one pixel larger than r each way and transparent, so anything left undrawn
  // shows the target through it.
  const int BW = r.width() + 1, BH = r.height() + 1;
  if (BW < 2 || BH < 2) return;
  QImage work(BW, BH, QImage::Format_ARGB32_Premultiplied);
  work.fill(Qt::transparent);
  {
    QPainter wp(&work);
    wp.setFont(g.painter().font());
    Gdi w(wp);
    // A pressed section is darkened halfway toward the border colour. The gradient runs from a
    // paler top down to the face and leaves the last three rows for the border lines.
    const QColor f = s.pressed ? XPBlend(s.face, pal(Pal::GridHeaderBorder), 50) : s.face;
    XPGradient(w, Box{0, 0, BW, BH - 3}, GradientStyle::Vertical, XPBlend(f, syscolor::clWindow, 40), f);
    const QFontMetrics fm = wp.fontMetrics();
    const int tw = textWidth(fm, s.text);
    const qreal dpr = s.glyph.isNull() ? 1.0 : s.glyph.devicePixelRatio();
    const int GW = s.glyph.isNull() ? 0 : int(s.glyph.width() / dpr), GH = s.glyph.isNull() ? 0 : int(s.glyph.height() / dpr);
    // When both flags are set, centred wins over right.
    const bool centred = s.alignment & Qt::AlignHCenter, right = s.alignment & Qt::AlignRight;
    const int centredLeft = std::max(3, (BW - tw) / 2);
    int left = 3, textRight = BW - 3;
    switch (s.glyphMode) {
      case GlyphMode::None:
        left = centred ? centredLeft : right ? std::max(3, BW - 4 - tw) : 3;
        break;
      case GlyphMode::AtLeft:
        wp.drawPixmap(3, (BH - 3 - GH) / 2, s.glyph);
        // With the glyph at left, text never starts before GW+6. For example, BW 100, GW 16 and tw
        // 40 centred give max(22, 30) = 30.
        left = centred ? std::max(GW + 6, centredLeft) : right ? std::max(GW + 6, std::max(3, BW - 4 - tw)) : GW + 6;
        break;
      case GlyphMode::AtRight:
        wp.drawPixmap(BW - 3 - GW, (BH - 3 - GH) / 2, s.glyph);
        left = centred ? centredLeft : right ? BW - GW - tw - 4 : 3;
        textRight = BW - GW - 3;
        break;
    }
    if (!s.text.isEmpty() && textRight > left) {
      wp.setPen(s.textColor);
      drawText(wp, QRect(left, 0, textRight - left, BH - 3), Qt::AlignLeft | Qt::AlignVCenter, s.text);
    }
    const QColor c = s.selected ? pal(Pal::GridHeaderSelected) : pal(Pal::GridHeaderBorder);
    // Rows BH-4 to BH-2 step 33, 66 and 99 percent from the face toward the border or selected
    // colour. Each line ends before x = BW.
    for (int k = 1; k <= 3; ++k) {
      w.setPen(XPBlend(s.face, c, 33 * k));
      w.line(0, BH + k - 5, BW, BH + k - 5);
    }
    if (s.leftSeparator) {
      w.setPen(XPBlend(pal(Pal::GridHeaderBorder), syscolor::clWindow, 90));
      w.line(0, 2, 0, BH - 5);
    }
    if (s.rightSeparator) {
      w.setPen(pal(Pal::GridHeaderBorder));
      w.line(BW - 2, 2, BW - 2, BH - 5);
    }
  }
  g.painter().drawImage(r.left, r.top, work);
}

QImage XPGrayImage(const QImage& image, int lift) {
  // Non-premultiplied ARGB keeps alpha apart from the colour channels, so each pixel's alpha
  // passes through unchanged.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb c = line[x];
      // The gray level is the channel mean plus lift, capped at 246. For example, (30, 60, 90)
      // with lift 100 gives 160.
      const int level = std::min(246, (qRed(c) + qGreen(c) + qBlue(c)) / 3 + lift);
      line[x] = qRgba(level, level, level, qAlpha(c));
    }
  }
  return out;
}

namespace {

// One 14 x 14 radio frame: a round outline around (6, 6), a light inside,
// an orange ring when hot, a green dot when checked.
void drawRadioFrame(QImage& strip, int x0, bool hot, bool checked) {
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 14; ++x) {
      // Distance from the centre (6,6) picks the zone: fill below 5.5, with a hot ring from 3.6
      // and a checked dot below 2.7; the outline runs to 6.6, and anything beyond is left
      // untouched.
      const double d = std::hypot(x - 6.0, y - 6.0);
      QColor c;
      if (d < 5.5) {
        const int shade = 220 + (x + y) * 35 / 24;
        c = QColor(std::min(255, shade), std::min(255, shade), std::min(255, shade - 5));
        if (hot && d >= 4.5)
          c = QColor(248, 179, 48);
        else if (hot && d >= 3.6)
          c = QColor(253, 216, 137);
        if (checked && d < 2.7) c = d < 1.3 ? QColor(86, 196, 86) : QColor(33, 161, 33);
      } else if (d < 6.6) {
        c = QColor(28, 81, 128);
      } else {
        continue;
      }
      strip.setPixelColor(x0 + x, 1 + y, c);
    }
}

}  // namespace

const QImage& radioStrip() {
  static const QImage strip = [] {
    // Built once. The four 14 x 14 frames start at x 1, 16, 31 and 46 and sit one row down: plain,
    // checked, hot, and hot checked. The fill colour stays wherever no frame pixel is drawn.
    QImage s(61, 16, QImage::Format_RGB32);
    s.fill(QColor(255, 0, 255));
    drawRadioFrame(s, 1, false, false);
    drawRadioFrame(s, 16, false, true);
    drawRadioFrame(s, 31, true, false);
    drawRadioFrame(s, 46, true, true);
    return s;
  }();
  return strip;
}

}  // namespace controls::style
