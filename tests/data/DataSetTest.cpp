// The data set on real letter tables in a temporary data folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "data/DB.h"
#include "tests/support/DataFolder.h"

using namespace testsupport;

namespace {

// The message of the exception `body` raises, "" when it raises none.
std::string ErrorOf(const std::function<void()>& body, std::string* className = nullptr) {
    // Only Exception and the classes derived from it are caught, so anything else reaches gtest
    // and fails the test. An exception with an empty text gives the same result as no exception.
    // className is written only when something was caught, so a string used for several calls
    // keeps the class of the last failure.
    try {
        body();
    } catch (const Exception& e) {
        if (className) *className = e.ClassName();
        return e.Message();
    }
    return {};
}

// All four texts begin with "Table1: " because MakeTable gives every table that name. A test that
// builds its own table must set the same name before it can compare with these.
const char* const kClosed = "Table1: Cannot perform this operation on a closed dataset";
const char* const kNotEditing = "Table1: Dataset not in edit or insert mode";
const char* const kEmptySet = "Table1: Cannot perform this operation on an empty dataset";
const char* const kReadOnly = "Table1: Cannot modify a read-only dataset";

// A control as the grid is one: rows it shows, a cell text it has not yet
// written, and what it was told.
class TestLink : public TDataLink {
public:
    // The text is held here until the data set asks for it through UpdateData, so a test can have
    // a cell typed but not yet written to the record.
    std::string pendingField, pendingText;
    bool pending = false;
    std::vector<std::string> log;

    // Nothing reaches the data set here. A second call before UpdateData replaces the first text,
    // since there is room for one cell only.
    void Type(std::string field, std::string text) {
        pendingField = std::move(field);
        pendingText = std::move(text);
        pending = true;
    }
    // The four notices go into one list in the order they arrive. Tests compare its first or last
    // entry or the whole list, so a further entry or another wording here changes what they
    // expect.
    void ActiveChanged() override { log.push_back("active"); }
    void DataSetChanged() override { log.push_back("changed"); }
    void DataSetScrolled(int distance) override { log.push_back("scrolled " + std::to_string(distance)); }
    void EditingChanged() override { log.push_back("editing"); }
    // The flag is cleared before the field is set, so a SetAsString that raises, or that leads
    // back here, does not write the same text a second time. Without typed text the call does
    // nothing, so it may come before any post or move.
    void UpdateData() override {
        if (!pending) return;
        pending = false;
        DataSet()->FieldByName(pendingField)->SetAsString(pendingText);
    }
};

// Counts the engine's reads, to show what each move costs.
class CountingStorage : public engine::Table {
public:
    // The counters are held by reference and belong to the CountingTable. Each new opening wraps a
    // fresh inner table but goes on adding to the same three numbers, which must outlive this
    // object.
    CountingStorage(std::unique_ptr<engine::Table> inner, int& calls, int& rows, int& largest)
        : inner_(std::move(inner)), calls_(calls), rows_(rows), largest_(largest) {}
    const std::vector<engine::FieldDef>& Fields() const override { return inner_->Fields(); }
    const std::vector<int>& KeyFields() const override { return inner_->KeyFields(); }
    bool ReadOnly() const override { return inner_->ReadOnly(); }
    const std::string& FileName() const override { return inner_->FileName(); }
    // The six reads that return a list go through Count, an empty list included. A seek that finds
    // nothing and is followed by a read of the last record therefore counts as two calls.
    std::vector<engine::Row> First(int n) override { return Count(inner_->First(n)); }
    std::vector<engine::Row> Last(int n) override { return Count(inner_->Last(n)); }
    std::vector<engine::Row> After(const engine::Row& r, int n) override { return Count(inner_->After(r, n)); }
    std::vector<engine::Row> Before(const engine::Row& r, int n) override { return Count(inner_->Before(r, n)); }
    std::vector<engine::Row> AtOrAfter(const engine::Row& r, int n) override { return Count(inner_->AtOrAfter(r, n)); }
    std::vector<engine::Row> SeekNearest(const engine::Value& k, int n) override { return Count(inner_->SeekNearest(k, n)); }
    // This read yields one row or none, so it does its own counting: the call is counted even when
    // the record is gone, the row only when it was found. largest_ is left alone, as it measures
    // the lists.
    std::optional<engine::Row> Reread(std::int64_t id) override {
        ++calls_;
        auto r = inner_->Reread(id);
        rows_ += r ? 1 : 0;
        return r;
    }
    // Writes, locks and the remaining queries are passed on uncounted, so the numbers stand for
    // reads only and a test can post or lock without disturbing them.
    std::int64_t Insert(const std::vector<engine::Value>& v) override { return inner_->Insert(v); }
    void Update(const engine::Row& r, const std::vector<engine::Value>& v) override { inner_->Update(r, v); }
    bool Delete(const engine::Row& r) override { return inner_->Delete(r); }
    engine::Row Lock(const engine::Row& r) override { return inner_->Lock(r); }
    void Unlock(std::int64_t id) override { inner_->Unlock(id); }
    bool HoldsLock(std::int64_t id) const override { return inner_->HoldsLock(id); }
    std::vector<std::string> PreparedQueries() const override { return inner_->PreparedQueries(); }

private:
    // A list of 9 rows adds 1 to the calls and 9 to the rows, and lifts the largest to 9 if it was
    // lower. The list is taken by value and handed on unchanged, so the data set sees what the
    // inner table returned.
    std::vector<engine::Row> Count(std::vector<engine::Row> rows) {
        ++calls_;
        rows_ += static_cast<int>(rows.size());
        largest_ = std::max(largest_, static_cast<int>(rows.size()));
        return rows;
    }
    std::unique_ptr<engine::Table> inner_;
    int& calls_;
    int& rows_;
    int& largest_;  // the most rows one read returned
};

// Behaves as a TTable in all but the storage it opens, so the counts describe the data set's own
// window logic and not a substitute for it.
class CountingTable : public TTable {
public:
    using TTable::TTable;
    int calls = 0, rows = 0, largest = 0;
    // To be called after Open when a test wants the cost of later moves alone, since filling the
    // window on opening is counted as well.
    void ResetCounts() { calls = rows = largest = 0; }

protected:
    // The qualified call gets the storage a plain TTable would open; an unqualified one would come
    // back to this override without end.
    std::unique_ptr<engine::Table> OpenStorage() override {
        return std::make_unique<CountingStorage>(TTable::OpenStorage(), calls, rows, largest);
    }
};

// The table is returned closed, so a test can still change its names or attach a data source
// before opening it. Two tables made for one folder both carry the name Table1 and act as two
// copies of the program on the same file.
template <class T = TTable>
std::unique_ptr<T> MakeTable(const DataFolder& folder, const std::string& tableName = "A.db") {
    auto table = std::make_unique<T>(nullptr);
    table->SetName("Table1");
    table->SetDatabaseName(folder.Path());
    table->SetTableName(tableName);
    return table;
}

// A table with a data source and a link showing `rows` rows.
struct Linked {
    // Members are destroyed in reverse order: link, source, then table. The source is therefore
    // gone before the table it points to, unless a test frees the table earlier on purpose.
    std::unique_ptr<TTable> table;
    std::unique_ptr<TDataSource> source;
    TestLink link;
    Linked(std::unique_ptr<TTable> t, int rows) : table(std::move(t)), source(std::make_unique<TDataSource>(nullptr)) {
        // The chain is wired while the table is closed, so the link hears of the opening and the
        // row count is known before the first window is read.
        source->SetDataSet(table.get());
        link.SetDataSource(source.get());
        link.SetBufferCount(rows);
    }
    // The link is taken off the source while the source still exists, before any member is
    // destroyed.
    ~Linked() { link.SetDataSource(nullptr); }
};

// The field is looked up without regard to case, so "nome" finds "Nome". On a closed table there
// are no fields and the lookup raises, so callers check the state first; a blank new record or an
// empty table gives "".
std::string Nome(const TDataSet& t) { return t.FieldByName("nome")->AsString(); }

// Reads the file through the folder and not through a data set, so only posted values appear; an
// unset field comes out as "". Columns count from 0: in the letter table 0 is Nome, 2 is Tel.
// Celular and 4 is OBS. The default order is that of the rowid, which is not the index order the
// data set shows.
std::vector<std::string> StoredColumn(const DataFolder& folder, const std::string& table, int column,
                                      const std::string& orderBy = "rowid") {
    std::vector<std::string> out;
    for (auto& row : folder.Rows(table, orderBy)) out.push_back(row.at(static_cast<std::size_t>(column)).text);
    return out;
}

// ------------------------------------------------------------------ states

enum class Setup { Closed, Empty, OnRecord, PastEnd, Editing, Inserting };
// OpName uses the values as positions in its list of names, so both lists must keep the same order
// and length. RunOp needs a branch for each value as well.
enum class Op { First, Next, Prior, Last, Insert, Append, Edit, Post, Cancel, Delete, FindNearest };

// The names stand in the order of the Setup values, "past the end" at 3 for example. A value added
// to the enum needs its name at the same place, or the lookup reads the wrong entry or one outside
// the array.
const char* SetupName(Setup s) {
    static const char* names[] = {"closed", "empty", "on a record", "past the end", "editing", "inserting"};
    return names[static_cast<int>(s)];
}
const char* OpName(Op o) {
    static const char* names[] = {"first", "next", "prior", "last", "insert", "append",
                                  "edit", "post", "cancel", "delete", "nearest C"};
    return names[static_cast<int>(o)];
}

// One row gives a starting situation, one operation and everything that must hold afterwards. For
// a delete on Bruno that is: no error, browse state, both flags false, Carla current, 2 records in
// the file and nullptr because Bruno is gone. For a failed operation the row describes the state
// that must have been left untouched.
struct StateCase {
    Setup setup;
    Op op;
    const char* error;  // "" when the operation succeeds
    TDataSetState state;
    bool eof, bof;
    const char* current;   // the current record's Nome; "" for none or a blank new record
    int stored;            // records in the file afterwards
    const char* brunoObs;  // Bruno's stored OBS afterwards; nullptr when Bruno is gone
};

// Records Ana, Bruno, Carla; "on a record" stands on Bruno; "past the end"
// has stepped past Carla; "editing" has OBS of Bruno changed to "x";
// "inserting" holds a new record "Bia" begun on Bruno.
const StateCase kStateCases[] = {
    {Setup::Closed, Op::First, kClosed, dsInactive, true, true, "", 3, ""},
    {Setup::Closed, Op::Next, kClosed, dsInactive, true, true, "", 3, ""},
    {Setup::Closed, Op::Prior, kClosed, dsInactive, true, true, "", 3, ""},
    {Setup::Closed, Op::Last, kClosed, dsInactive, true, true, "", 3, ""},
    {Setup::Closed, Op::Insert, kClosed, dsInactive, true, true, "", 3, ""},
    {Setup::Closed, Op::Append, kClosed, dsInactive, true, true, "", 3, ""},
    {Setup::Closed, Op::Edit, kClosed, dsInactive, true, true, "", 3, ""},
    {Setup::Closed, Op::Post, kNotEditing, dsInactive, true, true, "", 3, ""},
    {Setup::Closed, Op::Cancel, "", dsInactive, true, true, "", 3, ""},
    {Setup::Closed, Op::Delete, kClosed, dsInactive, true, true, "", 3, ""},
    {Setup::Closed, Op::FindNearest, kClosed, dsInactive, true, true, "", 3, ""},

    {Setup::Empty, Op::First, "", dsBrowse, true, true, "", 0, nullptr},
    {Setup::Empty, Op::Next, "", dsBrowse, true, true, "", 0, nullptr},
    {Setup::Empty, Op::Prior, "", dsBrowse, true, true, "", 0, nullptr},
    {Setup::Empty, Op::Last, "", dsBrowse, true, true, "", 0, nullptr},
    {Setup::Empty, Op::Insert, "", dsInsert, true, true, "", 0, nullptr},
    {Setup::Empty, Op::Append, "", dsInsert, true, false, "", 0, nullptr},
    {Setup::Empty, Op::Edit, "", dsInsert, true, true, "", 0, nullptr},
    {Setup::Empty, Op::Post, kNotEditing, dsBrowse, true, true, "", 0, nullptr},
    {Setup::Empty, Op::Cancel, "", dsBrowse, true, true, "", 0, nullptr},
    {Setup::Empty, Op::Delete, kEmptySet, dsBrowse, true, true, "", 0, nullptr},
    {Setup::Empty, Op::FindNearest, "", dsBrowse, true, true, "", 0, nullptr},

    {Setup::OnRecord, Op::First, "", dsBrowse, false, true, "Ana", 3, ""},
    {Setup::OnRecord, Op::Next, "", dsBrowse, false, false, "Carla", 3, ""},
    {Setup::OnRecord, Op::Prior, "", dsBrowse, false, false, "Ana", 3, ""},
    {Setup::OnRecord, Op::Last, "", dsBrowse, true, false, "Carla", 3, ""},
    {Setup::OnRecord, Op::Insert, "", dsInsert, false, false, "", 3, ""},
    {Setup::OnRecord, Op::Append, "", dsInsert, true, false, "", 3, ""},
    {Setup::OnRecord, Op::Edit, "", dsEdit, false, false, "Bruno", 3, ""},
    {Setup::OnRecord, Op::Post, kNotEditing, dsBrowse, false, false, "Bruno", 3, ""},
    {Setup::OnRecord, Op::Cancel, "", dsBrowse, false, false, "Bruno", 3, ""},
    {Setup::OnRecord, Op::Delete, "", dsBrowse, false, false, "Carla", 2, nullptr},
    {Setup::OnRecord, Op::FindNearest, "", dsBrowse, false, false, "Carla", 3, ""},

    {Setup::PastEnd, Op::First, "", dsBrowse, false, true, "Ana", 3, ""},
    {Setup::PastEnd, Op::Next, "", dsBrowse, true, false, "Carla", 3, ""},
    {Setup::PastEnd, Op::Prior, "", dsBrowse, false, false, "Bruno", 3, ""},
    {Setup::PastEnd, Op::Last, "", dsBrowse, true, false, "Carla", 3, ""},
    {Setup::PastEnd, Op::Insert, "", dsInsert, true, false, "", 3, ""},
    {Setup::PastEnd, Op::Append, "", dsInsert, true, false, "", 3, ""},
    {Setup::PastEnd, Op::Edit, "", dsEdit, true, false, "Carla", 3, ""},
    {Setup::PastEnd, Op::Post, kNotEditing, dsBrowse, true, false, "Carla", 3, ""},
    {Setup::PastEnd, Op::Cancel, "", dsBrowse, true, false, "Carla", 3, ""},
    {Setup::PastEnd, Op::Delete, "", dsBrowse, false, false, "Bruno", 2, ""},
    {Setup::PastEnd, Op::FindNearest, "", dsBrowse, false, false, "Carla", 3, ""},

    {Setup::Editing, Op::First, "", dsBrowse, false, true, "Ana", 3, "x"},
    {Setup::Editing, Op::Next, "", dsBrowse, false, false, "Carla", 3, "x"},
    {Setup::Editing, Op::Prior, "", dsBrowse, false, false, "Ana", 3, "x"},
    {Setup::Editing, Op::Last, "", dsBrowse, true, false, "Carla", 3, "x"},
    {Setup::Editing, Op::Insert, "", dsInsert, false, false, "", 3, "x"},
    {Setup::Editing, Op::Append, "", dsInsert, true, false, "", 3, "x"},
    {Setup::Editing, Op::Edit, "", dsEdit, false, false, "Bruno", 3, ""},
    {Setup::Editing, Op::Post, "", dsBrowse, false, false, "Bruno", 3, "x"},
    {Setup::Editing, Op::Cancel, "", dsBrowse, false, false, "Bruno", 3, ""},
    {Setup::Editing, Op::Delete, "", dsBrowse, false, false, "Carla", 2, nullptr},
    {Setup::Editing, Op::FindNearest, "", dsBrowse, false, false, "Carla", 3, "x"},

    {Setup::Inserting, Op::First, "", dsBrowse, false, true, "Ana", 4, ""},
    {Setup::Inserting, Op::Next, "", dsBrowse, false, false, "Bruno", 4, ""},
    {Setup::Inserting, Op::Prior, "", dsBrowse, false, false, "Ana", 4, ""},
    {Setup::Inserting, Op::Last, "", dsBrowse, true, false, "Carla", 4, ""},
    {Setup::Inserting, Op::Insert, "", dsInsert, false, false, "", 4, ""},
    {Setup::Inserting, Op::Append, "", dsInsert, true, false, "", 4, ""},
    {Setup::Inserting, Op::Edit, "", dsInsert, false, false, "Bia", 3, ""},
    {Setup::Inserting, Op::Post, "", dsBrowse, false, false, "Bia", 4, ""},
    {Setup::Inserting, Op::Cancel, "", dsBrowse, false, false, "Bruno", 3, ""},
    {Setup::Inserting, Op::Delete, "", dsBrowse, false, false, "Bruno", 3, ""},
    {Setup::Inserting, Op::FindNearest, "", dsBrowse, false, false, "Carla", 4, ""},
};

// The search text "C" is chosen to land on Carla in the three-record table, whatever record was
// current. Exceptions are let through, as the caller runs this inside ErrorOf.
void RunOp(TTable& t, Op op) {
    switch (op) {
    case Op::First: t.First(); break;
    case Op::Next: t.Next(); break;
    case Op::Prior: t.Prior(); break;
    case Op::Last: t.Last(); break;
    case Op::Insert: t.Insert(); break;
    case Op::Append: t.Append(); break;
    case Op::Edit: t.Edit(); break;
    case Op::Post: t.Post(); break;
    case Op::Cancel: t.Cancel(); break;
    case Op::Delete: t.Delete(); break;
    case Op::FindNearest: t.FindNearest({"C"}); break;
    }
}

// Six situations times eleven operations make 66 cases, each with its own folder and table so that
// nothing carries over. The table shows the rule for a pending record: moves, searches, Insert and
// Append post it first, so Next from the unposted Bia stores her as the fourth record and lands on
// Bruno. Edit leaves it pending, Cancel drops it, and Delete on a new record drops it too, leaving
// 3.
TEST(DataSetStates, EveryOperationInEveryState) {
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(std::string(OpName(c.op)) + " while " + SetupName(c.setup));
        DataFolder folder;
        if (c.setup == Setup::Empty) folder.MakeLetterTable("A.db");
        else folder.MakeLetterTable("A.db", {{"Ana"}, {"Bruno"}, {"Carla"}});
        // Two rows shown, so the window's edges are met on the way.
        Linked linked(MakeTable(folder), 2);
        TTable& t = *linked.table;
        if (c.setup != Setup::Closed) t.Open();
        // This relies on the order of the Setup values: everything from OnRecord on, except
        // PastEnd, takes one step from Ana to Bruno. A new value placed among them would be moved
        // as well.
        if (c.setup >= Setup::OnRecord && c.setup != Setup::PastEnd) t.Next();
        // The first two steps reach Bruno and Carla. The third finds no record, stays on Carla and
        // raises Eof, which is the difference between this setup and merely standing on the last
        // record.
        if (c.setup == Setup::PastEnd)
            for (int i = 0; i < 3; ++i) t.Next();
        // The change is left unposted, so the stored OBS tells the outcomes apart: "x" when the
        // operation posted it, "" when it was cancelled or is still pending.
        if (c.setup == Setup::Editing) {
            t.Edit();
            t.FieldByName("OBS")->SetAsString("x");
        }
        // The new record begins on Bruno and "Bia" sorts between Ana and Bruno, so once posted she
        // stands just before him. That is why Prior leads to Ana and Next to Bruno.
        if (c.setup == Setup::Inserting) {
            t.Insert();
            t.FieldByName("Nome")->SetAsString("Bia");
        }

        EXPECT_EQ(ErrorOf([&] { RunOp(t, c.op); }), c.error);
        EXPECT_EQ(t.State(), c.state);
        EXPECT_EQ(t.Eof(), c.eof);
        EXPECT_EQ(t.Bof(), c.bof);
        // A closed table has no fields, so asking for Nome would raise. The absence of fields is
        // what gets checked here.
        if (c.state == dsInactive) {
            EXPECT_EQ(t.FieldCount(), 0);
        } else {
            EXPECT_EQ(Nome(t), c.current);
            // The grid's current row shows the same record.
            if (t.ActiveRow() >= 0) EXPECT_EQ(t.RowText(t.ActiveRow(), 0), c.current);
            else EXPECT_STREQ(c.current, "");
        }
        // The file is read while the table is still open and perhaps editing, so a record not yet
        // posted does not count: Insert on top of the pending Bia leaves 4, as she was posted,
        // while Edit leaves 3.
        auto names = StoredColumn(folder, "A.db", 0);
        EXPECT_EQ(static_cast<int>(names.size()), c.stored);
        const auto rows = folder.Rows("A.db");
        // The pointer leads into rows, which must live as long as it is used. It stays null when
        // no record is named exactly "Bruno".
        const engine::Value* bruno = nullptr;
        for (auto& r : rows)
            if (r[0].text == "Bruno") bruno = &r[4];
        // An expected text also demands that Bruno exists, and the ASSERT ends the test before the
        // pointer is used if he does not.
        if (c.brunoObs) {
            ASSERT_NE(bruno, nullptr);
            EXPECT_EQ(bruno->text, c.brunoObs);
        } else {
            EXPECT_EQ(bruno, nullptr);
        }
    }
}

TEST(DataSetStates, FlagsOnOneRecordAndAfterDeletingIt) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana"}});
    auto t = MakeTable(folder);
    t->Open();
    EXPECT_TRUE(t->Bof());
    EXPECT_FALSE(t->Eof());
    t->Next();  // nothing further: the flag, no move
    EXPECT_TRUE(t->Eof());
    EXPECT_FALSE(t->Bof());
    // With a single record the step back cannot move either. It still swaps the flags, clearing
    // Eof and setting Bof, so the flags tell the direction of the last attempt and not just the
    // position.
    t->Prior();
    EXPECT_FALSE(t->Eof());
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(Nome(*t), "Ana");
    t->Last();
    EXPECT_TRUE(t->Eof());
    // Without a record left, both flags are true, no row is active (-1), and the fields can still
    // be read but give "", since the table remains open.
    t->Delete();
    EXPECT_TRUE(t->Eof());
    EXPECT_TRUE(t->Bof());
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_EQ(t->ActiveRow(), -1);
    EXPECT_EQ(Nome(*t), "");
}

// Edit on an empty table begins a new record, as there is none to change. An explicit Post stores
// that record even though no value was given; it is only when a move or a search ends it that an
// untouched one is dropped. After the post both flags are false, though the single record is first
// and last at once.
TEST(DataSetStates, EditThenPostOrCancelOnAnEmptyTable) {
    DataFolder folder;
    folder.MakeLetterTable("A.db");
    auto t = MakeTable(folder);
    t->Open();
    t->Edit();
    t->Cancel();  // the new record vanishes again
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(folder.Rows("A.db").size(), 0u);
    t->Edit();
    t->Post();  // one blank record
    EXPECT_EQ(folder.Rows("A.db").size(), 1u);
    EXPECT_FALSE(t->IsEmpty());
    EXPECT_FALSE(t->Eof());
    EXPECT_FALSE(t->Bof());
}

TEST(DataSetStates, ModifiedFlagFollowsValuesAndStates) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana"}, {"Bruno"}});
    auto t = MakeTable(folder);
    t->Open();
    t->Edit();
    EXPECT_FALSE(t->Modified());
    t->FieldByName("OBS")->SetAsString("nota");
    EXPECT_TRUE(t->Modified());
    EXPECT_EQ(t->FieldByName("OBS")->AsString(), "nota");
    t->Post();
    EXPECT_FALSE(t->Modified());
    // A value cannot be given outside edit and insert.
    EXPECT_EQ(ErrorOf([&] { t->FieldByName("OBS")->SetAsString("y"); }), kNotEditing);
    // An untouched edit ends without writing: the browse-mode rule cancels it.
    folder.Exec("A.db", "UPDATE contatos SET OBS = 'by another' WHERE Nome = 'Bruno'");
    t->Next();
    t->Edit();  // the edit reads the record afresh
    EXPECT_EQ(t->FieldByName("OBS")->AsString(), "by another");
    // The step back ends an edit in which nothing was set. Had it posted the record or a stale
    // copy of it, the stored "by another" could have been overwritten.
    t->Prior();
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(StoredColumn(folder, "A.db", 4), (std::vector<std::string>{"nota", "by another"}));
}

// Closing is the one way of leaving a record that does not post it. Three kinds of pending work
// are tried: a field already set, a text still in the control, and a new record. None may reach
// the file.
TEST(DataSetStates, CloseDropsThePendingRecord) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana", "1"}});
    Linked linked(MakeTable(folder), 3);
    TTable& t = *linked.table;
    t.Open();
    t.Edit();
    t.FieldByName("Tel. Residencial")->SetAsString("999");
    linked.link.Type("OBS", "typed");
    t.Close();
    EXPECT_EQ(t.State(), dsInactive);
    EXPECT_TRUE(t.Eof() && t.Bof());
    EXPECT_EQ(t.FieldCount(), 0);
    // The fields go with the closing, so even a name the file does have is reported as not found.
    EXPECT_EQ(ErrorOf([&] { t.FieldByName("Nome"); }), "Table1: Field 'Nome' not found");
    t.Open();
    EXPECT_EQ(t.FieldByName("Tel. Residencial")->AsString(), "1");
    EXPECT_EQ(t.FieldByName("OBS")->AsString(), "");
    t.Insert();
    t.FieldByName("Nome")->SetAsString("Bia");
    t.Close();
    EXPECT_EQ(folder.Rows("A.db").size(), 1u);
}

// ------------------------------------------------------------------ names, folders, opening

TEST(DataSetOpen, OpensTheNamedFileAndRefusesMissingNamesFilesAliasesAndRenamesWhileOpen) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana"}});
    folder.MakeLetterTable("B.db", {{"Bia"}});
    auto t = MakeTable(folder);

    std::string cls;
    // A missing name is noticed by the data set itself, with its own message. A name without a
    // file is reported by the engine, hence the other exception class. Both leave the table closed
    // with both flags set, and it can be given a good name and opened afterwards.
    t->SetTableName("");
    EXPECT_EQ(ErrorOf([&] { t->Open(); }), "Table1: Missing TableName property");
    t->SetTableName("Q.db");
    EXPECT_FALSE(ErrorOf([&] { t->Open(); }, &cls).empty());
    EXPECT_EQ(cls, "EDBEngineError");
    EXPECT_EQ(t->State(), dsInactive);
    EXPECT_TRUE(t->Eof() && t->Bof());

    t->SetTableName("A.db");
    t->Open();
    t->Open();  // already open: nothing
    // The refused rename must leave the old name and the current record as they were. Setting the
    // name it already has passes even while the table is open.
    EXPECT_EQ(ErrorOf([&] { t->SetTableName("B.db"); }), "Table1: Cannot perform this operation on an open dataset");
    EXPECT_EQ(t->TableName(), "A.db");
    EXPECT_EQ(Nome(*t), "Ana");
    t->SetTableName("A.db");  // the same name is no change
    t->Close();
    t->SetTableName("B.db");
    t->Open();
    EXPECT_EQ(Nome(*t), "Bia");
    EXPECT_EQ(ErrorOf([&] { t->FieldByName("Idade"); }), "Table1: Field 'Idade' not found");
    // The lookup ignores case, but the field reports its name as the file declares it.
    EXPECT_EQ(t->FieldByName("e-MAIL")->FieldName(), "E-mail");
    t->Close();

    // The stored folder name, relative to the working directory.
    const auto previous = std::filesystem::current_path();
    // The working directory belongs to the whole process. The outcome of Open is therefore kept in
    // a string and the old directory restored before anything is checked, so a failed check cannot
    // leave later tests in this folder.
    std::filesystem::current_path(folder.Root());
    t->SetDatabaseName(".\\banco");
    EXPECT_EQ(t->DataFolder(), "./banco");
    std::string error = ErrorOf([&] { t->Open(); });
    std::filesystem::current_path(previous);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Nome(*t), "Bia");
    t->Close();

    // A bare name would be an alias, which nothing here knows.
    t->SetDatabaseName("banco");
    error = ErrorOf([&] { t->Open(); });
    // rfind with position 0 matches only at the start of the text, so this asks whether the
    // message begins with the table's name. The rest of the wording is left free, apart from
    // naming the folder that was not found.
    EXPECT_EQ(error.rfind("Table1: ", 0), 0u) << error;
    EXPECT_NE(error.find("banco"), std::string::npos) << error;
    EXPECT_EQ(t->State(), dsInactive);
}

TEST(DataSetOpen, StoredFolderNamesTakeForwardSlashesAndEmptyIsTheWorkingDirectory) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "."}, {".\\banco", "./banco"}, {"C:\\dados\\banco", "C:/dados/banco"}, {"/srv/banco", "/srv/banco"},
        {"..\\x", "../x"},
    };
    // Nothing is opened here; only the turning of a stored name into a path is checked. That is
    // why a drive letter and folders that do not exist can stand among the cases: backslashes
    // become forward slashes and the rest is kept.
    TTable t(nullptr);
    for (auto [name, folder] : cases) {
        t.SetDatabaseName(name);
        EXPECT_EQ(t.DataFolder(), folder) << name;
    }
}

// ------------------------------------------------------------------ kinds of tables

TEST(DataSetTables, ReadOnlyFileRefusesChanges) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana"}, {"Bruno"}});
    ::chmod(folder.File("A.db").c_str(), 0444);
    // File permissions do not bind a superuser, so the refusal is tried without privileges. The
    // body runs in a process of its own, where a failed gtest check would be lost to this one, so
    // it writes what it saw into a pipe as one text to be compared here.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int code = RunUnprivileged([&] {
        ::close(fds[0]);
        std::string report;
        auto t = MakeTable(folder);
        t->Open();
        report += t->CanModify() ? "modifiable;" : "read-only;";
        report += t->Fields(0)->CanModify() ? "field modifiable;" : "field read-only;";
        report += ErrorOf([&] { t->Edit(); }) + ";";
        report += ErrorOf([&] { t->Insert(); }) + ";";
        report += ErrorOf([&] { t->Append(); }) + ";";
        std::string cls;
        // Only the class is reported for Delete: unlike Edit, Insert and Append, which the data
        // set refuses with its own message, the delete gets as far as the engine and fails there.
        ErrorOf([&] { t->Delete(); }, &cls);
        report += cls + ";";
        // Moving must still work after four refusals, which also shows that none of them left the
        // table in another state or on another record.
        t->Next();
        report += Nome(*t) + ";" + std::to_string(t->State());
        (void)!::write(fds[1], report.data(), report.size());
        return 0;
    });
    ::close(fds[1]);
    std::string report;
    char buffer[512];
    // read returns 0 only once no process holds the writing end, so this process must have closed
    // its own copy before the loop or it would wait forever. The report is read after the body has
    // finished, so it has to fit in the pipe's buffer.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(report, std::string("read-only;field read-only;") + kReadOnly + ";" + kReadOnly + ";" + kReadOnly +
                          ";EDBEngineError;Bruno;" + std::to_string(dsBrowse));
    EXPECT_EQ(folder.Rows("A.db").size(), 2u);
}

TEST(DataSetTables, WithoutAPrimaryIndexRowsComeInStoredOrderAndKeySearchFails) {
    DataFolder folder;
    folder.MakeTable("A.db", "CREATE TABLE t (\"Nome\" VARCHAR(20), \"OBS\" VARCHAR(10))",
                     {{T("Zé"), N()}, {T("Ana"), N()}});
    auto t = MakeTable(folder);
    t->Open();
    // No key fields means no index order: the rows come as stored, Zé before Ana, where an index
    // on Nome would have put Ana first.
    EXPECT_EQ(t->IndexFieldCount(), 0);
    EXPECT_EQ(Nome(*t), "Zé");  // stored order
    t->Next();
    EXPECT_EQ(Nome(*t), "Ana");
    t->Edit();
    t->FieldByName("OBS")->SetAsString("nota");
    t->Post();
    EXPECT_EQ(Nome(*t), "Ana");
    EXPECT_EQ(StoredColumn(folder, "A.db", 1), (std::vector<std::string>{"", "nota"}));
    // The search needs a key and fails without one, leaving the table in browse state on the same
    // record.
    EXPECT_EQ(ErrorOf([&] { t->FindNearest({"A"}); }), "Table1: No index currently active");
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(Nome(*t), "Ana");
}

TEST(DataSetTables, MultiFieldKeySearchesItsFirstField) {
    DataFolder folder;
    folder.MakeTable("A.db",
                     "CREATE TABLE t (\"Sobrenome\" VARCHAR(20), \"Nome\" VARCHAR(20), "
                     "PRIMARY KEY (\"Sobrenome\", \"Nome\"))",
                     {{T("Souza"), T("Ana")}, {T("Silva"), T("Bruno")}, {T("Silva"), T("Ana")}});
    auto t = MakeTable(folder);
    t->Open();
    // Both fields take part in the order: Silva Ana, Silva Bruno, Souza Ana. The search text is
    // compared with Sobrenome alone, so "Silva" gives the first of the two Silvas, going back from
    // Bruno, and "Silvb", larger than both, gives Souza.
    EXPECT_EQ(t->IndexFieldCount(), 2);
    EXPECT_EQ(Nome(*t), "Ana");
    t->Next();
    EXPECT_EQ(Nome(*t), "Bruno");
    t->FindNearest({"Silva"});
    EXPECT_EQ(t->FieldByName("Sobrenome")->AsString() + " " + Nome(*t), "Silva Ana");
    t->FindNearest({"Silvb"});
    EXPECT_EQ(t->FieldByName("Sobrenome")->AsString() + " " + Nome(*t), "Souza Ana");
}

TEST(DataSetTables, TextIsCutToTheFieldSizeInCharacters) {
    DataFolder folder;
    folder.MakeLetterTable("A.db");
    auto t = MakeTable(folder);
    t->Open();
    t->Insert();
    // The letter takes two bytes in UTF-8, so 45 of them are 90 bytes. Cut to the field's 40
    // characters they are 80 bytes; a cut counted in bytes would keep only 20 letters.
    std::string longName;
    for (int i = 0; i < 45; ++i) longName += "ã";
    t->FieldByName("Nome")->SetAsString(longName);
    t->FieldByName("Tel. Celular")->SetAsString("0123456789012345678901234");
    // Checked before Post: the cut is made when the value is set, so what the user sees is already
    // what will be stored. The phone number of 25 digits likewise keeps its first 20.
    EXPECT_EQ(Utf8Length(Nome(*t)), 40u);
    t->Post();
    auto stored = folder.Rows("A.db").at(0);
    EXPECT_EQ(Utf8Length(stored[0].text), 40u);
    EXPECT_EQ(stored[0].text, Utf8Left(longName, 40));
    EXPECT_EQ(stored[2].text, "01234567890123456789");
    EXPECT_EQ(t->FieldByName("Nome")->Size(), 40);
    EXPECT_EQ(t->FieldByName("Nome")->DisplayWidth(), 40);
    EXPECT_EQ(t->FieldByName("Nome")->DataType(), ftString);
}

TEST(DataSetTables, DuplicateKeyOnPostKeepsStateAndValues) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana"}, {"Bruno"}});
    auto t = MakeTable(folder);
    t->Open();
    t->Insert();
    t->FieldByName("Nome")->SetAsString("ana");  // the key ignores case
    t->FieldByName("OBS")->SetAsString("nova");
    std::string cls;
    // The clash is found by the engine when the record is written. The data set must still be
    // inserting with both values in place, so that correcting the name alone is enough for the
    // second Post to succeed.
    EXPECT_FALSE(ErrorOf([&] { t->Post(); }, &cls).empty());
    EXPECT_EQ(cls, "EDBEngineError");
    EXPECT_EQ(t->State(), dsInsert);
    EXPECT_TRUE(t->Modified());
    EXPECT_EQ(Nome(*t), "ana");
    EXPECT_EQ(t->FieldByName("OBS")->AsString(), "nova");
    t->FieldByName("Nome")->SetAsString("Ana Maria");
    t->Post();
    EXPECT_EQ(Nome(*t), "Ana Maria");
    EXPECT_EQ(folder.Rows("A.db").size(), 3u);

    t->Last();  // Bruno
    // The same clash from an edit: the state stays dsEdit with the refused name still showing, and
    // Cancel brings back the stored one.
    t->Edit();
    t->FieldByName("Nome")->SetAsString("Ana");
    EXPECT_FALSE(ErrorOf([&] { t->Post(); }, &cls).empty());
    EXPECT_EQ(cls, "EDBEngineError");
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_EQ(Nome(*t), "Ana");
    t->Cancel();
    EXPECT_EQ(Nome(*t), "Bruno");
}

TEST(DataSetTables, RequiredFieldMustHaveAValue) {
    DataFolder folder;
    folder.MakeTable("A.db", "CREATE TABLE t (\"Nome\" VARCHAR(20) PRIMARY KEY, \"Tel\" VARCHAR(10) NOT NULL)");
    auto t = MakeTable(folder);
    t->Open();
    EXPECT_TRUE(t->FieldByName("Tel")->Required());
    t->Insert();
    t->FieldByName("Nome")->SetAsString("Ana");
    std::string cls;
    // The missing value is noticed before the engine is asked to write, hence EDatabaseError and a
    // message that names the field without the table. The pending record is kept, so the next Post
    // can succeed once the value is there.
    EXPECT_EQ(ErrorOf([&] { t->Post(); }, &cls), "Field 'Tel' must have a value");
    EXPECT_EQ(cls, "EDatabaseError");
    t->FieldByName("Tel")->SetAsString("");  // an empty text is no value either
    EXPECT_EQ(ErrorOf([&] { t->Post(); }), "Field 'Tel' must have a value");
    EXPECT_EQ(t->State(), dsInsert);
    EXPECT_EQ(Nome(*t), "Ana");
    t->FieldByName("Tel")->SetAsString("123");
    t->Post();
    EXPECT_EQ(folder.Rows("A.db").size(), 1u);
}

// ------------------------------------------------------------------ key search

TEST(KeySearch, LandsOnTheFirstKeyAtOrAfterTheText) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Paulo"}, {"Maria"}, {"Ana"}, {"Marcos"}, {"Bruno"}});
    auto t = MakeTable(folder);
    t->Open();
    // The index order is Ana, Bruno, Marcos, Maria, Paulo. "Mari" is larger than Marcos and so
    // gives Maria; "Mat" is larger than Maria and gives Paulo. "Z" is past every key and gives the
    // last record, and the empty text gives the first.
    const std::pair<const char*, const char*> cases[] = {
        {"M", "Marcos"}, {"Ma", "Marcos"}, {"Mar", "Marcos"}, {"Mari", "Maria"}, {"Mat", "Paulo"},
        {"Z", "Paulo"},  {"", "Ana"},      {"mari", "Maria"}, {"Bruno", "Bruno"},
    };
    for (auto [text, reached] : cases) {
        t->FindNearest({text});
        EXPECT_EQ(Nome(*t), reached) << text;
        // Even on the first or last record a search leaves both flags false; they are raised only
        // by moves that reach or run into an end.
        EXPECT_FALSE(t->Eof()) << text;
        EXPECT_FALSE(t->Bof()) << text;
    }
}

TEST(KeySearch, EndsThePendingRecordFirst) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana"}, {"Bruno"}});
    Linked linked(MakeTable(folder), 5);
    TTable& t = *linked.table;
    t.Open();
    t.Insert();  // untouched: dropped
    t.FindNearest({"B"});
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(folder.Rows("A.db").size(), 2u);
    t.Edit();
    linked.link.Type("OBS", "typed in a cell");  // not yet written by the grid
    // The order matters: the text in the control goes into the record, the record is posted, and
    // only then is the key looked up. Searching first would put the typed text on another record
    // or lose it.
    t.FindNearest({"A"});
    EXPECT_EQ(Nome(t), "Ana");
    EXPECT_EQ(StoredColumn(folder, "A.db", 4), (std::vector<std::string>{"", "typed in a cell"}));

    // A post that fails stops the search, record and state kept.
    t.Insert();
    // The name is already taken, so the post inside the search fails. The exception comes out of
    // FindNearest and the user is left on the record that needs correcting.
    t.FieldByName("Nome")->SetAsString("Bruno");
    EXPECT_FALSE(ErrorOf([&] { t.FindNearest({"A"}); }).empty());
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_EQ(Nome(t), "Bruno");
}

TEST(KeySearch, TextLongerThanTheKeyFieldIsCut) {
    DataFolder folder;
    folder.MakeTable("A.db", "CREATE TABLE t (\"Cod\" VARCHAR(3) PRIMARY KEY)", {{T("Abd")}, {T("Abc")}});
    auto t = MakeTable(folder);
    t->Open();
    // Starting on Abd makes the result telling. "Abcz" uncut lies between Abc and Abd and would
    // give Abd; cut to the field's three characters it is "Abc" and finds that record.
    t->Last();
    t->FindNearest({"Abcz"});
    EXPECT_EQ(t->FieldByName("Cod")->AsString(), "Abc");
}

TEST(KeySearch, NumericKeysConvertOrFailWithTheFieldsMessage) {
    struct Case {
        const char* declaration;
        const char* text;
        const char* reached;  // nullptr when the text fails
        const char* error;
    };
    // The records are 10, 20 and 30. 15 reaches 20, 99 is past all and gives the last, and an
    // empty text gives the first. 40000 is a number but does not fit a SMALLINT, so the range is
    // named, while 3000000000 exceeds even a 32-bit integer and is refused as no valid integer. In
    // a REAL field "1e1" is read as 10.
    const Case cases[] = {
        {"SMALLINT", "15", "20", ""},
        {"SMALLINT", "20", "20", ""},
        {"SMALLINT", "", "10", ""},
        {"SMALLINT", "99", "30", ""},
        {"SMALLINT", "-5", "10", ""},
        {"SMALLINT", "abc", nullptr, "'abc' is not a valid integer value for field 'Cod'"},
        {"SMALLINT", "1.5", nullptr, "'1.5' is not a valid integer value for field 'Cod'"},
        {"SMALLINT", "40000", nullptr, "40000 is not a valid value for field 'Cod'. The allowed range is -32768 to 32767"},
        {"SMALLINT", "-32769", nullptr, "-32769 is not a valid value for field 'Cod'. The allowed range is -32768 to 32767"},
        {"SMALLINT", "32767", "30", ""},
        {"INTEGER", "2000000000", "30", ""},
        {"INTEGER", "3000000000", nullptr, "'3000000000' is not a valid integer value for field 'Cod'"},
        {"REAL", "12.5", "20", ""},
        {"REAL", "1e1", "10", ""},
        {"REAL", "x", nullptr, "'x' is not a valid floating point value for field 'Cod'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.declaration) + " '" + c.text + "'");
        DataFolder folder;
        folder.MakeTable("A.db", std::string("CREATE TABLE t (\"Cod\" ") + c.declaration + " PRIMARY KEY, \"Nome\" VARCHAR(9))",
                         {{I(30), T("c")}, {I(10), T("a")}, {I(20), T("b")}});
        auto t = MakeTable(folder);
        t->Open();
        t->Next();  // on 20, so that an unchanged cursor shows
        std::string cls;
        EXPECT_EQ(ErrorOf([&] { t->FindNearest({c.text}); }, &cls), c.error);
        // The conversion of the search text must leave no trace in the record, although its
        // message speaks of the field: state and Modified are checked after failures and successes
        // alike.
        EXPECT_EQ(t->State(), dsBrowse);
        EXPECT_FALSE(t->Modified());
        EXPECT_EQ(t->FieldByName("Cod")->AsString(), c.reached ? c.reached : "20");
        if (!c.reached) {
            EXPECT_EQ(cls, "EDatabaseError");
        }
    }
}

// ------------------------------------------------------------------ the window of rows

// A table of `records` records whose link shows `rows` rows, counting reads.
struct RowWindow {
    // The folder is declared first and so destroyed last, after the table that has a file open in
    // it. The table is declared last and goes first, before the source that refers to it.
    DataFolder folder;
    std::unique_ptr<TDataSource> source = std::make_unique<TDataSource>(nullptr);
    TestLink link;
    std::unique_ptr<CountingTable> table;

    // Names run N00, N01 and so on, so up to 100 records the index order is the numeric one.
    // Beyond that it is not: N100 sorts between N10 and N11, and a test with more records must
    // take the order from the file. The row count is set before Open, so the first window already
    // has its full size.
    explicit RowWindow(int records, int rows) {
        std::vector<std::vector<std::string>> names;
        for (int i = 0; i < records; ++i) names.push_back({Format("N%02d", i)});
        folder.MakeLetterTable("A.db", names);
        table = MakeTable<CountingTable>(folder);
        source->SetDataSet(table.get());
        link.SetDataSource(source.get());
        link.SetBufferCount(rows);
        table->Open();
    }
    ~RowWindow() { link.SetDataSource(nullptr); }
    std::string Row(int row) const { return table->RowText(row, 0); }
};

TEST(DataSetWindow, KeySearchCentresTheRecord) {
    struct Case {
        int rows;
        const char* key;
        int activeRow;
        const char* topRow;
    };
    // The target row is half of the rows less one, rounded down: 4 of nine, 3 of eight, 0 of one.
    // With N10 in row 4 the top is N06. Near an end the window stays full and the record moves off
    // the middle: the last nine of N00 to N19 begin at N11, so N18 stands in row 7.
    const Case cases[] = {
        {9, "N10", 4, "N06"},  // the middle row of nine
        {8, "N10", 3, "N07"},  // of eight
        {9, "N01", 1, "N00"},  // too few records before it
        {9, "N18", 7, "N11"},  // too few after it
        {9, "Z", 8, "N11"},    // every key smaller: the last record
        {1, "N10", 0, "N10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + c.key);
        RowWindow w(20, c.rows);
        w.table->ResetCounts();
        w.table->FindNearest({c.key});
        EXPECT_EQ(w.table->WindowCount(), c.rows);
        EXPECT_EQ(w.table->ActiveRow(), c.activeRow);
        EXPECT_EQ(w.Row(0), c.topRow);
        // One seek (and the last record when it finds none), then the rows
        // around it: never the table.
        EXPECT_LE(w.table->calls, 5);
        // At nine rows this allows 19 rows read: at most a windowful on either side and one more.
        // The limit depends on the window and not on the number of records.
        EXPECT_LE(w.table->rows, 2 * c.rows + 1);
    }
}

TEST(DataSetWindow, MovesReadOnlyPastTheEdge) {
    RowWindow w(20, 9);
    w.table->FindNearest({"N10"});  // N06..N14, current in row 4
    w.table->ResetCounts();
    // Four steps go from row 4 to row 8, the bottom one, and N10 to N14 are all in the window
    // already, so nothing is read.
    for (int i = 0; i < 4; ++i) w.table->Next();
    EXPECT_EQ(w.table->calls, 0);
    EXPECT_EQ(w.table->ActiveRow(), 8);
    w.table->Next();  // past the bottom edge: one record read
    EXPECT_EQ(w.table->calls, 1);
    EXPECT_EQ(w.table->rows, 1);
    EXPECT_EQ(Nome(*w.table), "N15");
    EXPECT_EQ(w.table->ActiveRow(), 8);
    EXPECT_EQ(w.Row(0), "N07");
    w.table->ResetCounts();
    // Eight steps lead from N15 in row 8 up to N07 in row 0 without a read. The ninth needs N06,
    // which had left the window at the top, and pushes N15 out at the bottom.
    for (int i = 0; i < 8; ++i) w.table->Prior();
    EXPECT_EQ(w.table->calls, 0);
    w.table->Prior();
    EXPECT_EQ(w.table->calls, 1);
    EXPECT_EQ(w.table->ActiveRow(), 0);
    EXPECT_EQ(w.Row(8), "N14");
    // A page down, as the grid asks for it: current at the bottom row.
    w.table->ResetCounts();
    // The return value is the distance really moved. Nine steps from N06 reach N15, and the window
    // shifts only as far as needed to show it in the bottom row: N07 to N15.
    EXPECT_EQ(w.table->MoveBy(9), 9);
    EXPECT_EQ(Nome(*w.table), "N15");
    EXPECT_EQ(w.table->ActiveRow(), 8);
    EXPECT_EQ(w.Row(0), "N07");
    EXPECT_LE(w.table->rows, 9);
    // Past the end: the move stops on the last record.
    EXPECT_EQ(w.table->MoveBy(100), 4);
    EXPECT_TRUE(w.table->Eof());
    EXPECT_EQ(Nome(*w.table), "N19");
    EXPECT_EQ(w.table->ActiveRow(), 8);
    // From N19 only 19 steps back are possible, so the result is -19 with Bof raised, and the
    // window is N00 to N08.
    EXPECT_EQ(w.table->MoveBy(-100), -19);
    EXPECT_TRUE(w.table->Bof());
    EXPECT_EQ(w.table->ActiveRow(), 0);
    EXPECT_EQ(w.Row(8), "N08");
}

TEST(DataSetWindow, ChangesKeepTheCurrentRow) {
    RowWindow w(20, 9);
    w.table->FindNearest({"N10"});  // row 4
    w.table->Edit();
    w.table->FieldByName("OBS")->SetAsString("x");
    w.table->Post();
    EXPECT_EQ(w.table->ActiveRow(), 4);
    EXPECT_EQ(Nome(*w.table), "N10");

    // N10 moves down to row 5 and the window keeps its nine rows, so the lowest one drops out
    // while the new record is pending.
    w.table->Insert();  // the new row takes the current row's place
    EXPECT_EQ(w.table->ActiveRow(), 4);
    EXPECT_EQ(w.Row(5), "N10");
    EXPECT_EQ(w.table->WindowCount(), 9);
    // "N105" sorts between N10 and N11, which is just below the place where the new row was shown.
    // After the post the rows above must therefore change so that N10 is in row 3 while the
    // current row stays at 4.
    w.table->FieldByName("Nome")->SetAsString("N105");
    EXPECT_EQ(w.Row(4), "N105");
    w.table->Post();  // in its place in index order, in the same row
    EXPECT_EQ(w.table->ActiveRow(), 4);
    EXPECT_EQ(w.Row(3), "N10");
    EXPECT_EQ(w.Row(4), "N105");

    w.table->Delete();  // the following record takes the row
    EXPECT_EQ(Nome(*w.table), "N11");
    EXPECT_EQ(w.table->ActiveRow(), 4);

    w.table->Insert();
    w.table->Cancel();
    EXPECT_EQ(Nome(*w.table), "N11");
    EXPECT_EQ(w.table->ActiveRow(), 4);

    w.table->Append();  // the last rows with the new one at the bottom
    EXPECT_EQ(w.table->ActiveRow(), 8);
    EXPECT_EQ(w.Row(7), "N19");
    EXPECT_TRUE(w.table->Eof());
    // Append had raised Eof; cancelling it returns to the last record with the flag cleared, as
    // that record is a real one and no move has run past it.
    w.table->Cancel();
    EXPECT_EQ(Nome(*w.table), "N19");
    EXPECT_FALSE(w.table->Eof());

    w.table->Last();
    // With no following record the one before takes over, and the window is filled from above: N10
    // to N18, with the current record still in the bottom row.
    w.table->Delete();  // the last one: the record before it
    EXPECT_EQ(Nome(*w.table), "N18");
    EXPECT_FALSE(w.table->Eof());
    EXPECT_EQ(w.table->ActiveRow(), 8);
    EXPECT_EQ(w.Row(0), "N10");
}

TEST(DataSetWindow, FollowsTheLargestBufferCount) {
    RowWindow w(20, 1);
    EXPECT_EQ(w.table->WindowCount(), 1);
    w.table->Next();
    w.table->Next();  // N02
    // The window is resized around the current record, which must still be the active row after
    // growing to nine and after shrinking to three; the user would otherwise lose the place when
    // the grid changes size.
    w.link.SetBufferCount(9);  // the grid grew
    EXPECT_EQ(w.table->WindowCount(), 9);
    EXPECT_EQ(Nome(*w.table), "N02");
    EXPECT_EQ(w.table->RowText(w.table->ActiveRow(), 0), "N02");
    w.link.SetBufferCount(3);
    EXPECT_EQ(w.table->WindowCount(), 3);
    EXPECT_EQ(w.table->RowText(w.table->ActiveRow(), 0), "N02");
}

// The names of the records in index order, from the file.
std::vector<std::string> StoredNames(const DataFolder& folder) { return StoredColumn(folder, "A.db", 0, "Nome"); }

// The current record's name, then each the steps forward reach until the end.
std::vector<std::string> WalkToTheEnd(TDataSet& t) {
    // The current name is taken before the first step. Next on the last record only raises Eof and
    // does not move, so the flag is tested after each step, before the name is added, and the last
    // record is not listed twice.
    std::vector<std::string> names{Nome(t)};
    for (t.Next(); !t.Eof(); t.Next()) names.push_back(Nome(t));
    return names;
}

// Printing walks the table one record at a time: past the window's edge a
// walk reads a batch ahead, and every step still shows what a lone step
// shows: the same rows, the same current row, the same flags and notice.
TEST(DataSetWindow, AWalkReadsAheadInBatchesAndEveryStepShowsWhatALoneStepShows) {
    constexpr int kRecords = 300, kRows = 9;
    RowWindow w(kRecords, kRows);
    // With 300 records the names reach N299, and N100 sorts before N11, so the expected order
    // comes from the file and not from the loop counter.
    const std::vector<std::string> order = StoredNames(w.folder);
    w.table->ResetCounts();
    w.link.log.clear();
    for (int i = 1; i < kRecords; ++i) {
        w.table->Next();
        ASSERT_EQ(Nome(*w.table), order[i]);
        ASSERT_FALSE(w.table->Eof());
        ASSERT_FALSE(w.table->Bof());
        // For the first eight steps the current row moves down; from then on it stays in row 8 and
        // the rows scroll under it. At step 20 the nine rows must be order[12] to order[20].
        const int active = std::min(i, kRows - 1);
        ASSERT_EQ(w.table->ActiveRow(), active);
        ASSERT_EQ(w.table->WindowCount(), kRows);
        for (int row = 0; row < kRows; ++row) ASSERT_EQ(w.Row(row), order[i - active + row]) << i << ", row " << row;
    }
    w.table->Next();  // at the last record: the flag, no move
    EXPECT_TRUE(w.table->Eof());
    EXPECT_EQ(Nome(*w.table), order.back());
    // 299 real steps give "scrolled 1" each and the last, which does not move, gives "scrolled 0".
    // The list is compared whole, so reading a batch must not cause a notice of its own.
    std::vector<std::string> notices(kRecords - 1, "scrolled 1");
    notices.push_back("scrolled 0");
    EXPECT_EQ(w.link.log, notices);
    // Each record past the first window read once, a few reads in all, and
    // none of them more than a small batch.
    EXPECT_EQ(w.table->rows, kRecords - kRows);
    // 291 records are read after the first window. One read for each step would make 291 calls, so
    // ten at most is only possible if the reads grow into batches; the next check keeps such a
    // batch bounded.
    EXPECT_LE(w.table->calls, 10);
    EXPECT_LE(w.table->largest, 256);
}

// What a walk has read ahead goes with every other change of the window: the
// walk then goes on over the records as they are stored.
TEST(DataSetWindow, WhatAWalkReadAheadGoesWithEveryOtherChange) {
    // Each change gets the window in the middle of a walk, with rows read ahead. It may leave the
    // walk on another record, as the check starts from whichever is current afterwards.
    struct Case {
        const char* name;
        std::function<void(RowWindow&)> change;
    };
    const Case cases[] = {
        {"a record added among the rows read ahead",
         [](RowWindow& w) {
             // The post makes N195 the current record, so the walk goes on from there and must
             // give N20 next, once and in its place.
             w.table->Insert();
             w.table->FieldByName("Nome")->SetAsString("N195");  // after N19, N20 and N21 ahead
             w.table->Post();
         }},
        {"the current record deleted", [](RowWindow& w) { w.table->Delete(); }},
        {"an edit posted",
         [](RowWindow& w) {
             // The current record N15 gets a key between N20 and N21, so it jumps over rows
             // already read ahead. The walk must go on with N21 and not with N16.
             w.table->Edit();
             w.table->FieldByName("Nome")->SetAsString("N205");
             w.table->Post();
         }},
        {"another copy's change read again",
         [](RowWindow& w) {
             // N20 is renamed by a second table while this one holds the old row. After Refresh
             // the walk has to show N205 in its place; N20 would prove that the rows held were
             // still in use.
             auto other = MakeTable(w.folder);
             other->Open();
             other->FindNearest({"N20"});
             other->Edit();
             other->FieldByName("Nome")->SetAsString("N205");
             other->Post();
             w.table->Refresh();
         }},
        {"a step back", [](RowWindow& w) { w.table->Prior(); }},
        {"a key search", [](RowWindow& w) { w.table->FindNearest({"N22"}); }},
        {"close and open", [](RowWindow& w) { w.table->Close(); w.table->Open(); }},
        {"the window grown", [](RowWindow& w) { w.link.SetBufferCount(12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowWindow w(40, 9);
        for (int i = 0; i < 15; ++i) w.table->Next();  // two steps past the edge: rows are read ahead
        ASSERT_EQ(Nome(*w.table), "N15");
        c.change(w);
        const std::vector<std::string> stored = StoredNames(w.folder);
        // The expected walk is what the file holds from the current record to the end in index
        // order. The ASSERT guards against a current record that is not stored at all.
        const auto from = std::find(stored.begin(), stored.end(), Nome(*w.table));
        ASSERT_NE(from, stored.end());
        EXPECT_EQ(WalkToTheEnd(*w.table), std::vector<std::string>(from, stored.end()));
    }
}

// ------------------------------------------------------------------ locks

TEST(DataSetLocks, AnEditHoldsTheRecordUntilItEnds) {
    enum class End { Post, Cancel, Close, Delete };
    for (End end : {End::Post, End::Cancel, End::Close, End::Delete}) {
        SCOPED_TRACE(static_cast<int>(end));
        DataFolder folder;
        folder.MakeLetterTable("A.db", {{"Ana"}, {"Bruno"}});
        auto first = MakeTable(folder);
        auto second = MakeTable(folder);
        first->Open();
        second->Open();
        first->Edit();
        first->FieldByName("OBS")->SetAsString("from the first");
        std::string cls;
        // The lock is taken when an edit begins, so the second table is refused at Edit and not
        // only when it posts. The message is kept for comparison with the later one.
        const std::string locked = ErrorOf([&] { second->Edit(); }, &cls);
        EXPECT_FALSE(locked.empty());
        EXPECT_EQ(cls, "EDBEngineError");
        EXPECT_EQ(second->State(), dsBrowse);
        // A locked record cannot be deleted either; both records must still be in the file.
        EXPECT_FALSE(ErrorOf([&] { second->Delete(); }).empty());
        EXPECT_EQ(folder.Rows("A.db").size(), 2u);

        // Each way of ending the edit has to release the lock, including Close, which drops the
        // change, and Delete, which removes the record itself.
        switch (end) {
        case End::Post: first->Post(); break;
        case End::Cancel: first->Cancel(); break;
        case End::Close: first->Close(); break;
        case End::Delete: first->Delete(); break;
        }
        // After a delete the second table still shows Bruno's or Ana's old row from its own
        // window, so the edit fails again, but with a different message than the lock gave. In the
        // other cases it now succeeds.
        const std::string after = ErrorOf([&] { second->Edit(); });
        if (end == End::Delete) {
            EXPECT_NE(after, "");  // gone, no longer locked
            EXPECT_NE(after, locked);
            EXPECT_EQ(second->State(), dsBrowse);
        } else {
            EXPECT_EQ(after, "");
            EXPECT_EQ(second->State(), dsEdit);
            // The edit works on the record as stored now, not as first read.
            EXPECT_EQ(second->FieldByName("OBS")->AsString(), end == End::Post ? "from the first" : "");
        }
    }
}

// ------------------------------------------------------------------ two copies on one file

// The stored records as "rowid name phone", in rowid order.
std::vector<std::string> StoredByRowid(const DataFolder& folder) {
    // A connection of its own, read-only, looks at the file independently of the tables under
    // test. The rowid is included because these tests turn on which record carries it; a missing
    // phone is written as "".
    SQLite::Database db(folder.File("A.db"), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT rowid, \"Nome\", ifnull(\"Tel. Residencial\", '') FROM contatos ORDER BY rowid");
    std::vector<std::string> out;
    while (q.executeStep())
        out.push_back(q.getColumn(0).getString() + " " + q.getColumn(1).getString() + " " + q.getColumn(2).getString());
    return out;
}

// Leaves the table in browse state on the changed record. As Edit comes first, it also raises when
// the record is gone or locked by the other copy.
void SetAndPost(TDataSet& t, const std::string& field, const std::string& text) {
    t.Edit();
    t.FieldByName(field)->SetAsString(text);
    t.Post();
}

// Copy 2 shows Zeca, the record with the largest rowid; copy 1 deletes him and
// adds Xavier, who gets Zeca's rowid. Copy 2's Zeca is gone, whatever it tries.
TEST(DataSetTwoCopies, ARowidReusedForAnotherContactIsAGoneRecord) {
    enum class Try { Edit, TypeInACell, Delete };
    for (Try attempt : {Try::Edit, Try::TypeInACell, Try::Delete}) {
        SCOPED_TRACE(static_cast<int>(attempt));
        DataFolder folder;
        // The rowids are 1, 2 and 3 in this order. SQLite gives a new row the largest rowid plus
        // one, so once Zeca's 3 is deleted the next row gets 3 again. A record known by its rowid
        // alone would then be taken for Xavier.
        folder.MakeLetterTable("A.db", {{"Ana", "1"}, {"Bruno", "2"}, {"Zeca", "3"}});
        Linked second(MakeTable(folder), 5);
        auto first = MakeTable(folder);
        second.table->Open();
        second.table->Last();
        ASSERT_EQ(Nome(*second.table), "Zeca");
        first->Open();
        first->Last();
        first->Delete();
        first->Append();
        first->FieldByName("Nome")->SetAsString("Xavier");
        first->FieldByName("Tel. Residencial")->SetAsString("9");
        first->Post();
        const std::vector<std::string> stored = {"1 Ana 1", "2 Bruno 2", "3 Xavier 9"};
        ASSERT_EQ(StoredByRowid(folder), stored) << "SQLite hands Zeca's rowid to Xavier";

        std::string cls, error;
        switch (attempt) {
        case Try::Edit: error = ErrorOf([&] { second.table->Edit(); }, &cls); break;
        // Typing in a cell asks for the edit state through the link, and must meet the same
        // refusal as a direct Edit.
        case Try::TypeInACell: error = ErrorOf([&] { second.link.Edit(); }, &cls); break;
        case Try::Delete: error = ErrorOf([&] { second.table->Delete(); }, &cls); break;
        }
        if (attempt == Try::Delete) {
            EXPECT_EQ(error, "") << "a record no longer there is no error";
        } else {
            EXPECT_NE(error.find("no longer exists"), std::string::npos) << error;
            EXPECT_EQ(cls, "EDBEngineError");
        }
        EXPECT_EQ(second.table->State(), dsBrowse);
        // Whatever was tried, Xavier must be intact. This matters most for the delete, which
        // raises nothing and would otherwise hide the loss of the wrong contact.
        EXPECT_EQ(StoredByRowid(folder), stored);
    }
}

// A record whose key the other copy changed is gone as well; the other copy's
// change of a field outside the key is not, and the edit starts from it.
TEST(DataSetTwoCopies, TheKeyTellsAGoneRecordFromAChangedOne) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana", "1"}, {"Bruno", "2"}});
    auto first = MakeTable(folder);
    auto second = MakeTable(folder);
    first->Open();
    second->Open();
    first->Next();
    second->Next();
    // The first table moves its record to another key while the second still shows "Bruno" from
    // its window. To the second table the record is gone, although the rowid is the same.
    SetAndPost(*first, "Nome", "Bruna");
    ASSERT_EQ(Nome(*second), "Bruno");
    EXPECT_NE(ErrorOf([&] { second->Edit(); }).find("no longer exists"), std::string::npos);
    // The delete succeeds quietly because no Bruno is left to remove, and Bruna stays in the file.
    EXPECT_EQ(ErrorOf([&] { second->Delete(); }), "");
    EXPECT_EQ(StoredByRowid(folder), (std::vector<std::string>{"1 Ana 1", "2 Bruna 2"}));

    first->First();
    second->First();
    SetAndPost(*first, "Tel. Residencial", "11");
    ASSERT_EQ(second->FieldByName("Tel. Residencial")->AsString(), "1");
    second->Edit();
    EXPECT_EQ(second->FieldByName("Tel. Residencial")->AsString(), "11") << "the edit begins from what is stored";
    second->FieldByName("OBS")->SetAsString("nota");
    second->Post();
    EXPECT_EQ(StoredColumn(folder, "A.db", 4), (std::vector<std::string>{"nota", ""}));

    // The copy's own key change keeps its record: it is now the new key.
    SetAndPost(*second, "Nome", "Ana Maria");
    // The second post works only if the table took over "Ana Maria" as the record's key after the
    // first. Had it kept "Ana", its own rename would have made the record look gone.
    SetAndPost(*second, "Tel. Residencial", "12");
    EXPECT_EQ(StoredByRowid(folder), (std::vector<std::string>{"1 Ana Maria 12", "2 Bruna 2"}));
    second->Delete();
    EXPECT_EQ(StoredByRowid(folder), (std::vector<std::string>{"2 Bruna 2"}));
}

// A record that a walk reached through its read-ahead, changed meanwhile by
// the other copy, is edited as it is stored now: nothing of the other copy's
// change is lost.
TEST(DataSetTwoCopies, AnEditOfARecordTheWalkReadAheadStartsFromWhatIsStored) {
    DataFolder folder;
    std::vector<std::vector<std::string>> contacts;
    for (int i = 0; i < 30; ++i) contacts.push_back({Format("N%02d", i), "1"});
    folder.MakeLetterTable("A.db", contacts);
    Linked walker(MakeTable(folder), 5);
    auto other = MakeTable(folder);
    walker.table->Open();
    for (int i = 0; i < 8; ++i) walker.table->Next();  // N08, rows after it read ahead
    other->Open();
    // N10 is changed after the walker has read it ahead but before it gets there, so the walker
    // arrives on the old phone number.
    other->FindNearest({"N10"});
    SetAndPost(*other, "Tel. Residencial", "22");
    walker.table->Next();
    walker.table->Next();
    ASSERT_EQ(Nome(*walker.table), "N10");
    walker.table->Edit();
    EXPECT_EQ(walker.table->FieldByName("Tel. Residencial")->AsString(), "22");
    walker.table->FieldByName("OBS")->SetAsString("nota");
    walker.table->Post();
    // The table is ordered by name, so position 10 is N10. Both changes must be there: the phone
    // from the other copy and the note from this one. A post of the values read ahead would have
    // put "1" back.
    const auto stored = folder.Rows("A.db", "Nome");
    EXPECT_EQ(stored.at(10).at(1).text, "22");
    EXPECT_EQ(stored.at(10).at(4).text, "nota");
}

// Without a primary index every field is the record: a change by the other
// copy makes it another record, the copy's own post makes it its new values.
TEST(DataSetTwoCopies, WithoutAPrimaryIndexEveryFieldIsTheRecord) {
    DataFolder folder;
    folder.MakeTable("A.db", "CREATE TABLE t (\"Nome\" VARCHAR(20), \"OBS\" VARCHAR(10))",
                     {{T("Zé"), N()}, {T("Ana"), N()}});
    auto first = MakeTable(folder);
    auto second = MakeTable(folder);
    first->Open();
    second->Open();
    // Two posts in a row on the same record: the second finds it only because the first made the
    // new values the ones it is known by.
    SetAndPost(*second, "OBS", "a");
    SetAndPost(*second, "OBS", "b");
    EXPECT_EQ(StoredColumn(folder, "A.db", 1), (std::vector<std::string>{"b", ""}));
    // The first table still holds Zé without a note, and no stored row has those values any more.
    // Edit reports this, while Delete finds nothing to remove and stays silent.
    EXPECT_NE(ErrorOf([&] { first->Edit(); }).find("no longer exists"), std::string::npos);
    EXPECT_EQ(ErrorOf([&] { first->Delete(); }), "");
    EXPECT_EQ(StoredColumn(folder, "A.db", 1), (std::vector<std::string>{"b", ""}));
}

// ------------------------------------------------------------------ data source and links

TEST(DataSourceLinks, LinksFollowTheDataSetAndTheirTypedTextIsPostedBeforeAMove) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana"}, {"Bruno"}});
    Linked linked(MakeTable(folder), 4);
    TTable& t = *linked.table;
    TestLink& link = linked.link;
    EXPECT_FALSE(link.Active());
    t.Open();
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(link.log.back(), "active");
    EXPECT_EQ(link.RecordCount(), 2);

    // AutoEdit: the control's first change asks for the edit state.
    link.log.clear();
    // The result tells the control whether it may accept the change. True means the data set is
    // now in edit state, and the link has been told so.
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(link.log.front(), "editing");
    link.Type("OBS", "typed");
    t.Next();  // the browse-mode rule writes the cell and posts it
    EXPECT_EQ(StoredColumn(folder, "A.db", 4), (std::vector<std::string>{"typed", ""}));
    EXPECT_EQ(link.log.back(), "scrolled 1");
    EXPECT_EQ(link.ActiveRecord(), 1);

    // A direct Post also collects the text from the control first, not only a move does.
    t.Edit();
    link.Type("Tel. Celular", "555");
    t.Post();
    EXPECT_EQ(StoredColumn(folder, "A.db", 2), (std::vector<std::string>{"", "555"}));

    // With AutoEdit off the link's request is turned down by the return value, without an
    // exception and without a change of state.
    linked.source->SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(t.State(), dsBrowse);

    // A disabled source hides the data set from its links.
    link.log.clear();
    linked.source->SetEnabled(false);
    EXPECT_FALSE(link.Active());
    t.First();
    // Disabling sends one "active" notice, and First on the hidden data set adds nothing to it, so
    // the control stays blank while the table moves.
    EXPECT_EQ(link.log, (std::vector<std::string>{"active"}));
    linked.source->SetEnabled(true);
    EXPECT_TRUE(link.Active());

    // A data set freed before its source leaves the links inactive.
    linked.table.reset();
    // From here on t refers to a freed table, so the checks go through the source and the link
    // only.
    EXPECT_EQ(linked.source->DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(linked.source->State(), dsInactive);
}

TEST(DataSourceLinks, ActiveIsOpenedOnlyOnceLoaded) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Ana"}});
    TTable t(nullptr);
    t.SetName("Table1");
    // While loading, SetActive only notes the wish, so the properties may arrive in any order.
    // Opening at once would fail here for want of a table name; EndLoading opens the table when
    // all of them are set.
    t.BeginLoading();
    t.SetActive(true);  // stored before the names it needs
    t.SetDatabaseName(folder.Path());
    t.SetTableName("A.db");
    EXPECT_FALSE(t.Active());
    t.EndLoading();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(Nome(t), "Ana");
}

}  // namespace
