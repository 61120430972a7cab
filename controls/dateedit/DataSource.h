#pragma once
// The link between data-aware controls and a dataset of the database layer:
// a data source holds the current record's values as a buffer, goes into
// edit or insert state and lets its linked controls write their fields on
// posting. Writing the posted record to the database is its owner's job.
#include <QMap>
#include <QObject>
#include <QString>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/db/Value.h"

namespace controls::dateedit {

class TFieldDataLink;

class TDataSource : public QObject {
  Q_OBJECT
 public:
  enum class State { Inactive, Browse, Edit, Insert };

  explicit TDataSource(platform::db::Dataset* dataset = nullptr, QObject* parent = nullptr);
  ~TDataSource() override;

  platform::db::Dataset* DataSet() const { return dataset_; }
  void setDataSet(platform::db::Dataset* dataset);
  // Typing into a linked control puts the record into edit state by itself.
  bool AutoEdit() const { return autoEdit_; }
  void setAutoEdit(bool v) { autoEdit_ = v; }
  // Refuses every edit.
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool v) { readOnly_ = v; }
  State state() const;
  bool editing() const { return state_ == State::Edit || state_ == State::Insert; }

  // A field of the open dataset (case-insensitive).
  platform::db::Field* field(const QString& name) const;
  platform::db::Value fieldValue(const QString& name) const;
  // Raises DatasetError when the record is not being edited or inserted, or
  // when the dataset has no such field.
  void setFieldValue(const QString& name, const platform::db::Value& value);

  // The buffer takes the dataset's current row (browse state).
  void Resync();
  // The buffer takes `values` (browse state): the owner shows a record it
  // keeps itself.
  void LoadRecord(const QMap<QString, platform::db::Value>& values);
  // Into edit state; answers whether the record is now edited or inserted.
  bool Edit();
  // A new record with `defaults` (insert state).
  void Append(const QMap<QString, platform::db::Value>& defaults = {});
  // The linked controls write what they hold into the buffer. A control that
  // refuses its text raises platform::Abort (after telling the user).
  void UpdateRecord();
  // UpdateRecord, then the record returns to browse state with the values in
  // the buffer (the owner writes them). A control's refusal raises and leaves
  // the record in its edit state.
  void Post();
  // Drops the change: browse state with the dataset's current row.
  void Cancel();

 signals:
  void stateChanged();

 private:
  friend class TFieldDataLink;
  void setState(State s);
  void dataChanged(const QString& fieldName);  // empty: the whole record

  platform::db::Dataset* dataset_ = nullptr;
  bool autoEdit_ = true;
  bool readOnly_ = false;
  State state_ = State::Browse;
  QMap<QString, platform::db::Value> buffer_;    // by upper-case field name
  QMap<QString, platform::db::Value> original_;  // the record as it was before editing
  std::vector<TFieldDataLink*> links_;
};

// One control's link to one field of a data source.
class TFieldDataLink {
 public:
  TFieldDataLink() = default;
  ~TFieldDataLink();
  TFieldDataLink(const TFieldDataLink&) = delete;
  TFieldDataLink& operator=(const TFieldDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  void setDataSource(TDataSource* source);
  const QString& FieldName() const { return fieldName_; }
  void setFieldName(const QString& name);
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool v) { readOnly_ = v; }

  // The linked field; null without an open dataset holding it.
  platform::db::Field* field() const;
  bool editing() const;
  bool canModify() const;
  // Into edit state (when the source edits by itself); answers whether the
  // field may now change.
  bool Edit();
  // The control's value changed: it is written at the next UpdateRecord.
  void Modified() { modified_ = true; }
  bool isModified() const { return modified_; }
  // The field's value is shown again in the control.
  void Reset();
  // Writes the control's value when it was modified (may raise).
  void UpdateRecord();

  std::function<void()> OnDataChange;
  std::function<void()> OnEditingChange;
  std::function<void()> OnUpdateData;

 private:
  friend class TDataSource;
  TDataSource* source_ = nullptr;
  QString fieldName_;
  bool readOnly_ = false;
  bool modified_ = false;
  bool editing_ = false;
};

}  // namespace controls::dateedit
