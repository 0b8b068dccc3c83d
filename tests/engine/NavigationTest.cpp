// Keyset navigation over the kinds of primary key a letter table may have:
// every walk, window and seek must agree with the index order written down
// by hand for each layout.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/DataFolder.h"

using namespace testsupport;
using engine::Row;
using engine::Value;

namespace {

// Pairs a search value with the row it must reach. The value stands for the first key field alone,
// even when the key has two: in TwoFieldKey, T("y") must reach y1, the lowest of the y rows.
struct Seek {
    Value key;
    std::string lands;  // label of the first row reached; "" when none
};

// One table and the answers worked out for it. `order` names each row once, because the tests
// match it by position with what First(100) returns and look labels up in it. Empty `keyFields`
// means the table has no primary key; its order is then the order of insertion, and it has no
// seeks.
struct Layout {
    std::string name;
    std::string createSql;
    std::vector<Values> rows;            // inserted in this order
    int labelField;                      // the field that names a row
    std::vector<std::string> order;      // labels in index order
    std::vector<int> keyFields;
    std::vector<Seek> seeks;
};

// Test names show the layout's name rather than its bytes.
void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

// Gives `text` for every kind but Integer, so the label field should hold text or an integer. Rows
// with null keys are told apart by a tag column, as null1 and null2 are.
std::string Label(const Row& r, int field) {
    const Value& v = r.values[field];
    return v.kind == Value::Kind::Integer ? std::to_string(v.integer) : v.text;
}

std::vector<std::string> Labels(const std::vector<Row>& rows, int field) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(Label(r, field));
    return out;
}

// The half-open range [from, to), cut to the ends of `v`, so a window that runs past the table is
// expected to come back short. With i = 1, three rows before it are Slice(-2, 1), which is the one
// label at 0. The max keeps a range that ends before it starts empty.
std::vector<std::string> Slice(const std::vector<std::string>& v, int from, int to) {
    from = std::clamp(from, 0, static_cast<int>(v.size()));
    to = std::clamp(to, 0, static_cast<int>(v.size()));
    return {v.begin() + from, v.begin() + std::max(from, to)};
}

// SQLite sorts nulls below every value, so they open an ascending key and close a descending one,
// and it lets a primary key other than INTEGER PRIMARY KEY hold several nulls. "At or after"
// follows the index: in DescendingKey, "bb" lands on "b" because c, b, a is the order. NOCASE puts
// Marcos before maria, as c comes before i, and "Mat" passes both and lands on Paulo. Integer
// fields sort as numbers, so x9 comes before x10.
const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
        {"NewcomerNocase", engine::kLetterTableLayout,
         {{T("maria"), T("1"), N(), N(), N()}, {T("Paulo"), N(), N(), N(), N()}, {T("Ana"), N(), N(), N(), N()},
          {T("bruno"), N(), N(), N(), N()}, {T("Marcos"), N(), T("9"), N(), T("obs")}},
         0,
         {"Ana", "bruno", "Marcos", "maria", "Paulo"},
         {0},
         {{T("M"), "Marcos"}, {T("ma"), "Marcos"}, {T("Mari"), "maria"}, {T("Mat"), "Paulo"},
          {T(""), "Ana"}, {T("Z"), ""}, {T("BRUNO"), "bruno"}, {N(), "Ana"}}},
        {"TwoFieldKey", "CREATE TABLE t (a VARCHAR(10), b INTEGER, tag TEXT, PRIMARY KEY (a, b))",
         {{T("y"), I(2), T("y2")}, {T("x"), I(10), T("x10")}, {T("y"), I(1), T("y1")},
          {T("x"), I(9), T("x9")}, {T("z"), I(0), T("z0")}, {T("x"), I(-1), T("x-1")}},
         2,
         {"x-1", "x9", "x10", "y1", "y2", "z0"},
         {0, 1},
         {{T("y"), "y1"}, {T("x"), "x-1"}, {T("xa"), "y1"}, {T("zz"), ""}}},
        {"RowidKey", "CREATE TABLE t (id INTEGER PRIMARY KEY, tag TEXT)",
         {{I(30), T("30")}, {I(-5), T("-5")}, {I(7), T("7")}, {I(100), T("100")}},
         1,
         {"-5", "7", "30", "100"},
         {0},
         {{I(7), "7"}, {I(8), "30"}, {I(-100), "-5"}, {I(101), ""}}},
        {"SmallIntKey", "CREATE TABLE t (n SMALLINT PRIMARY KEY, tag TEXT)",
         {{I(30), T("30")}, {I(-5), T("-5")}, {I(7), T("7")}, {I(100), T("100")}},
         1,
         {"-5", "7", "30", "100"},
         {0},
         {{I(8), "30"}, {T("8"), "30"}, {I(101), ""}}},
        {"NoKey", "CREATE TABLE t (tag TEXT)",
         {{T("c")}, {T("a")}, {T("b")}},
         0,
         {"c", "a", "b"},
         {},
         {}},
        {"NullKeys", "CREATE TABLE t (k VARCHAR(10) PRIMARY KEY, tag TEXT)",
         {{T("b"), T("b")}, {N(), T("null1")}, {T("a"), T("a")}, {N(), T("null2")}, {T("c"), T("c")}},
         1,
         {"null1", "null2", "a", "b", "c"},
         {0},
         {{T(""), "a"}, {T("b"), "b"}, {N(), "null1"}}},
        {"NullInSecondKeyField", "CREATE TABLE t (a TEXT, b TEXT, tag TEXT, PRIMARY KEY (a, b))",
         {{T("m"), T("2"), T("m2")}, {T("m"), N(), T("mN1")}, {T("a"), T("1"), T("a1")},
          {T("m"), N(), T("mN2")}, {T("m"), T("1"), T("m1")}, {N(), T("1"), T("N1")}, {T("z"), N(), T("zN")}},
         2,
         {"N1", "a1", "mN1", "mN2", "m1", "m2", "zN"},
         {0, 1},
         {{T("m"), "mN1"}, {T("n"), "zN"}}},
        {"DescendingKey", "CREATE TABLE t (k TEXT, tag TEXT, PRIMARY KEY (k DESC))",
         {{T("b"), T("b")}, {N(), T("null1")}, {T("a"), T("a")}, {T("c"), T("c")}, {N(), T("null2")}},
         1,
         {"c", "b", "a", "null1", "null2"},
         {0},
         {{T("b"), "b"}, {T("bb"), "b"}, {T("d"), "c"}}},
    };
    return layouts;
}

// Runs each test once for every layout, with a table made anew for each run.
class Navigation : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        folder_.MakeTable("T.db", GetParam().createSql, GetParam().rows);
        table_ = engine::Table::Open(folder_.Path(), "T.db");
    }
    std::vector<std::string> L(const std::vector<Row>& rows) const { return Labels(rows, GetParam().labelField); }

    // Declared before `table_`, so the table is destroyed first, while its folder object still
    // exists.
    DataFolder folder_;
    std::unique_ptr<engine::Table> table_;
};

TEST_P(Navigation, FirstLastAndWindowsFollowTheIndexOrder) {
    const auto& p = GetParam();
    const int n = static_cast<int>(p.order.size());
    EXPECT_EQ(table_->KeyFields(), p.keyFields);
    // 100 is more than any layout holds, so this reads the whole table. Last returns its rows in
    // index order too, not reversed.
    EXPECT_EQ(L(table_->First(100)), p.order);
    EXPECT_EQ(L(table_->Last(100)), p.order);
    EXPECT_EQ(L(table_->First(2)), Slice(p.order, 0, 2));
    EXPECT_EQ(L(table_->Last(2)), Slice(p.order, n - 2, n));

    // The check of First(100) above ties all[i] to the label p.order[i]; the loop relies on that
    // match.
    const auto all = table_->First(100);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE("from " + p.order[i]);
        EXPECT_EQ(L(table_->After(all[i], 1)), Slice(p.order, i + 1, i + 2));
        EXPECT_EQ(L(table_->After(all[i], 3)), Slice(p.order, i + 1, i + 4));
        EXPECT_EQ(L(table_->Before(all[i], 1)), Slice(p.order, i - 1, i));
        // Before gives the nearest rows ahead of the current one, still in index order: from i = 4
        // it is the labels at 1, 2 and 3, not 3, 2, 1.
        EXPECT_EQ(L(table_->Before(all[i], 3)), Slice(p.order, i - 3, i));
        EXPECT_EQ(L(table_->AtOrAfter(all[i], 2)), Slice(p.order, i, i + 2));
    }
}

// A row's place comes from the values and rowid it was read with, so navigation must go on from it
// after another connection has deleted it. In TwoFieldKey, with y1 deleted, both AtOrAfter and
// After must give y2, and Before must give x10.
TEST_P(Navigation, AtOrAfterAGoneRowFindsItsSuccessor) {
    const auto& p = GetParam();
    const auto all = table_->First(100);
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        SCOPED_TRACE("deleting " + p.order[i]);
        // Each deletion starts from a full table. Rows read from the fixture's table fit this one
        // because the same rows inserted in the same order get the same rowids.
        DataFolder fresh;
        fresh.MakeTable("T.db", p.createSql, p.rows);
        auto reader = engine::Table::Open(fresh.Path(), "T.db");
        auto writer = engine::Table::Open(fresh.Path(), "T.db");
        ASSERT_TRUE(writer->Delete(all[i]));
        // Deleting a row that is already gone is reported by false, not by an exception.
        EXPECT_FALSE(writer->Delete(all[i]));
        EXPECT_FALSE(reader->Reread(all[i].rowid).has_value());
        EXPECT_EQ(L(reader->AtOrAfter(all[i], 1)), Slice(p.order, i + 1, i + 2));
        EXPECT_EQ(L(reader->After(all[i], 1)), Slice(p.order, i + 1, i + 2));
        EXPECT_EQ(L(reader->Before(all[i], 1)), Slice(p.order, i - 1, i));
    }
}

TEST_P(Navigation, SeekNearestLandsOnTheFirstKeyAtOrAfter) {
    const auto& p = GetParam();
    // Without a primary key there is no field to search by, so the call must throw instead of
    // falling back to the rowid.
    if (p.keyFields.empty()) {
        EXPECT_THROW(table_->SeekNearest(T("a"), 1), EDBEngineError);
        return;
    }
    for (auto& s : p.seeks) {
        SCOPED_TRACE("key " + (s.key.IsNull() ? std::string("null") : s.key.text + std::to_string(s.key.integer)));
        auto rows = table_->SeekNearest(s.key, 2);
        if (s.lands.empty()) {
            EXPECT_TRUE(rows.empty());
        } else {
            ASSERT_FALSE(rows.empty());
            // A label missing from `order` would give the position past the end and so an empty
            // slice, which fails against the rows found.
            auto at = std::find(p.order.begin(), p.order.end(), s.lands) - p.order.begin();
            EXPECT_EQ(L(rows), Slice(p.order, static_cast<int>(at), static_cast<int>(at) + 2));
        }
    }
}

// GoogleTest builds the test names from these, so each layout name must be unique and use only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Layouts, Navigation, testing::ValuesIn(Layouts()),
                         [](const auto& layout) { return layout.param.name; });

TEST(NavigationEmptyTable, EveryCallFindsNothing) {
    DataFolder folder;
    folder.MakeLetterTable("A.db");
    auto t = engine::Table::Open(folder.Path(), "A.db");
    // A row that was never stored, with one value for each of the letter table's five fields.
    Row ghost{1, {T("x"), N(), N(), N(), N()}};
    EXPECT_TRUE(t->First(25).empty());
    EXPECT_TRUE(t->Last(25).empty());
    EXPECT_TRUE(t->After(ghost, 25).empty());
    EXPECT_TRUE(t->Before(ghost, 25).empty());
    EXPECT_TRUE(t->AtOrAfter(ghost, 25).empty());
    EXPECT_TRUE(t->SeekNearest(T(""), 25).empty());
    EXPECT_FALSE(t->Reread(1).has_value());
}

// The seeks must be index searches: a scan would make each keystroke cost the
// whole table. Every query the engine prepared while navigating is checked.
TEST(NavigationPlan, NewcomerLayoutSeeksUseThePrimaryIndex) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana"}, {"Bruno"}, {"Carla"}});
    auto t = engine::Table::Open(folder.Path(), "A.db");
    auto rows = t->First(3);
    t->Last(3);
    t->After(rows[1], 1);
    t->Before(rows[1], 1);
    t->Before(rows[0], 1);  // runs on into the null keys
    t->AtOrAfter(rows[1], 1);
    t->SeekNearest(T("B"), 25);
    t->Reread(rows[0].rowid);
    // The rowid is real but the key is null, which makes the engine prepare the seeks that start
    // among the rows without a name.
    Row nullKey{rows[0].rowid, {N(), N(), N(), N(), N()}};
    t->After(nullKey, 2);
    t->Before(nullKey, 2);

    // A second connection explains the statements; EXPLAIN QUERY PLAN does not run them, so their
    // parameters can stay unbound.
    SQLite::Database db(folder.File("A.db"), SQLite::OPEN_READONLY);
    int selects = 0;
    for (auto& sql : t->PreparedQueries()) {
        if (sql.rfind("SELECT", 0) != 0) continue;
        ++selects;
        SCOPED_TRACE(sql);
        SQLite::Statement plan(db, "EXPLAIN QUERY PLAN " + sql);
        std::string detail;
        while (plan.executeStep()) detail += plan.getColumn(3).getString() + "\n";
        // The queries without a WHERE read from one end of the index and stop at their LIMIT, so
        // SQLite may call them a scan.
        const bool seek = sql.find(" WHERE ") != std::string::npos;
        if (seek) {
            EXPECT_EQ(detail.rfind("SEARCH contatos USING ", 0), 0u) << detail;
        }
        // A lookup by rowid goes straight to the table and names no index. The others must use the
        // one SQLite creates for the primary key.
        if (sql.find("rowid = ?") == std::string::npos) {
            EXPECT_NE(detail.find("USING INDEX sqlite_autoindex_contatos_1"), std::string::npos) << detail;
        }
        EXPECT_EQ(detail.find("TEMP B-TREE"), std::string::npos) << detail;
        // Each step adds one line break, so a plan has one step when its first break is also its
        // last character.
        EXPECT_EQ(detail.find("\n"), detail.size() - 1) << "one step only: " << detail;
    }
    // Keeps the loop from passing because few or no queries were listed.
    EXPECT_GE(selects, 8);
}

}  // namespace
