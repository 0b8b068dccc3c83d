// A program killed in the middle of posting must leave a sound table that
// holds every post it reported as done.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "engine/Engine.h"
#include "tests/support/DataFolder.h"

using namespace testsupport;

namespace {

// The child posts (inserts, and rewrites every third) and writes the number
// of each post to the pipe once the call returned; it runs until killed.
[[noreturn]] void PostForever(const std::string& folder, int round, int ack) {
    try {
        auto t = engine::Table::Open(folder, "A.db");
        for (int i = 0;; ++i) {
            std::string name = "r" + std::to_string(round) + "-" + std::to_string(i);
            const std::vector<engine::Value> inserted = {T(name), T("1"), N(), N(), T(std::string(200, 'x'))};
            auto rowid = t->Insert(inserted);
            if (i % 3 == 0) t->Update({rowid, inserted}, {T(name), T("2"), N(), N(), N()});
            if (::write(ack, &i, sizeof i) != sizeof i) ::_exit(3);
        }
    } catch (...) {
        ::_exit(2);
    }
}

TEST(Crash, KilledPosterLosesNoAcknowledgedPost) {
    DataFolder folder;
    folder.MakeLetterTable("A.db");
    std::mt19937 random(20261221);
    std::vector<int> acked;  // per round, how many posts were acknowledged
    int tornWrites = 0;      // kills that left a journal behind
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    for (int round = 0; round < 40 && std::chrono::steady_clock::now() < deadline; ++round) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            PostForever(folder.Path(), round, pipe[1]);
        }
        ::close(pipe[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<>(2000, 60000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the poster stopped by itself: " << WEXITSTATUS(status);
        if (std::filesystem::exists(folder.File("A.db-journal"))) ++tornWrites;
        int last = -1, n;
        while (::read(pipe[0], &n, sizeof n) == sizeof n) last = n;
        ::close(pipe[0]);
        acked.push_back(last + 1);
    }

    SQLite::Database db(folder.File("A.db"), SQLite::OPEN_READWRITE);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    auto t = engine::Table::Open(folder.Path(), "A.db");
    int total = 0;
    for (int round = 0; round < static_cast<int>(acked.size()); ++round) {
        total += acked[round];
        for (int i = 0; i < acked[round]; ++i) {
            std::string name = "r" + std::to_string(round) + "-" + std::to_string(i);
            auto rows = t->SeekNearest(T(name), 1);
            ASSERT_FALSE(rows.empty()) << name;
            ASSERT_EQ(rows[0].values[0], T(name));
            ASSERT_EQ(rows[0].values[1], T(i % 3 == 0 ? "2" : "1")) << name;
        }
    }
    EXPECT_GT(total, 0) << "no post was acknowledged before any kill";
    // Some kills must have hit a write in progress, or the test proved little.
    EXPECT_GT(tornWrites, 0);
    std::printf("%zu kills, %d during a write, %d posts acknowledged\n", acked.size(), tornWrites, total);
    // The table takes posts again, and the next write clears any journal
    // that a kill during its creation left behind.
    t->Insert({T("after"), N(), N(), N(), N()});
    EXPECT_FALSE(std::filesystem::exists(folder.File("A.db-journal")));
}

}  // namespace
