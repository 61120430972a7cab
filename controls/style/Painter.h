#pragma once
// The drawing primitives of the restyled look: colour blends, gradients,
// corner smoothing, four-colour rings, check marks, chevrons, arrow buttons,
// glyph-and-caption layout, button faces, header sections and sort arrows.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <array>

#include "controls/style/Gdi.h"

namespace controls::style {

// Four colours: outer top-left, inner top-left, outer bottom-right, inner
// bottom-right.
using Ring = std::array<QColor, 4>;
namespace rings {
extern const Ring focus, hot, tab, bevel, light, arrowNormal, arrowHot, arrowPressed, arrowDisabled;
}

// Fixed colours no palette key reaches.
namespace fixed {
extern const QColor tabBar, tabBarTopLeft, tabBarBottomRight, sortArrow, checkMark, radioSmoothing;
}

enum class GradientStyle { Vertical = 1, Diagonal = 2, Horizontal = 3 };
enum class Direction { Down = 0, Up = 1, Right = 2, Left = 3 };
enum class GlyphLayout { Left, Right, Top, Bottom };
enum class GlyphMode { None, AtLeft, AtRight };

QColor XPBlend(const QColor& c1, const QColor& c2, int percent);
void XPGradient(Gdi& g, const Box& r, GradientStyle style, const QColor& from, const QColor& to);
void XPCorners(Gdi& g, const Box& r, const QColor& color, const QColor& background);
void XPCornerDots(Gdi& g, const Box& r, const QColor& color, const QColor& background);
void XPFrame4(Gdi& g, const Box& r, const Ring& ring);
void XPCheckMark(Gdi& g, const Box& r);  // with the current pen
void XPChevron(Gdi& g, const Box& r, Direction d, int size);  // with the current pen
void XPArrowButton(Gdi& g, const Box& r, bool enabled, bool hot, bool pressed, Direction d, int size);
// Lays a glyph and a caption out in `r` and draws them with the painter's
// font and pen (the text in the pen's colour).
void XPGlyphText(Gdi& g, const Box& r, const QPixmap& glyph, const QString& text, int spacing, GlyphLayout layout,
                 bool offset, bool centred);

struct ButtonFace {
  QString text;
  bool centred = true, over = false, pressed = false, down = false, enabled = true, flat = false, dropDown = false;
  int spacing = 4;
  QColor back;
  QColor textColor;
  GlyphLayout layout = GlyphLayout::Left;
  QPixmap glyph;
};
void XPButtonFace(Gdi& g, const Box& r, const ButtonFace& f);

struct HeaderSection {
  QPixmap glyph;
  QColor face;
  bool selected = false, pressed = false, rightSeparator = true, leftSeparator = false;
  Qt::Alignment alignment = Qt::AlignLeft;
  QString text;
  QColor textColor;
  GlyphMode glyphMode = GlyphMode::None;
};
void XPHeaderSection(Gdi& g, const Box& r, const HeaderSection& s);
// A sort glyph 12 pixels wide and `height` high: pointing down for an
// ascending order, up for a descending one.
QPixmap XPSortGlyph(int height, Direction d);
void XPSortArrow(Gdi& g, const Box& r, Direction d);  // with the current pen

// Every pixel grey: (red + green + blue) / 3 + lift, at most 246.
QImage XPGrayImage(const QImage& image, int lift);

// The radio-button image strip "XP_BMP_RADIOBUTTON", drawn here: four 14 x 14 frames at y = 1 and x = 1
// (plain), 16 (checked), 31 (hot), 46 (hot and checked); its top-left pixel
// is the transparent colour.
const QImage& radioStrip();

}  // namespace controls::style
