// The seeks the planner builds from a table's key layout: the SQL it writes
// for the letter table, and for every kind of key a plan that SQLite runs as
// one search of the index, never a scan or a sort, with as many parameters
// as the statement has places.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Planner.h"
#include "tests/support/DataFolder.h"

using namespace testsupport;
using engine::PlanNearest;
using engine::PlanWalk;
using engine::Row;
using engine::Stage;
using engine::StageSql;
using engine::TableShape;
using engine::Value;

namespace {

// The connection closes on return; the shape is used without it.
TableShape ShapeOf(const DataFolder& folder, const std::string& table) {
    SQLite::Database db(folder.File(table), SQLite::OPEN_READONLY);
    return engine::ReadTableShape(db, folder.File(table));
}

// `from` must be the row the stages were planned from, or null for those of PlanNearest, since the
// SQL text depends on it as well as on the stage. The order of the stages is kept, because it is
// the order in which their rows follow each other.
std::vector<std::string> Sqls(const TableShape& shape, const std::vector<Stage>& stages, const Row* from) {
    std::vector<std::string> out;
    for (const Stage& s : stages) out.push_back(StageSql(shape, s, from));
    return out;
}

// The expected statements are compared as whole strings, so spacing, quoting and the order of the
// columns all count.
const std::string kSelect =
    R"(SELECT rowid, "Nome", "Tel. Residencial", "Tel. Celular", "E-mail", "OBS" FROM "contatos")";
const std::string kForward = R"( ORDER BY "Nome" COLLATE "NOCASE", rowid LIMIT ?)";
// Both terms turn to DESC. Turning only one would no longer be the exact reverse of the index, and
// SQLite would have to sort.
const std::string kBackward = R"( ORDER BY "Nome" COLLATE "NOCASE" DESC, rowid DESC LIMIT ?)";

// A comparison with ? is never true for a null, so a walk that crosses between named and unnamed
// rows needs a seek of its own for each side. After an unnamed row come the other unnamed rows
// with a higher rowid, then all the names.
TEST(Planner, LetterTableSeeks) {
    DataFolder folder;
    folder.MakeLetterTable("A.db");
    const TableShape shape = ShapeOf(folder, "A.db");
    const Row named{7, {T("Marcos"), N(), N(), N(), N()}};
    const Row unnamed{7, {N(), N(), N(), N(), N()}};
    struct Case {
        const char* what;
        // Refers to `named` or `unnamed` above, which must outlive the cases.
        const Row& from;
        bool backward, inclusive;
        std::vector<std::string> sql;
    } cases[] = {
        {"after a name", named, false, false, {kSelect + R"( WHERE "Nome" COLLATE "NOCASE" > ?)" + kForward}},
        {"at or after a name", named, false, true, {kSelect + R"( WHERE "Nome" COLLATE "NOCASE" >= ?)" + kForward}},
        // Backwards the names run out into the rows without one.
        {"before a name",
         named,
         true,
         false,
         {kSelect + R"( WHERE "Nome" COLLATE "NOCASE" < ?)" + kBackward, kSelect + R"( WHERE "Nome" IS NULL)" + kBackward}},
        {"after a row without a name",
         unnamed,
         false,
         false,
         {kSelect + R"( WHERE "Nome" IS NULL AND rowid > ?)" + kForward, kSelect + R"( WHERE "Nome" IS NOT NULL)" + kForward}},
        {"before a row without a name",
         unnamed,
         true,
         false,
         {kSelect + R"( WHERE "Nome" IS NULL AND rowid < ?)" + kBackward}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sqls(shape, PlanWalk(shape, c.from, c.backward, c.inclusive), &c.from), c.sql) << c.what;
    // The nearest seek has no starting row, hence the null, and must read exactly like the walk at
    // or after a name.
    EXPECT_EQ(Sqls(shape, PlanNearest(shape), nullptr),
              std::vector<std::string>{kSelect + R"( WHERE "Nome" COLLATE "NOCASE" >= ?)" + kForward});
}

// The key layouts whose seeks differ in kind from the letter table's: a
// descending second field (its nulls come last), the rowid as the key, and no
// key at all (the rowid's order).
TEST(Planner, OtherLayoutsSeeks) {
    struct Case {
        const char* createSql;
        Row from;
        bool backward;
        std::vector<std::string> sql;  // the walk's seeks; for a null `from` row, the nearest's
    };
    const std::string two = R"(SELECT rowid, "a", "b" FROM "t")";
    // Forward keeps the directions the key declares, so only "b" is DESC here.
    const std::string twoOrder = R"( ORDER BY "a" COLLATE "BINARY", "b" COLLATE "BINARY" DESC, rowid LIMIT ?)";
    const std::string id = R"(SELECT rowid, "id", "tag" FROM "t")";
    const std::string tag = R"(SELECT rowid, "tag" FROM "t")";
    // In the first case the walk leaves (m, 2) in three seeks. With m rows 5, 2, 1 and null
    // followed by an n row, the first seek gives 1, the second the null and the third the n row.
    // The rowid layouts need one seek, as a rowid is never null.
    const Case cases[] = {
        {"CREATE TABLE t (a TEXT, b TEXT, PRIMARY KEY (a, b DESC))",
         {3, {T("m"), T("2")}},
         false,
         {two + R"( WHERE "a" COLLATE "BINARY" = ? AND "b" COLLATE "BINARY" < ?)" + twoOrder,
          two + R"( WHERE "a" COLLATE "BINARY" = ? AND "b" IS NULL)" + twoOrder,
          two + R"( WHERE "a" COLLATE "BINARY" > ?)" + twoOrder}},
        {"CREATE TABLE t (id INTEGER PRIMARY KEY, tag TEXT)",
         {3, {I(3), N()}},
         true,
         {id + " WHERE rowid < ? ORDER BY rowid DESC LIMIT ?"}},
        {"CREATE TABLE t (id INTEGER PRIMARY KEY, tag TEXT)", {0, {}}, false, {id + " WHERE rowid >= ? ORDER BY rowid LIMIT ?"}},
        {"CREATE TABLE t (tag TEXT)", {3, {T("x")}}, false, {tag + " WHERE rowid > ? ORDER BY rowid LIMIT ?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.createSql);
        DataFolder folder;
        folder.MakeTable("T.db", c.createSql);
        const TableShape shape = ShapeOf(folder, "T.db");
        // A row without values marks the case as a nearest seek.
        if (c.from.values.empty()) {
            EXPECT_EQ(Sqls(shape, PlanNearest(shape), nullptr), c.sql);
        } else {
            EXPECT_EQ(Sqls(shape, PlanWalk(shape, c.from, c.backward, false), &c.from), c.sql);
        }
    }
}

struct Layout {
    std::string name;
    std::string createSql;
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

// Holds no state: each test makes its own table from the layout.
class PlannerLayouts : public testing::TestWithParam<Layout> {};

// The plan of `sql` as SQLite reports it, one line a step.
std::vector<std::string> PlanOf(SQLite::Database& db, const std::string& sql) {
    // Asks SQLite how it would run the statement without running it, so nothing needs to be bound.
    // Column 3 is the text of the step.
    SQLite::Statement plan(db, "EXPLAIN QUERY PLAN " + sql);
    std::vector<std::string> steps;
    while (plan.executeStep()) steps.push_back(plan.getColumn(3).getString());
    return steps;
}

// A row of the table whose key fields hold a value each; the others stay null.
Row SampleRow(const TableShape& shape) {
    // The row need not be in the table, since only its values shape the seeks.
    Row row{3, std::vector<Value>(shape.fields.size(), N())};
    for (int field : shape.keyFields) {
        // The value fits the field's kind: a number for the two integer kinds, text for the
        // others.
        const bool number = shape.fields[field].kind == engine::FieldKind::Integer ||
                            shape.fields[field].kind == engine::FieldKind::SmallInt;
        row.values[field] = number ? I(5) : T("m");
    }
    return row;
}

// Plans every walk from every kind of starting row, adds the nearest seek, then checks each
// statement's plan and its parameter count against a table without rows.
TEST_P(PlannerLayouts, EverySeekIsOneSearchOfTheIndex) {
    DataFolder folder;
    folder.MakeTable("T.db", GetParam().createSql);
    const TableShape shape = ShapeOf(folder, "T.db");
    SQLite::Database db(folder.File("T.db"), SQLite::OPEN_READONLY);

    // The row with every key value, and with a null in each key field that takes one.
    std::vector<Row> froms{SampleRow(shape)};
    for (const auto& k : shape.key) {
        // A field that takes no null, like both in RequiredKey, adds no row. TwoFieldKey gives
        // three: (m, 5), (null, 5) and (m, null).
        if (!k.nullable) continue;
        froms.push_back(froms.front());
        froms.back().values[k.field] = N();
    }
    struct Seek {
        std::string what;
        Stage stage;
        // Points into `froms`, which must not grow once the seeks are collected, or the pointers
        // would dangle. Null marks a nearest seek.
        const Row* from;
    };
    std::vector<Seek> seeks;
    for (const Row& from : froms)
        for (bool backward : {false, true})
            for (bool inclusive : {false, true})
                for (const Stage& s : PlanWalk(shape, from, backward, inclusive))
                    seeks.push_back({"walk", s, &from});
    // Tests `keyFields` rather than `key`: a rowid key has a field to search by but no index of
    // its own. Without any key there is nothing to seek.
    if (!shape.keyFields.empty())
        for (const Stage& s : PlanNearest(shape)) seeks.push_back({"nearest", s, nullptr});
    // With no seeks the loop below would pass without checking anything.
    ASSERT_FALSE(seeks.empty());

    const Value key = I(5);
    for (const Seek& seek : seeks) {
        const std::string sql = StageSql(shape, seek.stage, seek.from);
        SCOPED_TRACE(seek.what + ": " + sql);
        const std::vector<std::string> steps = PlanOf(db, sql);
        ASSERT_EQ(steps.size(), 1u) << "one step, no sort";
        EXPECT_EQ(steps[0].rfind("SEARCH ", 0), 0u) << steps[0];
        EXPECT_EQ(steps[0].find("SCAN"), std::string::npos) << steps[0];
        EXPECT_EQ(steps[0].find("TEMP B-TREE"), std::string::npos) << steps[0];

        // ForEachParameter visits the values of the conditions but not the LIMIT, so the count
        // starts at one. A seek with a = ? and b < ? visits two and must hold three places.
        int parameters = 1;  // the LIMIT
        // Values come either from the starting row or from the search key, so exactly one of the
        // two pointers is set.
        engine::ForEachParameter(shape, seek.stage, seek.from, seek.from ? nullptr : &key,
                                 [&](const Value&) { ++parameters; });
        // Counting the character works because no table or column name in these layouts contains a
        // question mark.
        EXPECT_EQ(parameters, std::count(sql.begin(), sql.end(), '?'));
    }
}

// The first and the last rows are read along the index with a LIMIT: no sort.
TEST_P(PlannerLayouts, TheEndsReadAlongTheIndex) {
    DataFolder folder;
    folder.MakeTable("T.db", GetParam().createSql);
    const TableShape shape = ShapeOf(folder, "T.db");
    SQLite::Database db(folder.File("T.db"), SQLite::OPEN_READONLY);
    for (bool backward : {false, true}) {
        // A stage left without conditions gives a statement without a WHERE, the form that reads
        // from one end.
        Stage end;
        end.backward = backward;
        const std::vector<std::string> steps = PlanOf(db, StageSql(shape, end, nullptr));
        ASSERT_EQ(steps.size(), 1u) << steps.front();
        EXPECT_EQ(steps[0].find("TEMP B-TREE"), std::string::npos) << steps[0];
        // An empty `key` means the rows are read in rowid order from the table itself, so there is
        // no index to name.
        if (!shape.key.empty()) {
            EXPECT_NE(steps[0].find("INDEX sqlite_autoindex_"), std::string::npos) << steps[0];
        }
    }
}

// Together these cover keys with and without nulls, one and two fields, both directions, and
// tables ordered by rowid. A new kind of key belongs here, so that both tests above run on it.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PlannerLayouts,
    testing::Values(Layout{"LetterTable", engine::kLetterTableLayout},
                    Layout{"TwoFieldKey", "CREATE TABLE t (a VARCHAR(10), b INTEGER, tag TEXT, PRIMARY KEY (a, b))"},
                    Layout{"RequiredKey", "CREATE TABLE t (a TEXT NOT NULL, b TEXT NOT NULL, PRIMARY KEY (a, b))"},
                    Layout{"DescendingSecondField", "CREATE TABLE t (a TEXT, b TEXT, PRIMARY KEY (a, b DESC))"},
                    Layout{"DescendingKey", "CREATE TABLE t (k TEXT, tag TEXT, PRIMARY KEY (k DESC))"},
                    Layout{"RowidKey", "CREATE TABLE t (id INTEGER PRIMARY KEY, tag TEXT)"},
                    Layout{"SmallIntKey", "CREATE TABLE t (n SMALLINT PRIMARY KEY, tag TEXT)"},
                    Layout{"NoKey", "CREATE TABLE t (tag TEXT)"}),
    [](const auto& layout) { return layout.param.name; });

}  // namespace
