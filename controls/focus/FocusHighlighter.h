#pragma once
// The focus highlighter: while an edit, memo, combo box or list of any window
// holds the keyboard focus it shows a colour (and, optionally, a font) of its
// own; when the focus moves on it gets its own look back. One instance sits on
// the main window and follows the focus of the whole application.
//
// A control's colour is its palette's Base role (the background of its text
// or items). A control whose "Tag" property equals SkipTag (when SkipTag is
// not 0) is never marked.
#include <QColor>
#include <QFlags>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "controls/SystemColors.h"

class QWidget;

namespace controls::focus {

enum class TEvFocusControl {
  fcEdit = 0x01,      // line edits and spin boxes (masked and date edits included)
  fcMemo = 0x02,      // plain-text edits
  fcComboBox = 0x04,
  fcListBox = 0x08,   // list views
  fcRichEdit = 0x10,  // rich-text edits
  fcTreeView = 0x20,
  fcListView = 0x40,  // table views
};
Q_DECLARE_FLAGS(TEvFocusControls, TEvFocusControl)
Q_DECLARE_OPERATORS_FOR_FLAGS(TEvFocusControls)

// Asked before a control is marked; setting `change` to false refuses it.
using TEvFocusChangingEvent = std::function<void(QObject* sender, QWidget* newControl, bool& change)>;

class TEvFocusColor : public QObject {
  Q_OBJECT
 public:
  // `owner` (a window) owns the component; its font becomes the initial Font.
  // The newest instance is the one that follows the focus.
  explicit TEvFocusColor(QWidget* owner);
  ~TEvFocusColor() override;

  bool ChangeColor() const { return changeColor_; }
  void setChangeColor(bool v);
  bool ChangeFont() const { return changeFont_; }
  void setChangeFont(bool v);
  QColor Color() const { return color_; }
  void setColor(const QColor& c);
  TEvFocusControls Controls() const { return controls_; }
  void setControls(TEvFocusControls c) { controls_ = c; }
  const QFont& Font() const { return font_; }
  void setFont(const QFont& f);
  int SkipTag() const { return skipTag_; }
  void setSkipTag(int tag) { skipTag_ = tag; }
  const QStringList& SpecialControls() const { return specialControls_; }
  void setSpecialControls(const QStringList& names);
  void setOnChangeControl(TEvFocusChangingEvent handler) { onChangeControl_ = std::move(handler); }

  // Restores the control marked last and marks the focused one.
  void ActiveControlChanged();
  // Whether a control of this kind is marked (by Controls and SpecialControls).
  bool IsFocusControl(const QWidget* control) const;

  // The control marked now (null when none); shared by every instance.
  static QWidget* LastControl();

  // Default colour: the tooltip background (255, 255, 225).
  static QColor defaultColor() { return syscolor::clInfoBk; }

 private:
  void rerun();

  bool changeColor_ = true;
  bool changeFont_ = true;
  QColor color_ = defaultColor();
  TEvFocusControls controls_ = TEvFocusControl::fcEdit | TEvFocusControl::fcMemo | TEvFocusControl::fcComboBox |
                               TEvFocusControl::fcListBox | TEvFocusControl::fcRichEdit;
  QFont font_;
  int skipTag_ = 0;
  QStringList specialControls_;
  TEvFocusChangingEvent onChangeControl_;
  QMetaObject::Connection focusConnection_;
};

}  // namespace controls::focus
