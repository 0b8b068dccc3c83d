/*
 * Keeps a small window of rows read from an engine table, with one active row in it, and lets
 * controls show and edit that row through sources and links. Open fills the window, moves slide it
 * with Step, and Resync rebuilds it around a record after a change. Edits go to a separate working
 * row, which reaches storage only in Post, while Cancel drops it and reads the record again. The
 * state variable decides which row a field reads and writes, and Notify carries each change from
 * the dataset through its enabled sources to their links. TTable supplies the storage and a search
 * by key.
 */
#include "data/DB.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "rtl/SysUtils.h"

namespace {

const char* const kClosed = "Cannot perform this operation on a closed dataset";
const char* const kNotEditing = "Dataset not in edit or insert mode";
const char* const kOpen = "Cannot perform this operation on an open dataset";
const char* const kEmpty = "Cannot perform this operation on an empty dataset";
const char* const kReadOnly = "Cannot modify a read-only dataset";
const char* const kNoIndex = "No index currently active";

// Only ASCII letters are folded. Bytes from 0x80 up must match exactly, so the parts of a UTF-8
// character never go through the locale's tolower: "Nome" equals "NOME", but two accented letters
// that differ in case stay different.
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

// Post uses this for required fields. Text made only of spaces counts as a value, and so does a
// blob of length zero.
bool IsBlank(const engine::Value& v) {
    return v.IsNull() || (v.kind == engine::Value::Kind::Text && v.text.empty());
}

// The result is a view into the caller's string, so that string must outlive it.
std::string_view SkipLeadingBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// A whole decimal number, leading blanks and a sign allowed, nothing after it.
bool ParseInteger(const std::string& text, std::int64_t& out) {
    std::string_view s = SkipLeadingBlanks(text);
    // from_chars accepts a minus but not a plus, so the plus is taken off by hand.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Both tests are needed: the error code catches a number too big for 64 bits, the end pointer
    // catches leftovers such as "12x" or a trailing blank.
    return ec == std::errc() && end == s.data() + s.size();
}

bool ParseFloat(const std::string& text, double& out) {
    std::string_view s = SkipLeadingBlanks(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    // from_chars also reads "inf" and "nan" as numbers; the finite test keeps them out of the
    // table.
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// Reals are written with 15 significant digits, so 0.1 shows as 0.1 and not as its longer binary
// neighbour. A double that needs 17 digits does not survive being read as text and assigned again.
std::string ValueText(const engine::Value& v) {
    switch (v.kind) {
    case engine::Value::Kind::Null: return {};
    case engine::Value::Kind::Integer: return std::to_string(v.integer);
    case engine::Value::Kind::Real: return Format("%.15g", v.real);
    case engine::Value::Kind::Text:
    case engine::Value::Kind::Blob: return v.text;
    }
    return {};
}

// The rowid keeps its default, since the row is not in the table yet; storage gives the real one
// when it is inserted.
engine::Row BlankRow(int fieldCount) {
    engine::Row row;
    row.values.assign(static_cast<std::size_t>(fieldCount), engine::Value::Null());
    return row;
}

// One shared object whose address matters: the writable ActiveValue compares against it to tell
// "no record" from a stored null.
const engine::Value& NullValue() {
    static const engine::Value null;
    return null;
}

}  // namespace

// ---------------------------------------------------------------- TField

TField::TField(TDataSet* dataSet, int index, const engine::FieldDef& def)
    : dataSet_(dataSet), index_(index), def_(def) {}

TFieldType TField::DataType() const {
    switch (def_.kind) {
    case engine::FieldKind::Text: return ftString;
    case engine::FieldKind::SmallInt: return ftSmallint;
    case engine::FieldKind::Integer: return ftInteger;
    case engine::FieldKind::Float: return ftFloat;
    case engine::FieldKind::Memo: return ftMemo;
    case engine::FieldKind::Blob: return ftBlob;
    case engine::FieldKind::Unknown: break;
    }
    return ftUnknown;
}

// The integer widths fit the longest value with its sign: "-32768" takes 6 characters and
// "-2147483648" takes 11.
int TField::DisplayWidth() const {
    switch (def_.kind) {
    case engine::FieldKind::Text: return def_.size > 0 ? def_.size : 20;
    case engine::FieldKind::SmallInt: return 6;
    case engine::FieldKind::Integer: return 11;
    default: return 10;
    }
}

// Memo, blob and unknown fields answer false even when the dataset itself can be written.
bool TField::CanModify() const {
    switch (def_.kind) {
    case engine::FieldKind::Text:
    case engine::FieldKind::SmallInt:
    case engine::FieldKind::Integer:
    case engine::FieldKind::Float: return dataSet_->CanModify();
    default: return false;
    }
}

bool TField::IsNull() const { return dataSet_->ActiveValue(index_).IsNull(); }

std::string TField::AsString() const { return ValueText(dataSet_->ActiveValue(index_)); }

// Changes nothing in the dataset: it either returns a value that fits the field or throws
// EDatabaseError. Empty text becomes null for every kind of field, so an empty number is no error.
engine::Value TField::Convert(const std::string& text) const {
    if (text.empty()) return engine::Value::Null();
    switch (def_.kind) {
    case engine::FieldKind::Text:
        // Text that is too long is shortened, not refused; a size of 0 sets no limit.
        return engine::Value::Text(def_.size > 0 ? Utf8Left(text, static_cast<std::size_t>(def_.size)) : text);
    case engine::FieldKind::Memo:
    case engine::FieldKind::Unknown: return engine::Value::Text(text);
    case engine::FieldKind::Blob: return engine::Value::Bytes(text);
    case engine::FieldKind::SmallInt:
    case engine::FieldKind::Integer: {
        std::int64_t v = 0;
        // The conversion is a 32-bit one, so a whole number beyond it is no
        // valid integer at all; the narrower SMALLINT then checks its range.
        if (!ParseInteger(text, v) || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            throw EDatabaseError(Format("'%s' is not a valid integer value for field '%s'", text.c_str(),
                                        DisplayName().c_str()));
        // 40000 passes the 32-bit check above and fails here with the range message, while
        // 3000000000 has already failed there as no integer at all.
        if (def_.kind == engine::FieldKind::SmallInt && (v < -32768 || v > 32767))
            throw EDatabaseError(Format("%g is not a valid value for field '%s'. The allowed range is %g to %g",
                                        static_cast<double>(v), DisplayName().c_str(), -32768.0, 32767.0));
        return engine::Value::Int(v);
    }
    case engine::FieldKind::Float: {
        double v = 0;
        if (!ParseFloat(text, v))
            throw EDatabaseError(Format("'%s' is not a valid floating point value for field '%s'", text.c_str(),
                                        DisplayName().c_str()));
        return engine::Value::Real(v);
    }
    }
    return engine::Value::Text(text);
}

// The conversion runs before the value is stored, so text that cannot be converted throws and
// leaves the old value and the modified flag as they were.
void TField::SetAsString(const std::string& text) {
    const TDataSetState state = dataSet_->State();
    if (state == dsInactive) dataSet_->DatabaseError(kClosed);
    if (state == dsBrowse) dataSet_->DatabaseError(kNotEditing);
    engine::Value value = Convert(text);
    // ActiveValue picks the target by state: the working row while editing or inserting, the key
    // record during a key search.
    dataSet_->ActiveValue(index_) = std::move(value);
    if (state == dsSetKey) return;  // the key record is nobody's business but the search's
    dataSet_->SetModified();
    dataSet_->NotifyFieldChanged(this);
}

// ---------------------------------------------------------------- TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    // Leave quietly: the control is going away, nothing should call back into it.
    if (dataSource_) {
        std::erase(dataSource_->links_, this);
        // The window may keep its extra rows: moves trim it to the new size.
        dataSource_ = nullptr;
    }
}

// Both datasets involved must size their windows again, since a window is as large as its most
// demanding link. The link leaves or joins the list before BufferCountChanged runs, because
// WindowSize counts whatever the list holds at that moment.
void TDataLink::SetDataSource(TDataSource* source) {
    if (source == dataSource_) return;
    if (dataSource_) {
        std::erase(dataSource_->links_, this);
        if (TDataSet* set = dataSource_->dataSet_) set->BufferCountChanged();
    }
    dataSource_ = source;
    if (dataSource_) {
        dataSource_->links_.push_back(this);
        if (TDataSet* set = dataSource_->dataSet_) set->BufferCountChanged();
    }
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

// A disabled source makes its links look inactive even though the dataset stays open, so the row,
// count and editing queries below answer as if it were closed.
bool TDataLink::Active() const {
    return dataSource_ && dataSource_->Enabled() && dataSource_->DataSet() && dataSource_->DataSet()->Active();
}

bool TDataLink::Editing() const {
    if (!Active()) return false;
    const TDataSetState s = DataSet()->State();
    return s == dsEdit || s == dsInsert;
}

// The new count is stored before the dataset is told, as WindowSize reads it back from the link.
// Counts below 1 become 1, so a window has room for at least the current record.
void TDataLink::SetBufferCount(int count) {
    count = std::max(1, count);
    if (count == bufferCount_) return;
    bufferCount_ = count;
    if (TDataSet* set = DataSet()) set->BufferCountChanged();
}

int TDataLink::ActiveRecord() const { return Active() ? DataSet()->ActiveRow() : -1; }

int TDataLink::RecordCount() const { return Active() ? DataSet()->WindowCount() : 0; }

// The source may decline, for example with automatic editing off, so the answer comes from the
// state afterwards and not from the request.
bool TDataLink::Edit() {
    if (dataSource_ && !Editing()) dataSource_->Edit();
    return Editing();
}

// ---------------------------------------------------------------- TDataSource

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

// The source leaves the dataset first. Each link then loses its pointer before it is told, so a
// link that asks Active during the call gets false and does not reach into the dying source.
TDataSource::~TDataSource() {
    if (dataSet_) {
        std::erase(dataSet_->sources_, this);
        dataSet_ = nullptr;
    }
    const std::vector<TDataLink*> links = links_;
    links_.clear();
    for (TDataLink* link : links) {
        link->dataSource_ = nullptr;
        link->ActiveChanged();
    }
}

// The old dataset drops this source before it counts its window again, and the new one gains it
// before counting. The links are told last, through a copy of the list, because a link may leave
// during the call.
void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_) {
        std::erase(dataSet_->sources_, this);
        dataSet_->BufferCountChanged();
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->sources_.push_back(this);
        dataSet_->BufferCountChanged();
    }
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) link->ActiveChanged();
}

void TDataSource::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) link->ActiveChanged();
}

TDataSetState TDataSource::State() const { return dataSet_ ? dataSet_->State() : dsInactive; }

// Without a dataset State gives dsInactive, so the test for dsBrowse also guards the pointer.
void TDataSource::Edit() {
    if (autoEdit_ && State() == dsBrowse) dataSet_->Edit();
}

// ---------------------------------------------------------------- TDataSet

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

// Close has already set the inactive state, so links told here find nothing open, even those whose
// source still waits for its pointer to be cleared.
TDataSet::~TDataSet() {
    Close();
    const std::vector<TDataSource*> sources = sources_;
    sources_.clear();
    for (TDataSource* source : sources) {
        source->dataSet_ = nullptr;
        const std::vector<TDataLink*> links = source->links_;
        for (TDataLink* link : links) link->ActiveChanged();
    }
}

// It does not return, and callers rely on that: the code after a call runs only when the check
// passed. A named dataset puts its name in front, as in "Table1: No index currently active".
void TDataSet::DatabaseError(const std::string& message) const {
    if (Name().empty()) throw EDatabaseError(message);
    throw EDatabaseError(Name() + ": " + message);
}

// During loading the wish is only remembered and Loaded acts on it, so opening does not depend on
// the order in which the properties arrive. The last value set wins.
void TDataSet::SetActive(bool active) {
    if (Loading()) {
        streamedActive_ = active;
        return;
    }
    if (active) Open();
    else Close();
}

// The flag is cleared before Open, so a failed open is not tried again by a second call.
void TDataSet::Loaded() {
    if (streamedActive_) {
        streamedActive_ = false;
        Open();
    }
}

// The largest buffer count among the links wins: links of 5 and 12 rows give 12. Links of disabled
// sources count too, and a dataset without links keeps one row.
int TDataSet::WindowSize() const {
    int size = 1;
    for (const TDataSource* source : sources_)
        for (const TDataLink* link : source->links_) size = std::max(size, link->BufferCount());
    return size;
}

// Copies of the lists: a link may leave its source while it is told.
template <class Tell> void TDataSet::ForEachLink(Tell tell) {
    const std::vector<TDataSource*> sources = sources_;
    for (TDataSource* source : sources) {
        if (!source->Enabled()) continue;
        const std::vector<TDataLink*> links = source->links_;
        for (TDataLink* link : links) tell(link);
    }
}

// Silent during a key search, since the values then being set belong to the key record and not to
// what the controls show. The distance is used only by the scroll notice.
void TDataSet::Notify(Notice notice, int distance) {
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

// A null field means that any field of the record may have changed; Edit sends that after reading
// the record again.
void TDataSet::NotifyFieldChanged(TField* field) {
    if (state_ == dsSetKey) return;
    ForEachLink([&](TDataLink* link) { link->RecordChanged(field); });
}

// The locked record is forgotten before the unlock is tried, so a second call does nothing even if
// the first attempt failed. It must run while the storage still exists, which is why Close calls
// it before dropping the table.
void TDataSet::ReleaseLock() noexcept {
    if (!lockedRecord_) return;
    const std::int64_t rowid = lockedRecord_->rowid;
    lockedRecord_.reset();
    try {
        if (storage_) storage_->Unlock(rowid);
    } catch (...) {
        // The lock goes with the table's lock file at close anyway.
    }
}

// During an insert the active row is only a placeholder in the window, not a stored record.
bool TDataSet::HasRecord() const {
    if (activeRow_ < 0 || activeRow_ >= static_cast<int>(window_.size())) return false;
    return state_ != dsInsert;
}

// The pointer goes into the window and dies when the window is rebuilt, so callers copy the row
// before they call Resync.
const engine::Row* TDataSet::CurrentRow() const {
    return HasRecord() ? &window_[static_cast<std::size_t>(activeRow_)] : nullptr;
}

// A window of 5 rows during an insert holds 4 records and the new row.
int TDataSet::RealRowCount() const {
    return static_cast<int>(window_.size()) - (state_ == dsInsert ? 1 : 0);
}

// A pending insert counts as not empty although the table may hold no record; a closed dataset
// counts as empty.
bool TDataSet::IsEmpty() const { return !Active() || (RealRowCount() == 0 && state_ != dsInsert); }

bool TDataSet::CanModify() const { return Active() && storage_ && !storage_->ReadOnly(); }

int TDataSet::WindowCount() const { return Active() ? static_cast<int>(window_.size()) : 0; }

int TDataSet::ActiveRow() const { return Active() ? activeRow_ : -1; }

std::string TDataSet::RowText(int row, int fieldIndex) const {
    if (!Active() || row < 0 || row >= static_cast<int>(window_.size()) || fieldIndex < 0 ||
        fieldIndex >= FieldCount())
        return {};
    // The window keeps the row as it was read, so the active row must come from the working copy
    // while editing, or a grid would not show what has just been entered.
    const engine::Row& source =
        (row == activeRow_ && (state_ == dsEdit || state_ == dsInsert)) ? working_ : window_[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(fieldIndex) >= source.values.size()) return {};
    return ValueText(source.values[static_cast<std::size_t>(fieldIndex)]);
}

engine::Value& TDataSet::ActiveValue(int fieldIndex) {
    // Only the editing states may write; the browse value is handed out for
    // reading, and without a record a scratch null stands in.
    static engine::Value scratch;
    const engine::Value& value = std::as_const(*this).ActiveValue(fieldIndex);
    // The scratch value is set to null on each call, so something written to it earlier cannot
    // show up as field data. It also keeps the shared null from being written to.
    if (&value == &NullValue()) {
        scratch = engine::Value::Null();
        return scratch;
    }
    return const_cast<engine::Value&>(value);
}

// A field index out of range throws std::out_of_range where there is a row to read. Closed or
// without a record, the shared null is returned and the index is not checked.
const engine::Value& TDataSet::ActiveValue(int fieldIndex) const {
    const auto i = static_cast<std::size_t>(fieldIndex);
    switch (state_) {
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

// For callers that cannot go on without the field: it throws where FindField returns null.
TField* TDataSet::FieldByName(const std::string& name) const {
    TField* field = FindField(name);
    if (!field) DatabaseError(Format("Field '%s' not found", name.c_str()));
    return field;
}

// --- open and close

void TDataSet::Open() {
    if (Active()) return;
    std::unique_ptr<engine::Table> storage = OpenStorage();
    std::vector<std::unique_ptr<TField>> fields;
    const auto& defs = storage->Fields();
    for (std::size_t i = 0; i < defs.size(); ++i)
        fields.push_back(std::make_unique<TField>(this, static_cast<int>(i), defs[i]));
    std::vector<engine::Row> rows = storage->First(WindowSize());

    // Everything that can fail in storage came before this and went into locals, so a failed open
    // leaves the dataset closed. From here on the results are only moved into place.
    storage_ = std::move(storage);
    fields_ = std::move(fields);
    window_ = std::move(rows);
    activeRow_ = window_.empty() ? -1 : 0;
    // Opening stands on the first record with bof_ set, while eof_ is set only for an empty table.
    // A table with one record therefore opens with eof_ false, and a first Next finds the end.
    bof_ = true;
    eof_ = window_.empty();
    modified_ = false;
    insertAnchor_.reset();
    appending_ = false;
    state_ = dsBrowse;
    Notify(Notice::Active);
}

void TDataSet::Close() {
    if (!Active()) return;
    const bool wasEditing = state_ == dsEdit || state_ == dsInsert;
    // The state changes first so that links told below see a closed dataset. A pending edit is
    // dropped here, not posted; a caller who wants it kept must post before closing.
    state_ = dsInactive;
    ReleaseLock();
    storage_.reset();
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
    // Asks the links to hand over what their controls still hold. That can assign fields and set
    // the modified flag, so the flag means something only after this call.
    if (state_ != dsEdit && state_ != dsInsert) DatabaseError(kNotEditing);
    ForEachLink([](TDataLink* link) { link->UpdateData(); });
}

// The rule before every move: a changed record is posted, an untouched edit or new row is
// cancelled. It returns with no edit pending or it throws, and if Post fails the move does not
// happen.
void TDataSet::CheckBrowseMode() {
    if (!Active()) DatabaseError(kClosed);
    if (state_ == dsEdit || state_ == dsInsert) {
        UpdateRecord();
        if (modified_) Post();
        else Cancel();
    }
}

// --- the window

void TDataSet::Resync(const std::optional<engine::Row>& target, int row, bool notify) {
    // No target means that no record was found anywhere, so the window is emptied and both end
    // flags are set.
    if (!target) {
        window_.clear();
        activeRow_ = -1;
        eof_ = bof_ = true;
        if (notify) Notify(Notice::Changed);
        return;
    }
    const int size = WindowSize();
    // The row is a wish: the place in the window where the target should stand, kept so that the
    // display does not jump.
    row = std::clamp(row, 0, size - 1);
    std::vector<engine::Row> before = storage_->Before(*target, row);
    // When fewer rows precede the target than wanted, the free places are filled from below. With
    // size 5 and row 2 on the second record, one row comes before and up to three after, and the
    // active row becomes 1.
    std::vector<engine::Row> after = storage_->After(*target, size - 1 - static_cast<int>(before.size()));
    const int filled = static_cast<int>(before.size() + after.size()) + 1;
    // With size 5 and row 2 on record 9 of 10, the reads give 7, 8 and 10, four rows in all with
    // the target. One more is read before 7, so the window is 6 to 10 and the active row 3. If the
    // rows above came up short, the start of the table was already reached and a further read
    // would find nothing.
    if (filled < size && static_cast<int>(before.size()) == row) {
        // Too few records follow: the record moves down to fill the rows above.
        std::vector<engine::Row> more = storage_->Before(before.empty() ? *target : before.front(), size - filled);
        before.insert(before.begin(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // The new window is built apart from the old one, so a failed read above leaves the window and
    // the active row as they were.
    std::vector<engine::Row> window;
    window.reserve(static_cast<std::size_t>(size));
    for (auto& r : before) window.push_back(std::move(r));
    activeRow_ = static_cast<int>(window.size());
    window.push_back(*target);
    for (auto& r : after) window.push_back(std::move(r));
    window_ = std::move(window);
    // Both flags are cleared even when the target is the first or last record. They say that a
    // move ran into an end, and callers that need them otherwise set them after this call.
    eof_ = bof_ = false;
    if (notify) Notify(Notice::Changed);
}

// Tries the record itself by rowid, then the first record at or after the position, then the
// nearest one before it. The result is empty only when none of these finds a row.
std::optional<engine::Row> TDataSet::FindAround(std::optional<std::int64_t> rowid, const engine::Row* position) {
    if (rowid) {
        if (auto row = storage_->Reread(*rowid)) return row;
    }
    if (position) {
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
            // Rows below the active one go first, then rows from the top. Five rows with the new
            // row at index 3, cut to two, lose one at the bottom and two at the top, and the new
            // row ends at index 1.
            if (activeRow_ < static_cast<int>(window_.size()) - 1) window_.pop_back();
            else {
                window_.erase(window_.begin());
                --activeRow_;
            }
        }
        Notify(Notice::Changed);
        return;
    }
    if (static_cast<int>(window_.size()) == size) return;
    const engine::Row* current = CurrentRow();
    if (!current) return;  // no record: nothing to show either way
    // A new window size moves no cursor: the flags stay, and the links hear
    // of the window only once they hold again.
    const bool keepEof = eof_, keepBof = bof_;
    // A copy, because the current row lies in the window that Resync replaces.
    engine::Row target = *current;
    Resync(target, std::min(activeRow_, size - 1), false);
    eof_ = keepEof;
    bof_ = keepBof;
    Notify(Notice::Changed);
}

// Moves by up to the distance and returns the signed count of records really passed, which is
// smaller when an end is reached. Each pass either moves inside the window or reads more rows at
// its edge, and the next pass then moves through them.
int TDataSet::Step(int distance) {
    const int size = WindowSize();
    // Keeps `size` rows with the current one in view: at the bottom after a
    // forward move past the edge, at the top after a backward one.
    auto trim = [&](bool forward) {
        const int n = static_cast<int>(window_.size());
        if (n <= size) return;
        // With size 3, records 1 to 5 loaded and record 5 active after a forward move, start is 4
        // - 2 = 2, which leaves 3, 4 and 5 with the active row at 2.
        const int start = std::clamp(forward ? activeRow_ - (size - 1) : activeRow_, 0, n - size);
        // The tail goes first, since start counts from the old beginning of the window.
        window_.erase(window_.begin() + start + size, window_.end());
        window_.erase(window_.begin(), window_.begin() + start);
        activeRow_ -= start;
    };
    int moved = 0;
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
        // Past the window's edge: read only as far as the move goes.
        const int want = std::min(remaining, std::max(size, 256));
        // Long moves are read in blocks of at most 256 rows, or the window size if that is larger.
        // From the window's edge, 1000 steps with a small window take reads of 256, 256, 256 and
        // 232, with a trim between them to keep memory small.
        std::vector<engine::Row> rows =
            forward ? storage_->After(window_.back(), want) : storage_->Before(window_.front(), want);
        // Only an empty read sets an end flag. MoveBy(5) from record 9 of 10 moves one, reads
        // nothing more, sets eof_ and returns 1; a move that lands exactly on the last record
        // leaves eof_ false.
        if (rows.empty()) {
            (forward ? eof_ : bof_) = true;
            break;
        }
        if (forward) {
            for (auto& r : rows) window_.push_back(std::move(r));
        } else {
            // The rows put in front shift the current record down, so the index moves with it and
            // still names the same record.
            activeRow_ += static_cast<int>(rows.size());
            window_.insert(window_.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
    }
    return moved;
}

// --- moves

void TDataSet::First() {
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
    // An empty table gives -1 here, the mark for no active row.
    activeRow_ = static_cast<int>(window_.size()) - 1;
    eof_ = true;
    bof_ = window_.empty();
    Notify(Notice::Changed);
}

int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    if (distance == 0) return 0;
    // At a known end the call returns without a read or a notice.
    if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    eof_ = bof_ = false;
    const int moved = Step(distance);
    // Links hear how far the cursor really went, not what was asked. The notice goes out for 0 as
    // well, since an end flag may have changed.
    Notify(Notice::Scrolled, moved);
    return moved;
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::Refresh() {
    CheckBrowseMode();
    const engine::Row* current = CurrentRow();
    // With no current record there is nothing to search around, so the window is read from the
    // start; another program may have added records.
    if (!current) {
        window_ = storage_->First(WindowSize());
        activeRow_ = window_.empty() ? -1 : 0;
        eof_ = bof_ = window_.empty();
        Notify(Notice::Changed);
        return;
    }
    const engine::Row position = *current;
    // If the record is gone, the cursor lands on its neighbour, in the same row of the window
    // where possible.
    Resync(FindAround(position.rowid, &position), activeRow_);
}

// --- changes

void TDataSet::Insert() {
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(kReadOnly);
    const int size = WindowSize();
    insertAnchor_.reset();
    // Remembers the record the cursor stood on, so that Cancel can go back to it. It stays empty
    // when there was no record.
    if (const engine::Row* current = CurrentRow()) insertAnchor_ = *current;
    appending_ = false;
    const int at = activeRow_ < 0 ? 0 : activeRow_;
    working_ = BlankRow(FieldCount());
    window_.insert(window_.begin() + at, working_);
    // The new row takes the active place and pushes the rest down. With size 3, rows a, b, c and b
    // active, the window becomes a, the new row, b; c falls off.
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
    // One place is left for the new row, so with size 1 nothing is read and the window holds the
    // new row alone.
    std::vector<engine::Row> rows = size > 1 ? storage_->Last(size - 1) : std::vector<engine::Row>{};
    insertAnchor_.reset();
    // Append keeps no anchor; this flag sends Cancel to the last record of the table instead.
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
    // An empty table has nothing to edit, so a new record is begun. A closed dataset takes the
    // same path and gets its error from the check in Insert.
    if (!Active() || IsEmpty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(kReadOnly);
    // The engine re-reads the record once it holds the lock, and fails when
    // another program holds it or the record is gone.
    engine::Row fresh = storage_->Lock(window_[static_cast<std::size_t>(activeRow_)]);
    // The record as it was when locked; Post hands it to storage as the old version next to the
    // new values. The state changes only after the lock succeeded, so a refused lock leaves the
    // dataset browsing.
    lockedRecord_ = fresh;
    window_[static_cast<std::size_t>(activeRow_)] = fresh;
    working_ = std::move(fresh);
    state_ = dsEdit;
    modified_ = false;
    Notify(Notice::Editing);
    NotifyFieldChanged(nullptr);
}

void TDataSet::Post() {
    if (state_ != dsEdit && state_ != dsInsert) DatabaseError(kNotEditing);
    // Runs before the required check, so text still held in a control counts as entered. A throw
    // from here down to the storage call leaves the edit pending, and the user can correct it or
    // cancel.
    UpdateRecord();
    for (const auto& field : fields_)
        if (field->Required() && IsBlank(working_.values.at(static_cast<std::size_t>(field->Index()))))
            throw EDatabaseError(Format("Field '%s' must have a value", field->DisplayName().c_str()));
    std::int64_t rowid = working_.rowid;
    if (state_ == dsEdit) {
        storage_->Update(*lockedRecord_, working_.values);
        ReleaseLock();
    } else {
        rowid = storage_->Insert(working_.values);
    }
    // A changed or new key may have moved the record elsewhere in the order. It is looked up by
    // rowid, and if that fails these values give the place to search around.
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

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    const int row = activeRow_;
    std::optional<engine::Row> target;
    if (state_ == dsEdit) {
        ReleaseLock();
        // The window's copy holds the values from before the edit, so it gives the record's old
        // place; the working row may carry a changed key.
        const engine::Row position = window_[static_cast<std::size_t>(activeRow_)];
        state_ = dsBrowse;
        target = FindAround(position.rowid, &position);
    } else {
        const std::optional<engine::Row> anchor = std::move(insertAnchor_);
        const bool appended = appending_;
        state_ = dsBrowse;
        // Goes back to the record that was current before the insert, or to a neighbour if it has
        // gone since.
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
    // Moving from an optional leaves it holding a value, so this reset is what really empties the
    // anchor.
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
    // The new row was never stored, so there is nothing to delete and dropping it is enough.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty()) DatabaseError(kEmpty);
    // Copied before the window is cleared, because the search for the next record still needs its
    // place.
    const engine::Row position = window_[static_cast<std::size_t>(activeRow_)];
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
    // No rowid is given, as the record is gone. Deleting 3 from 1 to 5 leaves the cursor on 4;
    // deleting 5 leaves it on 4 as well, from the search backwards.
    Resync(FindAround(std::nullopt, &position), row);
}

// ---------------------------------------------------------------- TTable

TTable::TTable(TComponent* owner) : TDataSet(owner) {}

// Closing here lets links that are called back still find a whole TTable. The Close in the base
// destructor then returns at once.
TTable::~TTable() { Close(); }

// Setting the same name again is allowed while open; a real change needs a closed dataset, since
// the storage was opened under the old name.
void TTable::SetDatabaseName(std::string name) {
    if (name == databaseName_) return;
    if (Active()) DatabaseError(kOpen);
    databaseName_ = std::move(name);
}

void TTable::SetTableName(std::string name) {
    if (name == tableName_) return;
    if (Active()) DatabaseError(kOpen);
    tableName_ = std::move(name);
}

int TTable::IndexFieldCount() const { return Storage() ? static_cast<int>(Storage()->KeyFields().size()) : 0; }

// An empty name means the current folder. "data" alone is refused as a database name, while
// "./data" passes, and "base\x" becomes "base/x".
std::string TTable::DataFolder() const {
    const std::string& name = databaseName_;
    if (name.empty()) return ".";
    if (name.find_first_of(":\\/") == std::string::npos)
        DatabaseError(Format("Unknown database '%s': only a folder path can name the data folder here",
                             name.c_str()));
    std::string folder = name;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

std::unique_ptr<engine::Table> TTable::OpenStorage() {
    if (tableName_.empty()) DatabaseError("Missing TableName property");
    return engine::Table::Open(DataFolder(), tableName_);
}

void TTable::FindNearest(const std::vector<std::string>& keyValues) {
    CheckBrowseMode();
    const std::vector<int>& keyFields = Storage()->KeyFields();
    if (keyFields.empty()) DatabaseError(kNoIndex);

    // The key record, filled by the key fields' own text assignment.
    key_ = BlankRow(FieldCount());
    // From here the fields read and write the key record, and no notice reaches the links, so the
    // controls do not show the search values. The state must go back to dsBrowse on every way out.
    state_ = dsSetKey;
    try {
        const std::size_t count = std::min(keyValues.size(), keyFields.size());
        for (std::size_t i = 0; i < count; ++i) Fields(keyFields[i])->SetAsString(keyValues[i]);
    } catch (...) {
        // A value that does not convert ends the search with the window and cursor untouched.
        state_ = dsBrowse;
        modified_ = false;
        throw;
    }
    state_ = dsBrowse;
    modified_ = false;
    // Taken from the converted record, so it has the field's own type and limits. An empty search
    // text is a null key.
    const engine::Value key = key_.values.at(static_cast<std::size_t>(keyFields.front()));

    // One seek; a key without a value lies before every record.
    std::vector<engine::Row> rows = Storage()->SeekNearest(key, 1);
    // A key beyond the last record finds nothing at or after it, so the nearest one is the last.
    if (rows.empty()) rows = Storage()->Last(1);
    if (rows.empty()) return;  // no record: nothing changes
    engine::Row target = std::move(rows.front());
    // Puts the found record in the middle: row 4 for a window of 9 or 10 rows, row 0 for a single
    // one. Near an end of the table Resync shifts it to keep the window full.
    Resync(target, (WindowSize() - 1) / 2);
}
