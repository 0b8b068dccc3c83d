// The shape of a letter table as the engine reads it from the file's schema:
// its fields, its primary index column by column, the names its SQL uses.
#pragma once

#include <string>
#include <vector>

#include "engine/Engine.h"

namespace SQLite {
class Database;
}

namespace engine {

// A quoted SQL identifier: "a""b" for a"b.
std::string Quote(const std::string& identifier);

// One column of the primary index, in index order.
struct KeyColumn {
    int field = 0;
    std::string name;     // quoted
    std::string collate;  // " COLLATE \"X\""
    bool desc = false;
    bool nullable = true;
};

struct TableShape {
    std::string sqlName;    // quoted table name
    std::string rowidName;  // "rowid", or "_rowid_" / "oid" when a field takes that name
    std::vector<FieldDef> fields;
    std::vector<int> keyFields;  // indexes into fields of the primary key's columns
    std::vector<KeyColumn> key;  // empty: rowid order (no key, or the key is the rowid)
    bool rowidKey = false;       // the primary key is the rowid itself
};

// What a statement reads of a row: the rowid, then every field.
std::string SelectList(const TableShape& shape);

// Field kind and size from a column's declared type.
void ParseDeclaredType(FieldDef& def);

// Reads the one table of the file. A layout the engine cannot navigate fails
// with EDBEngineError naming `fileName`; SQLite's own errors pass through.
TableShape ReadTableShape(SQLite::Database& db, const std::string& fileName);

}  // namespace engine
