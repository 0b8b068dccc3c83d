// The letter table on SQLite: opening the file, the planner's seeks, durable
// writes, the record locks, and SQLite's errors in the engine's words.
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/Engine.h"
#include "engine/LockFile.h"
#include "engine/Planner.h"
#include "engine/TableShape.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// Presents one SQLite table as rows in index order and keeps record locks in a file beside it.
// Navigation calls turn a row or a key value into the planner's stages; RunStage runs them through
// cached statements and gathers rows up to the limit. Update and Delete take the row's lock, check
// inside a transaction that the row is still the caller's record, and then change it. Lock notes a
// lasting lock in locked_, which Update and Delete reuse and Unlock gives up. SQLite's exceptions
// go through Translate, so callers see an EDBEngineError that carries the table's path.
class SqliteTable final : public Table {
public:
    SqliteTable(const std::string& folder, const std::string& tableName);

    const std::vector<FieldDef>& Fields() const override { return shape_.fields; }
    const std::vector<int>& KeyFields() const override { return shape_.keyFields; }
    bool ReadOnly() const override { return readOnly_; }
    const std::string& FileName() const override { return fileName_; }

    std::vector<Row> First(int limit) override { return End(limit, false); }
    std::vector<Row> Last(int limit) override { return End(limit, true); }
    // The two flags are Walk's `backward` and `inclusive`. Whatever the direction, the rows come
    // back in index order, so Before ends with the row nearest to `from`.
    std::vector<Row> After(const Row& from, int limit) override { return Walk(from, limit, false, false); }
    std::vector<Row> Before(const Row& from, int limit) override { return Walk(from, limit, true, false); }
    std::vector<Row> AtOrAfter(const Row& from, int limit) override { return Walk(from, limit, false, true); }
    std::vector<Row> SeekNearest(const Value& firstKey, int limit) override;
    std::optional<Row> Reread(std::int64_t rowid) override;

    std::int64_t Insert(const std::vector<Value>& values) override;
    void Update(const Row& record, const std::vector<Value>& values) override;
    bool Delete(const Row& record) override;

    Row Lock(const Row& record) override;
    void Unlock(std::int64_t rowid) override;
    // Knows the locks taken through Lock; the one Update or Delete takes for a single write is not
    // counted.
    bool HoldsLock(std::int64_t rowid) const override { return locked_.count(rowid) != 0; }
    std::vector<std::string> PreparedQueries() const override {
        std::vector<std::string> out;
        for (auto& [sql, st] : statements_) out.push_back(sql);
        return out;
    }

private:
    // Releases a row's lock when the scope ends, unless told to keep it.
    class LockRelease {
    public:
        // `armed` is TakeLockFor's result in Update and Delete: false means the lock was held
        // before, so the scope's end must leave it alone.
        LockRelease(SqliteTable& table, std::int64_t rowid, bool armed) : table_(table), rowid_(rowid), armed_(armed) {}
        ~LockRelease() {
            if (armed_) table_.ReleaseLock(rowid_);
        }
        LockRelease(const LockRelease&) = delete;
        LockRelease& operator=(const LockRelease&) = delete;
        void Keep() { armed_ = false; }

    private:
        SqliteTable& table_;
        std::int64_t rowid_;
        bool armed_;
    };

    [[noreturn]] void Fail(const std::string& message, std::vector<std::string> context = {}) const;
    [[noreturn]] void Translate(const SQLite::Exception& e) const;
    std::string TableLine() const { return "Table: " + fileName_; }
    std::string FieldLine(int field) const { return "Field: " + shape_.fields[field].name; }

    SQLite::Statement& Prepared(const std::string& sql);
    // A prepared statement found by a small key, so that a navigation call
    // neither builds its SQL text nor searches by it.
    template <class MakeSql> SQLite::Statement& Cached(std::uint64_t key, MakeSql makeSql);
    void Bind(SQLite::Statement& st, int index, const Value& v);
    Value Read(const SQLite::Column& c) const;
    // The statement's current row: the rowid, then the fields.
    Row ReadRow(SQLite::Statement& st) const;
    // Runs one stage, appending at most `limit` rows to `out`; `key`, when
    // given, is the value compared with the stage's column (or the rowid).
    void RunStage(const Stage& stage, const Row* from, const Value* key, int limit, std::vector<Row>& out);
    std::vector<Row> End(int limit, bool last);
    std::vector<Row> Walk(const Row& from, int limit, bool backward, bool inclusive);

    void CheckValues(const std::vector<Value>& values) const;
    void CheckWritable() const;
    // The stored row at `record`'s rowid while it is still that record (the
    // same key values; every value without a key), else nothing.
    std::optional<Row> Still(const Row& record);
    [[noreturn]] void FailGone() const;
    template <class Body> void Write(Body body);
    // Takes the row's lock unless this table holds it; true when taken here.
    bool TakeLockFor(std::int64_t rowid);
    void ReleaseLock(std::int64_t rowid);

    std::string folder_;
    std::string fileName_;
    std::string lockFileName_;
    bool readOnly_ = false;
    TableShape shape_;
    // Declared before statements_, so it is destroyed after them: each statement is finalized
    // while its connection is still open.
    std::unique_ptr<SQLite::Database> db_;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
    // Borrowed pointers into statements_. They stay good as the map grows, because each statement
    // lives in its own heap object and a stored one is not erased after its key is entered here.
    std::unordered_map<std::uint64_t, SQLite::Statement*> byKey_;
    LockFile lockFile_;
    // Rows locked by Lock and not yet released. A rowid in this set makes TakeLockFor return
    // false.
    std::set<std::int64_t> locked_;
};

// Resets a statement after use, so that no read transaction outlives a call.
struct ResetGuard {
    // Declare the guard after fetching the statement and before binding. Inside Write's body it
    // runs before the commit, so the commit finds the statement already reset.
    SQLite::Statement& st;
    ~ResetGuard() { st.tryReset(); }
};

// The kind fills the top byte of a Cached key and a stage's own key the low 56 bits, so the two
// cannot collide: kUpdate is 4 and gives 0x0400000000000000. A new kind needs a number of its own.
enum StatementKind : std::uint64_t { kStage = 1, kReread, kInsert, kUpdate, kDelete };

// The table's line goes last, after whatever context the caller gave.
void SqliteTable::Fail(const std::string& message, std::vector<std::string> context) const {
    context.push_back(TableLine());
    throw EDBEngineError(message, std::move(context));
}

// Each case ends in Fail, which throws, so none falls through to the next. It may also run while
// the constructor is still reading the shape; shape_ is then empty and no field is named.
void SqliteTable::Translate(const SQLite::Exception& e) const {
    int code = e.getErrorCode();
    int extended = e.getExtendedErrorCode();
    std::string text = e.what();
    std::vector<std::string> context;
    // Constraint messages end in "<table>.<column>"; the column may hold dots.
    auto fieldFromMessage = [&]() -> int {
        // Compares the end of the message with each field's name and wants a dot just before it.
        // "NOT NULL constraint failed: Letters.Title" gives the field Title, while a field named
        // "itle" fails on the dot. When SQLite lists several columns, the last one is found.
        for (int i = 0; i < static_cast<int>(shape_.fields.size()); ++i) {
            const std::string& name = shape_.fields[i].name;
            if (text.size() > name.size() && text.compare(text.size() - name.size(), name.size(), name) == 0 &&
                text[text.size() - name.size() - 1] == '.')
                return i;
        }
        return -1;
    };
    switch (code) {
    case SQLITE_CONSTRAINT: {
        int field = fieldFromMessage();
        if (field >= 0) context.push_back(FieldLine(field));
        // The extended code tells the constraints apart; the primary code is SQLITE_CONSTRAINT for
        // all of them.
        if (extended == SQLITE_CONSTRAINT_PRIMARYKEY || extended == SQLITE_CONSTRAINT_UNIQUE)
            Fail("Key violation.", context);
        if (extended == SQLITE_CONSTRAINT_NOTNULL) Fail("Field value required.", context);
        // SQLite's text goes first, so the context reads: message, field if found, table.
        context.insert(context.begin(), text);
        Fail("The table rejects this value.", context);
    }
    case SQLITE_MISMATCH:
        // SQLite raises this when a value that is no integer is put into an INTEGER PRIMARY KEY.
        // The message names no column, so the field comes from the shape.
        if (shape_.rowidKey) context.push_back(FieldLine(shape_.keyFields[0]));
        context.insert(context.begin(), text);
        Fail("The table rejects this value.", context);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        Fail("Table is busy: another program is using it.", {text});
    case SQLITE_READONLY:
        Fail("Table is read only.", {text});
    case SQLITE_NOTADB:
        Fail("File is not a table: it is no SQLite database.");
    case SQLITE_CORRUPT:
        Fail("Table file is damaged.", {text});
    case SQLITE_FULL:
        Fail("Disk full.", {text});
    case SQLITE_CANTOPEN:
        Fail("Cannot open the table file.", {text});
    default:
        Fail(text);
    }
}

SqliteTable::SqliteTable(const std::string& folder, const std::string& tableName) {
    // Used while fileName_ is still empty, when Fail would add a table line without a name.
    auto failName = [&](const std::string& message, const std::string& line) {
        throw EDBEngineError(message, {line});
    };
    if (tableName.empty()) failName("Missing table name.", "Folder: " + folder);
    // The name is joined to the folder below, so separators and ".." are refused before any path
    // is built. The message takes the name through c_str(), which cuts it at an embedded NUL.
    if (tableName.find('/') != std::string::npos || tableName.find('\\') != std::string::npos ||
        tableName.find('\0') != std::string::npos || tableName.find("..") != std::string::npos ||
        tableName == ".")
        failName("Invalid table name: a table is a plain file name in the data folder.",
                 "Table: " + std::string(tableName.c_str()));

    std::error_code ec;
    // The path is made absolute once, so a later change of the working directory does not move the
    // table or its lock file.
    fs::path dir = fs::absolute(fs::path(folder.empty() ? "." : folder), ec).lexically_normal();
    folder_ = dir.string();
    fileName_ = (dir / tableName).string();
    // The record locks sit in their own file, apart from those SQLite takes on the table file:
    // "letters" gets "letters.lck".
    lockFileName_ = fileName_ + ".lck";
    // The folder is tested before the file, so that a missing folder is reported as such and not
    // as a missing table.
    if (!fs::is_directory(dir, ec))
        Fail("Data folder not found.", {"Folder: " + folder_});
    auto status = fs::status(fileName_, ec);
    if (!fs::exists(status)) Fail("Table not found.");
    if (!fs::is_regular_file(status)) Fail("Table file is not a regular file.");
    if (::access(fileName_.c_str(), R_OK) != 0) Fail("Cannot read the table file.", {std::strerror(errno)});

    // A file or folder we may not write opens read-only: SQLite needs the
    // folder too, for its rollback journal.
    readOnly_ = ::access(fileName_.c_str(), W_OK) != 0 || ::access(folder_.c_str(), W_OK) != 0;
    try {
        // 2000 is the busy timeout in milliseconds: how long SQLite waits for another connection's
        // lock before it reports SQLITE_BUSY.
        db_ = std::make_unique<SQLite::Database>(
            fileName_, readOnly_ ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE, 2000);
        // SQLite may open a file read-only although asked for writing. Asking it afterwards keeps
        // readOnly_ true to the connection, and CheckWritable relies on that.
        if (!readOnly_ && sqlite3_db_readonly(db_->getHandle(), "main") == 1) readOnly_ = true;
        // FULL syncs the journal and the table; EXTRA adds the sync of the
        // folder after the journal is deleted, which is the commit itself in
        // the default rollback journal: without it a power cut just after a
        // post could bring the journal back and undo the post.
        db_->exec("PRAGMA synchronous=EXTRA");
        shape_ = ReadTableShape(*db_, fileName_);
    } catch (const EDBEngineError&) {
        // A refusal from ReadTableShape already has its message and table line, so it passes
        // unchanged.
        throw;
    } catch (const SQLite::Exception& e) {
        statements_.clear();
        Translate(e);
    }
}

SQLite::Statement& SqliteTable::Prepared(const std::string& sql) {
    // The lookup creates an empty slot, which is filled on first use. Were the slot left behind
    // when the SQL fails to compile, PreparedQueries would list a statement that does not exist;
    // hence the erase.
    auto& slot = statements_[sql];
    if (!slot) {
        try {
            slot = std::make_unique<SQLite::Statement>(*db_, sql);
        } catch (...) {
            statements_.erase(sql);
            throw;
        }
    }
    return *slot;
}

// `makeSql` runs only when the key is new. A key must therefore stand for one SQL text: whatever
// changes the text has to change the key too.
template <class MakeSql> SQLite::Statement& SqliteTable::Cached(std::uint64_t key, MakeSql makeSql) {
    auto found = byKey_.find(key);
    if (found != byKey_.end()) return *found->second;
    SQLite::Statement& st = Prepared(makeSql());
    byKey_.emplace(key, &st);
    return st;
}

void SqliteTable::Bind(SQLite::Statement& st, int index, const Value& v) {
    switch (v.kind) {
    case Value::Kind::Null: st.bind(index); break;
    case Value::Kind::Integer: st.bind(index, static_cast<std::int64_t>(v.integer)); break;
    case Value::Kind::Real: st.bind(index, v.real); break;
    case Value::Kind::Text: st.bind(index, v.text); break;
    // data() of a std::string is not null even when it is empty, so an empty blob is bound as a
    // blob of length zero and not as NULL.
    case Value::Kind::Blob: st.bind(index, v.text.data(), static_cast<int>(v.text.size())); break;
    }
}

// Goes by the type of the stored value, not by the field's declared kind: SQLite can hold text in
// a column declared INTEGER, and it then comes back as text.
Value SqliteTable::Read(const SQLite::Column& c) const {
    switch (c.getType()) {
    case SQLITE_INTEGER: return Value::Int(c.getInt64());
    case SQLITE_FLOAT: return Value::Real(c.getDouble());
    case SQLITE_TEXT: return Value::Text(c.getString());
    case SQLITE_BLOB: return Value::Bytes(std::string(static_cast<const char*>(c.getBlob()), c.getBytes()));
    default: return Value::Null();
    }
}

Row SqliteTable::ReadRow(SQLite::Statement& st) const {
    Row row;
    row.rowid = st.getColumn(0).getInt64();
    row.values.reserve(shape_.fields.size());
    // Field i is result column i + 1, because SelectList puts the rowid at column 0.
    for (int i = 0; i < static_cast<int>(shape_.fields.size()); ++i) row.values.push_back(Read(st.getColumn(i + 1)));
    return row;
}

void SqliteTable::RunStage(const Stage& stage, const Row* from, const Value* key, int limit, std::vector<Row>& out) {
    // SQLite takes a negative LIMIT as no limit at all, so such a value must not reach the
    // statement. Walk and SeekNearest also count on zero ending here without a query.
    if (limit <= 0) return;
    // `from` is part of the key because a null value in the equality prefix is written IS NULL,
    // which changes the SQL text and takes no parameter.
    SQLite::Statement& st =
        Cached(kStage << 56 | StageKey(shape_, stage, from), [&] { return StageSql(shape_, stage, from); });
    ResetGuard guard{st};
    // Parameters count from 1, and the limit takes the number after the last bound value. With two
    // equality columns, one of them null, and a compared value, the values get 1 and 2 and the
    // limit gets 3.
    int p = 1;
    ForEachParameter(shape_, stage, from, key, [&](const Value& v) { Bind(st, p++, v); });
    st.bind(p, limit);
    while (st.executeStep()) out.push_back(ReadRow(st));
}

std::vector<Row> SqliteTable::End(int limit, bool last) {
    std::vector<Row> out;
    // Room for the usual page. The clamp turns a negative limit into 0 and keeps a huge one from
    // claiming memory for rows that may not exist.
    out.reserve(static_cast<std::size_t>(std::clamp(limit, 0, 256)));
    try {
        // A stage as constructed has no prefix and no condition, so it reads from the end of the
        // index that `backward` selects.
        Stage s;
        s.backward = last;
        RunStage(s, nullptr, nullptr, limit, out);
    } catch (const SQLite::Exception& e) {
        Translate(e);
    }
    // Read against the index, the last rows arrive last first; turning them round restores index
    // order.
    if (last) std::reverse(out.begin(), out.end());
    return out;
}

std::vector<Row> SqliteTable::Walk(const Row& from, int limit, bool backward, bool inclusive) {
    std::vector<Row> out;
    out.reserve(static_cast<std::size_t>(std::clamp(limit, 0, 256)));
    // Key values are looked up in `from` by field position, so the count must match. A table in
    // rowid order has no key columns and needs nothing but from.rowid.
    if (from.values.size() != shape_.fields.size() && !shape_.key.empty())
        throw EDBEngineError("Row does not match the table's fields.", {TableLine()});
    try {
        for (auto& s : PlanWalk(shape_, from, backward, inclusive)) {
            // Each stage gets what is left of the limit: with a limit of 50 and 20 rows from the
            // first stage, the second may add 30.
            RunStage(s, &from, nullptr, limit - static_cast<int>(out.size()), out);
            if (static_cast<int>(out.size()) >= limit) break;
        }
    } catch (const SQLite::Exception& e) {
        Translate(e);
    }
    // Reversed once, after the last stage: every stage reads further away from `from`, so turning
    // each one round by itself would mix up their order.
    if (backward) std::reverse(out.begin(), out.end());
    return out;
}

std::vector<Row> SqliteTable::SeekNearest(const Value& firstKey, int limit) {
    // Tests keyFields and not key, because a table whose key is the rowid has a key field but an
    // empty `key`.
    if (shape_.keyFields.empty()) Fail("Table has no primary index.");
    if (firstKey.IsNull()) return First(limit);
    std::vector<Row> out;
    out.reserve(static_cast<std::size_t>(std::clamp(limit, 0, 256)));
    try {
        // No early exit is needed: once the limit is used up, RunStage returns at once.
        for (auto& s : PlanNearest(shape_)) RunStage(s, nullptr, &firstKey, limit - static_cast<int>(out.size()), out);
    } catch (const SQLite::Exception& e) {
        Translate(e);
    }
    return out;
}

// An empty result means that no row has this rowid. Outside Write the read is a transaction of its
// own; when Still calls it inside Write's body, it sees the state the write will change.
std::optional<Row> SqliteTable::Reread(std::int64_t rowid) {
    try {
        SQLite::Statement& st = Cached(kReread << 56, [&] {
            return "SELECT " + SelectList(shape_) + " FROM " + shape_.sqlName + " WHERE " + shape_.rowidName + " = ?";
        });
        ResetGuard guard{st};
        st.bind(1, static_cast<std::int64_t>(rowid));
        if (!st.executeStep()) return std::nullopt;
        return ReadRow(st);
    } catch (const SQLite::Exception& e) {
        Translate(e);
    }
}

void SqliteTable::CheckWritable() const {
    if (readOnly_) Fail("Table is read only.");
}

void SqliteTable::CheckValues(const std::vector<Value>& values) const {
    // Values are bound by position, and SQLite keeps old bindings across a reset. A short list
    // would write values left from an earlier call, and in Update it would put the rowid into a
    // field's place.
    if (values.size() != shape_.fields.size())
        Fail(Format("Record has %zu values; the table has %zu fields.", values.size(), shape_.fields.size()));
}

// One short write transaction: BEGIN IMMEDIATE takes the write lock at once
// (waiting up to the busy timeout), and the call returns only after COMMIT;
// a failure anywhere rolls it back.
template <class Body> void SqliteTable::Write(Body body) {
    try {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        // An EDBEngineError thrown by `body`, such as FailGone's, is not caught here: the
        // transaction rolls back as the stack unwinds and the error reaches the caller as it is.
        body();
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        Translate(e);
    }
}

// Takes no record lock, since the row has no rowid before it is stored.
std::int64_t SqliteTable::Insert(const std::vector<Value>& values) {
    CheckWritable();
    CheckValues(values);
    std::int64_t rowid = 0;
    Write([&] {
        SQLite::Statement& st = Cached(kInsert << 56, [&] {
            std::string names, marks;
            for (std::size_t i = 0; i < shape_.fields.size(); ++i) {
                names += (i ? ", " : "") + Quote(shape_.fields[i].name);
                marks += i ? ", ?" : "?";
            }
            return "INSERT INTO " + shape_.sqlName + " (" + names + ") VALUES (" + marks + ")";
        });
        ResetGuard guard{st};
        for (std::size_t i = 0; i < values.size(); ++i) Bind(st, static_cast<int>(i) + 1, values[i]);
        st.exec();
        // Read from this connection, so inserts by other programs do not disturb it. It also gives
        // the number SQLite chose when the key is the rowid and its value was null.
        rowid = sqlite3_last_insert_rowid(db_->getHandle());
    });
    return rowid;
}

// Does not note the lock in locked_; Lock does that for the locks that are to last.
bool SqliteTable::TakeLockFor(std::int64_t rowid) {
    if (locked_.count(rowid)) return false;
    int err = lockFile_.Set(lockFileName_, rowid, F_WRLCK);
    // Both failures throw before the caller has built its LockRelease, so a refused lock is not
    // released by mistake.
    if (err == EAGAIN) Fail("Record locked by another user.");
    if (err != 0) Fail("Cannot lock the record.", {"Lock file: " + lockFileName_, std::strerror(err)});
    return true;
}

void SqliteTable::ReleaseLock(std::int64_t rowid) {
    lockFile_.Set(lockFileName_, rowid, F_UNLCK);
    // Does nothing for a lock that was taken for one write and never entered in the set.
    locked_.erase(rowid);
}

// SQLite can give a deleted row's rowid to a new row, so finding the rowid is not enough. With a
// key, changes in other fields are accepted: key 7 with a new title is still the same record.
// Without one, any difference means another record.
std::optional<Row> SqliteTable::Still(const Row& record) {
    std::optional<Row> stored = Reread(record.rowid);
    if (!stored || record.values.size() != stored->values.size()) return std::nullopt;
    if (shape_.keyFields.empty()) {
        if (stored->values != record.values) return std::nullopt;
    } else {
        for (int field : shape_.keyFields)
            if (stored->values[static_cast<std::size_t>(field)] != record.values[static_cast<std::size_t>(field)])
                return std::nullopt;
    }
    return stored;
}

void SqliteTable::FailGone() const { Fail("Record no longer exists: another user deleted it or changed its key."); }

void SqliteTable::Update(const Row& record, const std::vector<Value>& values) {
    CheckWritable();
    CheckValues(values);
    const std::int64_t rowid = record.rowid;
    // A lock taken for this write alone goes with it; an edit's own lock stays.
    LockRelease release(*this, rowid, TakeLockFor(rowid));
    Write([&] {
        // Checked inside the immediate transaction: no other connection can write between this
        // test and the UPDATE.
        if (!Still(record)) FailGone();
        SQLite::Statement& st = Cached(kUpdate << 56, [&] {
            std::string sets;
            for (std::size_t i = 0; i < shape_.fields.size(); ++i)
                sets += (i ? ", " : "") + Quote(shape_.fields[i].name) + " = ?";
            return "UPDATE " + shape_.sqlName + " SET " + sets + " WHERE " + shape_.rowidName + " = ?";
        });
        ResetGuard guard{st};
        int p = 1;
        for (auto& v : values) Bind(st, p++, v);
        // The rowid follows the fields: with three fields it is parameter 4. It is the rowid from
        // before the change, so the row is found even when the new values alter a key that is the
        // rowid.
        st.bind(p, static_cast<std::int64_t>(rowid));
        st.exec();
    });
}

bool SqliteTable::Delete(const Row& record) {
    CheckWritable();
    const std::int64_t rowid = record.rowid;
    // Our own edit lock stays when the delete fails; a lock taken here goes.
    LockRelease release(*this, rowid, TakeLockFor(rowid));
    int changed = 0;
    Write([&] {
        // Leaves `changed` at 0, so the call returns false instead of failing, and the lock is
        // still released below.
        if (!Still(record)) return;  // gone already: nothing to delete
        SQLite::Statement& st = Cached(kDelete << 56, [&] {
            return "DELETE FROM " + shape_.sqlName + " WHERE " + shape_.rowidName + " = ?";
        });
        ResetGuard guard{st};
        st.bind(1, static_cast<std::int64_t>(rowid));
        changed = st.exec();
    });
    // Done: the record's lock goes, the edit's own too.
    release.Keep();
    ReleaseLock(rowid);
    return changed > 0;
}

// Returns the row as stored now, whose fields outside the key may be newer than those in `record`;
// an edit should start from the result.
Row SqliteTable::Lock(const Row& record) {
    CheckWritable();
    const std::int64_t rowid = record.rowid;
    // A second Lock on the same row takes nothing new, and one Unlock ends both.
    if (TakeLockFor(rowid)) locked_.insert(rowid);
    // Armed even when the lock was held before this call: if the record is gone or cannot be read,
    // no lock on it remains.
    LockRelease release(*this, rowid, true);
    // Read after the lock is taken. Read before it, the row could be changed by the lock's
    // previous holder and be out of date on return.
    std::optional<Row> row = Still(record);  // one read: a transaction of its own
    if (!row) FailGone();
    release.Keep();
    return *row;
}

void SqliteTable::Unlock(std::int64_t rowid) {
    // A rowid that is not locked here is ignored, so a repeated Unlock does no harm.
    if (locked_.count(rowid)) ReleaseLock(rowid);
}

}  // namespace

// The constructor throws on every failure, so the pointer returned is never null.
std::unique_ptr<Table> Table::Open(const std::string& folder, const std::string& tableName) {
    return std::make_unique<SqliteTable>(folder, tableName);
}

}  // namespace engine
