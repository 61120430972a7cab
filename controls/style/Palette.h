#pragma once
// The restyling palette: the 30 named colours the restyled painting uses,
// one set for the whole program. Each entry can be changed at run time by
// its key; the change shows at each control's next paint.
#include <QColor>
#include <QString>
#include <QStringList>

namespace controls::style {

// The entries, in palette order (the order of paletteKeys()).
enum class Pal {
  EditBorder, BtnFaceShadow, BtnFaceLight, BtnBorder, BtnGrayText, BtnFaceSilver, CheckBorder, CheckMark,
  CheckMarkGrayed, GroupBoxBorder, GroupBoxTitle, ProgressBorder, ProgressBackground, ProgressBar, ArrowBtnBorder,
  ArrowBtnBorderShadow, ArrowBtnBorderDisable, ArrowBtnFace, ArrowBtnFaceLight, ArrowBtnFaceShadow,
  ArrowBtnFaceDisable, Arrow, ArrowDisable, PageControlBorder, PageControlFace, PageControlTabBorder,
  StatusBarBorder, GridHeaderFace, GridHeaderBorder, GridHeaderSelected
};

// The current colour of an entry.
QColor pal(Pal entry);

// The keys, in palette order ("clEditBorder", "clBtnFaceShadow", ...).
const QStringList& paletteKeys();

// The current colour of a key; an invalid QColor for an unknown key.
QColor paletteColor(const QString& key);

// Sets the entry named exactly `key` (case-sensitive); any other key is
// ignored. Answers whether an entry changed.
bool changePaletteColor(const QString& key, const QColor& color);

// Puts every entry back to its initial colour.
void resetPalette();

}  // namespace controls::style
