// The data set's changes: insert and append a new record, edit the current
// one under the engine's record lock, post, cancel and delete.
#include "data/DB.h"
#include "data/DBShared.h"
#include "rtl/SysUtils.h"

using namespace data_detail;

namespace {

// A null and an empty text both count as blank. A text of spaces, a zero or an empty blob counts
// as a value and satisfies a required field.
bool IsBlank(const engine::Value& v) {
    return v.IsNull() || (v.kind == engine::Value::Kind::Text && v.text.empty());
}

}  // namespace

// Opens a blank row in the window in front of the current record. The new record exists only in
// window_ and working_ until Post hands its values to the storage.
void TDataSet::Insert() {
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(kReadOnly);
    const int size = WindowSize();
    insertAnchor_.reset();
    // Cancel returns to this record. It is a copy because the row itself can fall off the end of
    // the window below; with no current record the anchor stays empty.
    if (const engine::Row* current = CurrentRow()) insertAnchor_ = *current;
    appending_ = false;
    // An activeRow_ of -1 means no active row, and the blank row then goes to the top.
    const int at = activeRow_ < 0 ? 0 : activeRow_;
    working_ = BlankRow(FieldCount());
    window_.insert(window_.begin() + at, working_);
    // The window keeps its size, so the last row gives way. With five full rows and active row 2,
    // the blank takes index 2, the old rows 2 and 3 move to 3 and 4, and the old row 4 drops out.
    if (static_cast<int>(window_.size()) > size) window_.resize(static_cast<std::size_t>(size));
    activeRow_ = at;
    state_ = dsInsert;
    modified_ = false;
    Notify(Notice::Editing);
    Notify(Notice::Changed);
}

void TDataSet::Append() {
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(kReadOnly);
    const int size = WindowSize();
    // One place stays free for the blank row. A window of 5 reads the last 4 records and the new
    // row becomes index 4; a window of 1 holds the blank row alone.
    std::vector<engine::Row> rows = size > 1 ? storage_->Last(size - 1) : std::vector<engine::Row>{};
    insertAnchor_.reset();
    // With no anchor set, this flag sends Cancel to the table's last record.
    appending_ = true;
    working_ = BlankRow(FieldCount());
    rows.push_back(working_);
    window_ = std::move(rows);
    activeRow_ = static_cast<int>(window_.size()) - 1;
    eof_ = true;
    bof_ = false;
    state_ = dsInsert;
    modified_ = false;
    Notify(Notice::Editing);
    Notify(Notice::Changed);
}

void TDataSet::Edit() {
    if (state_ == dsEdit || state_ == dsInsert) return;
    // With no record to edit, the request turns into an insert.
    if (!Active() || IsEmpty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(kReadOnly);
    // The engine re-reads the record once it holds the lock, and fails when
    // another program holds it or the record is gone.
    engine::Row fresh = storage_->Lock(window_[static_cast<std::size_t>(activeRow_)]);
    // This copy stays as it was read under the lock, and Post passes it to Update as the record
    // being replaced.
    lockedRecord_ = fresh;
    window_[static_cast<std::size_t>(activeRow_)] = fresh;
    working_ = std::move(fresh);
    state_ = dsEdit;
    modified_ = false;
    Notify(Notice::Editing);
    NotifyFieldChanged(nullptr);
}

// The state changes only after the storage has taken the record. An exception from the
// required-field check or from the storage leaves the data set in dsEdit or dsInsert with working_
// intact.
void TDataSet::Post() {
    if (state_ != dsEdit && state_ != dsInsert) DatabaseError(kNotEditing);
    UpdateRecord();
    for (const auto& field : fields_)
        if (field->Required() && IsBlank(working_.values.at(static_cast<std::size_t>(field->Index()))))
            throw EDatabaseError(Format("Field '%s' must have a value", field->DisplayName().c_str()));
    // An edited record keeps its rowid; an insert takes the one the storage returns.
    std::int64_t rowid = working_.rowid;
    if (state_ == dsEdit) {
        storage_->Update(*lockedRecord_, working_.values);
        ReleaseLock();
    } else {
        rowid = storage_->Insert(working_.values);
    }
    // Both the position and the row index are saved here because the window and activeRow_ are
    // reset before Resync needs them.
    const engine::Row position = working_;
    const int row = activeRow_;
    state_ = dsBrowse;
    modified_ = false;
    insertAnchor_.reset();
    appending_ = false;
    window_.clear();  // the pending row must not linger while the window is read again
    activeRow_ = -1;
    Notify(Notice::Editing);
    Resync(FindAround(rowid, &position), row);
}

// Drops the pending record and picks the one to stand on: the edited record, the record an insert
// started from, or the last or first one in the table. The target stays empty when the table has
// no record.
void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    const int row = activeRow_;
    std::optional<engine::Row> target;
    if (state_ == dsEdit) {
        ReleaseLock();
        const engine::Row position = window_[static_cast<std::size_t>(activeRow_)];
        state_ = dsBrowse;
        target = FindAround(position.rowid, &position);
    } else {
        const std::optional<engine::Row> anchor = std::move(insertAnchor_);
        const bool appended = appending_;
        state_ = dsBrowse;
        if (anchor) target = FindAround(anchor->rowid, &*anchor);
        else if (appended) {
            std::vector<engine::Row> last = storage_->Last(1);
            if (!last.empty()) target = std::move(last.front());
        } else {
            // An insert into a table that had no record: whatever another
            // program may have added since is read from the start.
            std::vector<engine::Row> first = storage_->First(1);
            if (!first.empty()) target = std::move(first.front());
        }
    }
    modified_ = false;
    insertAnchor_.reset();
    appending_ = false;
    working_ = {};
    window_.clear();
    activeRow_ = -1;
    Notify(Notice::Editing);
    Resync(target, row);
}

void TDataSet::Delete() {
    if (!Active()) DatabaseError(kClosed);
    // A record still being inserted is not in the storage, so deleting it means cancelling it.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty()) DatabaseError(kEmpty);
    const engine::Row position = window_[static_cast<std::size_t>(activeRow_)];
    // The delete comes before ReleaseLock, so a record being edited is still locked while it is
    // removed.
    storage_->Delete(position);  // a record already gone is no error
    const bool wasEditing = state_ == dsEdit;
    ReleaseLock();
    const int row = activeRow_;
    state_ = dsBrowse;
    modified_ = false;
    working_ = {};
    window_.clear();
    activeRow_ = -1;
    if (wasEditing) Notify(Notice::Editing);
    // The rowid is gone with the record, so only the old position guides the search for a
    // neighbour.
    Resync(FindAround(std::nullopt, &position), row);
}
