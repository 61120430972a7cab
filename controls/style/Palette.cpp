/*
 * Keeps the 30 restyling colours as a table of keys with initial RGB values and a process-wide
 * working copy built from it on first use. pal() reads the copy by the Pal enum's position,
 * paletteColor() and changePaletteColor() find an entry by key, and resetPalette() copies the
 * initial values back.
 */
#include "controls/style/Palette.h"

#include <array>

namespace controls::style {

namespace {

struct Entry {
  const char* key;
  int r, g, b;
};

// The order must match the Pal enum, since pal() indexes the working copy by the enum's value and
// indexOf() answers a position in this table.
constexpr std::array<Entry, 30> kInitial{{
    {"clEditBorder", 117, 157, 195},
    {"clBtnFaceShadow", 227, 227, 219},
    {"clBtnFaceLight", 244, 244, 238},
    {"clBtnBorder", 0, 60, 116},
    {"clBtnGrayText", 161, 161, 146},
    {"clBtnFaceSilver", 205, 204, 223},
    {"clCheckBorder", 28, 81, 128},
    {"clCheckMark", 33, 161, 33},
    {"clCheckMarkGrayed", 115, 193, 114},
    {"clGroupBoxBorder", 172, 168, 153},
    {"clGroupBoxTitle", 40, 77, 166},
    {"clProgressBorder", 104, 104, 104},
    {"clProgressBackground", 255, 255, 255},
    {"clProgressBar", 22, 171, 11},
    {"clArrowBtnBorder", 165, 185, 231},
    {"clArrowBtnBorderShadow", 133, 146, 217},
    {"clArrowBtnBorderDisable", 229, 229, 219},
    {"clArrowBtnFace", 193, 211, 251},
    {"clArrowBtnFaceLight", 210, 234, 254},
    {"clArrowBtnFaceShadow", 147, 172, 242},
    {"clArrowBtnFaceDisable", 237, 237, 230},
    {"clArrow", 77, 100, 133},
    {"clArrowDisable", 201, 201, 194},
    {"clPageControlBorder", 145, 155, 156},
    {"clPageControlFace", 248, 247, 246},
    {"clPageControlTabBorder", 145, 167, 180},
    {"clStatusBarBorder", 149, 147, 133},
    {"clGridHeaderFace", 231, 229, 217},
    {"clGridHeaderBorder", 179, 177, 167},
    {"clGridHeaderSelected", 229, 151, 0},
}};

// Built from kInitial on the first call; each later call returns the same array, so writes through
// it are seen by every reader.
std::array<QColor, 30>& current() {
  // Process-wide: one restyling palette for every window, as the application's palette is one.
  static std::array<QColor, 30> colors = [] {
    std::array<QColor, 30> c;
    for (std::size_t i = 0; i < kInitial.size(); ++i) c[i] = QColor(kInitial[i].r, kInitial[i].g, kInitial[i].b);
    return c;
  }();
  return colors;
}

// A linear, exact and case-sensitive comparison; -1 for a key not in the table.
int indexOf(const QString& key) {
  for (std::size_t i = 0; i < kInitial.size(); ++i)
    if (key == QLatin1String(kInitial[i].key)) return static_cast<int>(i);
  return -1;
}

}  // namespace

QColor pal(Pal entry) { return current()[static_cast<std::size_t>(entry)]; }

// Built once, in table order, so each key's position equals its Pal value.
const QStringList& paletteKeys() {
  static const QStringList keys = [] {
    QStringList k;
    for (const Entry& e : kInitial) k << QLatin1String(e.key);
    return k;
  }();
  return keys;
}

QColor paletteColor(const QString& key) {
  const int i = indexOf(key);
  return i < 0 ? QColor() : current()[static_cast<std::size_t>(i)];
}

bool changePaletteColor(const QString& key, const QColor& color) {
  const int i = indexOf(key);
  // An unknown key or an invalid colour leaves the palette untouched. A valid colour is stored
  // converted to RGB.
  if (i < 0 || !color.isValid()) return false;
  current()[static_cast<std::size_t>(i)] = color.toRgb();
  return true;
}

void resetPalette() {
  for (std::size_t i = 0; i < kInitial.size(); ++i)
    current()[i] = QColor(kInitial[i].r, kInitial[i].g, kInitial[i].b);
}

}  // namespace controls::style
