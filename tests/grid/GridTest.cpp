// The grid on the real window: its columns, its keys, the in-place editor
// and when typed text reaches the table file.
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include "forms/StdControls.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/WindowFixture.h"

using namespace testsupport;

namespace {

class GridOnWindow : public WindowFixture {
protected:
    void MakeTables(DataFolder& f) override {
        f.MakeLetterTable("B.db", {{"Bia", "11"}, {"Bruno", "22"}, {"Bento", "33"}});
        f.MakeLetterTable("E.db");
        std::vector<std::vector<std::string>> many;
        for (int i = 0; i < 30; ++i) many.push_back({"Lia " + std::to_string(100 + i)});
        f.MakeLetterTable("L.db", many);
        f.MakeTable("K.db",
                    "CREATE TABLE k (\"Codigo\" INTEGER PRIMARY KEY, \"Apelido muito comprido\" VARCHAR(2), "
                    "\"Nota\" VARCHAR(10), \"Anotacao\" TEXT)",
                    {{I(7), T("ok"), T("sete"), T("longa")}});
    }
    // Focus in the grid on the cell of the current record in `column`.
    // (A click on the row's first cell, then Right: the grid scrolls to it.)
    void FocusCell(int column) {
        ClickCell(std::max(0, Table()->ActiveRow()), 0);
        ASSERT_TRUE(Grid()->hasFocus() || Grid()->isAncestorOf(QApplication::focusWidget()));
        for (int i = 0; i < column; ++i) Key(Qt::Key_Right);
        ASSERT_EQ(Grid()->SelectedIndex(), column);
    }
    std::string Current(int column) const { return Grid()->CellText(Table()->ActiveRow(), column); }
};

TEST_F(GridOnWindow, ColumnsFollowTheOpenTable) {
    ToWorkingScreen("B");
    const QFontMetrics cell(Grid()->font());
    const QFontMetrics title(Grid()->TitleFont());
    const int zero = cell.horizontalAdvance('0');
    ASSERT_EQ(Grid()->ColumnCount(), 5);
    const std::vector<std::string> letterTitles{"Nome", "Tel. Residencial", "Tel. Celular", "E-mail", "OBS"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Grid()->ColumnTitle(i), letterTitles[static_cast<std::size_t>(i)]);
    // A column is as wide as its field's size in zeros of the cell font, plus 4 pixels.
    EXPECT_EQ(Grid()->Columns(0).width, 40 * zero + 4);  // VARCHAR(40)
    // The letter table's columns are wider than the grid: a horizontal bar.
    EXPECT_TRUE(Grid()->HorizontalBar()->isVisible());

    // No message box appeared, so the change of table went through.
    EXPECT_TRUE(ChooseWithMouse("K").empty());
    ASSERT_EQ(Grid()->ColumnCount(), 4);
    EXPECT_EQ(Grid()->ColumnTitle(0), "Codigo");
    EXPECT_EQ(Grid()->ColumnTitle(1), "Apelido muito comprido");
    EXPECT_EQ(Grid()->ColumnTitle(2), "Nota");
    // A narrow field under a long title is as wide as its title.
    EXPECT_EQ(Grid()->Columns(1).width, title.horizontalAdvance("Apelido muito comprido") + 4);
    EXPECT_EQ(Grid()->CellText(0, 0), "7");
    EXPECT_EQ(Grid()->CellText(0, 2), "sete");
    // Four narrower columns fit, so the bar that table B needed has to go again.
    EXPECT_FALSE(Grid()->HorizontalBar()->isVisible());
}

TEST_F(GridOnWindow, HoldsAsManyRowsAsItShowsAndPagesByThem) {
    ToWorkingScreen("L");
    const int rows = Grid()->VisibleRowCount();
    ASSERT_GT(rows, 3);
    // The table keeps just as many records in its window as the grid has rows.
    EXPECT_EQ(Table()->WindowCount(), rows);
    // The last row lies above the horizontal scroll bar.
    EXPECT_LE(Grid()->CellRect(rows - 1, 0).bottom(), Grid()->HorizontalBar()->geometry().top());
    FocusCell(0);
    Key(Qt::Key_PageDown);
    // The first row is Lia 100, so a page moves by exactly the number of visible rows: with 8 rows
    // it would reach Lia 108.
    EXPECT_EQ(Current(0), "Lia " + std::to_string(100 + rows));
    EXPECT_EQ(Table()->WindowCount(), rows);
    Key(Qt::Key_Down, Qt::ControlModifier);  // the bottom row
    EXPECT_EQ(Table()->ActiveRow(), rows - 1);
    Key(Qt::Key_Up, Qt::ControlModifier);  // the top row
    EXPECT_EQ(Table()->ActiveRow(), 0);
}

TEST_F(GridOnWindow, TypingIntoAnEmptyGridMakesARecord) {
    ToWorkingScreen("E");
    EXPECT_EQ(Table()->WindowCount(), 0);
    FocusCell(0);
    Type("eva");
    // The first letter typed starts the new record and opens the editor, and it is not lost on the
    // way.
    EXPECT_EQ(Table()->State(), dsInsert);
    EXPECT_TRUE(Grid()->EditorMode());
    EXPECT_EQ(Grid()->Editor()->text(), "eva");
    // The typed text exists only in the editor so far; nothing has been written.
    EXPECT_TRUE(Stored("E.db").empty());
    Key(Qt::Key_Up);  // leaves the row: posted
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Stored("E.db"), std::vector<std::string>{"eva"});
}

TEST_F(GridOnWindow, DownOnTheLastRowAppendsOnce) {
    ToWorkingScreen("B");
    FocusCell(0);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_EQ(Current(0), "Bruno");
    // The thumb shows a state, not a record number: top, middle or bottom. Stepping onto the last
    // record by key still leaves it in the middle.
    EXPECT_EQ(Grid()->VerticalBar()->sliderPosition(), (Grid()->VerticalBar()->maximum() + 1) / 2);
    Key(Qt::Key_Down);
    EXPECT_EQ(Table()->State(), dsInsert);
    // Three stored records and the blank one.
    EXPECT_EQ(Table()->WindowCount(), 4);
    EXPECT_EQ(Table()->ActiveRow(), 3);
    EXPECT_EQ(Grid()->VerticalBar()->sliderPosition(), Grid()->VerticalBar()->maximum());
    // The blank row is untouched, so a second Down must not add another.
    Key(Qt::Key_Down);  // nothing at all
    EXPECT_EQ(Table()->State(), dsInsert);
    EXPECT_EQ(Table()->WindowCount(), 4);
    Key(Qt::Key_Up);  // the blank row goes
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Table()->WindowCount(), 3);
    EXPECT_EQ(Current(0), "Bruno");
    // The blank row never reached the file.
    EXPECT_EQ(Stored("B.db").size(), 3u);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Current(0), "Bento");
    EXPECT_EQ(Grid()->VerticalBar()->sliderPosition(), 0);
}

TEST_F(GridOnWindow, EscapeRestoresTheCellThenCancels) {
    ToWorkingScreen("B");
    FocusCell(1);
    Type("99");
    EXPECT_EQ(Table()->State(), dsEdit);
    EXPECT_EQ(Grid()->Editor()->text(), "99");
    Key(Qt::Key_Escape);
    // The first Escape gives up only the cell's text; the record stays in edit state. The second
    // one cancels the record.
    EXPECT_FALSE(Grid()->EditorMode());
    EXPECT_EQ(Table()->State(), dsEdit);
    EXPECT_EQ(Current(1), "33");
    Key(Qt::Key_Escape);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Current(1), "33");
}

TEST_F(GridOnWindow, TypedTextReachesTheFileOnlyWhenTheRowIsLeft) {
    ToWorkingScreen("B");
    FocusCell(1);
    // Typing on a cell that is not open replaces its content: the result is "4", not "334".
    Type("4");
    Key(Qt::Key_Tab);  // to the next column: written into the record only
    EXPECT_EQ(Grid()->SelectedIndex(), 2);
    EXPECT_EQ(Table()->State(), dsEdit);
    EXPECT_EQ(Current(1), "4");
    // The file still has the old phone, although the grid already shows the new one.
    EXPECT_EQ(Stored("B.db", 1), (std::vector<std::string>{"33", "11", "22"}));
    // Leaving the row is what posts the record.
    Key(Qt::Key_Down);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Stored("B.db", 1), (std::vector<std::string>{"4", "11", "22"}));
}

TEST_F(GridOnWindow, EnterWritesAndF2Opens) {
    ToWorkingScreen("B");
    FocusCell(2);
    Type("7");
    // Return moves the text from the editor into the record but stays on the row, so the record is
    // modified and not yet posted.
    Key(Qt::Key_Return);
    EXPECT_FALSE(Grid()->EditorMode());
    EXPECT_EQ(Current(2), "7");
    EXPECT_TRUE(Table()->Modified());
    Key(Qt::Key_F2);
    EXPECT_TRUE(Grid()->EditorMode());
    EXPECT_EQ(Grid()->Editor()->text(), "7");
    // Puts the caret behind the 7, so the next character is added and does not replace the text.
    Key(Qt::Key_End);
    Type("8");
    EXPECT_EQ(Grid()->Editor()->text(), "78");
}

TEST_F(GridOnWindow, TextFieldsTakeAtMostTheirSizeAndMemosNothing) {
    ToWorkingScreen("K");
    FocusCell(1);
    Type("abcd");
    // The field is a VARCHAR(2), so the editor stops taking letters after the second.
    EXPECT_EQ(Grid()->Editor()->text(), "ab");
    // One Escape for the cell and one for the record, as in the test above.
    Key(Qt::Key_Escape);
    Key(Qt::Key_Escape);
    ASSERT_EQ(Table()->State(), dsBrowse);
    // Column 3 is the memo. Neither typing, F2 nor Backspace may put the table into edit state
    // there.
    FocusCell(3);
    Type("x");
    Key(Qt::Key_F2);
    Type("y");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Current(3), "longa");
}

TEST_F(GridOnWindow, CtrlDeleteAsksAndOnlyOkDeletes) {
    ToWorkingScreen("B");
    FocusCell(0);
    // Moves to Bia, the middle record, so that there is a neighbour on both sides.
    Key(Qt::Key_Down);
    auto boxes = KeyAnswered(Qt::Key_Delete, Qt::ControlModifier, {"Cancel"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Confirm");
    EXPECT_EQ(boxes[0].text, "Delete record?");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(boxes[0].defaultButton, "OK");
    EXPECT_EQ(boxes[0].escapeButton, "Cancel");
    EXPECT_EQ(Stored("B.db").size(), 3u);
    boxes = KeyAnswered(Qt::Key_Delete, Qt::ControlModifier, {""});  // closed with Esc
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Stored("B.db").size(), 3u);
    boxes = KeyAnswered(Qt::Key_Delete, Qt::ControlModifier, {"OK"});
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Stored("B.db"), (std::vector<std::string>{"Bento", "Bruno"}));
    // After the deletion the next record becomes the current one.
    EXPECT_EQ(Current(0), "Bruno");
}

// With no window manager to hand it back, the window is active again after
// the question by the program's own doing, and the grid takes the next key.
TEST_F(GridOnWindow, AfterTheDeleteQuestionTheGridHasTheKeyboardAgain) {
    ToWorkingScreen("B");
    FocusCell(0);
    Key(Qt::Key_Down);  // Bia
    for (const std::string answer : {"Cancel", "", "OK"}) {
        SCOPED_TRACE(answer.empty() ? "Esc" : answer);
        ModalAnswers person({answer});
        person.Run([] { Key(Qt::Key_Delete, Qt::ControlModifier); });
        ASSERT_EQ(person.Boxes().size(), 1u);
        EXPECT_EQ(QApplication::activeWindow(), Form1);
        ASSERT_EQ(QApplication::focusWidget(), Grid());
        Key(Qt::Key_Up);
        EXPECT_EQ(Current(0), "Bento") << "the key reached the grid";
        Key(Qt::Key_Down);
    }
    EXPECT_EQ(Stored("B.db"), (std::vector<std::string>{"Bento", "Bruno"}));
}

TEST_F(GridOnWindow, DuplicateKeyShowsTheEngineErrorAndKeepsTheRowPending) {
    ToWorkingScreen("B");
    FocusCell(0);
    Key(Qt::Key_Down);  // Bia
    // Differs from the stored Bento only in case, which the key ignores.
    Type("bento");
    // Down tries to post the row before leaving it; the refusal appears in a box, and the cursor
    // stays.
    const auto boxes = KeyAnswered(Qt::Key_Down, {}, {"OK"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text, "");
    EXPECT_EQ(Table()->State(), dsEdit);
    // The typed text is kept, so the user can correct it instead of typing it again.
    EXPECT_EQ(Current(0), "bento");
    EXPECT_EQ(Stored("B.db"), (std::vector<std::string>{"Bento", "Bia", "Bruno"}));
    // One Escape is enough here and brings back the stored name.
    Key(Qt::Key_Escape);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Current(0), "Bia");
}

TEST_F(GridOnWindow, LeavingTheGridDropsAnUntouchedRowAndKeepsATypedOne) {
    ToWorkingScreen("B");
    FocusCell(0);
    Key(Qt::Key_Insert);
    ASSERT_EQ(Table()->State(), dsInsert);
    // The new row holds nothing typed, so losing the focus cancels it.
    Form1->Edit1->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Table()->WindowCount(), 3);

    FocusCell(1);
    Type("5");
    Form1->Edit1->setFocus(Qt::MouseFocusReason);
    // With typed text, losing the focus writes the cell into the record but does not post it: the
    // grid shows 5 while the file still has 33.
    EXPECT_EQ(Table()->State(), dsEdit);
    EXPECT_TRUE(Table()->Modified());
    EXPECT_EQ(Current(1), "5");
    EXPECT_EQ(Stored("B.db", 1), (std::vector<std::string>{"33", "11", "22"}));
}

TEST_F(GridOnWindow, AClickOnAnotherRowPostsTheTypedRecord) {
    ToWorkingScreen("B");
    FocusCell(1);
    Type("5");
    EXPECT_EQ(Stored("B.db", 1), (std::vector<std::string>{"33", "11", "22"}));
    // Row 2 is Bruno. The click leaves Bento's row, and that posts the 5.
    ClickCell(2, 1);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Current(0), "Bruno");
    EXPECT_EQ(Stored("B.db", 1), (std::vector<std::string>{"5", "11", "22"}));
}

TEST_F(GridOnWindow, ScrollBarStepsThroughTheRecords) {
    ToWorkingScreen("B");
    QScrollBar* bar = Grid()->VerticalBar();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Current(0), "Bia");
    // Dragging to the end selects the last record and leaves the thumb at the bottom, whereas a
    // step with the arrow puts it in the middle.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Current(0), "Bruno");
    EXPECT_EQ(bar->sliderPosition(), bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Current(0), "Bia");
    EXPECT_EQ(bar->sliderPosition(), (bar->maximum() + 1) / 2);
}

// A newly opened table stands on its first record: the thumb is at the top,
// whatever the table that was open before showed.
TEST_F(GridOnWindow, ScrollBarStartsAtTheTopAfterALetterChange) {
    ToWorkingScreen("L");
    QScrollBar* bar = Grid()->VerticalBar();
    // Gives the grid the focus, so that the next key goes to it.
    ClickCell(0, 0);
    Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(bar->sliderPosition(), bar->maximum());
    // Goes to a different table and then back to L, which was left at its end, so a remembered
    // position would be noticed.
    for (const char* letter : {"B", "L"}) {
        ChooseWithMouse(letter);
        ASSERT_EQ(Table()->TableName(), std::string(letter) + ".db");
        EXPECT_TRUE(Table()->Bof());
        EXPECT_EQ(bar->sliderPosition(), 0) << letter;
    }
}

TEST_F(GridOnWindow, TitlesDragToResizeAndToMoveColumns) {
    ToWorkingScreen("K");
    // Half a title's height above the first row, which is the middle of the title line.
    const int titleY = Grid()->CellRect(0, 0).top() - Grid()->TitleHeight() / 2;
    // QRect::right is the last pixel inside the cell, so the border between the two titles begins
    // one further on.
    const int border = Grid()->CellRect(0, 0).right() + 1;
    const int width = Grid()->Columns(0).width;
    QTest::mousePress(Grid(), Qt::LeftButton, {}, QPoint(border, titleY));
    QTest::mouseMove(Grid(), QPoint(border + 30, titleY));
    QTest::mouseRelease(Grid(), Qt::LeftButton, {}, QPoint(border + 30, titleY));
    EXPECT_EQ(Grid()->Columns(0).width, width + 30);
    // The first title dragged onto the third column.
    const QPoint from = QPoint(Grid()->CellRect(0, 0).center().x(), titleY);
    // Both points are worked out after the resize, because the wider first column has moved the
    // others.
    const QPoint to = QPoint(Grid()->CellRect(0, 2).center().x(), titleY);
    QTest::mousePress(Grid(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Grid(), to);
    QTest::mouseRelease(Grid(), Qt::LeftButton, {}, to);
    // The dragged column takes the third place and the two it passed move one to the left; its
    // cell text goes with it.
    EXPECT_EQ(Grid()->ColumnTitle(2), "Codigo");
    EXPECT_EQ(Grid()->ColumnTitle(0), "Apelido muito comprido");
    EXPECT_EQ(Grid()->CellText(0, 2), "7");
}

TEST_F(GridOnWindow, AFailedWriteOnLeavingSendsTheFocusBack) {
    ToWorkingScreen("K");
    FocusCell(0);
    Type("x");  // no whole number
    ModalAnswers person({"OK"});
    person.Run([&] { Form1->Edit1->EditWidget()->setFocus(Qt::MouseFocusReason); });
    ASSERT_EQ(person.Boxes().size(), 1u);
    EXPECT_NE(person.Boxes()[0].text.find("'x'"), std::string::npos) << person.Boxes()[0].text;
    EXPECT_TRUE(Grid()->isAncestorOf(QApplication::focusWidget()) || Grid()->hasFocus());
    EXPECT_EQ(Table()->State(), dsEdit);
}

TEST_F(GridOnWindow, AltLetterInTheLetterBoxRunsItsKeyDownBeforeTheButton) {
    ToWorkingScreen("B");
    ASSERT_TRUE(BoxEdit()->hasFocus());
    std::string currentAtKeyDown;
    // Keeps the form's own handler, so that the replacement can note the current record and then
    // call it as before.
    const TKeyEvent bound = Box()->OnKeyDown;
    Box()->OnKeyDown = [&](TObject* sender, Word& key, TShiftState shift) {
        if (key == 'P') currentAtKeyDown = Current(0);
        bound(sender, key, shift);
    };
    Key(Qt::Key_P, Qt::AltModifier);  // "&Próximo"
    // When the key handler ran, the table was still on Bento; the button moved it to Bia
    // afterwards.
    EXPECT_EQ(currentAtKeyDown, "Bento");
    EXPECT_EQ(Current(0), "Bia");
    EXPECT_EQ(Box()->Text(), "A");
}

TEST_F(GridOnWindow, ReadOnlyTableRefusesEveryChange) {
    // Must be read-only before the working screen opens the table, so that the table finds it so.
    ReadOnlyFile file(Folder().File("B.db"));
    if (!file.ReadOnly()) GTEST_SKIP() << "cannot make a file read-only here";
    ToWorkingScreen("B");
    ASSERT_FALSE(Table()->CanModify());
    FocusCell(0);
    Type("x");
    Key(Qt::Key_F2);
    Type("y");
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Current(0), "Bento");
    Key(Qt::Key_Escape);
    Key(Qt::Key_Insert);
    EXPECT_EQ(Table()->State(), dsBrowse);
    // On the last record Down would normally add a blank row; here the count stays at three.
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Down);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Table()->WindowCount(), 3);
    // The question is not even asked, so the prepared OK goes unused.
    EXPECT_TRUE(KeyAnswered(Qt::Key_Delete, Qt::ControlModifier, {"OK"}).empty());
    EXPECT_EQ(Stored("B.db").size(), 3u);
}

TEST_F(GridOnWindow, ClosedTableShowsNoRowsAndIgnoresKeys) {
    ToWorkingScreen("B");
    EXPECT_EQ(ChooseWithMouse("Q", {"OK"}).size(), 1u);  // no such table: closed
    ASSERT_FALSE(Table()->Active());
    EXPECT_EQ(Grid()->ColumnCount(), 0);
    // Sets the focus directly, because without rows there is no cell to click.
    Grid()->setFocus();
    Key(Qt::Key_Down);
    Type("z");
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_FALSE(Table()->Active());
}

// ---------------------------------------------------------------------------
// Stored values longer than their field (written by another program): the
// cell editor shows them whole, a key it cannot take changes nothing, and
// only a change the user makes cuts the value to the field's size.

std::string LongName() {  // 50 characters in the VARCHAR(40) key
    std::string s = "Ana";
    while (s.size() < 50) s += " Beatriz";
    return s.substr(0, 50);
}
std::string LongNote() {  // 10,003 characters in the VARCHAR(255) OBS
    std::string s;
    for (int i = 0; i < 1000; ++i) s += "0123456789";
    return s + "fim";
}

struct LongCase {
    const char* name;
    int row, column;  // the cell typed into: Ana (long name), Bia (long note), Caio ("curto")
    std::vector<std::string> keys;  // named keys, or one character to type
    std::string editor;             // the editor's text after the keys
    std::vector<std::string> stored;  // name, phone and note of that row after Down
};
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class LongStoredValue : public GridOnWindow, public ::testing::WithParamInterface<LongCase> {
protected:
    void MakeTables(DataFolder& f) override {
        GridOnWindow::MakeTables(f);
        f.MakeLetterTable("O.db",
                          {{LongName(), "11"}, {"Bia", "22", "", "", LongNote()}, {"Caio", "33", "", "", "curto"}});
    }
    static void Press(const std::string& key) {
        static const std::pair<const char*, Qt::Key> named[] = {
            {"F2", Qt::Key_F2}, {"End", Qt::Key_End}, {"Home", Qt::Key_Home}, {"Delete", Qt::Key_Delete},
            {"Backspace", Qt::Key_Backspace}, {"Esc", Qt::Key_Escape}, {"Down", Qt::Key_Down}};
        for (const auto& [name, k] : named)
            if (key == name) return Key(k);
        Type(QString::fromStdString(key));
    }
};

TEST_P(LongStoredValue, ChangesOnlyWhatTheUserChanged) {
    const LongCase& c = GetParam();
    ToWorkingScreen("O");
    const auto before = Folder().Rows("O.db");
    ClickCell(c.row, 0);
    for (int i = 0; i < c.column; ++i) Key(Qt::Key_Right);
    ASSERT_EQ(Table()->ActiveRow(), c.row);
    ASSERT_EQ(Grid()->SelectedIndex(), c.column);
    for (const auto& k : c.keys) Press(k);
    EXPECT_EQ(Grid()->Editor()->text().toStdString(), c.editor);
    Key(Qt::Key_Down);
    EXPECT_NE(Table()->State(), dsEdit) << "the row was left";  // (Down on the last row appends)
    EXPECT_FALSE(Table()->Modified());

    const auto after = Folder().Rows("O.db");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t r = 0; r < after.size(); ++r) {
        std::vector<std::string> got, want;
        for (std::size_t f : {0u, 1u, 4u}) {
            got.push_back(after[r][f].text);
            want.push_back(static_cast<int>(r) == c.row ? c.stored[got.size() - 1] : before[r][f].text);
        }
        EXPECT_EQ(got, want) << "row " << r;
    }
}

const LongCase kLongCases[] = {
    // A key that the full field cannot take: nothing changes, nothing is written.
    {"LongNoteEndZ", 1, 4, {"F2", "End", "Z"}, LongNote(), {"Bia", "22", LongNote()}},
    {"LongNameEndZ", 0, 0, {"F2", "End", "Z"}, LongName(), {LongName(), "11", ""}},
    {"ShortNoteEndZ", 2, 4, {"F2", "End", "Z"}, "curtoZ", {"Caio", "33", "curtoZ"}},
    // A change at the caret: the editor shows at once what will be stored.
    {"LongNoteHomeDelete", 1, 4, {"F2", "Home", "Delete"}, LongNote().substr(1, 255),
     {"Bia", "22", LongNote().substr(1, 255)}},
    {"LongNameHomeDelete", 0, 0, {"F2", "Home", "Delete"}, LongName().substr(1, 40),
     {LongName().substr(1, 40), "11", ""}},
    {"LongNoteEndBackspace", 1, 4, {"F2", "End", "Backspace"}, LongNote().substr(0, 255),
     {"Bia", "22", LongNote().substr(0, 255)}},
    // Esc gives the whole value back, and the row is left untouched.
    {"LongNoteChangedThenEsc", 1, 4, {"F2", "Home", "Delete", "Esc"}, LongNote(), {"Bia", "22", LongNote()}},
    // Another field of the record: the long values are written back as stored.
    {"PhoneBesideALongNote", 1, 1, {"9"}, "9", {"Bia", "9", LongNote()}},
    {"PhoneBesideALongName", 0, 1, {"F2", "End", "9"}, "119", {LongName(), "119", ""}},
};

INSTANTIATE_TEST_SUITE_P(, LongStoredValue, ::testing::ValuesIn(kLongCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The first key puts the record into edit, which reads it again: when another
// program changed it meanwhile, the cell shows the new value and the key
// still goes where the caret was.
TEST_F(LongStoredValue, ARereadKeepsTheCaret) {
    ToWorkingScreen("O");
    ClickCell(2, 0);
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Right);
    Key(Qt::Key_F2);
    Key(Qt::Key_Home);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Folder().Exec("O.db", "UPDATE contatos SET \"OBS\" = 'CURTO' WHERE \"Nome\" = 'Caio'");
    Type("z");
    EXPECT_EQ(Grid()->Editor()->text().toStdString(), "CUzRTO");
    Key(Qt::Key_Down);
    EXPECT_EQ(Folder().Rows("O.db").at(2).at(4).text, "CUzRTO");
}

// ---------------------------------------------------------------------------
// The vertical scroll bar's thumb, dragged with the mouse. The bar has three
// places for it (the first record, between, past the last), so that nothing
// ever counts the table.

class ThumbDrag : public GridOnWindow {
protected:
    void MakeTables(DataFolder& f) override {
        GridOnWindow::MakeTables(f);
        std::vector<std::vector<std::string>> many;
        for (int i = 0; i < 3000; ++i) many.push_back({"Davi " + std::to_string(10000 + i)});
        f.MakeLetterTable("D.db", many);
    }
    QRect Thumb() const {
        QScrollBar* bar = Grid()->VerticalBar();
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.subControls = QStyle::SC_All;
        opt.orientation = Qt::Vertical;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    }
    // Presses the thumb, drags it to `y` of the bar and, after `whileHeld`,
    // lets it go there.
    void Drag(int y, const std::function<void()>& whileHeld = [] {}) {
        QScrollBar* bar = Grid()->VerticalBar();
        const QPoint from = Thumb().center();
        const QPoint to(from.x(), y);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, QPoint(from.x(), (from.y() + y) / 2));
        QTest::mouseMove(bar, to);
        whileHeld();
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    }
};

TEST_F(ThumbDrag, ToAnEndGoesToTheFirstOrTheLastRecord) {
    ToWorkingScreen("D");
    QScrollBar* bar = Grid()->VerticalBar();
    ASSERT_EQ(bar->sliderPosition(), 0);
    ASSERT_EQ(Current(0), "Davi 10000");

    Drag(bar->height() - 1, [&] {
        EXPECT_EQ(bar->sliderPosition(), bar->maximum()) << "the thumb follows the pointer";
        EXPECT_EQ(Current(0), "Davi 10000") << "nothing moves while the thumb is held";
    });
    EXPECT_EQ(Current(0), "Davi 12999");
    EXPECT_EQ(Table()->ActiveRow(), Table()->WindowCount() - 1);
    EXPECT_EQ(bar->sliderPosition(), bar->maximum());

    // Let go between the ends: nothing moves, the thumb goes back.
    Drag(bar->height() / 2, [&] { EXPECT_EQ(bar->sliderPosition(), bar->maximum() / 2); });
    EXPECT_EQ(Current(0), "Davi 12999");
    EXPECT_EQ(bar->sliderPosition(), bar->maximum());

    Drag(0);
    EXPECT_EQ(Current(0), "Davi 10000");
    EXPECT_EQ(Table()->ActiveRow(), 0);
    EXPECT_EQ(bar->sliderPosition(), 0);
}

// Typed text goes with the record it was typed for, as with any move.
TEST_F(ThumbDrag, PostsTheTypedRecordFirst) {
    ToWorkingScreen("D");
    ClickCell(0, 0);
    Key(Qt::Key_F2);
    Key(Qt::Key_End);
    Type("x");
    Drag(Grid()->VerticalBar()->height() - 1);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Current(0), "Davi 12999");
    EXPECT_EQ(Stored("D.db").front(), "Davi 10000x");
}

}  // namespace
