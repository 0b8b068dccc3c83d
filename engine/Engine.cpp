// The table engine on SQLite. One letter table is one SQLite file holding one
// table; its PRIMARY KEY index gives the record order, and every navigation
// call is a keyset seek on that index (key values and rowid of a known row,
// then LIMIT), so its cost does not grow with the table.
#include "engine/Engine.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <unordered_map>
#include <sstream>

namespace fs = std::filesystem;

EDBEngineError::EDBEngineError(std::string message, std::vector<std::string> context)
    : EDatabaseError(message), engineMessage_(std::move(message)) {
    std::vector<std::string> lines;
    {
        std::istringstream in(engineMessage_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    std::string text = engineMessage_;
    for (auto& line : context) {
        if (line.empty() || std::find(lines.begin(), lines.end(), line) != lines.end()) continue;
        text += "\n" + line;
        lines.push_back(line);
    }
    SetMessage(std::move(text));
}

namespace engine {

const char* const kLetterTableLayout =
    "CREATE TABLE contatos ("
    "\"Nome\" VARCHAR(40) PRIMARY KEY COLLATE NOCASE, "
    "\"Tel. Residencial\" VARCHAR(20), "
    "\"Tel. Celular\" VARCHAR(20), "
    "\"E-mail\" VARCHAR(60), "
    "\"OBS\" VARCHAR(255))";

Table::~Table() = default;

namespace {

std::string Quote(const std::string& identifier) {
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool SameName(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// Field kind and size from a column's declared type.
void ParseDeclaredType(FieldDef& def) {
    static const std::regex pattern(R"(^\s*([A-Z_][A-Z0-9_ ]*?)\s*(?:\(\s*([0-9]+)\s*(?:,\s*[0-9]+\s*)?\))?\s*$)");
    std::string type = Upper(def.declaredType);
    std::smatch m;
    def.kind = FieldKind::Unknown;
    def.size = 0;
    if (!std::regex_match(type, m, pattern)) return;
    std::string base = std::regex_replace(m[1].str(), std::regex(" +"), " ");
    bool sized = m[2].matched;
    static const std::set<std::string> textTypes = {
        "VARCHAR", "CHAR", "CHARACTER", "NCHAR", "NVARCHAR", "VARCHAR2", "TEXT",
        "CHARACTER VARYING", "VARYING CHARACTER", "NATIVE CHARACTER"};
    if (textTypes.count(base)) {
        if (sized && std::stoll(m[2].str()) > 0) {
            def.kind = FieldKind::Text;
            def.size = static_cast<int>(std::min<long long>(std::stoll(m[2].str()), INT_MAX));
        } else {
            def.kind = FieldKind::Memo;  // text without a size has no limit
        }
    } else if (base == "CLOB" || base == "MEMO") {
        def.kind = FieldKind::Memo;
    } else if (base == "SMALLINT") {
        def.kind = FieldKind::SmallInt;
    } else if (base == "INTEGER" || base == "INT") {
        def.kind = FieldKind::Integer;
    } else if (base == "REAL" || base == "FLOAT" || base == "DOUBLE" || base == "DOUBLE PRECISION") {
        def.kind = FieldKind::Float;
    } else if (base == "BLOB") {
        def.kind = FieldKind::Blob;
    }
}

// One column of the primary index, in index order.
struct KeyColumn {
    int field = 0;
    std::string name;     // quoted
    std::string collate;  // " COLLATE \"X\""
    bool desc = false;
    bool nullable = true;
};

// One seek: an equality prefix on the first key columns, then one condition
// on the next column (or on the rowid), read in index order or against it.
struct Stage {
    int equalColumns = 0;    // key columns bound to the given row's values
    enum Op { None, Greater, GreaterEqual, Less, LessEqual, IsNull, IsNotNull } op = None;
    int column = -1;         // key column of `op`; -1 for the rowid
    bool backward = false;
};

class FileLock {
public:
    ~FileLock() { Close(); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // 0 when taken, EAGAIN when another description holds it, else errno.
    int Set(const std::string& path, std::int64_t rowid, short type) {
        if (fd_ < 0) {
            if (type == F_UNLCK) return 0;
            fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd_ < 0) return errno;
        }
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = Offset(rowid);
        fl.l_len = 1;
        fl.l_pid = 0;
        if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return 0;
        return (errno == EACCES || errno == EAGAIN) ? EAGAIN : errno;
    }

private:
    // One byte at the rowid; negative rowids (legal in SQLite) fold into the
    // top of the offset range, far above any rowid a table reaches.
    static off_t Offset(std::int64_t rowid) {
        if (rowid >= 0) return static_cast<off_t>(rowid);
        if (rowid == INT64_MIN) return INT64_MAX - 1;
        return static_cast<off_t>(INT64_MAX - 1 + rowid);
    }
    int fd_ = -1;
};

class SqliteTable final : public Table {
public:
    SqliteTable(const std::string& folder, const std::string& tableName);

    const std::vector<FieldDef>& Fields() const override { return fields_; }
    const std::vector<int>& KeyFields() const override { return keyFields_; }
    bool ReadOnly() const override { return readOnly_; }
    const std::string& FileName() const override { return fileName_; }

    std::vector<Row> First(int limit) override;
    std::vector<Row> Last(int limit) override;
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
    bool HoldsLock(std::int64_t rowid) const override { return locked_.count(rowid) != 0; }
    std::vector<std::string> PreparedQueries() const override {
        std::vector<std::string> out;
        for (auto& [sql, st] : statements_) out.push_back(sql);
        return out;
    }

private:
    [[noreturn]] void Fail(const std::string& message, std::vector<std::string> context = {}) const;
    [[noreturn]] void Translate(const SQLite::Exception& e) const;
    std::string TableLine() const { return "Table: " + fileName_; }
    std::string FieldLine(int field) const { return "Field: " + fields_[field].name; }

    SQLite::Statement& Prepared(const std::string& sql);
    // A prepared statement found by a small key, so that a navigation call
    // neither builds its SQL text nor searches by it.
    template <class MakeSql> SQLite::Statement& Cached(std::uint64_t key, MakeSql makeSql);
    SQLite::Statement& StageStatement(const Stage& stage, const Row* from);
    std::string SelectList() const;
    std::string OrderBy(bool backward) const;
    std::string Sql(const Stage& stage, const Row* from = nullptr);
    void Bind(SQLite::Statement& st, int index, const Value& v);
    Value Read(const SQLite::Column& c) const;
    // The statement's current row: the rowid, then the fields.
    Row ReadRow(SQLite::Statement& st) const;
    // Runs one stage, appending at most `limit` rows to `out`; `key`, when
    // given, is the value compared with the stage's column (or the rowid).
    void RunStage(const Stage& stage, const Row* from, const Value* key, int limit,
                  std::vector<Row>& out);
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
    std::vector<FieldDef> fields_;
    std::vector<int> keyFields_;
    std::vector<KeyColumn> key_;  // empty: rowid order (no key, or the key is the rowid)
    bool rowidKey_ = false;       // the primary key is the rowid itself
    std::string sqlName_;         // quoted table name
    std::string rowidName_;
    std::unique_ptr<SQLite::Database> db_;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
    std::unordered_map<std::uint64_t, SQLite::Statement*> byKey_;
    FileLock lockFile_;
    std::set<std::int64_t> locked_;
};

// Resets a statement after use, so that no read transaction outlives a call.
struct ResetGuard {
    SQLite::Statement& st;
    ~ResetGuard() {
        st.tryReset();
    }
};

void SqliteTable::Fail(const std::string& message, std::vector<std::string> context) const {
    context.push_back(TableLine());
    throw EDBEngineError(message, std::move(context));
}

void SqliteTable::Translate(const SQLite::Exception& e) const {
    int code = e.getErrorCode();
    int extended = e.getExtendedErrorCode();
    std::string text = e.what();
    std::vector<std::string> context;
    // Constraint messages end in "<table>.<column>"; the column may hold dots.
    auto fieldFromMessage = [&]() -> int {
        for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
            const std::string& name = fields_[i].name;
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
        if (extended == SQLITE_CONSTRAINT_PRIMARYKEY || extended == SQLITE_CONSTRAINT_UNIQUE)
            Fail("Key violation.", context);
        if (extended == SQLITE_CONSTRAINT_NOTNULL) Fail("Field value required.", context);
        context.insert(context.begin(), text);
        Fail("The table rejects this value.", context);
    }
    case SQLITE_MISMATCH:
        if (rowidKey_) context.push_back(FieldLine(keyFields_[0]));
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
    auto failName = [&](const std::string& message, const std::string& line) {
        throw EDBEngineError(message, {line});
    };
    if (tableName.empty()) failName("Missing table name.", "Folder: " + folder);
    if (tableName.find('/') != std::string::npos || tableName.find('\\') != std::string::npos ||
        tableName.find('\0') != std::string::npos || tableName.find("..") != std::string::npos ||
        tableName == ".")
        failName("Invalid table name: a table is a plain file name in the data folder.",
                 "Table: " + std::string(tableName.c_str()));

    std::error_code ec;
    fs::path dir = fs::absolute(fs::path(folder.empty() ? "." : folder), ec).lexically_normal();
    folder_ = dir.string();
    fileName_ = (dir / tableName).string();
    lockFileName_ = fileName_ + ".lck";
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
        db_ = std::make_unique<SQLite::Database>(
            fileName_, readOnly_ ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE, 2000);
        if (!readOnly_ && sqlite3_db_readonly(db_->getHandle(), "main") == 1) readOnly_ = true;
        // FULL syncs the journal and the table; EXTRA adds the sync of the
        // folder after the journal is deleted, which is the commit itself in
        // the default rollback journal: without it a power cut just after a
        // post could bring the journal back and undo the post.
        db_->exec("PRAGMA synchronous=EXTRA");

        std::vector<std::string> tables;
        {
            SQLite::Statement q(*db_,
                                "SELECT name FROM sqlite_schema WHERE type='table' "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
            while (q.executeStep()) tables.push_back(q.getColumn(0).getString());
        }
        if (tables.empty()) Fail("Table file holds no table.");
        if (tables.size() > 1) Fail("Table file holds more than one table.");
        const std::string table = tables[0];
        sqlName_ = Quote(table);

        std::vector<std::pair<int, int>> pk;  // (position in key, field)
        {
            SQLite::Statement q(*db_, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid");
            q.bind(1, table);
            while (q.executeStep()) {
                FieldDef def;
                def.name = q.getColumn(0).getString();
                def.declaredType = q.getColumn(1).getString();
                def.required = q.getColumn(2).getInt() != 0;
                ParseDeclaredType(def);
                if (int p = q.getColumn(3).getInt(); p > 0) pk.emplace_back(p, static_cast<int>(fields_.size()));
                fields_.push_back(def);
            }
        }
        if (fields_.empty()) Fail("Table has no fields.");

        for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
            bool taken = std::any_of(fields_.begin(), fields_.end(),
                                     [&](const FieldDef& f) { return SameName(f.name, candidate); });
            if (!taken) {
                rowidName_ = candidate;
                break;
            }
        }
        if (rowidName_.empty()) Fail("Table has no usable rowid.");
        try {
            SQLite::Statement probe(*db_, "SELECT " + rowidName_ + " FROM " + sqlName_ + " LIMIT 0");
        } catch (const SQLite::Exception&) {
            Fail("Tables without rowid are not supported.");
        }

        std::sort(pk.begin(), pk.end());
        if (!pk.empty()) {
            std::string pkIndex;
            {
                SQLite::Statement q(*db_, "SELECT name FROM pragma_index_list(?) WHERE origin='pk'");
                q.bind(1, table);
                if (q.executeStep()) pkIndex = q.getColumn(0).getString();
            }
            if (pkIndex.empty()) {
                // INTEGER PRIMARY KEY: the key is the rowid, the table's own order.
                rowidKey_ = true;
                keyFields_.push_back(pk[0].second);
            } else {
                SQLite::Statement q(*db_,
                                    "SELECT cid, coll, \"desc\" FROM pragma_index_xinfo(?) "
                                    "WHERE key=1 ORDER BY seqno");
                q.bind(1, pkIndex);
                while (q.executeStep()) {
                    KeyColumn k;
                    k.field = q.getColumn(0).getInt();
                    if (k.field < 0 || k.field >= static_cast<int>(fields_.size()))
                        Fail("Primary index on an expression is not supported.");
                    k.name = Quote(fields_[k.field].name);
                    k.collate = " COLLATE " + Quote(q.getColumn(1).getString());
                    k.desc = q.getColumn(2).getInt() != 0;
                    k.nullable = !fields_[k.field].required;
                    key_.push_back(k);
                    keyFields_.push_back(k.field);
                }
                if (key_.size() > 32) Fail("Primary index of more than 32 fields is not supported.");
            }
        }
    } catch (const EDBEngineError&) {
        throw;
    } catch (const SQLite::Exception& e) {
        statements_.clear();
        Translate(e);
    }
}

SQLite::Statement& SqliteTable::Prepared(const std::string& sql) {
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

template <class MakeSql> SQLite::Statement& SqliteTable::Cached(std::uint64_t key, MakeSql makeSql) {
    auto found = byKey_.find(key);
    if (found != byKey_.end()) return *found->second;
    SQLite::Statement& st = Prepared(makeSql());
    byKey_.emplace(key, &st);
    return st;
}

enum StatementKind : std::uint64_t { kStage = 1, kReread, kInsert, kUpdate, kDelete };

SQLite::Statement& SqliteTable::StageStatement(const Stage& stage, const Row* from) {
    std::uint64_t nulls = 0;
    for (int i = 0; i < stage.equalColumns; ++i)
        if (from->values[key_[i].field].IsNull()) nulls |= std::uint64_t{1} << i;
    const std::uint64_t key = kStage << 56 | std::uint64_t(stage.op) << 52 | std::uint64_t(stage.backward) << 51 |
                              std::uint64_t(stage.column + 1) << 43 | std::uint64_t(stage.equalColumns) << 35 | nulls;
    return Cached(key, [&] { return Sql(stage, from); });
}

std::string SqliteTable::SelectList() const {
    std::string s = rowidName_;
    for (auto& f : fields_) s += ", " + Quote(f.name);
    return s;
}

std::string SqliteTable::OrderBy(bool backward) const {
    std::string s = " ORDER BY ";
    for (auto& k : key_) s += k.name + k.collate + ((k.desc != backward) ? " DESC, " : ", ");
    return s + rowidName_ + (backward ? " DESC" : "");
}

// A null in the equality prefix is written as IS NULL, so that the planner
// sees an equality it can seek on; the null tests take no collation, which
// would hide the index from them.
std::string SqliteTable::Sql(const Stage& stage, const Row* from) {
    std::string where;
    auto add = [&](const std::string& cond) { where += (where.empty() ? " WHERE " : " AND ") + cond; };
    for (int i = 0; i < stage.equalColumns; ++i)
        add(from->values[key_[i].field].IsNull() ? key_[i].name + " IS NULL" : key_[i].name + key_[i].collate + " = ?");
    if (stage.op != Stage::None) {
        const bool nullTest = stage.op == Stage::IsNull || stage.op == Stage::IsNotNull;
        std::string lhs = stage.column < 0 ? rowidName_
                                           : key_[stage.column].name + (nullTest ? "" : key_[stage.column].collate);
        switch (stage.op) {
        case Stage::Greater: add(lhs + " > ?"); break;
        case Stage::GreaterEqual: add(lhs + " >= ?"); break;
        case Stage::Less: add(lhs + " < ?"); break;
        case Stage::LessEqual: add(lhs + " <= ?"); break;
        case Stage::IsNull: add(lhs + " IS NULL"); break;
        case Stage::IsNotNull: add(lhs + " IS NOT NULL"); break;
        case Stage::None: break;
        }
    }
    return "SELECT " + SelectList() + " FROM " + sqlName_ + where + OrderBy(stage.backward) + " LIMIT ?";
}

void SqliteTable::Bind(SQLite::Statement& st, int index, const Value& v) {
    switch (v.kind) {
    case Value::Kind::Null: st.bind(index); break;
    case Value::Kind::Integer: st.bind(index, static_cast<std::int64_t>(v.integer)); break;
    case Value::Kind::Real: st.bind(index, v.real); break;
    case Value::Kind::Text: st.bind(index, v.text); break;
    case Value::Kind::Blob: st.bind(index, v.text.data(), static_cast<int>(v.text.size())); break;
    }
}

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
    row.values.reserve(fields_.size());
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i) row.values.push_back(Read(st.getColumn(i + 1)));
    return row;
}

void SqliteTable::RunStage(const Stage& stage, const Row* from, const Value* key, int limit,
                           std::vector<Row>& out) {
    if (limit <= 0) return;
    SQLite::Statement& st = StageStatement(stage, from);
    ResetGuard guard{st};
    int p = 1;
    for (int i = 0; i < stage.equalColumns; ++i)
        if (!from->values[key_[i].field].IsNull()) Bind(st, p++, from->values[key_[i].field]);
    if (stage.op != Stage::None && stage.op != Stage::IsNull && stage.op != Stage::IsNotNull) {
        if (key) Bind(st, p++, *key);
        else if (stage.column < 0) st.bind(p++, static_cast<std::int64_t>(from->rowid));
        else Bind(st, p++, from->values[key_[stage.column].field]);
    }
    st.bind(p, limit);
    while (st.executeStep()) out.push_back(ReadRow(st));
}

std::vector<Row> SqliteTable::First(int limit) {
    std::vector<Row> out;
    out.reserve(static_cast<std::size_t>(std::clamp(limit, 0, 256)));
    try {
        RunStage(Stage{}, nullptr, nullptr, limit, out);
    } catch (const SQLite::Exception& e) {
        Translate(e);
    }
    return out;
}

std::vector<Row> SqliteTable::Last(int limit) {
    std::vector<Row> out;
    out.reserve(static_cast<std::size_t>(std::clamp(limit, 0, 256)));
    try {
        Stage s;
        s.backward = true;
        RunStage(s, nullptr, nullptr, limit, out);
    } catch (const SQLite::Exception& e) {
        Translate(e);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// The rows after (or before) `from` in index order are the union, in this
// order, of: equal key and a greater rowid; then, for each key column from the
// last to the first, equal on the columns before it and greater on it. Each
// part is one index seek. A full key without nulls is unique, so the rowid
// part is needed only when a key value is null. Nulls sort first on an
// ascending column and last on a descending one, and `>` never matches a
// null, so they get parts of their own.
std::vector<Row> SqliteTable::Walk(const Row& from, int limit, bool backward, bool inclusive) {
    std::vector<Row> out;
    out.reserve(static_cast<std::size_t>(std::clamp(limit, 0, 256)));
    if (from.values.size() != fields_.size() && !key_.empty())
        throw EDBEngineError("Row does not match the table's fields.", {TableLine()});
    try {
        std::vector<Stage> stages;
        const int n = static_cast<int>(key_.size());
        bool anyNull = false;
        for (auto& k : key_) anyNull = anyNull || from.values[k.field].IsNull();
        if (n == 0 || anyNull) {
            Stage s;
            s.equalColumns = n;
            s.column = -1;
            s.op = backward ? (inclusive ? Stage::LessEqual : Stage::Less)
                            : (inclusive ? Stage::GreaterEqual : Stage::Greater);
            s.backward = backward;
            stages.push_back(s);
        }
        for (int i = n - 1; i >= 0; --i) {
            const KeyColumn& k = key_[i];
            const bool isNull = from.values[k.field].IsNull();
            const bool nullsFirst = !k.desc;
            // The innermost comparison takes the row's own place when asked.
            const bool inclusiveHere = inclusive && !anyNull && i == n - 1;
            Stage s;
            s.equalColumns = i;
            s.column = i;
            s.backward = backward;
            // Moving towards the nulls' end of the column?
            const bool towardNulls = (backward == nullsFirst);
            if (isNull) {
                if (!towardNulls) {
                    s.op = Stage::IsNotNull;
                    stages.push_back(s);
                }
                continue;
            }
            // Forward on an ascending column means greater values.
            const bool greater = (backward == k.desc);
            s.op = greater ? (inclusiveHere ? Stage::GreaterEqual : Stage::Greater)
                           : (inclusiveHere ? Stage::LessEqual : Stage::Less);
            stages.push_back(s);
            if (towardNulls && k.nullable) {
                Stage nulls = s;
                nulls.op = Stage::IsNull;
                stages.push_back(nulls);
            }
        }
        for (auto& s : stages) {
            RunStage(s, &from, nullptr, limit - static_cast<int>(out.size()), out);
            if (static_cast<int>(out.size()) >= limit) break;
        }
    } catch (const SQLite::Exception& e) {
        Translate(e);
    }
    if (backward) std::reverse(out.begin(), out.end());
    return out;
}

std::vector<Row> SqliteTable::SeekNearest(const Value& firstKey, int limit) {
    if (keyFields_.empty()) Fail("Table has no primary index.");
    if (firstKey.IsNull()) return First(limit);
    std::vector<Row> out;
    out.reserve(static_cast<std::size_t>(std::clamp(limit, 0, 256)));
    try {
        Stage s;
        if (rowidKey_) {
            // The key is the rowid: one seek on the table's own order.
            s.column = -1;
            s.op = Stage::GreaterEqual;
            RunStage(s, nullptr, &firstKey, limit, out);
            return out;
        }
        s.column = 0;
        s.op = key_[0].desc ? Stage::LessEqual : Stage::GreaterEqual;
        RunStage(s, nullptr, &firstKey, limit, out);
        if (key_[0].desc && key_[0].nullable) {
            Stage nulls;
            nulls.column = 0;
            nulls.op = Stage::IsNull;
            RunStage(nulls, nullptr, nullptr, limit - static_cast<int>(out.size()), out);
        }
    } catch (const SQLite::Exception& e) {
        Translate(e);
    }
    return out;
}

std::optional<Row> SqliteTable::Reread(std::int64_t rowid) {
    try {
        SQLite::Statement& st = Cached(kReread << 56, [&] {
            return "SELECT " + SelectList() + " FROM " + sqlName_ + " WHERE " + rowidName_ + " = ?";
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
    if (values.size() != fields_.size())
        Fail(Format("Record has %zu values; the table has %zu fields.", values.size(), fields_.size()));
}

// One short write transaction: BEGIN IMMEDIATE takes the write lock at once
// (waiting up to the busy timeout), and the call returns only after COMMIT.
template <class Body> void SqliteTable::Write(Body body) {
    try {
        db_->exec("BEGIN IMMEDIATE");
        body();
        db_->exec("COMMIT");
    } catch (const SQLite::Exception& e) {
        if (!sqlite3_get_autocommit(db_->getHandle())) sqlite3_exec(db_->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
        Translate(e);
    } catch (...) {
        if (!sqlite3_get_autocommit(db_->getHandle())) sqlite3_exec(db_->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::int64_t SqliteTable::Insert(const std::vector<Value>& values) {
    CheckWritable();
    CheckValues(values);
    std::int64_t rowid = 0;
    Write([&] {
        SQLite::Statement& st = Cached(kInsert << 56, [&] {
            std::string names, marks;
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                names += (i ? ", " : "") + Quote(fields_[i].name);
                marks += i ? ", ?" : "?";
            }
            return "INSERT INTO " + sqlName_ + " (" + names + ") VALUES (" + marks + ")";
        });
        ResetGuard guard{st};
        for (std::size_t i = 0; i < values.size(); ++i) Bind(st, static_cast<int>(i) + 1, values[i]);
        st.exec();
        rowid = sqlite3_last_insert_rowid(db_->getHandle());
    });
    return rowid;
}

bool SqliteTable::TakeLockFor(std::int64_t rowid) {
    if (locked_.count(rowid)) return false;
    int err = lockFile_.Set(lockFileName_, rowid, F_WRLCK);
    if (err == EAGAIN) Fail("Record locked by another user.");
    if (err != 0) Fail("Cannot lock the record.", {"Lock file: " + lockFileName_, std::strerror(err)});
    return true;
}

void SqliteTable::ReleaseLock(std::int64_t rowid) {
    lockFile_.Set(lockFileName_, rowid, F_UNLCK);
    locked_.erase(rowid);
}

std::optional<Row> SqliteTable::Still(const Row& record) {
    std::optional<Row> stored = Reread(record.rowid);
    if (!stored || record.values.size() != stored->values.size()) return std::nullopt;
    if (keyFields_.empty()) {
        if (stored->values != record.values) return std::nullopt;
    } else {
        for (int field : keyFields_)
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
    const bool temporary = TakeLockFor(rowid);
    try {
        Write([&] {
            if (!Still(record)) FailGone();
            SQLite::Statement& st = Cached(kUpdate << 56, [&] {
                std::string sets;
                for (std::size_t i = 0; i < fields_.size(); ++i) sets += (i ? ", " : "") + Quote(fields_[i].name) + " = ?";
                return "UPDATE " + sqlName_ + " SET " + sets + " WHERE " + rowidName_ + " = ?";
            });
            ResetGuard guard{st};
            int p = 1;
            for (auto& v : values) Bind(st, p++, v);
            st.bind(p, static_cast<std::int64_t>(rowid));
            st.exec();
        });
    } catch (...) {
        if (temporary) ReleaseLock(rowid);
        throw;
    }
    if (temporary) ReleaseLock(rowid);
}

bool SqliteTable::Delete(const Row& record) {
    CheckWritable();
    const std::int64_t rowid = record.rowid;
    TakeLockFor(rowid);
    int changed = 0;
    try {
        Write([&] {
            if (!Still(record)) return;  // gone already: nothing to delete
            SQLite::Statement& st = Cached(kDelete << 56, [&] {
                return "DELETE FROM " + sqlName_ + " WHERE " + rowidName_ + " = ?";
            });
            ResetGuard guard{st};
            st.bind(1, static_cast<std::int64_t>(rowid));
            changed = st.exec();
        });
    } catch (...) {
        // Our own edit lock stays when the delete fails; a lock taken here goes.
        if (!locked_.count(rowid)) ReleaseLock(rowid);
        throw;
    }
    ReleaseLock(rowid);
    return changed > 0;
}

Row SqliteTable::Lock(const Row& record) {
    CheckWritable();
    const std::int64_t rowid = record.rowid;
    if (TakeLockFor(rowid)) locked_.insert(rowid);
    std::optional<Row> row;
    try {
        row = Still(record);  // one read: a transaction of its own
    } catch (...) {
        ReleaseLock(rowid);
        throw;
    }
    if (!row) {
        ReleaseLock(rowid);
        FailGone();
    }
    return *row;
}

void SqliteTable::Unlock(std::int64_t rowid) {
    if (locked_.count(rowid)) ReleaseLock(rowid);
}

}  // namespace

std::unique_ptr<Table> Table::Open(const std::string& folder, const std::string& tableName) {
    return std::make_unique<SqliteTable>(folder, tableName);
}

}  // namespace engine
