// The table and its data source as the form reader builds them from a stored
// definition.
#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <string>

#include "data/DB.h"
#include "dbctrls/DataStreaming.h"
#include "forms/Forms.h"
#include "forms/Streaming.h"
#include "tests/support/DataFolder.h"

namespace {

// Turns text into a JSON string literal so a folder path can be pasted into a definition. Quotes
// and backslashes get a backslash in front: a\b comes out as "a\\b", outer quotes included.
// Control characters pass through unescaped, so the text must hold none.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

// Reads `components` (the JSON list's items) into a fresh form; the error
// text, or "" when reading succeeded.
std::string Read(TForm& form, const testsupport::DataFolder& folder, const std::string& components) {
    // Tests that read several times reuse this one path; opening with WriteOnly truncates it, so
    // nothing of an earlier definition remains.
    const std::string path = folder.Root() + "/form.json";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return "cannot write " + path;
    const std::string text = R"({"name": "Form1", "class": "TForm1", "components": [)" + components + "]}";
    file.write(text.data(), static_cast<qint64>(text.size()));
    // Closing flushes QFile's buffer; without it the reader, which opens the file by name, could
    // find it short or empty.
    file.close();
    // Only Exception becomes error text; anything else thrown leaves Read and fails the test.
    try {
        form.ReadDefinition(QString::fromStdString(path));
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

class DataStreaming : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDataClasses();
        // One row, whose first value is read back below through the field Nome.
        folder.MakeLetterTable("A.db", {{"Ana"}});
    }
    testsupport::DataFolder folder;
};

// DataSource1 is listed before the Table1 it refers to, so the link can be made only after both
// components exist.
TEST_F(DataStreaming, TableOpensOnceTheDefinitionIsRead) {
    auto form = std::make_unique<TForm>(nullptr);
    // Active comes first, as stored; the names it needs follow it.
    const std::string error = Read(*form, folder,
        R"({"name": "DataSource1", "class": "TDataSource",
            "properties": [["DataSet", "Table1"], ["AutoEdit", false], ["Left", 40], ["Top", 8]]},
           {"name": "Table1", "class": "TTable",
            "properties": [["Active", true], ["DatabaseName", )" + Quoted(folder.Path()) + R"(],
                           ["TableName", "A.db"], ["Left", 8], ["Top", 8]]})");
    ASSERT_EQ(error, "");
    // The cast gives null both for a missing component and for one of another class, hence the
    // ASSERTs before first use.
    auto* table = dynamic_cast<TTable*>(form->FindComponent("Table1"));
    auto* source = dynamic_cast<TDataSource*>(form->FindComponent("DataSource1"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(table->Active());
    EXPECT_EQ(table->FieldByName("Nome")->AsString(), "Ana");
    EXPECT_EQ(source->DataSet(), table);
    EXPECT_FALSE(source->AutoEdit());
    // Enabled is absent from the definition, so this checks the value the source has when nothing
    // sets it.
    EXPECT_TRUE(source->Enabled());
}

TEST_F(DataStreaming, BadSettingsFailTheRead) {
    struct Case {
        const char* what;
        std::string components;
        const char* named;  // what the message must name
    };
    // The last two cases differ: X exists but is of the wrong class, while Table9 matches no
    // component at all.
    const Case cases[] = {
        {"unknown property", R"({"name": "Table1", "class": "TTable", "properties": [["Exclusive", true]]})", "Exclusive"},
        {"wrong value type", R"({"name": "Table1", "class": "TTable", "properties": [["Active", "yes"]]})", "Active"},
        {"data set that is no data set",
         R"({"name": "X", "class": "TDataSource"}, {"name": "DataSource1", "class": "TDataSource", "properties": [["DataSet", "X"]]})",
         "DataSet"},
        {"data set missing", R"({"name": "DataSource1", "class": "TDataSource", "properties": [["DataSet", "Table9"]]})",
         "Table9"},
    };
    for (const Case& c : cases) {
        // A new form per case keeps components such as Table1 from meeting a namesake left by the
        // case before.
        auto form = std::make_unique<TForm>(nullptr);
        const std::string error = Read(*form, folder, c.components);
        // A read that wrongly succeeds fails here too, since an empty error contains no name.
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
    }
}

// The settings are well formed, but SetUp makes only A.db, so opening Q.db is what has to fail.
// The wording of the message is left open.
TEST_F(DataStreaming, StoredTableThatCannotOpenFailsTheRead) {
    auto form = std::make_unique<TForm>(nullptr);
    const std::string error = Read(*form, folder,
        R"({"name": "Table1", "class": "TTable",
            "properties": [["Active", true], ["DatabaseName", )" + Quoted(folder.Path()) + R"(],
                           ["TableName", "Q.db"]]})");
    EXPECT_NE(error, "");
}

}  // namespace
