// The data set layer: TDataSet with its states and cursor, its fields, the
// data source and the data links through which data-aware controls follow it.
// Knows nothing of widgets.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "rtl/Classes.h"

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };
enum TFieldType { ftUnknown, ftString, ftSmallint, ftInteger, ftFloat, ftMemo, ftBlob };

class TDataSet;
class TDataSource;

class TField {
public:
    TField(TDataSet* dataSet, int index, const engine::FieldDef& def);

    TDataSet* DataSet() const { return dataSet_; }
    int Index() const { return index_; }
    const std::string& FieldName() const { return def_.name; }
    const std::string& DisplayName() const { return def_.name; }
    TFieldType DataType() const;
    int Size() const { return def_.size; }  // characters of a text field
    bool Required() const { return def_.required; }
    int DisplayWidth() const;               // characters
    // Whether the user may type into it: the data set can be changed and the
    // field holds plain text or a number.
    bool CanModify() const;

    // The value in the active record: the working copy while editing or
    // inserting, the key record in dsSetKey, else the current record.
    bool IsNull() const;
    std::string AsString() const;
    // Converts and stores into the active record; sets the modified flag.
    // Text is cut to Size(); an empty text clears the field. Conversion
    // failures raise EDatabaseError without the data set's name in front;
    // outside edit, insert and dsSetKey it fails with "Dataset not in edit or
    // insert mode".
    void SetAsString(const std::string& text);

    // The stored form of `text` for this field, as SetAsString would store it.
    engine::Value Convert(const std::string& text) const;

private:
    TDataSet* dataSet_;
    int index_;
    engine::FieldDef def_;
};

// The link between one data-aware control and a data source.
class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const;   // linked through an enabled source to an open data set
    bool Editing() const;  // the data set is in edit or insert

    // Rows this control shows; the data set keeps a window of the largest.
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int count);
    int ActiveRecord() const;  // row of the current record in the window, -1 without one
    int RecordCount() const;   // rows filled in the window

    // Asks the data set for the edit state (AutoEdit); false when it did not get it.
    bool Edit();

    // Notifications from the data set, through the data source.
    virtual void ActiveChanged() {}           // opened or closed; the fields may differ
    virtual void DataSetChanged() {}          // the window's rows were read again
    // The current record moved by `distance` records (0 when only the
    // end-of-data or begin-of-data flag changed); the window may have shifted.
    virtual void DataSetScrolled(int /*distance*/) {}
    virtual void RecordChanged(TField* /*field*/) {}   // a value of the active record changed (null: all)
    virtual void EditingChanged() {}          // entered or left edit or insert
    virtual void UpdateData() {}              // write pending control text into the record

private:
    friend class TDataSource;
    TDataSource* dataSource_ = nullptr;
    int bufferCount_ = 1;
};

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool on) { autoEdit_ = on; }
    bool Enabled() const { return enabled_; }
    // A disabled source hides its data set from its links (they see it closed).
    void SetEnabled(bool on);
    // dsInactive without an open data set, else the data set's state.
    TDataSetState State() const;
    // AutoEdit: puts a browsing data set into edit.
    void Edit();

private:
    friend class TDataLink;
    friend class TDataSet;
    TDataSet* dataSet_ = nullptr;
    bool autoEdit_ = true;
    bool enabled_ = true;
    std::vector<TDataLink*> links_;
};

class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;

    TDataSetState State() const { return state_; }
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active);  // while loading only recorded until Loaded()
    void Open();
    void Close();

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);  // returns the records actually moved
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void Refresh();

    void CheckBrowseMode();  // post when modified, else cancel; fails when closed
    void UpdateRecord();     // links write their pending text into the record

    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool Modified() const { return modified_; }
    bool IsEmpty() const;
    bool CanModify() const;

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const { return fields_.at(static_cast<std::size_t>(index)).get(); }
    TField* FindField(const std::string& name) const;   // case-insensitive
    TField* FieldByName(const std::string& name) const; // "Field '%s' not found"

    // The window of buffered records around the current one.
    int WindowCount() const;   // rows filled
    int ActiveRow() const;     // row of the current record, -1 without one
    // A value of a window row as text; the working copy for the current row.
    std::string RowText(int row, int fieldIndex) const;

    // Messages of the component itself: "Table1: <text>".
    [[noreturn]] void DatabaseError(const std::string& message) const;

    // --- for fields and links ---
    engine::Value& ActiveValue(int fieldIndex);
    const engine::Value& ActiveValue(int fieldIndex) const;
    void SetModified() { modified_ = true; }
    void NotifyFieldChanged(TField* field);

protected:
    // The storage behind the data set, given by the subclass at open.
    virtual std::unique_ptr<engine::Table> OpenStorage() = 0;
    engine::Table* Storage() const { return storage_.get(); }
    void Loaded() override;

    // The rows the window holds at most: the largest BufferCount of the links.
    int WindowSize() const;
    // Makes `target` current (none: the data set shows no record) and reads
    // the window around it with the record in row `row`, as far as the
    // records before and after it allow. Clears both flags, or sets both
    // when there is no record. Tells the links unless `notify` is false.
    void Resync(const std::optional<engine::Row>& target, int row, bool notify = true);
    // The record at `rowid`, else the one at or after `position`, else the
    // one before it.
    std::optional<engine::Row> FindAround(std::optional<std::int64_t> rowid, const engine::Row* position);
    // Moves the cursor by `distance` records within and past the window.
    int Step(int distance);
    void DropReadAhead();
    bool HasRecord() const;          // a stored record is current
    const engine::Row* CurrentRow() const;
    int RealRowCount() const;        // window rows that are stored records

    enum class Notice { Active, Changed, Scrolled, Editing };
    void Notify(Notice notice, int distance = 0);
    // Tells every link of every enabled source.
    template <class Tell> void ForEachLink(Tell tell);
    void ReleaseLock() noexcept;

    friend class TDataSource;
    friend class TDataLink;
    void BufferCountChanged();

    TDataSetState state_ = dsInactive;
    bool eof_ = true;
    bool bof_ = true;
    bool modified_ = false;
    bool streamedActive_ = false;
    std::vector<std::unique_ptr<TField>> fields_;
    std::unique_ptr<engine::Table> storage_;
    std::vector<engine::Row> window_;  // the buffered rows, in index order
    int activeRow_ = -1;
    // A walk forward one record at a time (printing, a held arrow key) reads
    // a batch of the rows after the window at once, and its next steps take
    // them from here instead of a query each. Only forward moves keep them:
    // every other change of the window, every write, re-read and close drops
    // them.
    std::deque<engine::Row> ahead_;
    bool walking_ = false;  // the last step forward went past the window's edge
    engine::Row working_;              // the record being edited or inserted
    engine::Row key_;                  // the key record of dsSetKey
    // In edit: the record as the engine read it when it took the lock. It
    // names the record to the engine's writes (its rowid and key), not the
    // working copy, whose key the user may be changing.
    std::optional<engine::Row> lockedRecord_;
    // In insert: the record that was current before it (none after an
    // append or on a table without records) and whether it was an append.
    std::optional<engine::Row> insertAnchor_;
    bool appending_ = false;
    std::vector<TDataSource*> sources_;
};

class TTable : public TDataSet {
public:
    explicit TTable(TComponent* owner);
    ~TTable() override;

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(std::string name);  // only while closed, as SetTableName
    const std::string& TableName() const { return tableName_; }
    void SetTableName(std::string name);  // "Cannot perform this operation on an open dataset"

    int IndexFieldCount() const;
    // Moves to the first record whose first key field is >= keyValues[0]
    // (the last record when every key is smaller), shown in the middle row.
    void FindNearest(const std::vector<std::string>& keyValues);

    // The data folder that DatabaseName names (".\\banco" -> "./banco"); a
    // name that is no folder path (an alias) fails, as aliases are unknown here.
    std::string DataFolder() const;

protected:
    std::unique_ptr<engine::Table> OpenStorage() override;

private:
    std::string databaseName_;
    std::string tableName_;
};
