// The search box on the real window: every change of its text moves the
// table to the first key at or after the text; pending records are posted or
// dropped first; failures come up in the exception box.
#include <QScrollBar>

#include "forms/StdControls.h"
#include "tests/support/WindowFixture.h"

using namespace testsupport;

namespace {

// Listed in key order, because the tests count on "Ana" being the first record and "Paulo" the
// last one, where a search past every key comes to rest.
const char* const kContacts[] = {"Ana", "Bruno", "Marcos", "Maria", "Paulo"};

class Search : public WindowFixture {
protected:
    void MakeTables(DataFolder& f) override {
        std::vector<std::vector<std::string>> rows;
        for (const char* name : kContacts) rows.push_back({name});
        f.MakeLetterTable("M.db", rows);
        f.MakeLetterTable("E.db");
        f.MakeLetterTable("N.db", {{"Zeca"}, {"Nadia"}});
    }

    QLineEdit* SearchBox() const { return Form1->Edit1->EditWidget(); }
    void ClickSearchBox() {
        QTest::mouseClick(SearchBox(), Qt::LeftButton, {}, SearchBox()->rect().center());
        ASSERT_TRUE(SearchBox()->hasFocus());
    }
    void ClickSearchButton() {
        auto* b = Form1->PngSpeedButton1;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    static void ClickButton(QWidget* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }
    std::string Name() const {
        if (Table()->State() == dsBrowse && Table()->IsEmpty()) return "(none)";
        return Table()->FieldByName("Nome")->AsString();
    }
    // Keys typed into the search box, answering every box that comes up.
    std::vector<MetBox> TypeAnswered(const QString& text) {
        ModalAnswers person({"OK", "OK", "OK", "OK"});
        person.Run([&] { Type(text); });
        return person.Boxes();
    }
};

// Each keystroke runs its own search, also while deleting.
TEST_F(Search, EveryChangeMovesToTheNearestKey) {
    ToWorkingScreen("M");
    ClickSearchBox();
    struct Step {
        Qt::Key key;
        // When this is 0 the step presses `key`; otherwise `key` is left value-initialized and is
        // not read.
        char ch;  // typed character, or 0 for `key`
        const char* text;
        const char* reached;
    };
    // The steps build on each other's text. "Mat" sorts after "Maria" and so reaches "Paulo"; "Z"
    // sorts after every key and stays on the last record; the emptied box goes back to "Ana". The
    // small "b" reaches "Bruno", which shows that case does not count in this key.
    const Step steps[] = {
        {{}, 'M', "M", "Marcos"},
        {{}, 'a', "Ma", "Marcos"},
        {{}, 'r', "Mar", "Marcos"},
        {{}, 'i', "Mari", "Maria"},
        {Qt::Key_Backspace, 0, "Mar", "Marcos"},
        {Qt::Key_Backspace, 0, "Ma", "Marcos"},
        {{}, 't', "Mat", "Paulo"},
        {Qt::Key_Backspace, 0, "Ma", "Marcos"},
        {Qt::Key_Backspace, 0, "M", "Marcos"},
        {Qt::Key_Backspace, 0, "", "Ana"},
        {{}, 'Z', "Z", "Paulo"},
        {{}, 'b', "Zb", "Paulo"},
        {Qt::Key_Backspace, 0, "Z", "Paulo"},
        {Qt::Key_Backspace, 0, "", "Ana"},
        {{}, 'b', "b", "Bruno"},
    };
    for (const Step& s : steps) {
        if (s.ch) Type(QString(QChar(s.ch)));
        else Key(s.key);
        SCOPED_TRACE(s.text);
        // Fatal, since every later step extends or shortens this text and would be meaningless
        // after a mismatch.
        ASSERT_EQ(Form1->Edit1->Text(), s.text);
        EXPECT_EQ(Name(), s.reached);
        EXPECT_FALSE(Table()->Eof()) << "a search that reaches a record clears the flag, also on the last one";
        EXPECT_EQ(Table()->State(), dsBrowse);
    }
    EXPECT_TRUE(SearchBox()->hasFocus());
}

TEST_F(Search, TabIntoTheBoxSelectsItsTextAndTheFirstKeyReplacesIt) {
    ToWorkingScreen("M");
    ClickSearchBox();
    Type("Mari");
    Key(Qt::Key_Tab);  // to the add button
    ASSERT_FALSE(SearchBox()->hasFocus());
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(SearchBox()->hasFocus());
    EXPECT_EQ(SearchBox()->selectedText(), "Mari");
    // With "Mari" selected the key leaves just "B"; without the selection the text would become
    // "MariB".
    Type("B");
    EXPECT_EQ(Form1->Edit1->Text(), "B");
    EXPECT_EQ(Name(), "Bruno");
    // A click leaves the text unselected: the next key adds to it.
    ClickButton(Form1->PngBitBtn7);
    ClickSearchBox();
    EXPECT_EQ(SearchBox()->selectedText(), "");
    Type("x");
    EXPECT_EQ(Form1->Edit1->Text(), "Bx");
    // "Bx" sorts after "Bruno", so the next key, "Marcos", is reached.
    EXPECT_EQ(Name(), "Marcos");
}

TEST_F(Search, TheSearchButtonRepeatsTheSearchAndTakesNoFocus) {
    ToWorkingScreen("M");
    ClickSearchBox();
    Type("Mari");
    ASSERT_EQ(Name(), "Maria");
    // Moving through the table leaves the box's text alone, so "Mari" is still there for the
    // button to search again.
    ClickButton(Form1->PngBitBtn6);  // prior: Marcos
    ClickButton(Form1->PngBitBtn6);  // Bruno
    ASSERT_EQ(Name(), "Bruno");
    ClickCell(Table()->ActiveRow(), 0);
    // Taken after the click into the grid, so that the comparison below is with the widget that
    // click gave the focus to.
    QWidget* focus = QApplication::focusWidget();
    ClickSearchButton();
    EXPECT_EQ(Name(), "Maria");
    EXPECT_EQ(QApplication::focusWidget(), focus) << "the focus stays in the grid";
}

TEST_F(Search, AnUntouchedNewRecordIsDroppedAndAChangedOnePosted) {
    ToWorkingScreen("M");
    ClickButton(Form1->PngBitBtn1);  // add: an empty new record
    ASSERT_EQ(Table()->State(), dsInsert);
    ClickSearchBox();
    Type("B");
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Name(), "Bruno");
    // The same five names as before: the empty record left no row behind.
    EXPECT_EQ(Stored("M.db"), (std::vector<std::string>{"Ana", "Bruno", "Marcos", "Maria", "Paulo"}));

    // A name typed into the new row, still in the grid's open cell when the
    // focus goes to the search box.
    ClickButton(Form1->PngBitBtn1);
    ClickCell(Table()->ActiveRow(), 0);
    Type("Beto");
    ClickSearchBox();
    // The box still holds "B" from the first half. "Bi" falls between "Beto" and "Bruno", so the
    // search passes the record just posted.
    Type("i");  // "Bi"
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Name(), "Bruno");
    EXPECT_EQ(Stored("M.db"), (std::vector<std::string>{"Ana", "Beto", "Bruno", "Marcos", "Maria", "Paulo"}));
}

TEST_F(Search, TheSearchButtonPostsTextStillInTheGridsCell) {
    ToWorkingScreen("M");
    ClickCell(Table()->ActiveRow(), 0);
    Key(Qt::Key_End);  // Ana's note
    Type("nota");
    // The open editor shows that "nota" has not yet left the cell when the button is pressed.
    ASSERT_TRUE(Grid()->EditorMode());
    ClickSearchButton();
    EXPECT_EQ(Table()->State(), dsBrowse);
    // Ordered by the first column, row 0 is "Ana"; index 4 is the fifth column, "OBS".
    EXPECT_EQ(Folder().Rows("M.db", "1").at(0).at(4).text, "nota");
    EXPECT_EQ(Name(), "Ana");
}

TEST_F(Search, AFailingPostIsTriedAgainAtEveryChange) {
    // The NOT NULL phone column makes the post fail, because the test fills in only the name of
    // the new record.
    Folder().MakeTable("R.db",
                       "CREATE TABLE r (\"Nome\" VARCHAR(40) PRIMARY KEY COLLATE NOCASE, "
                       "\"Tel. Residencial\" VARCHAR(20) NOT NULL, \"OBS\" VARCHAR(20))",
                       {{T("Ana"), T("1"), N()}, {T("Paulo"), T("2"), N()}});
    ToWorkingScreen("R");
    ClickButton(Form1->PngBitBtn1);
    ClickCell(Table()->ActiveRow(), 0);
    Type("Beto");
    ClickSearchBox();

    // The box holds "P" and then "Pa". Each change has to bring up its own message, so the failed
    // post neither drops the record nor stops the next attempt.
    for (const char* typed : {"P", "a"}) {
        SCOPED_TRACE(typed);
        const auto boxes = TypeAnswered(typed);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Field 'Tel. Residencial' must have a value.");
        EXPECT_EQ(Table()->State(), dsInsert);
        // This is the pending record's name; a search that had gone ahead would show "Paulo".
        EXPECT_EQ(Name(), "Beto");
    }
    EXPECT_EQ(Stored("R.db"), (std::vector<std::string>{"Ana", "Paulo"}));
}

TEST_F(Search, AnEmptyTableReachesNothing) {
    ToWorkingScreen("E");
    ClickSearchBox();
    EXPECT_TRUE(TypeAnswered("A").empty());
    EXPECT_EQ(Table()->WindowCount(), 0);
    // Unlike a search that reaches a record, one on an empty table leaves the end flag set.
    EXPECT_TRUE(Table()->Eof());
}

TEST_F(Search, OnlyAsManyCharactersAsTheKeyFieldHoldsTakePart) {
    // "Marix" is cut to "Mari" and lands on it, not on the greater "Marj".
    Folder().MakeTable("S.db", "CREATE TABLE s (\"Nome\" VARCHAR(4) PRIMARY KEY, \"OBS\" VARCHAR(20))",
                       {{T("Ana"), N()}, {T("Mari"), N()}, {T("Marj"), N()}});
    ToWorkingScreen("S");
    ClickSearchBox();
    Type("Marix");
    EXPECT_EQ(Name(), "Mari");
    EXPECT_EQ(Form1->Edit1->Text(), "Marix") << "the box itself keeps the whole text";
}

TEST_F(Search, AWholeNumberKeySearchesByValue) {
    Folder().MakeTable("W.db", "CREATE TABLE w (\"Codigo\" INTEGER PRIMARY KEY, \"Nome\" VARCHAR(20))",
                       {{I(5), T("cinco")}, {I(20), T("vinte")}, {I(100), T("cem")}});
    ToWorkingScreen("W");
    ClickSearchBox();
    auto code = [&] { return Table()->FieldByName("Codigo")->AsString(); };
    Type("3");
    EXPECT_EQ(code(), "5");
    Type("0");  // 30: by value, not as text (where "30" would come before "5")
    EXPECT_EQ(code(), "100");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);  // empty: a key without a value, the first record
    EXPECT_EQ(code(), "5");
    // Typed as "2", which reaches 5, and then "20", which matches its key exactly.
    Type("20");
    EXPECT_EQ(code(), "20");
}

// A key field of another kind converts the text by its own rule; a text that
// does not convert shows the field's message and leaves the cursor.
struct Conversion {
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* createSql;
    // Only the last character may make the text invalid: "3276" fits a smallint, while "32768" is
    // one above its greatest value.
    const char* typed;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter, so it
// has to stay in the namespace of Conversion.
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name << " key, " << c.typed; }

class ConversionFailure : public Search, public ::testing::WithParamInterface<Conversion> {};

TEST_P(ConversionFailure, ShowsTheFieldsMessageAndKeepsTheCursor) {
    const Conversion& c = GetParam();
    Folder().MakeTable("V.db", c.createSql, {{I(1), T("um")}, {I(2), T("dois")}});
    ToWorkingScreen("V");
    ClickSearchBox();
    // All but the last character still convert and search.
    const QString typed = c.typed;
    ASSERT_TRUE(TypeAnswered(typed.chopped(1)).empty());
    // Read here instead of being fixed, because it differs by case: "1" reaches "um", while "3276"
    // and "1.5" both end on "dois".
    const std::string reached = Table()->Fields(1)->AsString();
    const auto boxes = TypeAnswered(typed.right(1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Table()->Fields(1)->AsString(), reached) << "the cursor stays";
}

INSTANTIATE_TEST_SUITE_P(
    , ConversionFailure,
    ::testing::Values(
        Conversion{"integer", "CREATE TABLE v (\"Codigo\" INTEGER PRIMARY KEY, \"Nome\" VARCHAR(9))", "1x",
                   "'1x' is not a valid integer value for field 'Codigo'"},
        Conversion{"smallint", "CREATE TABLE v (\"Codigo\" SMALLINT PRIMARY KEY, \"Nome\" VARCHAR(9))", "32768",
                   "32768 is not a valid value for field 'Codigo'. The allowed range is -32768 to 32767."},
        Conversion{"real", "CREATE TABLE v (\"Valor\" REAL PRIMARY KEY, \"Nome\" VARCHAR(9))", "1.5x",
                   "'1.5x' is not a valid floating point value for field 'Valor'"}),
    [](const auto& test) { return std::string(test.param.name); });

// Without a primary key the rows keep their insertion order. "Paulo" is therefore current at the
// start, and seeing him after "A" and "n" shows that neither keystroke moved the cursor.
TEST_F(Search, ATableWithoutAPrimaryIndexFailsAtEveryChange) {
    Folder().MakeTable("P.db", "CREATE TABLE p (\"Nome\" VARCHAR(20), \"OBS\" VARCHAR(20))",
                       {{T("Paulo"), N()}, {T("Ana"), N()}});
    ToWorkingScreen("P");
    ClickSearchBox();
    for (const char* typed : {"A", "n"}) {
        const auto boxes = TypeAnswered(typed);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Table1: No index currently active.");
        EXPECT_EQ(Name(), "Paulo");
    }
}

TEST_F(Search, AClosedTableFailsAtEveryChange) {
    ToWorkingScreen("M");
    // Choosing a letter without a file brings up one box and leaves the table closed, which is the
    // state this test needs.
    ASSERT_EQ(ChooseWithMouse("X", {"OK"}).size(), 1u);  // no X.db
    ASSERT_FALSE(Table()->Active());
    ClickSearchBox();
    for (const char* typed : {"A", "n"}) {
        const auto boxes = TypeAnswered(typed);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Table1: Cannot perform this operation on a closed dataset.");
        EXPECT_FALSE(Table()->Active());
    }
}

TEST_F(Search, AnotherLetterKeepsTheTextAndSearchesNothing) {
    ToWorkingScreen("M");
    ClickSearchBox();
    Type("Z");
    ASSERT_EQ(Name(), "Paulo");
    ASSERT_TRUE(ChooseWithMouse("N").empty());
    EXPECT_EQ(Form1->Edit1->Text(), "Z");
    // "Nadia" is simply the first record of N; had the kept "Z" been searched on the change of
    // letter, "Zeca" would be current already.
    EXPECT_EQ(Name(), "Nadia");
    ClickSearchButton();
    EXPECT_EQ(Name(), "Zeca");
}

// The reached record stands in the grid's middle row as far as the records
// before and after it allow.
struct Centre {
    int rows;
    int reached;  // K<reached> of K00..K29
    int row;      // its row in the grid, from 0 at the top
};

void PrintTo(const Centre& c, std::ostream* os) { *os << c.rows << " rows, K" << c.reached << " in row " << c.row; }

class Centring : public Search, public ::testing::WithParamInterface<Centre> {
protected:
    void MakeTables(DataFolder& f) override {
        std::vector<std::vector<std::string>> rows;
        for (int i = 29; i >= 0; --i) rows.push_back({QString("K%1").arg(i, 2, 10, QChar('0')).toStdString()});
        f.MakeLetterTable("K.db", rows);
    }
    // Sizes the grid to show exactly `rows` data rows (the stored layout
    // shows 8).
    void ShowRows(int rows) {
        for (int h = 40; h < 600 && Grid()->VisibleRowCount() != rows; ++h)
            Grid()->SetBounds(Grid()->Left(), Grid()->Top(), Grid()->width(), h);
        ASSERT_EQ(Grid()->VisibleRowCount(), rows);
        QApplication::processEvents();
    }
};

TEST_P(Centring, TheReachedRecordStandsInTheMiddleRow) {
    const Centre& c = GetParam();
    ToWorkingScreen("K");
    ShowRows(c.rows);
    // The assertion inside ShowRows leaves only that helper, so the test has to stop itself here.
    if (HasFatalFailure()) return;
    ClickSearchBox();
    const std::string key = QString("K%1").arg(c.reached, 2, 10, QChar('0')).toStdString();
    // Each character runs a search of its own ("K", "K1", "K15"); only the place after the last
    // one is checked.
    Type(QString::fromStdString(key));
    EXPECT_EQ(Name(), key);
    EXPECT_EQ(Table()->ActiveRow(), c.row);
    EXPECT_EQ(Table()->WindowCount(), c.rows) << "the grid's rows are all filled";
    EXPECT_EQ(Grid()->CellText(c.row, 0), key);
    // The top row follows from the reached one: K15 in row 4 puts K11 at the top.
    EXPECT_EQ(Grid()->CellText(0, 0), QString("K%1").arg(c.reached - c.row, 2, 10, QChar('0')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(, Centring,
                         ::testing::Values(Centre{9, 15, 4}, Centre{8, 15, 3},   // the middle row
                                           Centre{9, 2, 2}, Centre{8, 0, 0},     // too few before
                                           Centre{9, 28, 7}, Centre{8, 29, 7}),  // too few after
                         [](const auto& test) {
                             return std::to_string(test.param.rows) + "rows_K" + std::to_string(test.param.reached);
                         });

}  // namespace
