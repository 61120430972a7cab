/*
 * Keeps a data source's record buffer in step with its dataset and with the field links of its
 * controls. Resync or LoadRecord fills the buffer, keyed by upper-case field name, and copies it
 * into original_ in browse state; Edit and Append move to edit or insert state, setFieldValue
 * writes single fields, Post first asks every link to write its control's value before the buffer
 * becomes the new original, and Cancel restores that copy. Every state change and data change
 * reaches the links through their OnEditingChange and OnDataChange callbacks. A link registers
 * itself in links_ through setDataSource, and each destructor undoes that registration.
 */
#include "controls/dateedit/DataSource.h"

#include <algorithm>

#include "platform/Errors.h"

namespace controls::dateedit {

using platform::db::Value;

namespace {

// NULL is checked before the type, so a null field is never read through its typed getter; types
// not listed are read as strings.
Value valueOf(platform::db::Field& f) {
  using platform::db::FieldType;
  if (f.isNull()) return platform::db::null();
  switch (f.type()) {
    case FieldType::Date: return f.asDate();
    case FieldType::Timestamp: return f.asDateTime();
    case FieldType::Integer: return f.asInteger();
    case FieldType::Decimal: return f.asDecimal();
    case FieldType::Float: return f.asFloat();
    default: return f.asString();
  }
}

}  // namespace

// --- TDataSource ------------------------------------------------------------

TDataSource::TDataSource(platform::db::Dataset* dataset, QObject* parent) : QObject(parent), dataset_(dataset) {
  // The buffer starts from the dataset's current row, in browse state.
  Resync();
}

TDataSource::~TDataSource() {
  // The list is copied and cleared, and each link's source_ is nulled before its callbacks run, so
  // callbacks cannot change the list being walked and a later link destructor does not touch this
  // source.
  const std::vector<TFieldDataLink*> links = links_;
  links_.clear();
  for (TFieldDataLink* l : links) {
    l->source_ = nullptr;
    l->editing_ = false;
    if (l->OnDataChange) l->OnDataChange();
    if (l->OnEditingChange) l->OnEditingChange();
  }
}

void TDataSource::setDataSet(platform::db::Dataset* dataset) {
  dataset_ = dataset;
  Resync();
}

TDataSource::State TDataSource::state() const {
  // Inactive is derived from the dataset on every call and is never stored, so state_ can still
  // say Edit while the dataset is closed.
  if (!dataset_ || !dataset_->active()) return State::Inactive;
  return state_;
}

platform::db::Field* TDataSource::field(const QString& name) const {
  if (!dataset_ || !dataset_->active() || name.isEmpty()) return nullptr;
  return dataset_->findField(name);
}

// Reads the buffer and not the dataset, so edited values show before posting; an unknown name
// gives a default Value.
Value TDataSource::fieldValue(const QString& name) const { return buffer_.value(name.toUpper()); }

void TDataSource::setFieldValue(const QString& name, const Value& value) {
  platform::db::Field* f = field(name);
  // The field is checked before the state, so an unknown name raises even outside editing.
  if (!f) throw platform::db::DatasetError(QStringLiteral("Field '%1' not found").arg(name));
  if (!editing()) throw platform::db::DatasetError(QStringLiteral("Dataset not in edit or insert mode"));
  // The key comes from the field's own name, so "balco" and "BALCO" write the same entry, and only
  // links to that field are told.
  const QString key = f->name().toUpper();
  buffer_.insert(key, value);
  dataChanged(key);
}

void TDataSource::Resync() {
  buffer_.clear();
  // A closed dataset, or one at eof, leaves the buffer empty.
  if (dataset_ && dataset_->active() && !dataset_->eof())
    for (int i = 0; i < dataset_->fieldCount(); ++i) {
      platform::db::Field& f = dataset_->field(i);
      buffer_.insert(f.name().toUpper(), valueOf(f));
    }
  // The snapshot that Cancel returns to.
  original_ = buffer_;
  setState(State::Browse);
  dataChanged(QString());
}

// Fills the buffer without touching the dataset.
void TDataSource::LoadRecord(const QMap<QString, Value>& values) {
  buffer_.clear();
  for (auto it = values.begin(); it != values.end(); ++it) buffer_.insert(it.key().toUpper(), it.value());
  original_ = buffer_;
  setState(State::Browse);
  dataChanged(QString());
}

bool TDataSource::Edit() {
  if (editing()) return true;
  if (state() == State::Inactive || readOnly_) return false;
  // With nothing to edit, no dataset rows and an empty buffer, editing becomes an insert of a new
  // record.
  if (dataset_->recordCount() == 0 && buffer_.isEmpty()) {
    Append();
    return true;
  }
  original_ = buffer_;
  setState(State::Edit);
  return true;
}

void TDataSource::Append(const QMap<QString, Value>& defaults) {
  if (state() == State::Inactive || readOnly_)
    throw platform::db::DatasetError(QStringLiteral("Cannot modify a read-only dataset"));
  buffer_.clear();
  for (auto it = defaults.begin(); it != defaults.end(); ++it) buffer_.insert(it.key().toUpper(), it.value());
  // An insert has no earlier record, so Cancel after Append leaves an empty buffer.
  original_.clear();
  setState(State::Insert);
  dataChanged(QString());
}

void TDataSource::UpdateRecord() {
  // A copy, because a link's write may raise or change the list.
  const std::vector<TFieldDataLink*> links = links_;
  for (TFieldDataLink* l : links) l->UpdateRecord();
}

void TDataSource::Post() {
  if (!editing()) return;
  // If a link raises here, the lines below are skipped and the record stays in edit or insert
  // state with its buffer.
  UpdateRecord();
  original_ = buffer_;
  setState(State::Browse);
  dataChanged(QString());
}

void TDataSource::Cancel() {
  if (!editing()) return;
  buffer_ = original_;
  setState(State::Browse);
  dataChanged(QString());
}

void TDataSource::setState(State s) {
  // Links are told only when editing flips, so Edit to Insert notifies none, while stateChanged is
  // emitted on every call.
  const bool was = editing();
  state_ = s;
  if (was != editing())
    for (TFieldDataLink* l : std::vector<TFieldDataLink*>(links_)) {
      l->editing_ = editing() && state() != State::Inactive;
      if (l->OnEditingChange) l->OnEditingChange();
    }
  emit stateChanged();
}

void TDataSource::dataChanged(const QString& fieldName) {
  for (TFieldDataLink* l : std::vector<TFieldDataLink*>(links_)) {
    // The link's name is upper-cased to match the key setFieldValue passes; an empty name reaches
    // every link, and each notified link loses its pending modification.
    if (!fieldName.isEmpty() && l->fieldName_.toUpper() != fieldName) continue;
    l->modified_ = false;
    if (l->OnDataChange) l->OnDataChange();
  }
}

// --- TFieldDataLink -----------------------------------------------------------

TFieldDataLink::~TFieldDataLink() { setDataSource(nullptr); }

void TFieldDataLink::setDataSource(TDataSource* source) {
  if (source == source_) return;
  // Removes this link from the old source's list before it joins the new one.
  if (source_) source_->links_.erase(std::remove(source_->links_.begin(), source_->links_.end(), this), source_->links_.end());
  source_ = source;
  if (source_) source_->links_.push_back(this);
  // The link takes the new source's editing state; with no source it is not editing.
  editing_ = source_ && source_->editing();
  modified_ = false;
  if (OnDataChange) OnDataChange();
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::setFieldName(const QString& name) {
  fieldName_ = name;
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

platform::db::Field* TFieldDataLink::field() const { return source_ ? source_->field(fieldName_) : nullptr; }

bool TFieldDataLink::editing() const { return editing_; }

// Needs a field of an open dataset besides the two read-only flags.
bool TFieldDataLink::canModify() const { return !readOnly_ && field() && source_ && !source_->ReadOnly(); }

bool TFieldDataLink::Edit() {
  if (!canModify()) return false;
  // Without AutoEdit the link only reports whether the record is already being edited.
  if (!source_->editing() && source_->AutoEdit()) source_->Edit();
  return source_->editing();
}

void TFieldDataLink::Reset() {
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::UpdateRecord() {
  if (!modified_) return;
  // If OnUpdateData raises, modified_ stays set and the next UpdateRecord tries again.
  if (field() && OnUpdateData) OnUpdateData();
  modified_ = false;
}

}  // namespace controls::dateedit
