// Reading a table's shape: fields and kinds from the declared types, the
// primary index and its collations, and the layouts the engine refuses.
#include "engine/TableShape.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <set>

namespace engine {

namespace {

// Reads a database's schema into the TableShape from which the engine builds its SQL, and refuses
// layouts it cannot navigate. ReadTableShape finds the single table, reads its fields and has
// ParseDeclaredType set each one's kind, picks a name for the rowid, and settles the key as none,
// the rowid itself or the columns of an index. The order matters, because the rowid's name and the
// key columns are checked against the field list. Refusals are thrown as EDBEngineError with the
// file's name.
std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// SQLite matches column names without regard to case, so a field "RowID" hides the name rowid just
// as "rowid" does.
bool SameName(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

[[noreturn]] void Refuse(const std::string& message, const std::string& fileName) {
    throw EDBEngineError(message, {"Table: " + fileName});
}

}  // namespace

std::string Quote(const std::string& identifier) {
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        // A quote inside the name is doubled; left single, it would end the identifier early.
        if (c == '"') out += '"';
    }
    return out + "\"";
}

std::string SelectList(const TableShape& shape) {
    std::string s = shape.rowidName;
    // FieldDef keeps the plain name, so it is quoted here; KeyColumn::name is quoted already.
    for (auto& f : shape.fields) s += ", " + Quote(f.name);
    return s;
}

// Read by hand rather than with std::regex: compiling the pattern cost most
// of a table's open, which lies on the program's start-up path.
void ParseDeclaredType(FieldDef& def) {
    // Set first, so that each early return below leaves the kind Unknown and the size 0.
    def.kind = FieldKind::Unknown;
    def.size = 0;
    const std::string type = Upper(def.declaredType);
    std::size_t i = 0;
    // '\0' stands for the end of the text, which lets the loops below stop without a bounds check
    // of their own. The cast keeps bytes above 127 valid for isspace.
    const auto peek = [&] { return i < type.size() ? static_cast<unsigned char>(type[i]) : '\0'; };
    // Moves on only when the character matches.
    const auto take = [&](char c) { return peek() == c && (++i, true); };
    const auto skipSpace = [&] { while (peek() && std::isspace(peek())) ++i; };
    const auto isDigit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    const auto isLetter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || c == '_'; };
    // A whole number, saturated at INT_MAX; nothing when no digit follows.
    const auto number = [&]() -> std::optional<int> {
        if (!isDigit(peek())) return std::nullopt;
        long long value = 0;
        // Capped after every digit, so the value cannot overflow however many follow:
        // "VARCHAR(99999999999)" gives INT_MAX.
        for (; isDigit(peek()); ++i) value = std::min<long long>(value * 10 + (type[i] - '0'), INT_MAX);
        return static_cast<int>(value);
    };

    // The name: words of letters, digits and "_", the first beginning with a
    // letter or "_"; a run of blanks between words counts as one.
    skipSpace();
    if (!isLetter(peek())) return;
    std::string base;
    for (unsigned char c = peek(); isLetter(c) || isDigit(c) || c == ' '; ++i, c = peek()) {
        // The first character is a letter or "_", so back() is not asked of an empty string.
        // "DOUBLE  PRECISION" with two blanks becomes "DOUBLE PRECISION".
        if (c != ' ' || base.back() != ' ') base += static_cast<char>(c);
    }
    // In "VARCHAR (30)" the blank before the bracket was taken into the name and would spoil the
    // lookup.
    if (base.back() == ' ') base.pop_back();
    skipSpace();
    // A size, with a scale that nothing reads.
    std::optional<int> size;
    if (take('(')) {
        skipSpace();
        // Brackets must hold a number: "VARCHAR()" and "VARCHAR(-1)" both stay Unknown.
        if (!(size = number())) return;
        skipSpace();
        if (take(',')) {
            skipSpace();
            if (!number()) return;
            skipSpace();
        }
        if (!take(')')) return;
        skipSpace();
    }
    // Text left over after the size, as in "VARCHAR(30) X", makes the whole type Unknown.
    if (i != type.size()) return;

    static const std::set<std::string> textTypes = {
        "VARCHAR", "CHAR", "CHARACTER", "NCHAR", "NVARCHAR", "VARCHAR2", "TEXT",
        "CHARACTER VARYING", "VARYING CHARACTER", "NATIVE CHARACTER"};
    if (textTypes.count(base)) {
        // "VARCHAR(30)" is Text of size 30; "VARCHAR" and "VARCHAR(0)" are both Memo with size 0.
        if (size && *size > 0) {
            def.kind = FieldKind::Text;
            def.size = *size;
        } else {
            def.kind = FieldKind::Memo;  // text without a size has no limit
        }
    } else if (base == "CLOB" || base == "MEMO") {
        def.kind = FieldKind::Memo;
    } else if (base == "SMALLINT") {
        def.kind = FieldKind::SmallInt;
    } else if (base == "INTEGER" || base == "INT") {
        // A size on a type that is not text is parsed but not kept: "INT(11)" is Integer with size
        // 0.
        def.kind = FieldKind::Integer;
    } else if (base == "REAL" || base == "FLOAT" || base == "DOUBLE" || base == "DOUBLE PRECISION") {
        def.kind = FieldKind::Float;
    } else if (base == "BLOB") {
        def.kind = FieldKind::Blob;
    }
}

TableShape ReadTableShape(SQLite::Database& db, const std::string& fileName) {
    const auto fail = [&](const std::string& message) { Refuse(message, fileName); };
    TableShape shape;
    std::vector<std::string> tables;
    {
        // Leaves out SQLite's own tables, such as sqlite_sequence, which would otherwise count as
        // a second one. The escape makes "_" a plain character; unescaped, it matches any.
        SQLite::Statement q(db,
                            "SELECT name FROM sqlite_schema WHERE type='table' "
                            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (q.executeStep()) tables.push_back(q.getColumn(0).getString());
    }
    if (tables.empty()) fail("Table file holds no table.");
    if (tables.size() > 1) fail("Table file holds more than one table.");
    const std::string table = tables[0];
    shape.sqlName = Quote(table);

    std::vector<std::pair<int, int>> pk;  // (position in key, field)
    {
        // Ordered by cid because the index query below gives key columns by cid, which is used
        // there as a position in shape.fields.
        SQLite::Statement q(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid");
        q.bind(1, table);
        while (q.executeStep()) {
            FieldDef def;
            def.name = q.getColumn(0).getString();
            def.declaredType = q.getColumn(1).getString();
            def.required = q.getColumn(2).getInt() != 0;
            ParseDeclaredType(def);
            // pk is the column's place in the key, counted from 1, and 0 outside it. For fields a,
            // b with PRIMARY KEY (b, a) the pairs are (2, 0) and (1, 1), and sorting puts b first.
            if (int p = q.getColumn(3).getInt(); p > 0) pk.emplace_back(p, static_cast<int>(shape.fields.size()));
            shape.fields.push_back(def);
        }
    }
    if (shape.fields.empty()) fail("Table has no fields.");

    // A field with one of these names takes it over in SQL, so the first name that no field uses
    // is chosen. With a field "rowid" that is "_rowid_".
    for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
        bool taken = std::any_of(shape.fields.begin(), shape.fields.end(),
                                 [&](const FieldDef& f) { return SameName(f.name, candidate); });
        if (!taken) {
            shape.rowidName = candidate;
            break;
        }
    }
    if (shape.rowidName.empty()) fail("Table has no usable rowid.");
    try {
        // Compiling the statement is the whole test, so it is never stepped: a WITHOUT ROWID table
        // has no such column and fails here. The name must be free of fields by now, or the probe
        // would find the field and pass.
        SQLite::Statement probe(db, "SELECT " + shape.rowidName + " FROM " + shape.sqlName + " LIMIT 0");
    } catch (const SQLite::Exception&) {
        fail("Tables without rowid are not supported.");
    }

    std::sort(pk.begin(), pk.end());
    // Without a primary key, `key` and `keyFields` stay empty and the table is read in rowid
    // order.
    if (pk.empty()) return shape;
    std::string pkIndex;
    {
        // Asks for the index instead of judging by the declared type: "INT PRIMARY KEY" has an
        // index of its own, while "INTEGER PRIMARY KEY" has none.
        SQLite::Statement q(db, "SELECT name FROM pragma_index_list(?) WHERE origin='pk'");
        q.bind(1, table);
        if (q.executeStep()) pkIndex = q.getColumn(0).getString();
    }
    if (pkIndex.empty()) {
        // INTEGER PRIMARY KEY: the key is the rowid, the table's own order.
        shape.rowidKey = true;
        shape.keyFields.push_back(pk[0].second);
        return shape;
    }
    // key=1 drops the rowid that SQLite adds at the end of each index entry; seqno gives the
    // index's column order.
    SQLite::Statement q(db,
                        "SELECT cid, coll, \"desc\" FROM pragma_index_xinfo(?) "
                        "WHERE key=1 ORDER BY seqno");
    q.bind(1, pkIndex);
    while (q.executeStep()) {
        KeyColumn k;
        k.field = q.getColumn(0).getInt();
        // SQLite reports a negative cid for an index column that is no table column, and that
        // cannot be used as a position in the fields.
        if (k.field < 0 || k.field >= static_cast<int>(shape.fields.size()))
            fail("Primary index on an expression is not supported.");
        k.name = Quote(shape.fields[k.field].name);
        // Taken from the index, not from the column, so that comparisons follow the order in which
        // the index is sorted.
        k.collate = " COLLATE " + Quote(q.getColumn(1).getString());
        k.desc = q.getColumn(2).getInt() != 0;
        // SQLite accepts NULL in a primary key column of a table with rowid unless it is declared
        // NOT NULL, so a key field alone does not rule it out.
        k.nullable = !shape.fields[k.field].required;
        shape.key.push_back(k);
        shape.keyFields.push_back(k.field);
    }
    if (shape.key.size() > 32) fail("Primary index of more than 32 fields is not supported.");
    return shape;
}

}  // namespace engine
