// The seven record buttons on the real window: each button in each table
// situation, pressed by a mouse click and by its accelerator, with the stored
// file read back; the delete question; keys on a focused button.

#include <QAbstractButton>
#include <optional>

#include "dbctrls/DBCtrls.h"
#include "forms/StdControls.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/WindowFixture.h"

using namespace testsupport;

namespace {

using Names = std::vector<std::string>;

enum Button { kAdd, kRemove, kEdit, kConfirm, kCancel, kPrior, kNext };
const char* const kButtonName[] = {"add", "remove", "edit", "confirm", "cancel", "prior", "next"};
const Qt::Key kAccelerator[] = {Qt::Key_A, Qt::Key_R, Qt::Key_E, Qt::Key_O, Qt::Key_C, Qt::Key_N, Qt::Key_P};
const TNavigateBtn kPressed[] = {nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbPrior, nbNext};

const char* const kQuestion = "Deseja excluir o registro atual?";
const char* const kClosed = "Table1: Cannot perform this operation on a closed dataset.";

enum class Situation { Empty, OnRecord, PastEnd, Edit, Insert, Closed };
const char* SituationName(Situation s) {
    switch (s) {
    case Situation::Empty: return "Empty";
    case Situation::OnRecord: return "OnRecord";
    case Situation::PastEnd: return "PastEnd";
    case Situation::Edit: return "Edit";
    case Situation::Insert: return "Insert";
    case Situation::Closed: return "Closed";
    }
    return "?";
}

class Commands : public WindowFixture {
protected:
    // A second record in A, so that a command that should not run shows.
    LetterRows ContactsOfA() const override { return {{"Alice", "1111"}, {"Amaro", "2222"}}; }
    void MakeTables(DataFolder& f) override {
        f.MakeLetterTable("C.db", {{"Ana", "", "", "", "a"}, {"Bruno", "", "", "", "b"}, {"Carla", "", "", "", "c"}});
        f.MakeLetterTable("E.db");
    }

    static TPngBitBtn* Btn(Button b) {
        TPngBitBtn* const all[] = {Form1->PngBitBtn1, Form1->PngBitBtn2, Form1->PngBitBtn3, Form1->PngBitBtn4,
                                   Form1->PngBitBtn5, Form1->PngBitBtn6, Form1->PngBitBtn7};
        return all[b];
    }
    static void Click(Button b) { QTest::mouseClick(Btn(b), Qt::LeftButton, {}, Btn(b)->rect().center()); }

    // Every command the navigator is asked to run, seen by its before-action hook.
    void WatchNavigator() {
        TNavClickEvent bound = Form1->DBNavigator1->BeforeAction;
        ASSERT_TRUE(bound) << "BeforeAction should be bound by the stored layout";
        Form1->DBNavigator1->BeforeAction = [this, bound](TObject* sender, TNavigateBtn b) {
            navigated_.push_back(b);
            bound(sender, b);
        };
    }

    // Brings the window into a situation the way a user gets there.
    void Reach(Situation s) {
        switch (s) {
        case Situation::Empty:
            ToWorkingScreen("E");
            break;
        case Situation::OnRecord:
            ToWorkingScreen("C");
            Click(kNext);
            ASSERT_EQ(Name(), "Bruno");
            break;
        case Situation::PastEnd:
            ToWorkingScreen("C");
            for (int i = 0; i < 3; ++i) Click(kNext);
            ASSERT_EQ(Name(), "Carla");
            ASSERT_TRUE(Table()->Eof());
            break;
        case Situation::Edit:
            // Typed into Bruno's note in the grid, still in the open cell.
            Reach(Situation::OnRecord);
            ClickCell(Table()->ActiveRow(), 0);
            Key(Qt::Key_End);  // to the note, the last column
            Type("nova");
            ASSERT_EQ(Table()->State(), dsEdit);
            ASSERT_TRUE(Grid()->EditorMode());
            break;
        case Situation::Insert:
            // A new record before Bruno with the name typed and entered.
            Reach(Situation::OnRecord);
            Click(kAdd);
            ClickCell(Table()->ActiveRow(), 0);
            Type("Beto");
            Key(Qt::Key_Return);
            ASSERT_EQ(Table()->State(), dsInsert);
            ASSERT_EQ(Name(), "Beto");
            break;
        case Situation::Closed: {
            ToWorkingScreen("C");
            const auto boxes = ChooseWithMouse("X", {"OK"});
            Settle();
            ASSERT_EQ(boxes.size(), 1u);
            ASSERT_FALSE(Table()->Active());
            break;
        }
        }
    }

    // The current record's name (the working copy while editing).
    std::string Name() const {
        if (!Table()->Active()) return "(closed)";
        if (Table()->State() == dsBrowse && Table()->IsEmpty()) return "(none)";
        return Table()->FieldByName("Nome")->AsString();
    }
    // The stored records as "name/note", in name order.
    Names StoredRows(const std::string& table) {
        Names out;
        for (const auto& row : Folder().Rows(table, "1")) out.push_back(row.at(0).text + "/" + row.at(4).text);
        return out;
    }
    static std::vector<std::string> Texts(const std::vector<MetBox>& boxes) {
        std::vector<std::string> out;
        for (const auto& b : boxes) out.push_back(b.text);
        return out;
    }

    // The window's control that holds the keyboard focus (the grid also while
    // its cell editor has it).
    static QWidget* FocusedControl() {
        QWidget* w = QApplication::focusWidget();
        while (w && !dynamic_cast<TWinControl*>(w)) w = w->parentWidget();
        return w;
    }
    // Once a box is closed the window is active again by the program's own
    // doing, with the focus where it was.
    static void Settle() {
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 500))
            << "the focus comes back once the box is closed";
    }

    std::vector<TNavigateBtn> navigated_;
};

// ---------------------------------------------------------------------------
// Each button in each situation.

const Names S0{"Ana/a", "Bruno/b", "Carla/c"};          // as made
const Names S1{"Ana/a", "Bruno/nova", "Carla/c"};       // Bruno's note posted
const Names S2{"Ana/a", "Beto/", "Bruno/b", "Carla/c"}; // the new record posted
const Names BrunoGone{"Ana/a", "Carla/c"};

struct Case {
    Situation situation;
    Button button;
    TDataSetState state;  // afterwards; dsInactive for closed
    std::string name;     // current record afterwards
    bool eof;
    Names stored;         // of the situation's table
    std::vector<std::string> boxes;
};

void PrintTo(const Case& c, std::ostream* os) { *os << SituationName(c.situation) << ", " << kButtonName[c.button]; }

enum class Input { Click, Accelerator };
void PrintTo(Input i, std::ostream* os) { *os << (i == Input::Click ? "click" : "accelerator"); }

class EveryButton : public Commands, public ::testing::WithParamInterface<std::tuple<Case, Input>> {};

TEST_P(EveryButton, SetsStateRecordAndStoredRowsPassingThroughTheNavigator) {
    const auto& [c, input] = GetParam();
    Reach(c.situation);
    if (HasFatalFailure()) return;
    WatchNavigator();
    QWidget* focusBefore = FocusedControl();

    ModalAnswers person({c.button == kRemove ? "Yes" : "OK"});
    person.Run([&] {
        if (input == Input::Click) Click(c.button);
        else Key(kAccelerator[c.button], Qt::AltModifier);
    });
    Settle();

    EXPECT_EQ(Texts(person.Boxes()), c.boxes);
    EXPECT_EQ(Table()->State(), c.state);
    EXPECT_EQ(Name(), c.name);
    EXPECT_EQ(Table()->Eof(), c.eof);
    EXPECT_EQ(StoredRows(c.situation == Situation::Empty ? "E.db" : "C.db"), c.stored);

    // The navigator saw the command, unless the table was closed or the
    // remove button found nothing to remove.
    const bool skipped = c.situation == Situation::Closed ||
                         (c.button == kRemove && (c.situation == Situation::Empty || c.situation == Situation::PastEnd));
    const bool failedFirst = c.situation == Situation::Closed && (c.button == kConfirm || c.button == kCancel);
    std::vector<TNavigateBtn> expected;
    if (!skipped && !failedFirst) expected.push_back(kPressed[c.button]);
    EXPECT_EQ(navigated_, expected);

    if (input == Input::Accelerator) EXPECT_EQ(FocusedControl(), focusBefore) << "the focus stays";
    else EXPECT_EQ(FocusedControl(), Btn(c.button)) << "a click takes the focus";
}

using S = Situation;
const Case kCases[] = {
    // Empty: the table is open and holds no record.
    {S::Empty, kAdd, dsInsert, "", true, {}, {}},
    {S::Empty, kRemove, dsBrowse, "(none)", true, {}, {}},
    {S::Empty, kEdit, dsInsert, "", true, {}, {}},
    {S::Empty, kConfirm, dsBrowse, "", false, {"/"}, {}},
    {S::Empty, kCancel, dsBrowse, "(none)", true, {}, {}},
    {S::Empty, kPrior, dsBrowse, "(none)", true, {}, {}},
    {S::Empty, kNext, dsBrowse, "(none)", true, {}, {}},
    // On a record: Bruno, between Ana and Carla.
    {S::OnRecord, kAdd, dsInsert, "", false, S0, {}},
    {S::OnRecord, kRemove, dsBrowse, "Carla", false, BrunoGone, {kQuestion}},
    {S::OnRecord, kEdit, dsEdit, "Bruno", false, S0, {}},
    {S::OnRecord, kConfirm, dsBrowse, "Bruno", false, S0, {}},
    {S::OnRecord, kCancel, dsBrowse, "Bruno", false, S0, {}},
    {S::OnRecord, kPrior, dsBrowse, "Ana", false, S0, {}},
    {S::OnRecord, kNext, dsBrowse, "Carla", false, S0, {}},
    // Past the end: Carla still current, the end-of-data flag set.
    {S::PastEnd, kAdd, dsInsert, "", true, S0, {}},
    {S::PastEnd, kRemove, dsBrowse, "Carla", true, S0, {}},
    {S::PastEnd, kEdit, dsEdit, "Carla", true, S0, {}},
    {S::PastEnd, kConfirm, dsBrowse, "Carla", false, S0, {}},
    {S::PastEnd, kCancel, dsBrowse, "Carla", false, S0, {}},
    {S::PastEnd, kPrior, dsBrowse, "Bruno", false, S0, {}},
    {S::PastEnd, kNext, dsBrowse, "Carla", true, S0, {}},
    // Edit: Bruno's note typed into the grid's open cell.
    {S::Edit, kAdd, dsInsert, "", false, S1, {}},
    {S::Edit, kRemove, dsBrowse, "Carla", false, BrunoGone, {kQuestion}},
    {S::Edit, kEdit, dsEdit, "Bruno", false, S0, {}},
    {S::Edit, kConfirm, dsBrowse, "Bruno", false, S1, {}},
    {S::Edit, kCancel, dsBrowse, "Bruno", false, S0, {}},
    {S::Edit, kPrior, dsBrowse, "Ana", false, S1, {}},
    {S::Edit, kNext, dsBrowse, "Carla", false, S1, {}},
    // Insert: a new record "Beto" pending before Bruno.
    {S::Insert, kAdd, dsInsert, "", false, S2, {}},
    {S::Insert, kRemove, dsBrowse, "Bruno", false, S0, {kQuestion}},
    {S::Insert, kEdit, dsInsert, "Beto", false, S0, {}},
    {S::Insert, kConfirm, dsBrowse, "Beto", false, S2, {}},
    {S::Insert, kCancel, dsBrowse, "Bruno", false, S0, {}},
    {S::Insert, kPrior, dsBrowse, "Ana", false, S2, {}},
    {S::Insert, kNext, dsBrowse, "Bruno", false, S2, {}},
    // Closed: the last letter chosen had no table.
    {S::Closed, kAdd, dsInactive, "(closed)", true, S0, {}},
    {S::Closed, kRemove, dsInactive, "(closed)", true, S0, {}},
    {S::Closed, kEdit, dsInactive, "(closed)", true, S0, {}},
    {S::Closed, kConfirm, dsInactive, "(closed)", true, S0, {kClosed}},
    {S::Closed, kCancel, dsInactive, "(closed)", true, S0, {kClosed}},
    {S::Closed, kPrior, dsInactive, "(closed)", true, S0, {}},
    {S::Closed, kNext, dsInactive, "(closed)", true, S0, {}},
};

INSTANTIATE_TEST_SUITE_P(
    , EveryButton, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Input::Click, Input::Accelerator)),
    [](const auto& test) {
        const Case& c = std::get<0>(test.param);
        const Input input = std::get<1>(test.param);
        return std::string(SituationName(c.situation)) + "_" + kButtonName[c.button] + "_" +
               (input == Input::Click ? "click" : "alt");
    });

// ---------------------------------------------------------------------------
// The delete question.

class DeleteQuestion : public Commands, public ::testing::WithParamInterface<Situation> {};

TEST_P(DeleteQuestion, NoLeavesEverythingAsItWas) {
    Reach(GetParam());
    if (HasFatalFailure()) return;
    const TDataSetState state = Table()->State();
    const std::string name = Name();

    ModalAnswers person({"No"});
    person.Run([&] { Click(kRemove); });
    Settle();
    ASSERT_EQ(person.Boxes().size(), 1u);
    const MetBox& box = person.Boxes()[0];
    EXPECT_EQ(box.caption, "Confirme");
    EXPECT_EQ(box.text, kQuestion);
    EXPECT_EQ(box.icon, QMessageBox::Question);
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(box.defaultButton, "No");

    EXPECT_EQ(Table()->State(), state) << "an edit or insert goes on";
    EXPECT_EQ(Name(), name);
    EXPECT_EQ(StoredRows("C.db"), S0);

    // The edit or insert really goes on: confirming it now stores it.
    if (state != dsBrowse) {
        Click(kConfirm);
        EXPECT_EQ(StoredRows("C.db"), state == dsEdit ? S1 : S2);
    }
}

INSTANTIATE_TEST_SUITE_P(, DeleteQuestion, ::testing::Values(Situation::OnRecord, Situation::Edit, Situation::Insert),
                         [](const auto& test) { return std::string(SituationName(test.param)); });

TEST_F(Commands, TheGridsOwnDeleteGoesAroundTheNavigator) {
    Reach(Situation::OnRecord);
    WatchNavigator();
    ClickCell(Table()->ActiveRow(), 0);
    ASSERT_TRUE(Grid()->hasFocus() || Grid()->isAncestorOf(QApplication::focusWidget()));

    auto boxes = KeyAnswered(Qt::Key_Delete, Qt::ControlModifier, {"Cancel"});
    Settle();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Confirm");
    EXPECT_EQ(boxes[0].text, "Delete record?");
    EXPECT_EQ(StoredRows("C.db"), S0);

    boxes = KeyAnswered(Qt::Key_Delete, Qt::ControlModifier, {"OK"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Delete record?");
    EXPECT_EQ(StoredRows("C.db"), BrunoGone);
    EXPECT_TRUE(navigated_.empty()) << "the grid's delete never reaches BeforeAction";
}

TEST_F(Commands, YesOnTheLastRecordLeavesThePreviousOneCurrent) {
    ToWorkingScreen("C");
    Click(kNext);
    Click(kNext);
    ASSERT_EQ(Name(), "Carla");
    ModalAnswers person({"Yes"});
    person.Run([&] { Click(kRemove); });
    EXPECT_EQ(Name(), "Bruno");
    EXPECT_FALSE(Table()->Eof());
    EXPECT_EQ(StoredRows("C.db"), (Names{"Ana/a", "Bruno/b"}));
}

// ---------------------------------------------------------------------------
// An accelerator while the grid's open cell holds typed text: the focus stays
// in the grid, so nothing writes the text first. The text belongs to the
// record it was typed for; it never lands in another one.

enum class Typed { Edit, Insert };
const char* TypedName(Typed t) { return t == Typed::Edit ? "Edit" : "Insert"; }

struct TypedCase {
    Typed typed;
    Button button;
    TDataSetState state;  // afterwards
    std::string name;     // current record afterwards
    Names stored;         // "name/phone" in name order, right after the command
    std::optional<std::string> editor;  // the open editor's text; none when closed
    std::string cell;     // the current row's cell in the typed column
    Names afterTyping;    // after F2, End, "x" there and the confirm button
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << TypedName(c.typed) << ", " << kButtonName[c.button]; }

class TypedTextUnderACommand : public Commands, public ::testing::WithParamInterface<TypedCase> {
protected:
    void MakeTables(DataFolder& f) override {
        Commands::MakeTables(f);
        f.MakeLetterTable("M.db", {{"Ana", "A1"}, {"Bruno", "A2"}, {"Marcos", "A3"}, {"Maria", "A4"}, {"Paulo", "A5"}});
    }
    Names Rows() {
        Names out;
        for (const auto& row : Folder().Rows("M.db", "1")) out.push_back(row.at(0).text + "/" + row.at(1).text);
        return out;
    }
    // Next twice: Marcos. Then, in the grid's open cell, either his phone
    // typed over, or a new row's name.
    void Reach(Typed t) {
        ToWorkingScreen("M");
        Click(kNext);
        Click(kNext);
        ASSERT_EQ(Name(), "Marcos");
        if (t == Typed::Insert) Click(kAdd);
        ClickCell(Table()->ActiveRow(), 0);
        if (t == Typed::Edit) Key(Qt::Key_Right);
        Type(t == Typed::Edit ? "999-0000" : "Nina");
        ASSERT_EQ(Table()->State(), t == Typed::Edit ? dsEdit : dsInsert);
        ASSERT_TRUE(Grid()->Editor()->hasFocus());
    }
    // Keys and clicks, each answered Yes if it asks; the texts of the boxes met.
    static std::vector<std::string> Answered(const std::function<void()>& action) {
        ModalAnswers person({"Yes"});
        person.Run(action);
        Settle();
        return Texts(person.Boxes());
    }
};

TEST_P(TypedTextUnderACommand, StaysWithItsRecord) {
    const TypedCase& c = GetParam();
    Reach(c.typed);
    if (HasFatalFailure()) return;
    const int column = c.typed == Typed::Edit ? 1 : 0;

    const auto boxes = Answered([&] { Key(kAccelerator[c.button], Qt::AltModifier); });
    EXPECT_EQ(boxes, c.button == kRemove ? std::vector<std::string>{kQuestion} : std::vector<std::string>{});
    EXPECT_EQ(FocusedControl(), Grid()) << "the focus stays in the grid";
    EXPECT_EQ(Table()->State(), c.state);
    EXPECT_EQ(Name(), c.name);
    EXPECT_EQ(Rows(), c.stored);
    EXPECT_EQ(Grid()->SelectedIndex(), column);
    const std::optional<std::string> editor =
        Grid()->EditorMode() ? std::optional(Grid()->Editor()->text().toStdString()) : std::nullopt;
    EXPECT_EQ(editor, c.editor);
    EXPECT_EQ(Grid()->CellText(Table()->ActiveRow(), column), c.cell);

    // Keys that write the cell's text, and a click that takes the focus out
    // of the grid: nothing is left that belongs to no record.
    EXPECT_TRUE(Answered([] {
        Key(Qt::Key_Return);
        Key(Qt::Key_Tab);
        Key(Qt::Key_Tab, Qt::ShiftModifier);
    }).empty());
    EXPECT_EQ(Rows(), c.stored);
    // Typing edits the value the cell shows, of the current record.
    Key(Qt::Key_F2);
    Key(Qt::Key_End);
    Type("x");
    EXPECT_TRUE(Answered([&] {
        QTest::mouseClick(BoxEdit(), Qt::LeftButton, {}, BoxEdit()->rect().center());
        Key(Qt::Key_O, Qt::AltModifier);
    }).empty());
    EXPECT_EQ(Rows(), c.afterTyping);
}

const Names M0{"Ana/A1", "Bruno/A2", "Marcos/A3", "Maria/A4", "Paulo/A5"};
const Names MPhone{"Ana/A1", "Bruno/A2", "Marcos/999-0000", "Maria/A4", "Paulo/A5"};
const Names MNina{"Ana/A1", "Bruno/A2", "Marcos/A3", "Maria/A4", "Nina/", "Paulo/A5"};
const Names MarcosGone{"Ana/A1", "Bruno/A2", "Maria/A4", "Paulo/A5"};

const TypedCase kTypedCases[] = {
    // Marcos's phone typed over: "999-0000".
    {Typed::Edit, kAdd, dsInsert, "", MPhone, "", "",
     {"/x", "Ana/A1", "Bruno/A2", "Marcos/999-0000", "Maria/A4", "Paulo/A5"}},
    {Typed::Edit, kRemove, dsBrowse, "Maria", MarcosGone, std::nullopt, "A4",
     {"Ana/A1", "Bruno/A2", "Maria/A4x", "Paulo/A5"}},
    {Typed::Edit, kEdit, dsEdit, "Marcos", M0, "999-0000", "A3",
     {"Ana/A1", "Bruno/A2", "Marcos/999-0000x", "Maria/A4", "Paulo/A5"}},
    {Typed::Edit, kConfirm, dsBrowse, "Marcos", MPhone, "999-0000", "999-0000",
     {"Ana/A1", "Bruno/A2", "Marcos/999-0000x", "Maria/A4", "Paulo/A5"}},
    {Typed::Edit, kCancel, dsBrowse, "Marcos", M0, std::nullopt, "A3",
     {"Ana/A1", "Bruno/A2", "Marcos/A3x", "Maria/A4", "Paulo/A5"}},
    {Typed::Edit, kPrior, dsBrowse, "Bruno", MPhone, std::nullopt, "A2",
     {"Ana/A1", "Bruno/A2x", "Marcos/999-0000", "Maria/A4", "Paulo/A5"}},
    {Typed::Edit, kNext, dsBrowse, "Maria", MPhone, std::nullopt, "A4",
     {"Ana/A1", "Bruno/A2", "Marcos/999-0000", "Maria/A4x", "Paulo/A5"}},
    // A new row before Marcos, "Nina" typed into its name.
    {Typed::Insert, kAdd, dsInsert, "", MNina, "", "",
     {"Ana/A1", "Bruno/A2", "Marcos/A3", "Maria/A4", "Nina/", "Paulo/A5", "x/"}},
    {Typed::Insert, kRemove, dsBrowse, "Marcos", M0, std::nullopt, "Marcos",
     {"Ana/A1", "Bruno/A2", "Marcosx/A3", "Maria/A4", "Paulo/A5"}},
    {Typed::Insert, kEdit, dsInsert, "", M0, "Nina", "",
     {"Ana/A1", "Bruno/A2", "Marcos/A3", "Maria/A4", "Ninax/", "Paulo/A5"}},
    {Typed::Insert, kConfirm, dsBrowse, "Nina", MNina, "Nina", "Nina",
     {"Ana/A1", "Bruno/A2", "Marcos/A3", "Maria/A4", "Ninax/", "Paulo/A5"}},
    {Typed::Insert, kCancel, dsBrowse, "Marcos", M0, std::nullopt, "Marcos",
     {"Ana/A1", "Bruno/A2", "Marcosx/A3", "Maria/A4", "Paulo/A5"}},
    {Typed::Insert, kPrior, dsBrowse, "Maria", MNina, std::nullopt, "Maria",
     {"Ana/A1", "Bruno/A2", "Marcos/A3", "Mariax/A4", "Nina/", "Paulo/A5"}},
    {Typed::Insert, kNext, dsBrowse, "Paulo", MNina, std::nullopt, "Paulo",
     {"Ana/A1", "Bruno/A2", "Marcos/A3", "Maria/A4", "Nina/", "Paulox/A5"}},
};

INSTANTIATE_TEST_SUITE_P(, TypedTextUnderACommand, ::testing::ValuesIn(kTypedCases), [](const auto& test) {
    return std::string(TypedName(test.param.typed)) + "_" + kButtonName[test.param.button];
});

// ---------------------------------------------------------------------------
// Mouse and keys.

TEST_F(Commands, AMousePressTakesTheFocusFromTheGridBeforeTheCommand) {
    // Add, click into the new row, confirm without typing: the grid drops
    // the untouched row as it loses the focus, then Bruno is written back.
    Reach(Situation::OnRecord);
    Click(kAdd);
    ClickCell(Table()->ActiveRow(), 0);
    ASSERT_EQ(Table()->State(), dsInsert);
    WatchNavigator();
    Click(kConfirm);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Name(), "Bruno");
    EXPECT_EQ(StoredRows("C.db"), S0);
    EXPECT_EQ(navigated_, std::vector<TNavigateBtn>{nbPost});

    // Text typed into a cell reaches the record as the grid loses the focus.
    ClickCell(Table()->ActiveRow(), 0);
    Key(Qt::Key_End);
    Type("x");
    Click(kNext);
    EXPECT_EQ(StoredRows("C.db"), (Names{"Ana/a", "Bruno/x", "Carla/c"}));
    EXPECT_EQ(Name(), "Carla");
}

TEST_F(Commands, HoldingAButtonDownMovesOnceOnRelease) {
    ToWorkingScreen("C");
    QTest::mousePress(Btn(kNext), Qt::LeftButton, {}, Btn(kNext)->rect().center());
    QTest::qWait(600);
    EXPECT_EQ(Name(), "Ana") << "nothing happens before the release";
    QTest::mouseRelease(Btn(kNext), Qt::LeftButton, {}, Btn(kNext)->rect().center());
    EXPECT_EQ(Name(), "Bruno");
}

TEST_F(Commands, KeysOnAFocusedRecordButton) {
    ToWorkingScreen("C");
    Click(kNext);  // the next button holds the focus now
    ASSERT_EQ(QApplication::focusWidget(), Btn(kNext));

    Key(Qt::Key_Return);
    EXPECT_EQ(Name(), "Carla");
    Type("N");  // the letter alone presses the prior button
    EXPECT_EQ(Name(), "Bruno");
    Type("n");  // in either case
    EXPECT_EQ(Name(), "Ana");
    EXPECT_EQ(QApplication::focusWidget(), Btn(kNext)) << "the pressed button takes no focus";
    Key(Qt::Key_Space);
    EXPECT_EQ(Name(), "Bruno");
    Key(Qt::Key_Escape);  // no record button is the cancel button
    EXPECT_EQ(Name(), "Bruno");
    EXPECT_EQ(Table()->State(), dsBrowse);

    // Alt with a lower-case letter from the search box; the focus stays there.
    QTest::mouseClick(Form1->Edit1->EditWidget(), Qt::LeftButton);
    ASSERT_TRUE(Form1->Edit1->EditWidget()->hasFocus());
    Key(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(Table()->State(), dsInsert);
    EXPECT_TRUE(Form1->Edit1->EditWidget()->hasFocus());
    EXPECT_EQ(Form1->Edit1->Text(), "") << "the letter goes to no edit box";

    // Enter in the search box presses no record button either.
    Key(Qt::Key_Return);
    EXPECT_EQ(Table()->State(), dsInsert);

    // On the print button, too, the letter alone presses a record button.
    Click(kCancel);
    ASSERT_EQ(Name(), "Bruno");
    QTest::mouseClick(Form1->Edit1->EditWidget(), Qt::LeftButton);
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(FocusedControl(), Form1->Button1);
    Type("p");
    EXPECT_EQ(Name(), "Carla");
    EXPECT_EQ(FocusedControl(), Form1->Button1);
}

TEST_F(Commands, AltWithTheCapitalLetterPressesTooAndTypesNothing) {
    ToWorkingScreen("C");
    QTest::mouseClick(Form1->Edit1->EditWidget(), Qt::LeftButton);
    ASSERT_TRUE(Form1->Edit1->EditWidget()->hasFocus());
    QTest::keyClick(Form1->Edit1->EditWidget(), Qt::Key_P, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(Name(), "Bruno");
    EXPECT_EQ(Form1->Edit1->Text(), "");
}

TEST_F(Commands, AnAcceleratorFromTheLetterBoxComesBetweenItsKeyDownAndKeyUp) {
    Reach(Situation::OnRecord);
    std::vector<std::string> log;
    TKeyEvent down = Box()->OnKeyDown, up = Box()->OnKeyUp;
    Box()->OnKeyDown = [&, down](TObject* s, Word& k, TShiftState sh) {
        log.push_back("down " + std::to_string(k));
        if (down) down(s, k, sh);
    };
    Box()->OnKeyUp = [&, up](TObject* s, Word& k, TShiftState sh) {
        log.push_back("up " + std::to_string(k));
        if (up) up(s, k, sh);
    };
    TNavClickEvent before = Form1->DBNavigator1->BeforeAction;
    Form1->DBNavigator1->BeforeAction = [&, before](TObject* s, TNavigateBtn b) {
        log.push_back("press " + std::to_string(b));
        before(s, b);
    };
    QTest::mouseClick(BoxEdit(), Qt::LeftButton, {}, BoxEdit()->rect().center());
    QTest::keyClick(BoxEdit(), Qt::Key_N, Qt::AltModifier);
    // The Alt key (18) itself goes down first and comes up last.
    EXPECT_EQ(log, (std::vector<std::string>{"down 18", "down 78", "press 1", "up 78", "up 18"}));
    EXPECT_EQ(Name(), "Ana");
    EXPECT_EQ(FocusedControl(), Box());
}

TEST_F(Commands, AcceleratorsDoNothingWhileTheButtonsAreHidden) {
    // The intro screen: the record buttons are built but not shown.
    ASSERT_FALSE(Btn(kAdd)->isVisible());
    QTest::keyClick(Form1, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(Form1, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(Table()->FieldByName("Nome")->AsString(), "Alice");
}

TEST_F(Commands, TabPassesOverTheHiddenNavigator) {
    ToWorkingScreen("C");
    EXPECT_EQ(Form1->DBNavigator1->TabOrder(), 1);
    QTest::mouseClick(BoxEdit(), Qt::LeftButton, {}, BoxEdit()->rect().center());
    ASSERT_EQ(FocusedControl(), Box());
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedControl(), Grid()) << "from the letter box (0) straight to the grid (2)";
    Click(kNext);
    Key(Qt::Key_Tab);  // the last record button: round to the letter box
    EXPECT_EQ(FocusedControl(), Box());
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedControl(), Btn(kNext));
}

TEST_F(Commands, ARefusedPostLeavesTheRecordPending) {
    // A second "Ana": the engine refuses the key.
    Reach(Situation::OnRecord);
    Click(kAdd);
    ClickCell(Table()->ActiveRow(), 0);
    Type("Ana");
    Key(Qt::Key_Return);

    ModalAnswers person({"OK"});
    person.Run([&] { Click(kConfirm); });
    Settle();
    ASSERT_EQ(person.Boxes().size(), 1u);
    EXPECT_EQ(person.Boxes()[0].text.rfind("Key violation.", 0), 0u) << person.Boxes()[0].text;
    EXPECT_EQ(Table()->State(), dsInsert);
    EXPECT_EQ(Name(), "Ana");
    EXPECT_EQ(StoredRows("C.db"), S0);

    // Mended and confirmed again.
    ClickCell(Table()->ActiveRow(), 0);
    Key(Qt::Key_F2);
    Key(Qt::Key_End);
    Type("lia");
    Click(kConfirm);
    EXPECT_EQ(Table()->State(), dsBrowse);
    EXPECT_EQ(StoredRows("C.db"), (Names{"Ana/a", "Analia/", "Bruno/b", "Carla/c"}));
}

// A table file that the engine can only read, also for root (which the
// permission bits do not stop): made immutable while the test runs.
TEST_F(Commands, AReadOnlyTableRefusesTheChangingButtons) {
    ReadOnlyFile file(Folder().File("C.db"));
    if (!file.ReadOnly()) GTEST_SKIP() << "cannot make a file read-only here";
    ToWorkingScreen("C");
    const std::string refused = "Table1: Cannot modify a read-only dataset.";
    for (Button b : {kAdd, kEdit, kConfirm, kCancel}) {
        SCOPED_TRACE(kButtonName[b]);
        ModalAnswers person({"OK"});
        person.Run([&] { Click(b); });
        Settle();
        EXPECT_EQ(Texts(person.Boxes()), std::vector<std::string>{refused});
        EXPECT_EQ(Table()->State(), dsBrowse);
    }
    // The remove button's delete goes to the engine, which refuses it.
    ModalAnswers person({"Yes", "OK"});
    person.Run([&] { Click(kRemove); });
    Settle();
    ASSERT_EQ(person.Boxes().size(), 2u);
    EXPECT_EQ(person.Boxes()[0].text, kQuestion);
    EXPECT_NE(person.Boxes()[1].text.rfind("Table1:", 0), 0u) << "the engine's own words: " << person.Boxes()[1].text;
    EXPECT_EQ(Name(), "Ana");
    Click(kNext);
    EXPECT_EQ(Name(), "Bruno") << "moving still works";
    EXPECT_EQ(StoredRows("C.db"), S0);
}

// The question and then the engine's refusal, both in the remove button's
// handler, with no window manager to hand the activation back: the window
// is active again with the focus where it was, and takes the next key.
TEST_F(Commands, AfterTheQuestionAndTheRefusalTheWindowTakesTheNextKey) {
    ReadOnlyFile file(Folder().File("C.db"));
    if (!file.ReadOnly()) GTEST_SKIP() << "cannot make a file read-only here";
    ToWorkingScreen("C");
    ClickCell(Table()->ActiveRow(), 0);
    ASSERT_EQ(FocusedControl(), Grid());
    for (Input input : {Input::Accelerator, Input::Click}) {
        SCOPED_TRACE(input == Input::Click ? "click" : "accelerator");
        QWidget* focus = input == Input::Click ? Btn(kRemove) : FocusedControl();
        ModalAnswers person({"Yes", "OK"});
        person.Run([&] {
            if (input == Input::Click) Click(kRemove);
            else Key(Qt::Key_R, Qt::AltModifier);
        });
        ASSERT_EQ(person.Boxes().size(), 2u);
        EXPECT_EQ(QApplication::activeWindow(), Form1);
        ASSERT_EQ(FocusedControl(), focus);
        const std::string before = Name();
        Key(kAccelerator[kNext], Qt::AltModifier);
        EXPECT_NE(Name(), before) << "the key reached the window";
    }
    EXPECT_EQ(StoredRows("C.db"), S0);
}

// ---------------------------------------------------------------------------
// The navigator on its own: the order of a press and its guards.

TEST_F(Commands, APressRunsTheHookThenTheOperationThenOnClick) {
    Reach(Situation::OnRecord);
    TDBNavigator* nav = Form1->DBNavigator1;
    EXPECT_FALSE(nav->isVisible());
    EXPECT_FALSE(nav->ConfirmDelete());
    EXPECT_EQ(nav->DataSource(), Form1->DataSource1);
    std::vector<std::string> log;
    nav->BeforeAction = [&](TObject* sender, TNavigateBtn b) {
        EXPECT_EQ(sender, nav);
        log.push_back("before " + std::to_string(b) + " at " + Name());
    };
    nav->OnClick = [&](TObject*, TNavigateBtn b) { log.push_back("click " + std::to_string(b) + " at " + Name()); };

    nav->Buttons(nbFirst)->Click();
    nav->Buttons(nbLast)->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"before 0 at Bruno", "click 0 at Ana", "before 3 at Ana",
                                             "click 3 at Carla"}));

    // A raising hook ends the press before the operation and before OnClick.
    log.clear();
    nav->BeforeAction = [&](TObject*, TNavigateBtn) { Abort(); };
    EXPECT_THROW(nav->BtnClick(nbPrior), EAbort);
    EXPECT_EQ(Name(), "Carla");
    EXPECT_TRUE(log.empty());

    // Disabled buttons still press; without a data source only OnClick runs.
    nav->BeforeAction = nullptr;
    nav->Buttons(nbNext)->SetEnabled(false);
    nav->Buttons(nbPrior)->Click();
    EXPECT_EQ(Name(), "Bruno");
    nav->SetDataSource(nullptr);
    nav->Buttons(nbPrior)->Click();
    EXPECT_EQ(Name(), "Bruno");
    EXPECT_EQ(log, (std::vector<std::string>{"click 1 at Bruno", "click 1 at Bruno"}));
    nav->SetDataSource(Form1->DataSource1);
}

}  // namespace
