// The data set's cursor: open and close, the links told of each change, the
// window of rows around the current record, the moves, the active values.
#include <algorithm>
#include <cctype>
#include <utility>

#include "data/DB.h"
#include "data/DBShared.h"
#include "rtl/SysUtils.h"

using namespace data_detail;

namespace {

// Only ASCII letters fold: "Nome" equals "NOME", while bytes from 0x80 up must match exactly.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 0x80) x = static_cast<unsigned char>(std::tolower(x));
        if (y < 0x80) y = static_cast<unsigned char>(std::tolower(y));
        if (x != y) return false;
    }
    return true;
}

// One shared object, because the writable ActiveValue recognises "no record" by this address, not
// by the value being null.
const engine::Value& NullValue() {
    static const engine::Value null;
    return null;
}

}  // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
    // Closing comes while the sources are still attached, so their links hear of it. The loop
    // below then tells them again once DataSet() gives null, the links of disabled sources
    // included.
    Close();
    const std::vector<TDataSource*> sources = sources_;
    sources_.clear();
    for (TDataSource* source : sources) {
        source->dataSet_ = nullptr;
        const std::vector<TDataLink*> links = source->links_;
        for (TDataLink* link : links) link->ActiveChanged();
    }
}

void TDataSet::DatabaseError(const std::string& message) const {
    if (Name().empty()) throw EDatabaseError(message);
    throw EDatabaseError(Name() + ": " + message);
}

void TDataSet::SetActive(bool active) {
    if (Loading()) {
        streamedActive_ = active;
        return;
    }
    if (active) Open();
    else Close();
}

void TDataSet::Loaded() {
    if (streamedActive_) {
        // Cleared before Open, so a failing open is not tried again by a later Loaded().
        streamedActive_ = false;
        Open();
    }
}

// Links of disabled sources count too, so enabling a source needs no new read. Links showing 1, 10
// and 4 rows give 10; without links the window holds one row.
int TDataSet::WindowSize() const {
    int size = 1;
    for (const TDataSource* source : sources_)
        for (const TDataLink* link : source->links_) size = std::max(size, link->BufferCount());
    return size;
}

// Copies of the lists: a link may leave its source while it is told.
template <class Tell> void TDataSet::ForEachLink(Tell tell) {
    // The copies hold plain pointers: a callback may detach a link, but must not destroy a link or
    // source that is still to be visited.
    const std::vector<TDataSource*> sources = sources_;
    for (TDataSource* source : sources) {
        if (!source->Enabled()) continue;
        const std::vector<TDataLink*> links = source->links_;
        for (TDataLink* link : links) tell(link);
    }
}

void TDataSet::Notify(Notice notice, int distance) {
    // The links hear of every change of the window: of them only a move
    // forward keeps the rows read ahead of it.
    if (notice != Notice::Scrolled || distance < 0) DropReadAhead();
    // While a key is being filled in, the controls hear nothing and keep showing the rows they
    // had. The rows read ahead are dropped before this test, so that happens in dsSetKey as well.
    if (state_ == dsSetKey) return;
    ForEachLink([&](TDataLink* link) {
        switch (notice) {
        case Notice::Active: link->ActiveChanged(); break;
        case Notice::Changed: link->DataSetChanged(); break;
        case Notice::Scrolled: link->DataSetScrolled(distance); break;
        case Notice::Editing: link->EditingChanged(); break;
        }
    });
}

void TDataSet::NotifyFieldChanged(TField* field) {
    if (state_ == dsSetKey) return;
    ForEachLink([&](TDataLink* link) { link->RecordChanged(field); });
}

// Does nothing without a lock. It needs the storage, so Close() calls it before letting the table
// go.
void TDataSet::ReleaseLock() noexcept {
    if (!lockedRecord_) return;
    const std::int64_t rowid = lockedRecord_->rowid;
    // Forgotten before the unlock is tried, so a failure there leaves no record of a lock behind.
    lockedRecord_.reset();
    try {
        if (storage_) storage_->Unlock(rowid);
    } catch (...) {
        // The lock goes with the table's lock file at close anyway.
    }
}

// During an insert the active row is the pending new one, which has no stored record behind it;
// RealRowCount leaves out the same row.
bool TDataSet::HasRecord() const {
    if (activeRow_ < 0 || activeRow_ >= static_cast<int>(window_.size())) return false;
    return state_ != dsInsert;
}

const engine::Row* TDataSet::CurrentRow() const {
    return HasRecord() ? &window_[static_cast<std::size_t>(activeRow_)] : nullptr;
}

int TDataSet::RealRowCount() const {
    return static_cast<int>(window_.size()) - (state_ == dsInsert ? 1 : 0);
}

// A closed data set counts as empty; one with a pending insert does not, even when the table has
// no records.
bool TDataSet::IsEmpty() const { return !Active() || (RealRowCount() == 0 && state_ != dsInsert); }

bool TDataSet::CanModify() const { return Active() && storage_ && !storage_->ReadOnly(); }

int TDataSet::WindowCount() const { return Active() ? static_cast<int>(window_.size()) : 0; }

int TDataSet::ActiveRow() const { return Active() ? activeRow_ : -1; }

std::string TDataSet::RowText(int row, int fieldIndex) const {
    if (!Active() || row < 0 || row >= static_cast<int>(window_.size()) || fieldIndex < 0 ||
        fieldIndex >= FieldCount())
        return {};
    // The window row keeps the values as read during an edit, so the current row must come from
    // the working copy to show what has been entered.
    const engine::Row& source =
        (row == activeRow_ && (state_ == dsEdit || state_ == dsInsert)) ? working_ : window_[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(fieldIndex) >= source.values.size()) return {};
    return ValueText(source.values[static_cast<std::size_t>(fieldIndex)]);
}

engine::Value& TDataSet::ActiveValue(int fieldIndex) {
    // Only the editing states may write; the browse value is handed out for
    // reading, and without a record a scratch null stands in.
    static engine::Value scratch;
    // The const view selects the other overload; without it this method would call itself without
    // end.
    const engine::Value& value = std::as_const(*this).ActiveValue(fieldIndex);
    if (&value == &NullValue()) {
        // Reset on each use, since an earlier caller may have written to it. The object is shared
        // by all data sets, so the reference should not be kept.
        scratch = engine::Value::Null();
        return scratch;
    }
    return const_cast<engine::Value&>(value);
}

const engine::Value& TDataSet::ActiveValue(int fieldIndex) const {
    const auto i = static_cast<std::size_t>(fieldIndex);
    switch (state_) {
    // An index out of range throws from at() here and in the cases below; only the null given
    // without a record ignores the index.
    case dsSetKey: return key_.values.at(i);
    case dsEdit:
    case dsInsert: return working_.values.at(i);
    default: break;
    }
    if (HasRecord()) return window_[static_cast<std::size_t>(activeRow_)].values.at(i);
    return NullValue();
}

TField* TDataSet::FindField(const std::string& name) const {
    for (const auto& field : fields_)
        if (SameText(field->FieldName(), name)) return field.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& name) const {
    TField* field = FindField(name);
    if (!field) DatabaseError(Format("Field '%s' not found", name.c_str()));
    return field;
}

// --- open and close

void TDataSet::Open() {
    if (Active()) return;
    // Whatever can fail, such as opening the table or reading the first rows, works on locals, so
    // an exception leaves the data set closed and its members untouched. WindowSize() already
    // works here because it asks only the links.
    std::unique_ptr<engine::Table> storage = OpenStorage();
    std::vector<std::unique_ptr<TField>> fields;
    const auto& defs = storage->Fields();
    for (std::size_t i = 0; i < defs.size(); ++i)
        fields.push_back(std::make_unique<TField>(this, static_cast<int>(i), defs[i]));
    std::vector<engine::Row> rows = storage->First(WindowSize());

    storage_ = std::move(storage);
    fields_ = std::move(fields);
    window_ = std::move(rows);
    activeRow_ = window_.empty() ? -1 : 0;
    bof_ = true;
    // With one record Eof is still false: it turns true only when a move forward finds nothing
    // more.
    eof_ = window_.empty();
    modified_ = false;
    insertAnchor_.reset();
    appending_ = false;
    state_ = dsBrowse;
    Notify(Notice::Active);
}

void TDataSet::Close() {
    if (!Active()) return;
    // Taken before the state changes, as it decides on the Editing notice below. A pending edit or
    // insert is dropped, not posted.
    const bool wasEditing = state_ == dsEdit || state_ == dsInsert;
    state_ = dsInactive;
    ReleaseLock();
    storage_.reset();
    // The fields are destroyed ahead of both notices, so a link must not follow a TField pointer
    // it kept from before.
    fields_.clear();
    window_.clear();
    activeRow_ = -1;
    working_ = {};
    key_ = {};
    insertAnchor_.reset();
    appending_ = false;
    modified_ = false;
    eof_ = bof_ = true;
    if (wasEditing) Notify(Notice::Editing);
    Notify(Notice::Active);
}

// --- the browse-mode rule

void TDataSet::UpdateRecord() {
    if (state_ != dsEdit && state_ != dsInsert) DatabaseError(kNotEditing);
    ForEachLink([](TDataLink* link) { link->UpdateData(); });
}

void TDataSet::CheckBrowseMode() {
    if (!Active()) DatabaseError(kClosed);
    if (state_ == dsEdit || state_ == dsInsert) {
        // Text still pending in a control may be what sets modified_, so the links write first;
        // testing the flag earlier would cancel such a change.
        UpdateRecord();
        if (modified_) Post();
        else Cancel();
    }
}

// --- the window

void TDataSet::Resync(const std::optional<engine::Row>& target, int row, bool notify) {
    if (!target) {
        window_.clear();
        activeRow_ = -1;
        eof_ = bof_ = true;
        if (notify) Notify(Notice::Changed);
        return;
    }
    const int size = WindowSize();
    row = std::clamp(row, 0, size - 1);
    std::vector<engine::Row> before = storage_->Before(*target, row);
    // Rows missing above are made up below: with size 5 and row 2, the first record of the table
    // has none before it and asks for four after.
    std::vector<engine::Row> after = storage_->After(*target, size - 1 - static_cast<int>(before.size()));
    const int filled = static_cast<int>(before.size() + after.size()) + 1;
    // With size 5, row 2 and one record after the target, 2 + 1 + 1 = 4 rows are filled. One more
    // is read above, and the target ends in row 3. When fewer than `row` records came before, the
    // start of the table is reached and nothing is left to read there.
    if (filled < size && static_cast<int>(before.size()) == row) {
        // Too few records follow: the record moves down to fill the rows above.
        std::vector<engine::Row> more = storage_->Before(before.empty() ? *target : before.front(), size - filled);
        before.insert(before.begin(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    std::vector<engine::Row> window;
    window.reserve(static_cast<std::size_t>(size));
    for (auto& r : before) window.push_back(std::move(r));
    activeRow_ = static_cast<int>(window.size());
    // The target goes in as handed over, so a caller that wants fresh values rereads it first, as
    // Refresh does through FindAround.
    window.push_back(*target);
    for (auto& r : after) window.push_back(std::move(r));
    window_ = std::move(window);
    eof_ = bof_ = false;
    if (notify) Notify(Notice::Changed);
}

std::optional<engine::Row> TDataSet::FindAround(std::optional<std::int64_t> rowid, const engine::Row* position) {
    if (rowid) {
        // The rowid comes first so that a record whose key has changed is still followed to its
        // new place.
        if (auto row = storage_->Reread(*rowid)) return row;
    }
    if (position) {
        // The fallback when the record is gone: with keys 10, 20 and 30, a lost 20 leads to 30 and
        // a lost 30 leads to 20.
        std::vector<engine::Row> rows = storage_->AtOrAfter(*position, 1);
        if (!rows.empty()) return std::move(rows.front());
        rows = storage_->Before(*position, 1);
        if (!rows.empty()) return std::move(rows.back());
    }
    return std::nullopt;
}

void TDataSet::BufferCountChanged() {
    if (!Active() || !storage_ || state_ == dsSetKey) return;
    const int size = WindowSize();
    if (state_ == dsInsert) {
        // The pending new row has no place in the index yet: only trim now;
        // the window grows again once the insert ends.
        while (static_cast<int>(window_.size()) > size) {
            // Rows go from the bottom until the pending row is last, then from the top, so that
            // row itself stays. Five rows with row 3 active, cut to two, lose one below and two
            // above, leaving it in row 1.
            if (activeRow_ < static_cast<int>(window_.size()) - 1) window_.pop_back();
            else {
                window_.erase(window_.begin());
                --activeRow_;
            }
        }
        Notify(Notice::Changed);
        return;
    }
    // This compares the rows filled, so a table with fewer records than the window holds is read
    // again at each call.
    if (static_cast<int>(window_.size()) == size) return;
    const engine::Row* current = CurrentRow();
    if (!current) return;  // no record: nothing to show either way
    // A new window size moves no cursor: the flags stay, and the links hear
    // of the window only once they hold again.
    const bool keepEof = eof_, keepBof = bof_;
    engine::Row target = *current;
    // The record keeps its row if that still exists, else takes the last: row 8 of ten becomes row
    // 4 of five.
    Resync(target, std::min(activeRow_, size - 1), false);
    eof_ = keepEof;
    bof_ = keepBof;
    // This notice also drops the rows read ahead, which followed the last row of the old window.
    Notify(Notice::Changed);
}

void TDataSet::DropReadAhead() {
    ahead_.clear();
    walking_ = false;
}

int TDataSet::Step(int distance) {
    // The rows a walk reads ahead at once: few enough to hold, enough that
    // the query of each batch costs its rows little.
    constexpr int kReadAhead = 128;
    const int size = WindowSize();
    // Keeps `size` rows with the current one in view: at the bottom after a
    // forward move past the edge, at the top after a backward one.
    auto trim = [&](bool forward) {
        const int n = static_cast<int>(window_.size());
        if (n <= size) return;
        // Size 5 with row 5 of six active after a forward step gives start 1: the top row goes and
        // the record sits in row 4.
        const int start = std::clamp(forward ? activeRow_ - (size - 1) : activeRow_, 0, n - size);
        // The tail is cut first, while `start` still counts from the old beginning.
        window_.erase(window_.begin() + start + size, window_.end());
        window_.erase(window_.begin(), window_.begin() + start);
        activeRow_ -= start;
    };
    int moved = 0;
    // Each pass either moves the cursor inside the window or adds rows at its edge for the next
    // pass to move onto. `moved` carries the sign of `distance`.
    while (moved != distance && !window_.empty()) {
        const bool forward = distance > moved;
        const int remaining = forward ? distance - moved : moved - distance;
        const int room = forward ? static_cast<int>(window_.size()) - 1 - activeRow_ : activeRow_;
        if (room > 0) {
            const int inWindow = std::min(remaining, room);
            activeRow_ += forward ? inWindow : -inWindow;
            moved += forward ? inWindow : -inWindow;
            trim(forward);
            continue;
        }
        if (forward && !ahead_.empty()) {
            // Past the window's edge onto the rows read ahead.
            const int take = std::min(remaining, static_cast<int>(ahead_.size()));
            for (int i = 0; i < take; ++i) {
                window_.push_back(std::move(ahead_.front()));
                ahead_.pop_front();
            }
            continue;
        }
        // Past the window's edge: read only as far as the move goes, but a
        // batch on a walk, the second step in a row forward past the edge.
        const bool walk = forward && distance == 1 && walking_;
        // Set after `walk` has read the old value, so the first single step past the edge reads
        // one row. The second reads 128, puts one in the window and keeps 127 for the steps that
        // follow.
        if (forward) walking_ = distance == 1;
        // A long jump goes in pieces, trimmed after each so the window stays small: 1000 records
        // with a window of 10 are read as 256, 256, 256 and 232.
        const int want = walk ? kReadAhead : std::min(remaining, std::max(size, 256));
        std::vector<engine::Row> rows =
            forward ? storage_->After(window_.back(), want) : storage_->Before(window_.front(), want);
        // Only an empty read sets the flag. A move that ends exactly on the last record leaves Eof
        // false, and the next one finds it.
        if (rows.empty()) {
            (forward ? eof_ : bof_) = true;
            break;
        }
        if (forward) {
            // Only a walk reads more rows than the move needs; otherwise `kept` is the end and
            // nothing is put aside.
            const auto kept = rows.begin() + std::min(remaining, static_cast<int>(rows.size()));
            window_.insert(window_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(kept));
            ahead_.insert(ahead_.end(), std::make_move_iterator(kept), std::make_move_iterator(rows.end()));
        } else {
            // The new rows go in above, so the index shifts with them to stay on the same record
            // until the next pass moves it.
            activeRow_ += static_cast<int>(rows.size());
            window_.insert(window_.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
    }
    return moved;
}

// --- moves

void TDataSet::First() {
    // A pending change is posted or cancelled before the rows are read, and a closed data set
    // fails here, before the storage is used.
    CheckBrowseMode();
    window_ = storage_->First(WindowSize());
    activeRow_ = window_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = window_.empty();
    Notify(Notice::Changed);
}

void TDataSet::Last() {
    CheckBrowseMode();
    window_ = storage_->Last(WindowSize());
    // An empty table gives -1, the mark for no current record.
    activeRow_ = static_cast<int>(window_.size()) - 1;
    eof_ = true;
    bof_ = window_.empty();
    Notify(Notice::Changed);
}

int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    if (distance == 0) return 0;
    if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    // Both are cleared first, as Step only sets the one for the end it runs into.
    eof_ = bof_ = false;
    const int moved = Step(distance);
    // Sent even when nothing moved: Next on the last record reports distance 0, so the links learn
    // that Eof has changed.
    Notify(Notice::Scrolled, moved);
    return moved;
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::Refresh() {
    CheckBrowseMode();
    const engine::Row* current = CurrentRow();
    if (!current) {
        // Without a current record there is no place to return to, so the table is read from the
        // start, where records may have appeared since.
        window_ = storage_->First(WindowSize());
        activeRow_ = window_.empty() ? -1 : 0;
        eof_ = bof_ = window_.empty();
        Notify(Notice::Changed);
        return;
    }
    const engine::Row position = *current;
    // The record, or its nearest neighbour if it is gone, returns to the same row where possible.
    // Both flags come back false when one is found, even if Eof was true before.
    Resync(FindAround(position.rowid, &position), activeRow_);
}
