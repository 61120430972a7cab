#pragma once
// The list controls the chart engine fills, over Qt widgets: a checkable
// QListWidget as the check list of the spending filters, and a QComboBox as
// the combo of display texts and values (the values as the items' data).
// The adapters do not own their widgets; a widget destroyed first leaves the
// adapter empty (it fills nothing and counts nothing).
#include <QPointer>

#include "pcasp/IPCASP.h"

class QComboBox;
class QListWidget;

namespace pcasp {

class CheckListQt : public ICheckList {
 public:
  explicit CheckListQt(QListWidget* Lista);
  void Clear() override;
  // A checkable item, not ticked.
  void Add(const QString& Caption) override;
  int Count() const override;
  bool Checked(int Index) const override;

 private:
  QPointer<QListWidget> FLista;
};

class ValueComboQt : public IValueCombo {
 public:
  explicit ValueComboQt(QComboBox* Combo);
  // Replaces the items: text i with value i (an empty value when the values
  // run out; values without a text are ignored).
  void SetItems(const std::vector<QString>& Items, const std::vector<QString>& Values) override;

 private:
  QPointer<QComboBox> FCombo;
};

}  // namespace pcasp
