// make_data_folder: the newcomer's 26 empty letter tables, and nothing lost
// when it runs again over a folder in use.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Engine.h"
#include "tests/support/DataFolder.h"

using namespace testsupport;

namespace {

// Single quotes keep blanks in the two paths together for the shell, so the folder name itself
// must not contain a quote. The result is the tool's exit code, or -1 when the command did not end
// by a normal exit.
int RunTool(const std::string& folder) {
    std::string command = std::string("'") + MAKE_DATA_FOLDER + "' '" + folder + "' >/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DataFolderTool, MakesTheLetterTablesAndKeepsExistingOnes) {
    DataFolder scratch;
    const std::string folder = scratch.Root() + "/new/banco";
    ASSERT_EQ(RunTool(folder), 0);
    int files = 0;
    // Counts every entry in the folder, so a stray extra file fails the test as well as a missing
    // table.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 26);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        SCOPED_TRACE(letter);
        auto t = engine::Table::Open(folder, std::string(1, letter) + ".db");
        // Stops here on a wrong count, because the checks below index fields up to 4.
        ASSERT_EQ(t->Fields().size(), 5u);
        EXPECT_EQ(t->Fields()[0].name, "Nome");
        EXPECT_EQ(t->Fields()[0].size, 40);
        EXPECT_EQ(t->Fields()[1].name, "Tel. Residencial");
        EXPECT_EQ(t->Fields()[4].size, 255);
        EXPECT_EQ(t->KeyFields(), std::vector<int>{0});
        EXPECT_TRUE(t->First(1).empty());
    }

    // Contacts in M, and a letter table the user deleted: the second run
    // adds back only the missing one.
    {
        // The inner scope closes this table before the tool runs over the folder again.
        auto m = engine::Table::Open(folder, "M.db");
        m->Insert({T("Maria"), T("1"), N(), N(), N()});
    }
    std::filesystem::remove(folder + "/Q.db");
    ASSERT_EQ(RunTool(folder), 0);
    // Maria is still there, so the second run did not replace M.db with an empty table.
    EXPECT_EQ(engine::Table::Open(folder, "M.db")->First(5).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Q.db"));
    files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 26);
}

TEST(DataFolderTool, FailsWhenTheFolderCannotBeMade) {
    DataFolder scratch;
    // A plain file stands where a parent folder is needed, which makes creation fail whatever
    // rights the user has.
    std::filesystem::path blocker = scratch.Root() + "/file";
    { std::ofstream(blocker.string()) << "x"; }
    EXPECT_NE(RunTool(blocker.string() + "/banco"), 0);
}

}  // namespace
