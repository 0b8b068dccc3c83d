// The table engine: one letter table per SQLite file in a data folder, read
// and written by keyset navigation along the table's primary index. Knows
// nothing of widgets or of the data set's states.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"

// Errors of the data set layer ("Table1: ..."); defined here because the
// engine's own errors derive from it.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EDatabaseError"; }
};

// An error reported by the table engine: its message, then each context line
// (the file, the field) that is not already among the lines before it.
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(std::string message, std::vector<std::string> context = {});
    const char* ClassName() const override { return "EDBEngineError"; }
    const std::string& EngineMessage() const { return engineMessage_; }

private:
    std::string engineMessage_;
};

namespace engine {

// The CREATE TABLE statement of a newcomer's letter table.
extern const char* const kLetterTableLayout;

enum class FieldKind { Text, SmallInt, Integer, Float, Memo, Blob, Unknown };

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::Text;
    int size = 0;          // characters of a text field; 0 for the other kinds
    bool required = false; // NOT NULL
    std::string declaredType;
};

// One stored value. A null value is an empty field.
struct Value {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;  // Text (UTF-8) and Blob (bytes)

    static Value Null() { return {}; }
    static Value Int(std::int64_t v) { Value x; x.kind = Kind::Integer; x.integer = v; return x; }
    static Value Real(double v) { Value x; x.kind = Kind::Real; x.real = v; return x; }
    static Value Text(std::string v) { Value x; x.kind = Kind::Text; x.text = std::move(v); return x; }
    static Value Bytes(std::string v) { Value x; x.kind = Kind::Blob; x.text = std::move(v); return x; }
    bool IsNull() const { return kind == Kind::Null; }
    bool operator==(const Value&) const = default;
};

// A stored record: its rowid and its values in field order.
struct Row {
    std::int64_t rowid = 0;
    std::vector<Value> values;
};

// One open letter table. Every call is short: no SQLite transaction stays open
// between calls. Rows come back in index order: the primary key's columns
// under their declared collations, then the rowid (rowid alone without a key).
class Table {
public:
    // Opens `tableName` (a plain file name) in `folder`. Falls back to
    // read-only when the file or its folder cannot be written. Throws
    // EDBEngineError naming the file.
    static std::unique_ptr<Table> Open(const std::string& folder, const std::string& tableName);
    virtual ~Table();

    virtual const std::vector<FieldDef>& Fields() const = 0;
    // Indexes into Fields() of the primary key's columns; empty without a key.
    virtual const std::vector<int>& KeyFields() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual const std::string& FileName() const = 0;  // full path, for messages

    // Keyset navigation; each returns at most `limit` rows, in index order.
    // `from` is a row this table returned: its key values and rowid place it,
    // also when it has been deleted since.
    virtual std::vector<Row> First(int limit) = 0;
    virtual std::vector<Row> Last(int limit) = 0;                            // the last rows
    virtual std::vector<Row> After(const Row& from, int limit) = 0;          // strictly after `from`
    virtual std::vector<Row> Before(const Row& from, int limit) = 0;         // strictly before, nearest last
    virtual std::vector<Row> AtOrAfter(const Row& from, int limit) = 0;      // `from`'s place and on
    // Rows whose first key field is >= key, by the index's own comparison
    // (empty when every key is smaller). A null key is smaller than any
    // value, so it gives the first rows. Throws without a primary key.
    virtual std::vector<Row> SeekNearest(const Value& firstKey, int limit) = 0;
    virtual std::optional<Row> Reread(std::int64_t rowid) = 0;

    // A stored record is named by a row this table returned: its rowid
    // together with its key values as they were read (every value, for a
    // table without a primary key). SQLite gives the rowid of a deleted last
    // row to the next insert, so a rowid that now holds other key values is a
    // record that is gone. Update, Delete and Lock look the rowid up inside
    // their own transaction and compare.

    // Writes: each is one durable transaction, done only after COMMIT.
    // `values` holds one value per field. Update throws when the record is
    // gone; Update and Delete throw while another Table holds the row's lock.
    // Delete releases this table's own lock on the row.
    virtual std::int64_t Insert(const std::vector<Value>& values) = 0;  // returns the rowid
    virtual void Update(const Row& record, const std::vector<Value>& values) = 0;
    virtual bool Delete(const Row& record) = 0;  // false when the record was gone: nothing deleted

    // Record locks for an edit, held until Unlock, Delete or the table is
    // closed. Lock takes the lock, then reads the record again and returns
    // it as stored now; it throws when another program (or another Table
    // object) holds the lock, when the record is gone, and on a read-only
    // table.
    virtual Row Lock(const Row& record) = 0;
    virtual void Unlock(std::int64_t rowid) = 0;  // never throws
    virtual bool HoldsLock(std::int64_t rowid) const = 0;

    // The SQL of the statements prepared so far, so that their query plans
    // can be checked.
    virtual std::vector<std::string> PreparedQueries() const = 0;
};

}  // namespace engine
