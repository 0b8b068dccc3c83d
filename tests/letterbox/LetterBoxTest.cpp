// The letter box on the real window: what each key and mouse action does to
// its text, which change events it raises and which letter table is open.
#include <QClipboard>
#include <QScrollBar>

#include "forms/StdControls.h"
#include "tests/support/WindowFixture.h"

using namespace testsupport;

namespace {

class LetterBox : public WindowFixture {
protected:
    void MakeTables(DataFolder& f) override {
        for (const char* t : {"B.db", "C.db", "D.db", "M.db"})
            f.MakeLetterTable(t, {{std::string(1, t[0]) + "runo", "3333"}, {std::string(1, t[0]) + "eto"}});
    }

    // Records the text of every change event; the handler then runs as bound.
    void WatchChanges() {
        changes_.clear();
        TNotifyEvent bound = Box()->OnChange;
        Box()->OnChange = [this, bound](TObject* sender) {
            changes_.push_back(Box()->Text());
            bound(sender);
        };
    }
    std::string OpenTable() const { return Table()->Active() ? Table()->TableName() : "closed"; }

    std::vector<std::string> changes_;
};

enum class Start {
    Clicked,    // letter choice screen, the box clicked into, nothing chosen yet
    ChoseC,     // "C" chosen from the list with the mouse: "C" shown, selected
    ChoseA,     // "A" chosen from the list: "A" shown and selected
};

struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = {};
};

struct Row {
    const char* what;
    Start start;
    std::vector<Step> keys;
    std::vector<std::string> changes;  // texts of the change events, in order
    std::string table;                 // open afterwards, or "closed"
    // The box's text after the last release. A release while the exception
    // box is up reaches the box no more: it keeps the text of the failed change.
    std::string shown;
    bool errorBox = false;             // the failed open showed its box
    bool dropped = false;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }

class LetterBoxKeys : public LetterBox, public ::testing::WithParamInterface<Row> {};

TEST_P(LetterBoxKeys, TextEventsAndOpenTable) {
    const Row& row = GetParam();
    ToLetterChoice();
    if (row.start == Start::Clicked) {
        QTest::mouseClick(BoxEdit(), Qt::LeftButton, {}, BoxEdit()->rect().center());
    } else {
        ASSERT_TRUE(ChooseWithMouse(row.start == Start::ChoseC ? "C" : "A").empty());
        ASSERT_EQ(BoxEdit()->selectedText(), row.start == Start::ChoseC ? "C" : "A");
    }
    ASSERT_TRUE(BoxEdit()->hasFocus());
    WatchChanges();
    ModalAnswers person({"OK"});
    person.Run([&] {
        for (const Step& s : row.keys) Key(s.key, s.modifiers);
    });
    EXPECT_EQ(changes_, row.changes);
    EXPECT_EQ(OpenTable(), row.table);
    EXPECT_EQ(Box()->Text(), row.shown);
    EXPECT_EQ(person.Boxes().size(), row.errorBox ? 1u : 0u);
    if (row.errorBox && !person.Boxes().empty()) {
        EXPECT_NE(person.Boxes()[0].text, "");
    }
    EXPECT_EQ(Box()->DroppedDown(), row.dropped);
}

const Qt::Key kM = Qt::Key_M, kA = Qt::Key_A, k5 = Qt::Key_5;

INSTANTIATE_TEST_SUITE_P(
    EachRow, LetterBoxKeys,
    ::testing::Values(
        Row{"Down moves on from the chosen item", Start::ChoseC, {{Qt::Key_Down}}, {"D"}, "D.db", "A"},
        Row{"Up moves back from the chosen item", Start::ChoseC, {{Qt::Key_Up}}, {"B"}, "B.db", "A"},
        Row{"two Downs report each move", Start::ChoseC, {{Qt::Key_Down}, {Qt::Key_Down}}, {"D", "E"}, "closed", "E", true},
        Row{"F4 drops with A selected", Start::ChoseC, {{Qt::Key_F4}}, {}, "C.db", "A", false, true},
        Row{"the drop selects A, so Down then gives B", Start::ChoseC, {{Qt::Key_F4}, {Qt::Key_Down}}, {"B"}, "B.db", "A", false, true},
        Row{"a failed open closes the dropped list", Start::ChoseC,
            {{Qt::Key_F4}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}},
            {"B", "C", "D", "E"}, "closed", "E", true, false},
        Row{"Alt+Down drops, Alt+Up closes", Start::ChoseC, {{Qt::Key_Down, Qt::AltModifier}, {Qt::Key_Up, Qt::AltModifier}}, {}, "C.db", "A"},
        Row{"F4 then M opens M", Start::Clicked, {{Qt::Key_F4}, {kM}}, {"M"}, "M.db", "A", false, true},
        Row{"F4 then A opens nothing", Start::Clicked, {{Qt::Key_F4}, {kA}}, {}, "A.db", "A", false, true},
        Row{"a letter over the selected A", Start::ChoseA, {{kM}}, {"M"}, "M.db", "A"},
        Row{"a digit over the selected A", Start::ChoseA, {{k5}}, {"5"}, "closed", "5", true},
        Row{"a letter after a reset is refused", Start::ChoseC, {{kM}}, {}, "C.db", "A"},
        Row{"Down with no item selected takes the first", Start::Clicked, {{Qt::Key_Down}}, {"A"}, "A.db", "A"},
        Row{"a letter typed into the box opens nothing", Start::Clicked, {{kM}}, {}, "A.db", "A"},
        Row{"Backspace after a reset opens A", Start::ChoseC, {{Qt::Key_Backspace}}, {"A"}, "A.db", "A"},
        Row{"Backspace with A selected tries .db", Start::ChoseA, {{Qt::Key_Backspace}}, {""}, "closed", "", true},
        Row{"Delete after a reset tries .db", Start::ChoseC, {{Qt::Key_Delete}}, {""}, "closed", "", true},
        Row{"Delete with the caret after A", Start::ChoseC, {{Qt::Key_End}, {Qt::Key_Delete}}, {}, "C.db", "A"},
        Row{"Enter closes the list", Start::ChoseC, {{Qt::Key_F4}, {Qt::Key_Return}}, {}, "C.db", "A"},
        Row{"Escape closes the list", Start::ChoseC, {{Qt::Key_F4}, {Qt::Key_Escape}}, {}, "C.db", "A"},
        Row{"Shift on its own", Start::ChoseC, {{Qt::Key_Shift}}, {}, "C.db", "A"},
        Row{"Tab leaves before the box sees it", Start::ChoseC, {{Qt::Key_Tab}}, {}, "C.db", "C"}),
    [](const ::testing::TestParamInfo<Row>& test) {
        std::string name;
        for (const char* p = test.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(LetterBox, MouseChoiceOpensTheTableAndEntersTheWorkingScreen) {
    ToLetterChoice();
    EXPECT_FALSE(Grid()->isVisible());
    WatchChanges();
    EXPECT_TRUE(ChooseWithMouse("M").empty());
    EXPECT_EQ(changes_, std::vector<std::string>{"M"});
    EXPECT_EQ(OpenTable(), "M.db");
    EXPECT_EQ(Box()->Text(), "M");
    EXPECT_FALSE(Box()->DroppedDown());
    EXPECT_TRUE(Grid()->isVisible());
    EXPECT_EQ(Grid()->CellText(0, 0), "Meto");
    // The same item again closes and reopens the table.
    EXPECT_TRUE(ChooseWithMouse("M").empty());
    EXPECT_EQ(changes_, (std::vector<std::string>{"M", "M"}));
}

TEST_F(LetterBox, MissingTableKeepsTheLetterChoiceScreen) {
    ToLetterChoice();
    const auto boxes = ChooseWithMouse("Q", {"OK"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Q.db"), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(Table()->Active());
    EXPECT_EQ(Table()->TableName(), "Q.db");
    EXPECT_FALSE(Grid()->isVisible());
    EXPECT_TRUE(Form1->Image6->isVisible());
    // A later choice of a letter whose table exists enters the working screen.
    EXPECT_TRUE(ChooseWithMouse("B").empty());
    EXPECT_EQ(OpenTable(), "B.db");
    EXPECT_TRUE(Grid()->isVisible());
    EXPECT_FALSE(Form1->Image6->isVisible());
}

TEST_F(LetterBox, ReopeningTheLetterDropsAnUnpostedEdit) {
    ToWorkingScreen("B");
    ClickCell(0, 1);
    Type("9");
    ASSERT_EQ(Table()->State(), dsEdit);
    EXPECT_TRUE(ChooseWithMouse("B").empty());
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Grid()->CellText(0, 0), "Beto");
    EXPECT_EQ(Grid()->CellText(0, 1), "");
    EXPECT_EQ(Stored("B.db", 1), (std::vector<std::string>{"", "3333"}));
}

TEST_F(LetterBox, DroppedListShowsAllLettersWithoutScrolling) {
    ToLetterChoice();
    QTest::mouseClick(Box(), Qt::LeftButton, {}, Box()->ButtonRect().center());
    QListWidget* list = Box()->ListWidget();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 26);
    EXPECT_EQ(list->item(0)->text(), "A");
    EXPECT_EQ(list->item(25)->text(), "Z");
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(25))));
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(0))));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(LetterBox, HoldsOneUpperCaseCharacter) {
    ToLetterChoice();
    QTest::mouseClick(BoxEdit(), Qt::LeftButton, {}, BoxEdit()->rect().center());
    WatchChanges();
    // Pasted text is held to the limit and in upper case, and reported.
    QApplication::clipboard()->setText("xyz");
    ModalAnswers person({"OK"});
    person.Run([&] {
        BoxEdit()->selectAll();
        BoxEdit()->paste();
    });
    EXPECT_EQ(Box()->Text(), "X");
    EXPECT_EQ(changes_, std::vector<std::string>{"X"});
    EXPECT_EQ(person.Boxes().size(), 1u);  // there is no X.db
    // What the program sets is not reported.
    Box()->SetText("b");
    EXPECT_EQ(Box()->Text(), "B");
    EXPECT_EQ(BoxEdit()->cursorPosition(), 0);
    EXPECT_FALSE(BoxEdit()->hasSelectedText());
    EXPECT_EQ(changes_.size(), 1u);
}

}  // namespace
