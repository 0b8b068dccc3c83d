// Posts and deletes: what reaches the file, the refusals with their messages,
// and the record locks between two Table objects and across processes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <thread>

#include "engine/Engine.h"
#include "tests/support/DataFolder.h"

using namespace testsupport;
using engine::Value;

namespace {

// A missing phone becomes null, not an empty text, and the comparisons with stored rows depend on
// that difference.
Values Contact(const std::string& name, const std::string& phone = "") {
    return {T(name), phone.empty() ? N() : T(phone), N(), N(), N()};
}

// The engine error's text, or "" when the call succeeded.
template <class F> std::string ErrorOf(F&& f) {
    // Only the engine's own error is turned into text; any other exception escapes and fails the
    // test. The tests search the text for a part they expect, so a write that wrongly succeeds is
    // caught too.
    try {
        f();
    } catch (const EDBEngineError& e) {
        return e.Message();
    }
    return "";
}

class Writes : public testing::Test {
protected:
    void SetUp() override {
        // Ana sorts first, so in the tests below rows[0] is Ana and rows[1] is Bruno.
        folder_.MakeLetterTable("A.db", {{"Ana", "1"}, {"Bruno", "2"}});
        table_ = engine::Table::Open(folder_.Path(), "A.db");
    }
    DataFolder folder_;
    std::unique_ptr<engine::Table> table_;
};

TEST_F(Writes, PostedRecordsAreInTheFileAtOnce) {
    const std::string odd = "Tel. \"quoted\"'; DROP TABLE contatos; --";
    auto rowid = table_->Insert({T("Carla"), T(odd), N(), T("c@x"), T("Ação")});
    auto stored = folder_.Rows("A.db", "\"Nome\"");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2], (Values{T("Carla"), T(odd), N(), T("c@x"), T("Ação")}));

    table_->Update(*table_->Reread(rowid), Contact("Carla", "9"));
    EXPECT_EQ(table_->Reread(rowid)->values, Contact("Carla", "9"));
    // A key change moves the record in the order.
    table_->Update(*table_->Reread(rowid), Contact("Aaron"));
    EXPECT_EQ(table_->First(1)[0].rowid, rowid);

    const engine::Row aaron = *table_->Reread(rowid);
    EXPECT_TRUE(table_->Delete(aaron));
    EXPECT_FALSE(table_->Delete(aaron));
    EXPECT_EQ(folder_.Rows("A.db").size(), 2u);
    // No transaction stays open after a write or a read: another connection
    // can take the whole file right away.
    table_->SeekNearest(T("A"), 1);
    table_->After(table_->First(1)[0], 1);
    table_->Last(1);
    SQLite::Database other(folder_.File("A.db"), SQLite::OPEN_READWRITE);
    other.exec("PRAGMA busy_timeout=0; BEGIN EXCLUSIVE; INSERT INTO contatos (\"Nome\") VALUES ('Zé'); COMMIT");
}

TEST_F(Writes, RefusalsNameTheFileAndTheField) {
    DataFolder strict;
    strict.MakeTable("S.db",
                     "CREATE TABLE s (k VARCHAR(10) PRIMARY KEY, n INTEGER NOT NULL, c TEXT CHECK (length(c) < 3))");
    auto s = engine::Table::Open(strict.Path(), "S.db");
    DataFolder ints;
    ints.MakeTable("I.db", "CREATE TABLE i (id INTEGER PRIMARY KEY, x TEXT)", {{I(1), T("a")}});
    auto i = engine::Table::Open(ints.Path(), "I.db");

    struct Case { std::string what; std::function<void()> write; std::vector<std::string> says; };
    const auto rows = table_->First(2);
    const std::vector<Case> cases = {
        {"duplicate key", [&] { table_->Insert(Contact("Ana")); }, {"Key violation.", "Field: Nome", folder_.File("A.db")}},
        {"duplicate key, other case", [&] { table_->Insert(Contact("ANA")); }, {"Key violation."}},
        {"update onto a key", [&] { table_->Update(rows[1], Contact("ana")); }, {"Key violation."}},
        {"required field", [&] { s->Insert({T("k"), N(), N()}); }, {"Field value required.", "Field: n", strict.File("S.db")}},
        {"check", [&] { s->Insert({T("k"), I(1), T("long")}); }, {"rejects", strict.File("S.db")}},
        {"text in a rowid key", [&] { i->Insert({T("abc"), T("b")}); }, {"rejects", "Field: id"}},
        {"duplicate rowid key", [&] { i->Insert({I(1), T("b")}); }, {"Key violation.", "Field: id"}},
        {"wrong value count", [&] { table_->Insert({T("x")}); }, {"values"}},
        {"update of a gone row", [&] { table_->Update({999, Contact("Zé")}, Contact("Zé")); }, {"no longer exists"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = ErrorOf(c.write);
        for (auto& part : c.says) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    // Nothing of the refused writes reached the files, and they stay writable.
    EXPECT_EQ(folder_.Rows("A.db", "\"Nome\""), (std::vector<Values>{Contact("Ana", "1"), Contact("Bruno", "2")}));
    EXPECT_TRUE(strict.Rows("S.db").empty());
    EXPECT_EQ(ints.Rows("I.db").size(), 1u);
    table_->Insert(Contact("Carla"));
    EXPECT_EQ(folder_.Rows("A.db").size(), 3u);
}

TEST_F(Writes, AWriterHoldingTheFileMakesAPostFailAfterTheBusyWait) {
    SQLite::Database other(folder_.File("A.db"), SQLite::OPEN_READWRITE);
    // Takes the write lock at once, before anything is written.
    other.exec("BEGIN IMMEDIATE");
    auto start = std::chrono::steady_clock::now();
    std::string error = ErrorOf([&] { table_->Insert(Contact("Carla")); });
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(error.find("busy"), std::string::npos) << error;
    // Only a lower bound is tested: an earlier error would mean the post had not waited for the
    // other writer.
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    other.exec("ROLLBACK");
    // The same Table object can write again once the other writer has let go.
    table_->Insert(Contact("Carla"));
}

TEST_F(Writes, LockKeepsOtherTablesFromTheRecord) {
    const auto rows = table_->First(2);
    auto other = engine::Table::Open(folder_.Path(), "A.db");

    auto fresh = table_->Lock(rows[0]);
    EXPECT_EQ(fresh.values, Contact("Ana", "1"));
    EXPECT_TRUE(table_->HoldsLock(rows[0].rowid));
    table_->Lock(rows[0]);  // again: still ours

    const std::string locked = "Record locked by another user.";
    EXPECT_NE(ErrorOf([&] { other->Lock(rows[0]); }).find(locked), std::string::npos);
    EXPECT_NE(ErrorOf([&] { other->Delete(rows[0]); }).find(locked), std::string::npos);
    EXPECT_NE(ErrorOf([&] { other->Update(rows[0], Contact("Ana", "x")); }).find(locked), std::string::npos);
    EXPECT_FALSE(other->HoldsLock(rows[0].rowid));
    // Another record is free.
    other->Lock(rows[1]);
    other->Update(rows[1], Contact("Bruno", "3"));
    other->Unlock(rows[1].rowid);

    // The holder may write its own locked record.
    table_->Update(rows[0], Contact("Ana", "7"));
    table_->Unlock(rows[0].rowid);
    EXPECT_FALSE(table_->HoldsLock(rows[0].rowid));
    EXPECT_EQ(other->Lock(rows[0]).values, Contact("Ana", "7"));

    // Closing a table frees its locks.
    other.reset();
    table_->Lock(rows[0]);
    // The holder's delete frees the lock of the gone record.
    EXPECT_TRUE(table_->Delete(rows[0]));
    EXPECT_FALSE(table_->HoldsLock(rows[0].rowid));
    EXPECT_EQ(folder_.Rows("A.db").size(), 1u);
}

TEST_F(Writes, LockFailsOnAGoneRecordAndKeepsNoLock) {
    const auto rows = table_->First(2);
    auto other = engine::Table::Open(folder_.Path(), "A.db");
    ASSERT_TRUE(other->Delete(rows[0]));
    EXPECT_NE(ErrorOf([&] { table_->Lock(rows[0]); }).find("no longer exists"), std::string::npos);
    EXPECT_FALSE(table_->HoldsLock(rows[0].rowid));
    // The record comes back under its rowid: the failed Lock kept nothing.
    folder_.Exec("A.db", "INSERT INTO contatos (rowid, \"Nome\") VALUES (" + std::to_string(rows[0].rowid) + ", 'Ana')");
    EXPECT_EQ(other->Lock(rows[0]).values, Contact("Ana"));
}

// SQLite hands the rowid of a deleted last row to the next insert. A record is
// its rowid with the key it was read with: once its rowid holds another key,
// lock and update fail as for a deleted record and delete deletes nothing,
// also when the change came from a program that ignores the record locks.
TEST(WritesOfTwoTables, ARowidThatNowHoldsAnotherKeyIsAGoneRecord) {
    struct Case {
        std::string what;
        bool lockFirst;  // the stale record was locked before the change
        std::function<void(const DataFolder&, engine::Table& other, const engine::Row& zeca)> change;
    };
    const std::vector<Case> cases = {
        {"deleted, its rowid reused", false,
         [](const DataFolder&, engine::Table& other, const engine::Row& zeca) {
             ASSERT_TRUE(other.Delete(zeca));
             ASSERT_EQ(other.Insert(Contact("Xavier", "9")), zeca.rowid);
         }},
        {"key changed by the other", false,
         [](const DataFolder&, engine::Table& other, const engine::Row& zeca) {
             other.Update(zeca, Contact("Zico", "3"));
         }},
        {"reused behind the lock", true,
         [](const DataFolder& folder, engine::Table& other, const engine::Row& zeca) {
             folder.Exec("A.db", "DELETE FROM contatos WHERE \"Nome\" = 'Zeca';"
                                 "INSERT INTO contatos (\"Nome\", \"Tel. Residencial\") VALUES ('Xavier', '9')");
             ASSERT_EQ(other.Reread(zeca.rowid)->values, Contact("Xavier", "9"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder folder;
        folder.MakeLetterTable("A.db", {{"Ana", "1"}, {"Bruno", "2"}, {"Zeca", "3"}});
        auto mine = engine::Table::Open(folder.Path(), "A.db");
        auto other = engine::Table::Open(folder.Path(), "A.db");
        const engine::Row zeca = mine->Last(1).at(0);
        if (c.lockFirst) mine->Lock(zeca);
        c.change(folder, *other, zeca);
        const auto stored = folder.Rows("A.db", "rowid");

        EXPECT_NE(ErrorOf([&] { mine->Update(zeca, Contact("Zeca", "999")); }).find("no longer exists"),
                  std::string::npos);
        EXPECT_FALSE(mine->Delete(zeca));
        EXPECT_NE(ErrorOf([&] { mine->Lock(zeca); }).find("no longer exists"), std::string::npos);
        EXPECT_FALSE(mine->HoldsLock(zeca.rowid));
        EXPECT_EQ(folder.Rows("A.db", "rowid"), stored);
    }
}

// The other's change outside the key leaves the record as it was: the lock
// reads it as stored now. The holder's own key change makes the record its
// new key. Without a primary key, every value is the record.
TEST_F(Writes, AChangeOutsideTheKeyOrByTheHolderKeepsTheRecord) {
    auto other = engine::Table::Open(folder_.Path(), "A.db");
    const engine::Row ana = table_->First(1).at(0);
    other->Update(ana, Contact("Ana", "11"));
    const engine::Row fresh = table_->Lock(ana);
    EXPECT_EQ(fresh.values, Contact("Ana", "11"));
    table_->Update(fresh, Contact("Ana Maria", "12"));
    table_->Unlock(ana.rowid);
    EXPECT_FALSE(table_->Delete(ana));
    EXPECT_EQ(table_->Lock({ana.rowid, Contact("Ana Maria", "12")}).values, Contact("Ana Maria", "12"));
    EXPECT_TRUE(table_->Delete({ana.rowid, Contact("Ana Maria")}));  // the key decides, not the phone
    EXPECT_EQ(folder_.Rows("A.db"), (std::vector<Values>{Contact("Bruno", "2")}));

    DataFolder plain;
    plain.MakeTable("N.db", "CREATE TABLE n (a TEXT, b TEXT)", {{T("x"), N()}, {T("y"), N()}});
    auto mine = engine::Table::Open(plain.Path(), "N.db");
    auto theirs = engine::Table::Open(plain.Path(), "N.db");
    const engine::Row x = mine->First(1).at(0);
    mine->Update(x, {T("x"), T("1")});
    const engine::Row posted{x.rowid, {T("x"), T("1")}};
    mine->Update(posted, {T("x"), T("2")});
    EXPECT_NE(ErrorOf([&] { theirs->Lock(x); }).find("no longer exists"), std::string::npos);
    EXPECT_FALSE(theirs->Delete(posted));
    EXPECT_EQ(plain.Rows("N.db"), (std::vector<Values>{{T("x"), T("2")}, {T("y"), N()}}));
}

// A lock held by another process goes with it when it is killed.
TEST_F(Writes, AKilledHolderLeavesNoStaleLock) {
    const auto rows = table_->First(1);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        try {
            auto t = engine::Table::Open(folder_.Path(), "A.db");
            t->Lock(rows[0]);
            char ok = 'L';
            if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
            ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    std::string error = ErrorOf([&] { table_->Lock(rows[0]); });
    EXPECT_NE(error.find("Record locked by another user."), std::string::npos) << error;

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(table_->Lock(rows[0]).values, Contact("Ana", "1"));
}

}  // namespace
