// The planner of the keyset navigation: from a table's key layout, the seeks
// (each one search of the index with a LIMIT), their SQL and their parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/TableShape.h"

namespace engine {

// One seek: an equality prefix on the first key columns, then one condition
// on the next column (or on the rowid), read in index order or against it.
struct Stage {
    int equalColumns = 0;  // key columns bound to the given row's values
    enum Op { None, Greater, GreaterEqual, Less, LessEqual, IsNull, IsNotNull } op = None;
    int column = -1;  // key column of `op`; -1 for the rowid
    bool backward = false;
};

// The seeks that read the rows strictly after `from` in index order (before
// it when `backward`; from its own place on when `inclusive`), in the order
// they run: each goes on where the one before it ends. `from` holds one
// value per field.
std::vector<Stage> PlanWalk(const TableShape& shape, const Row& from, bool backward, bool inclusive);

// The seeks that read the rows whose first key field is at or after a value
// by the index's own comparison; the value is given when they run. The table
// must have a primary key.
std::vector<Stage> PlanNearest(const TableShape& shape);

// The statement of a stage. `from` is the row whose values the equality
// prefix takes (a null one is written IS NULL); null when the stage has none.
std::string StageSql(const TableShape& shape, const Stage& stage, const Row* from);

// Tells the statements of stages apart: two stages with one key have one SQL
// text. Fits in the low 56 bits.
std::uint64_t StageKey(const TableShape& shape, const Stage& stage, const Row* from);

// Hands `bind` each value the stage's statement takes, in order, before its
// LIMIT: the equality prefix's values that are not null, then the compared
// value: `key` when given, else `from`'s value of the column or its rowid.
template <class Bind>
void ForEachParameter(const TableShape& shape, const Stage& stage, const Row* from, const Value* key, Bind bind) {
    for (int i = 0; i < stage.equalColumns; ++i) {
        const Value& v = from->values[shape.key[i].field];
        if (!v.IsNull()) bind(v);
    }
    if (stage.op == Stage::None || stage.op == Stage::IsNull || stage.op == Stage::IsNotNull) return;
    if (key) bind(*key);
    else if (stage.column < 0) bind(Value::Int(from->rowid));
    else bind(from->values[shape.key[stage.column].field]);
}

}  // namespace engine
