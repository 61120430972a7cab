#pragma once
// The Windows system colours the visual controls are drawn in, fixed once
// for the whole program: one value per system colour, whichever control
// names it. They are the values of the classic Windows scheme, the scheme
// whose captions the drop-down calendar shows, except the button shadow,
// which keeps the flat look's lighter shade for disabled check boxes and
// the menus' frame.
#include <QColor>

namespace controls::syscolor {

inline const QColor clWindow(255, 255, 255);           // edit and list background
inline const QColor clWindowText(0, 0, 0);             // text on clWindow
inline const QColor clMenuText(0, 0, 0);               // menu captions
inline const QColor clGrayText(128, 128, 128);         // disabled captions, days of other months
inline const QColor clBtnFace(212, 208, 200);          // face of buttons and fixed grid cells
inline const QColor clBtnShadow(172, 168, 153);        // shadow of buttons, disabled check boxes, menu frames
inline const QColor clActiveCaption(10, 36, 106);      // caption bar of the active window
inline const QColor clCaptionText(255, 255, 255);      // its text
inline const QColor clInactiveCaption(128, 128, 128);  // caption bar of an inactive window
inline const QColor clInactiveCaptionText(212, 208, 200);
inline const QColor clInfoBk(255, 255, 225);           // tooltip background

}  // namespace controls::syscolor
