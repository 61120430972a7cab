/*
 * Adapts a QListWidget and a QComboBox to the engine's ICheckList and IValueCombo interfaces. Each
 * adapter holds its widget through a QPointer, so every method first checks that pointer and, once
 * the widget is gone, does nothing or answers zero or false.
 */
#include "pcasp/widgets/ListasQt.h"

#include <QComboBox>
#include <QListWidget>

namespace pcasp {

CheckListQt::CheckListQt(QListWidget* Lista) : FLista(Lista) {}

void CheckListQt::Clear() {
  if (FLista) FLista->clear();
}

void CheckListQt::Add(const QString& Caption) {
  if (!FLista) return;
  auto* item = new QListWidgetItem(Caption, FLista);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
}

int CheckListQt::Count() const { return FLista ? FLista->count() : 0; }

bool CheckListQt::Checked(int Index) const {
  // An index outside 0..count-1 answers false before item() is reached, since item() has no item
  // to give for it.
  if (!FLista || Index < 0 || Index >= FLista->count()) return false;
  return FLista->item(Index)->checkState() == Qt::Checked;
}

ValueComboQt::ValueComboQt(QComboBox* Combo) : FCombo(Combo) {}

void ValueComboQt::SetItems(const std::vector<QString>& Items, const std::vector<QString>& Values) {
  if (!FCombo) return;
  FCombo->clear();
  for (std::size_t i = 0; i < Items.size(); ++i)
    FCombo->addItem(Items[i], i < Values.size() ? Values[i] : QString());
}

}  // namespace pcasp
