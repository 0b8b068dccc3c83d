// The seeks of the keyset navigation and their SQL, from the key layout.
#include "engine/Planner.h"

namespace engine {

namespace {

std::string OrderBy(const TableShape& shape, bool backward) {
    std::string s = " ORDER BY ";
    for (auto& k : shape.key) s += k.name + k.collate + ((k.desc != backward) ? " DESC, " : ", ");
    return s + shape.rowidName + (backward ? " DESC" : "");
}

}  // namespace

// The rows after (or before) `from` in index order are the union, in this
// order, of: equal key and a greater rowid; then, for each key column from the
// last to the first, equal on the columns before it and greater on it. Each
// part is one index seek. A full key without nulls is unique, so the rowid
// part is needed only when a key value is null. Nulls sort first on an
// ascending column and last on a descending one, and `>` never matches a
// null, so they get parts of their own.
std::vector<Stage> PlanWalk(const TableShape& shape, const Row& from, bool backward, bool inclusive) {
    std::vector<Stage> stages;
    const int n = static_cast<int>(shape.key.size());
    bool anyNull = false;
    for (auto& k : shape.key) anyNull = anyNull || from.values[k.field].IsNull();
    if (n == 0 || anyNull) {
        Stage s;
        s.equalColumns = n;
        s.column = -1;
        s.op = backward ? (inclusive ? Stage::LessEqual : Stage::Less) : (inclusive ? Stage::GreaterEqual : Stage::Greater);
        s.backward = backward;
        stages.push_back(s);
    }
    for (int i = n - 1; i >= 0; --i) {
        const KeyColumn& k = shape.key[i];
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
    return stages;
}

std::vector<Stage> PlanNearest(const TableShape& shape) {
    Stage s;
    if (shape.rowidKey) {
        // The key is the rowid: one seek on the table's own order.
        s.column = -1;
        s.op = Stage::GreaterEqual;
        return {s};
    }
    const KeyColumn& first = shape.key[0];
    s.column = 0;
    s.op = first.desc ? Stage::LessEqual : Stage::GreaterEqual;
    if (!(first.desc && first.nullable)) return {s};
    // On a descending column the nulls come last, after every value.
    Stage nulls;
    nulls.column = 0;
    nulls.op = Stage::IsNull;
    return {s, nulls};
}

// A null in the equality prefix is written as IS NULL, so that the planner
// sees an equality it can seek on; the null tests take no collation, which
// would hide the index from them.
std::string StageSql(const TableShape& shape, const Stage& stage, const Row* from) {
    std::string where;
    auto add = [&](const std::string& cond) { where += (where.empty() ? " WHERE " : " AND ") + cond; };
    for (int i = 0; i < stage.equalColumns; ++i) {
        const KeyColumn& k = shape.key[i];
        add(from->values[k.field].IsNull() ? k.name + " IS NULL" : k.name + k.collate + " = ?");
    }
    if (stage.op != Stage::None) {
        const bool nullTest = stage.op == Stage::IsNull || stage.op == Stage::IsNotNull;
        std::string lhs = stage.column < 0 ? shape.rowidName
                                           : shape.key[stage.column].name + (nullTest ? "" : shape.key[stage.column].collate);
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
    return "SELECT " + SelectList(shape) + " FROM " + shape.sqlName + where + OrderBy(shape, stage.backward) + " LIMIT ?";
}

std::uint64_t StageKey(const TableShape& shape, const Stage& stage, const Row* from) {
    std::uint64_t nulls = 0;
    for (int i = 0; i < stage.equalColumns; ++i)
        if (from->values[shape.key[i].field].IsNull()) nulls |= std::uint64_t{1} << i;
    return std::uint64_t(stage.op) << 52 | std::uint64_t(stage.backward) << 51 | std::uint64_t(stage.column + 1) << 43 |
           std::uint64_t(stage.equalColumns) << 35 | nulls;
}

}  // namespace engine
