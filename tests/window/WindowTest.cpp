// The main window as stored and as the user meets it: its components, the
// screens, the spots under the mouse, accelerators and the tab order.
#include <QKeyEvent>
#include <QTimer>

#include <cxxabi.h>

#include "dbctrls/DBCtrls.h"
#include "forms/StdControls.h"
#include "printers/Dialogs.h"
#include "tests/support/WindowFixture.h"

using namespace testsupport;
using WindowTest = WindowFixture;

namespace {

// Takes the name from the object's dynamic type: typeid on the dereferenced pointer of a
// polymorphic class looks at the object, so a TImage held as a TComponent* gives "TImage". A null
// pointer would make typeid throw, so the argument must point to a component.
std::string ClassOf(const TComponent* c) {
    int status = 0;
    // __cxa_demangle turns the ABI's spelling, such as "6TImage", into "TImage" and returns a
    // buffer from malloc that the caller owns. That is why the name is copied into a std::string
    // before std::free. When demangling fails the status is not 0 and the pointer is null: the raw
    // name is used, and freeing null does nothing.
    char* name = abi::__cxa_demangle(typeid(*c).name(), nullptr, nullptr, &status);
    std::string out = status == 0 ? name : typeid(*c).name();
    std::free(name);
    return out;
}

// One row of the expected layout. A left of -1 marks a component that is no control, while a width
// of -1 beside a real position, as for Label1, leaves the size unchecked, because the label takes
// its size from its caption.
struct StoredComponent {
    const char* name;
    const char* cls;
    int left, top, width, height;  // -1: not a control
    bool visible;
    int tabOrder;                  // -1: not in the tab order
    std::vector<const char*> events;
};

// The stored definition as the window's layout gives it, in stored order.
const std::vector<StoredComponent> kLayout = {
    {"Image1", "TImage", 9, 8, 600, 400, true, -1, {}},
    {"Image2", "TImage", 550, 29, 29, 17, true, -1, {"OnClick"}},
    {"Image3", "TImage", 520, 31, 27, 15, true, -1, {"OnClick"}},
    {"Label1", "TLabel", 260, 67, -1, -1, false, -1, {}},
    {"Image4", "TImage", 9, 8, 600, 400, true, -1, {}},
    {"Image5", "TImage", 551, 29, 29, 16, true, -1, {"OnClick"}},
    {"PngSpeedButton1", "TPngSpeedButton", 432, 61, 36, 28, false, -1, {"OnClick"}},
    {"Image6", "TImage", 52, 91, 513, 248, false, -1, {}},
    {"ComboBox1", "TComboBox", 48, 64, 145, 21, false, 0, {"OnChange", "OnKeyDown", "OnKeyPress", "OnKeyUp"}},
    {"DBNavigator1", "TDBNavigator", 16, 0, 200, 18, false, 1, {"BeforeAction"}},
    {"DBGrid1", "TDBGrid", 48, 88, 521, 185, false, 2, {}},
    {"Button1", "TButton", 512, 61, 55, 25, false, 3, {"OnClick"}},
    {"Edit1", "TEdit", 310, 64, 121, 21, false, 4, {"OnChange"}},
    {"PngBitBtn1", "TPngBitBtn", 50, 277, 75, 78, false, 5, {"OnClick"}},
    {"PngBitBtn2", "TPngBitBtn", 124, 277, 75, 78, false, 6, {"OnClick"}},
    {"PngBitBtn3", "TPngBitBtn", 198, 277, 75, 78, false, 7, {"OnClick"}},
    {"PngBitBtn4", "TPngBitBtn", 272, 277, 75, 78, false, 8, {"OnClick"}},
    {"PngBitBtn5", "TPngBitBtn", 346, 277, 75, 78, false, 9, {"OnClick"}},
    {"PngBitBtn6", "TPngBitBtn", 420, 277, 75, 78, false, 10, {"OnClick"}},
    {"PngBitBtn7", "TPngBitBtn", 494, 277, 75, 78, false, 11, {"OnClick"}},
    {"XPManifest1", "TXPManifest", -1, -1, -1, -1, false, -1, {}},
    {"Table1", "TTable", -1, -1, -1, -1, false, -1, {}},
    {"DataSource1", "TDataSource", -1, -1, -1, -1, false, -1, {}},
    {"PrinterSetupDialog1", "TPrinterSetupDialog", -1, -1, -1, -1, false, -1, {}},
};

// Tells whether the component has a handler on the named event. An event that the component's
// class lacks gives false rather than an error, so the caller can ask all components about the
// same list of names.
bool Bound(TComponent* c, const std::string& event) {
    // The class-specific events are tried first, and a name that matches none of them falls
    // through: "OnClick" asked of a combo box passes this block and is answered by the general
    // TControl test further down.
    if (auto* box = dynamic_cast<TComboBox*>(c)) {
        if (event == "OnChange") return bool(box->OnChange);
        if (event == "OnKeyDown") return bool(box->OnKeyDown);
        if (event == "OnKeyPress") return bool(box->OnKeyPress);
        if (event == "OnKeyUp") return bool(box->OnKeyUp);
    }
    if (auto* nav = dynamic_cast<TDBNavigator*>(c)) {
        if (event == "BeforeAction") return bool(nav->BeforeAction);
        if (event == "OnClick") return bool(nav->OnClick);
    }
    if (auto* edit = dynamic_cast<TEdit*>(c); edit && event == "OnChange") return bool(edit->OnChange);
    if (auto* control = dynamic_cast<TControl*>(c); control && event == "OnClick") return bool(control->OnClick);
    return false;
}

// Which control lies where the user sees it: windowed ones above graphic
// ones, each kind in stored order.
std::vector<std::string> StackBottomToTop() {
    std::vector<std::string> out;
    // Qt paints sibling widgets in the order of the parent's child list, so the last child lies on
    // top and the list reads from bottom to top. Children that are no TControl fail the cast and
    // are left out.
    for (QObject* child : Form1->children())
        if (auto* c = dynamic_cast<TControl*>(child)) out.push_back(c->Name());
    return out;
}

// Walks the components in stored order, not in stacking order, so the result can be compared
// directly with the screen lists below. Qt's isVisible also needs the ancestors to be shown: with
// the window itself hidden the list would be empty.
std::vector<std::string> ShownControls() {
    std::vector<std::string> out;
    for (int i = 0; i < Form1->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Form1->Components(i)); c && c->isVisible()) out.push_back(c->Name());
    return out;
}

// Image2 and Image3 count as shown here although the intro picture Image4, a later sibling of the
// same size and place as Image1, covers them. Being in this list does not mean that a control can
// be clicked.
const std::vector<std::string> kIntro = {"Image1", "Image2", "Image3", "Image4", "Image5"};
// The intro's list without Image4 and Image5, with Image6 and ComboBox1 added.
const std::vector<std::string> kLetterChoice = {"Image1", "Image2", "Image3", "Image6", "ComboBox1"};
// The letter choice without Image6 and with twelve more controls: 5 - 1 + 12 = 16 names.
// DBNavigator1 is absent because it stays hidden on this screen too.
const std::vector<std::string> kWorking = {"Image1",     "Image2",     "Image3",     "Label1",     "PngSpeedButton1",
                                           "ComboBox1",  "DBGrid1",    "Button1",    "Edit1",      "PngBitBtn1",
                                           "PngBitBtn2", "PngBitBtn3", "PngBitBtn4", "PngBitBtn5", "PngBitBtn6",
                                           "PngBitBtn7"};

// Records the order in which controls are shown and hidden.
class VisibilityLog : public QObject {
public:
    // Watches the controls that the window holds at this moment, so the log must be created after
    // the form is built. Changes made before its creation are not in it, which lets a test start a
    // log just before the step it examines.
    VisibilityLog() {
        for (int i = 0; i < Form1->ComponentCount(); ++i)
            if (auto* c = dynamic_cast<TControl*>(Form1->Components(i))) c->installEventFilter(this);
    }
    std::vector<std::string> changes;

protected:
    // Qt sends ShowToParent and HideToParent when a widget's own shown state is changed, so an
    // entry stands for a change made to that control, "+" for shown and "-" for hidden. The cast
    // cannot fail, since the constructor installs the filter on TControl objects alone. Returning
    // false lets the event go on to the control.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
            changes.push_back((e->type() == QEvent::ShowToParent ? "+" : "-") + dynamic_cast<TControl*>(o)->Name());
        return false;
    }
};

}  // namespace

TEST_F(WindowTest, ComponentsAreBuiltAsStored) {
    // Must stop the test on a mismatch, because the loop uses the same index for the table and for
    // the window's components.
    ASSERT_EQ(Form1->ComponentCount(), static_cast<int>(kLayout.size()));
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const StoredComponent& s = kLayout[i];
        SCOPED_TRACE(s.name);
        TComponent* c = Form1->Components(static_cast<int>(i));
        EXPECT_EQ(c->Name(), s.name) << "stored order";
        EXPECT_EQ(ClassOf(c), s.cls);
        // The two branches check the table's marker in both directions: a control needs a real
        // position, and anything else must be stored with a left of -1.
        if (auto* control = dynamic_cast<TControl*>(c)) {
            ASSERT_GE(s.left, 0);
            EXPECT_EQ(control->pos(), QPoint(s.left, s.top));
            if (s.width >= 0) {
                EXPECT_EQ(control->size(), QSize(s.width, s.height));
            }
            EXPECT_EQ(control->isVisible(), s.visible);
            EXPECT_EQ(control->parentWidget(), Form1);
        } else {
            EXPECT_EQ(s.left, -1) << "stored as a control";
        }
        auto* win = dynamic_cast<TWinControl*>(c);
        // A graphic control is no TWinControl and has no tab order, which the table also writes as
        // -1, so both kinds of control go through the same comparison.
        EXPECT_EQ(win ? win->TabOrder() : -1, s.tabOrder);
        // Checks missing and surplus handlers alike: six events on 24 components make 144
        // comparisons, and an event absent from a row must be unbound. Image1 with any click
        // handler would fail here.
        for (const char* event : {"OnClick", "OnChange", "OnKeyDown", "OnKeyPress", "OnKeyUp", "BeforeAction"}) {
            const bool expected = std::find_if(s.events.begin(), s.events.end(), [&](const char* e) {
                                      // The std::string makes this a comparison of the characters;
                                      // two const char* would be compared by address.
                                      return std::string(e) == event;
                                  }) != s.events.end();
            EXPECT_EQ(Bound(c, event), expected) << event;
        }
    }
    // The fields of the window are the components of those names.
    EXPECT_EQ(Form1->Image5, Form1->FindComponent("Image5"));
    EXPECT_EQ(Form1->PngBitBtn7, Form1->FindComponent("PngBitBtn7"));
    EXPECT_EQ(static_cast<TComponent*>(Form1->PrinterSetupDialog1), Form1->FindComponent("PrinterSetupDialog1"));
}

TEST_F(WindowTest, LooksAsStoredWithTheTableOfAOpenBeforeItShows) {
    EXPECT_EQ(Form1->size(), QSize(619, 416));
    // Equal minimum and maximum sizes leave the window a single possible size.
    EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize()) << "the window cannot be resized";
    EXPECT_TRUE(Form1->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Form1->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(Form1->font().pixelSize(), 11);
    EXPECT_EQ(Form1->windowTitle().toStdString(), Application->Title());
    EXPECT_FALSE(QApplication::windowIcon().isNull());

    // Pictures at their own sizes; the spots have none.
    EXPECT_EQ(Form1->Image1->Picture().size(), QSize(600, 400));
    EXPECT_EQ(Form1->Image4->Picture().size(), QSize(600, 400));
    EXPECT_EQ(Form1->Image6->Picture().size(), QSize(513, 248));
    for (TImage* spot : {Form1->Image2, Form1->Image3, Form1->Image5}) EXPECT_TRUE(spot->Picture().isNull());
    EXPECT_EQ(Form1->PngSpeedButton1->PngImage().size(), QSize(30, 30));
    EXPECT_TRUE(Form1->PngSpeedButton1->Flat());
    // The 30 pixel wide glyph in the 36 pixel wide button leaves 6 pixels, half of them on the
    // left, hence x = 3.
    EXPECT_EQ(Form1->PngSpeedButton1->GlyphRect().topLeft(), QPoint(3, 0)) << "touching the top, centred across";

    const char* captions[] = {"&Adicionar", "&Remover", "&Editar", "&Ok", "&Cancelar", "A&nterior", "&Próximo"};
    TPngBitBtn* buttons[] = {Form1->PngBitBtn1, Form1->PngBitBtn2, Form1->PngBitBtn3, Form1->PngBitBtn4,
                             Form1->PngBitBtn5, Form1->PngBitBtn6, Form1->PngBitBtn7};
    // The captions and the buttons are parallel arrays of seven, so a change to one needs the same
    // change at the same place in the other.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(captions[i]);
        EXPECT_EQ(buttons[i]->Caption(), QString::fromUtf8(captions[i]));
        EXPECT_EQ(buttons[i]->PngImage().size(), QSize(55, 55));
        const QRect glyph = buttons[i]->GlyphRect(), caption = buttons[i]->CaptionRect();
        // The glyph is centred across the button: (75 - 55) / 2 = 10.
        EXPECT_EQ(glyph.left(), 10);
        // QRect::bottom() is the last row inside the rectangle, so the count of free rows between
        // the two needs the extra - 1. With a glyph on rows 2 to 56 and a caption starting at row
        // 61, that is 61 - 56 - 1 = 4.
        EXPECT_EQ(caption.top() - glyph.bottom() - 1, 4) << "gap between glyph and caption";
        // Compares the free rows above the glyph with those below the caption in the 78 pixel high
        // button. A difference of one is allowed, because an odd number of spare rows cannot be
        // split evenly.
        EXPECT_LE(std::abs(glyph.top() - (78 - caption.bottom() - 1)), 1) << "the block is centred";
    }
    EXPECT_EQ(Form1->Button1->Caption(), "&Imprimir");

    EXPECT_EQ(Form1->Label1->Caption(), "Procurar");
    EXPECT_EQ(Form1->Label1->Color(), QColor(244, 244, 244));
    EXPECT_TRUE(Form1->Label1->font().bold());
    EXPECT_EQ(Form1->Edit1->Text(), "");
    EXPECT_EQ(Form1->Edit1->Color(), QColor(244, 244, 244));

    // The table of "A" is open before the window is first shown.
    EXPECT_TRUE(Form1->Table1->Active());
    EXPECT_EQ(Form1->Table1->TableName(), "A.db");
    // The grid and the navigator reach the table through DataSource1, so these three checks
    // together prove the whole chain of references from the stored definition.
    EXPECT_EQ(Form1->DataSource1->DataSet(), Form1->Table1);
    EXPECT_EQ(Form1->DBGrid1->DataSource(), Form1->DataSource1);
    EXPECT_EQ(Form1->DBNavigator1->DataSource(), Form1->DataSource1);

    // The label measures its caption once it shows, on the working screen.
    Form1->EnterWorkingScreen();
    // The expected size comes from the label's own font instead of fixed numbers, so the check
    // holds whichever font the machine supplies.
    EXPECT_EQ(Form1->Label1->size(), QSize(QFontMetrics(Form1->Label1->font()).horizontalAdvance("Procurar"),
                                           QFontMetrics(Form1->Label1->font()).height()))
        << "its size follows the caption";
}

TEST_F(WindowTest, GraphicControlsLieUnderWindowedOnesInStoredOrder) {
    EXPECT_EQ(StackBottomToTop(),
              (std::vector<std::string>{"Image1", "Image2", "Image3", "Label1", "Image4", "Image5", "PngSpeedButton1",
                                        "Image6", "ComboBox1", "DBNavigator1", "DBGrid1", "Button1", "Edit1",
                                        "PngBitBtn1", "PngBitBtn2", "PngBitBtn3", "PngBitBtn4", "PngBitBtn5",
                                        "PngBitBtn6", "PngBitBtn7"}));
    // The record buttons must be shown first, since childAt passes over hidden children.
    // PngBitBtn1 covers the columns 50 to 124 (50 + 75 - 1) and PngBitBtn2 starts at 124, so both
    // contain the point and the later sibling wins.
    Form1->EnterWorkingScreen();
    // The shared pixel column of two record buttons belongs to the right one.
    EXPECT_EQ(At(QPoint(124, 300)), Form1->PngBitBtn2);
}

// Needs no window, as the function works on sizes alone. For 1024 x 768 the result is (1024 - 619)
// / 2 = 202.5, cut to 202, and (768 - 416) / 2 = 176. A desktop 600 wide is narrower than the
// window, and the negative half becomes 0 while the height is still centred: (800 - 416) / 2 =
// 192.
TEST(DesktopCenter, HalvesTowardsZeroAndClampsAtZero) {
    struct Case {
        QSize desktop;
        QPoint expected;
    } cases[] = {
        {{1024, 768}, {202, 176}}, {{1025, 769}, {203, 176}}, {{619, 416}, {0, 0}},
        {{600, 800}, {0, 192}},    {{3200, 1080}, {1290, 332}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TForm::DesktopCenter(c.desktop, QSize(619, 416)), c.expected) << c.desktop.width();
}

TEST_F(WindowTest, IntroScreenTakesOnlyItsCloseSpot) {
    EXPECT_EQ(ShownControls(), kIntro);
    // The face's spots and the rest of the picture lie under the intro picture.
    for (QPoint p : {kFaceCloseOnly, kMinimiseSpot, kFacePlain, QPoint(3, 3)}) {
        // No answers are supplied because no box may come up. The point (3, 3) lies outside the
        // pictures, which start at (9, 8), so it tests the bare form.
        EXPECT_TRUE(ClickAnswered(p).empty()) << p.x() << "," << p.y();
        EXPECT_FALSE(Form1->isMinimized());
    }
    // Right and middle buttons, and a press released outside, click nothing.
    Click(kBothCloseSpots, Qt::RightButton);
    Click(kBothCloseSpots, Qt::MiddleButton);
    EXPECT_EQ(At(kBothCloseSpots), Form1->Image5);
    // The press lands in Image5, which covers the rows 29 to 44, and the release at row 60 is
    // below it. Had this counted as a click, the intro would have ended and the next check would
    // find other controls.
    QTest::mousePress(Form1->windowHandle(), Qt::LeftButton, {}, kBothCloseSpots);
    QTest::mouseMove(Form1->windowHandle(), QPoint(565, 60));
    QTest::mouseRelease(Form1->windowHandle(), Qt::LeftButton, {}, QPoint(565, 60));
    EXPECT_EQ(ShownControls(), kIntro);

    VisibilityLog log;
    EXPECT_TRUE(ClickAnswered(kBothCloseSpots).empty());
    // The log proves the sequence and ShownControls the final state. The sequence is that of the
    // handler's steps, not the stored order, in which Image6 comes before ComboBox1.
    EXPECT_EQ(log.changes, (std::vector<std::string>{"-Image4", "-Image5", "+ComboBox1", "+Image6"}));
    EXPECT_EQ(ShownControls(), kLetterChoice);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << "nothing is given the focus";
}

TEST_F(WindowTest, DoubleClickOnTheIntroSpotOnlyEndsTheIntro) {
    ModalAnswers person;
    // Image5 and Image2 overlap at this point. The first click hides Image5, so the second press
    // falls on Image2, whose click would ask about leaving the program; the empty list of boxes
    // shows that it did not.
    auto boxes = person.Run([] { DoubleClick(kBothCloseSpots); });
    EXPECT_TRUE(boxes.empty()) << "the second press lands on the face's close spot as a double click";
    EXPECT_EQ(ShownControls(), kLetterChoice);
}

TEST_F(WindowTest, CloseSpotAsksAndEndsOnlyOnYes) {
    Click(kBothCloseSpots);  // the intro's spot
    ASSERT_EQ(ShownControls(), kLetterChoice);
    // With Image5 hidden both points belong to Image2, so the same question must come from the
    // overlap and from the row that Image5 never covered.
    for (QPoint p : {kBothCloseSpots, kFaceCloseOnly}) {
        auto boxes = ClickAnswered(p, {"No"});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Deseja abandonar o programa?");
        EXPECT_EQ(boxes[0].caption, "Confirme");
        EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"Yes", "No"}));
        // With "No" as the default, pressing Enter on the box does not end the program.
        EXPECT_EQ(boxes[0].defaultButton, "No");
        EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
        EXPECT_TRUE(boxes[0].modal);
        EXPECT_FALSE(Application->Terminated());
        EXPECT_EQ(ShownControls(), kLetterChoice);
    }
    // While the box is open the window takes no clicks.
    ModalAnswers blocked({"No"});
    // The click goes to the main window while the question is still unanswered. It is aimed at the
    // minimise spot because a click that got through would leave a visible trace, a minimised
    // window.
    blocked.WhileOpen([] { QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, kMinimiseSpot); });
    EXPECT_EQ(blocked.Run([] { Click(kBothCloseSpots); }).size(), 1u);
    EXPECT_FALSE(Form1->isMinimized()) << "the minimise spot took a click behind the box";
    EXPECT_EQ(QApplication::activeWindow(), Form1) << "the window is active again after the box";
    // A click on the hint picture does nothing.
    EXPECT_TRUE(ClickAnswered(kHintPicture).empty());
    // "Yes" comes last because it sets the application's terminated state, and the checks above
    // depend on that state being false.
    auto boxes = ClickAnswered(kBothCloseSpots, {"Yes"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(WindowTest, MinimiseSpotKeepsTheScreen) {
    Click(kBothCloseSpots);
    // The focus is set before minimising so that its return can be told from a window that never
    // had a focused control.
    Form1->ComboBox1->SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(ClickAnswered(kMinimiseSpot).empty()) << "no question";
    EXPECT_TRUE(Form1->isMinimized());
    Form1->showNormal();
    Form1->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(ShownControls(), kLetterChoice);
    EXPECT_EQ(Form1->ActiveControl(), Form1->ComboBox1) << "the focus comes back";
    EXPECT_EQ(Form1->pos(), TForm::DesktopCenter(QGuiApplication::primaryScreen()->virtualSize(), QSize(619, 416)));

    // On the working screen a cell edit in the grid is still pending after a
    // minimise and a restore: nothing is posted or cancelled.
    Form1->EnterWorkingScreen();
    QApplication::processEvents();
    TDBGrid* grid = Form1->DBGrid1;
    // CellRect takes the row first and then the column and answers in the grid's own coordinates,
    // so the click is sent to the grid and not to the window.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(0, 1).center());
    QTest::keyClicks(QApplication::focusWidget(), "Z");
    QApplication::processEvents();
    // A precondition for the rest: without an edit in progress, the later checks that nothing was
    // posted or cancelled would prove nothing.
    ASSERT_EQ(Form1->Table1->State(), dsEdit);
    ASSERT_TRUE(grid->Editor() && grid->Editor()->isVisible());
    // Kept as read from the editor and compared after the restore, so the test does not depend on
    // whether the typed letter replaced the old text or was added to it.
    const QString typed = grid->Editor()->text();
    EXPECT_TRUE(ClickAnswered(kMinimiseSpot).empty());
    EXPECT_TRUE(Form1->isMinimized());
    Form1->showNormal();
    Form1->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(Form1->Table1->State(), dsEdit) << "the edit is still pending";
    ASSERT_TRUE(grid->Editor()->isVisible());
    EXPECT_EQ(grid->Editor()->text(), typed);
    EXPECT_EQ(QApplication::focusWidget(), grid->Editor()) << "the focus comes back to the cell's editor";
}

TEST_F(WindowTest, WorkingScreenComesInThirteenChanges) {
    Click(kBothCloseSpots);
    // Created after the click that ends the intro, so the intro's four changes stay out of the
    // count.
    VisibilityLog log;
    Form1->EnterWorkingScreen();
    // Two changes at the start, seven record buttons, then the grid, Button1, the label and the
    // search box: 2 + 7 + 4 = 13. ComboBox1 does not appear because it is already shown.
    EXPECT_EQ(log.changes,
              (std::vector<std::string>{"+PngSpeedButton1", "-Image6", "+PngBitBtn1", "+PngBitBtn2", "+PngBitBtn3",
                                        "+PngBitBtn4", "+PngBitBtn5", "+PngBitBtn6", "+PngBitBtn7", "+DBGrid1",
                                        "+Button1", "+Label1", "+Edit1"}));
    EXPECT_EQ(ShownControls(), kWorking);
    EXPECT_FALSE(Form1->DBNavigator1->isVisible());
    // The spots of the face now take the clicks.
    EXPECT_EQ(At(kFaceCloseOnly), Form1->Image2) << At(kFaceCloseOnly)->metaObject()->className();
    EXPECT_EQ(ClickAnswered(kFaceCloseOnly, {"No"}).size(), 1u);
}

namespace {

// Counts the clicks of the buttons instead of running their commands.
struct ClickCounter {
    std::map<std::string, int> clicks;
    // Replaces the click handlers of the given controls, so their commands no longer run. The new
    // handlers hold a pointer to this counter, which must therefore outlive any click on them.
    void Watch(std::initializer_list<TControl*> controls) {
        for (TControl* c : controls) c->OnClick = [this, c](TObject*) { ++clicks[c->Name()]; };
    }
};

// Sends the key to the given widget itself, whatever has the focus. Tests that depend on the focus
// pass QApplication::focusWidget().
void KeyTo(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(w, key, modifiers);
    QApplication::processEvents();
}

}  // namespace

TEST_F(WindowTest, AcceleratorsPressShownButtonsOnly) {
    ClickCounter counter;
    counter.Watch({Form1->PngBitBtn1, Form1->PngBitBtn4, Form1->PngBitBtn6, Form1->PngBitBtn7, Form1->Button1});
    // Hidden buttons: nothing on the intro and the letter choice screens.
    KeyTo(Form1, Qt::Key_P, Qt::AltModifier);
    Click(kBothCloseSpots);
    Form1->ComboBox1->SetFocus();
    KeyTo(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    // Must come before the lookups below, because operator[] on the map adds an entry of 0 for a
    // name that is not there and the map would no longer be empty.
    EXPECT_TRUE(counter.clicks.empty());

    Form1->EnterWorkingScreen();
    Form1->Edit1->SetFocus();
    QApplication::processEvents();
    QWidget* edit = QApplication::focusWidget();
    // The focus may lie on Edit1 or on a widget inside it, so both are accepted.
    ASSERT_TRUE(Form1->Edit1->isAncestorOf(edit) || edit == Form1->Edit1);
    KeyTo(edit, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(counter.clicks["PngBitBtn7"], 1) << "Alt+P from the search box";
    KeyTo(edit, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(counter.clicks["PngBitBtn6"], 1) << "the letter after & in \"A&nterior\"";
    KeyTo(edit, Qt::Key_O);
    EXPECT_EQ(Form1->Edit1->Text(), "o") << "a letter alone is typed into the search box";
    EXPECT_EQ(counter.clicks["PngBitBtn4"], 0);

    Form1->PngBitBtn1->SetFocus();
    QApplication::processEvents();
    KeyTo(Form1->PngBitBtn1, Qt::Key_O);
    EXPECT_EQ(counter.clicks["PngBitBtn4"], 1) << "the letter alone while a button has the focus";
    KeyTo(Form1->PngBitBtn1, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(counter.clicks["Button1"], 1);
    KeyTo(Form1->PngBitBtn1, Qt::Key_Space);
    EXPECT_EQ(counter.clicks["PngBitBtn1"], 1) << "the space bar presses the focused button";

    // With the letter box focused, its key-down handler sees Alt+I first.
    std::vector<std::string> order;
    Form1->ComboBox1->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
        // The test for 'I' keeps a key-down of the Alt key itself out of the recorded order.
        if (key == 'I') order.push_back("key-down");
    };
    // This displaces the counter's handler on Button1, so the click recorded here leaves its count
    // at 1. The Watch call below puts the counter back before the hidden button is tried.
    Form1->Button1->OnClick = [&](TObject*) { order.push_back("click"); };
    Form1->ComboBox1->SetFocus();
    QApplication::processEvents();
    KeyTo(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(order, (std::vector<std::string>{"key-down", "click"}));
    counter.Watch({Form1->Button1});

    Form1->Button1->SetVisible(false);
    // Both ways of using the accelerator are tried, the letter alone from a focused button's
    // position and the letter with Alt, as each worked while Button1 was shown.
    KeyTo(Form1->PngBitBtn1, Qt::Key_I);
    KeyTo(Form1->PngBitBtn1, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(counter.clicks["Button1"], 1) << "a hidden button's accelerator does nothing";
}

TEST_F(WindowTest, TabFollowsTabOrderOverShownControls) {
    Click(kBothCloseSpots);
    Form1->ComboBox1->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(Form1->ActiveControl(), Form1->ComboBox1);
    KeyTo(QApplication::focusWidget(), Qt::Key_Tab);
    // With one windowed control shown, the tab order wraps round to where it started.
    EXPECT_EQ(Form1->ActiveControl(), Form1->ComboBox1) << "the only shown windowed control";

    Form1->EnterWorkingScreen();
    Form1->Button1->SetFocus();
    QApplication::processEvents();
    std::vector<std::string> visited;
    // Eleven windowed controls are shown, so ten steps from Button1 reach all the others once. The
    // order runs from 4 up to 11, wraps to ComboBox1 at 0 and skips the hidden DBNavigator1 at 1,
    // which puts DBGrid1 last.
    for (int i = 0; i < 10; ++i) {
        KeyTo(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(Form1->ActiveControl() ? Form1->ActiveControl()->Name() : "none");
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"Edit1", "PngBitBtn1", "PngBitBtn2", "PngBitBtn3", "PngBitBtn4",
                                                 "PngBitBtn5", "PngBitBtn6", "PngBitBtn7", "ComboBox1", "DBGrid1"}));
    Form1->ComboBox1->SetFocus();
    QApplication::processEvents();
    KeyTo(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Form1->ActiveControl(), Form1->PngBitBtn7) << "Shift+Tab wraps backwards";
}

// The letter box's dropped list is a pop-up that holds the keyboard: the keys
// go to it, as the window system delivers them there.
void KeyToDroppedList(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QListWidget* list = Form1->ComboBox1->ListWidget();
    // A failed ASSERT returns from this helper alone and the calling test carries on, so its later
    // checks may fail as well. The two conditions confirm that the list is really open before it
    // is given the key.
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(QApplication::activePopupWidget(), list);
    // The pop-up is a top-level window of its own, so the key goes to its window handle and not to
    // that of the main window.
    QTest::keyClick(list->windowHandle(), key, modifiers);
    QApplication::processEvents();
}
void DropLetterList() {
    TComboBox* box = Form1->ComboBox1;
    // The button's rectangle is in the combo box's coordinates and is mapped to the window's,
    // because the click is given to the window. Whether the list opened is not checked here;
    // KeyToDroppedList does that.
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, box->mapTo(Form1, box->ButtonRect().center()));
    QApplication::processEvents();
}

// Alt+F4 with the letter list dropped ends the program at once, without a
// question; the keys that the list takes otherwise work as before.
TEST_F(WindowTest, AltF4WithTheLetterListDroppedOnTheWorkingScreenEndsTheProgram) {
    Click(kBothCloseSpots);
    DropLetterList();
    KeyToDroppedList(Qt::Key_Down);
    EXPECT_EQ(Form1->Table1->TableName(), "A.db") << "Down moves the list's selection to A and opens it";
    // Table1 has been on A.db since the start, so the table's name alone would not show that the
    // key was taken. The grid appearing does, as it is hidden on the letter choice screen.
    EXPECT_TRUE(Form1->DBGrid1->isVisible());
    ASSERT_TRUE(Form1->ComboBox1->DroppedDown()) << "the list stays dropped after an arrow";
    KeyToDroppedList(Qt::Key_Escape);
    EXPECT_FALSE(Form1->ComboBox1->DroppedDown());
    // The list is closed again before each new drop, first by Escape and then by Return, so that
    // all three rounds start from a closed list.
    DropLetterList();
    KeyToDroppedList(Qt::Key_Return);
    EXPECT_FALSE(Form1->ComboBox1->DroppedDown());
    EXPECT_FALSE(Application->Terminated());

    DropLetterList();
    ModalAnswers person;
    const auto boxes = person.Run([] { KeyToDroppedList(Qt::Key_F4, Qt::AltModifier); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Application->Terminated()) << "Alt+F4 in the dropped list";
    EXPECT_FALSE(Form1->ComboBox1->DroppedDown());
}

// On the letter choice screen, to the window and to the dropped list.
class AltF4OnTheLetterChoice : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AltF4OnTheLetterChoice, EndsTheProgramWithoutAQuestion) {
    const bool dropped = GetParam();
    Click(kBothCloseSpots);
    if (dropped) DropLetterList();
    ModalAnswers person;
    const auto boxes = person.Run([&] {
        // The same key takes two routes: to the pop-up, which holds the keyboard while it is open,
        // or straight to the form when the list is closed.
        if (dropped) KeyToDroppedList(Qt::Key_F4, Qt::AltModifier);
        else KeyTo(Form1, Qt::Key_F4, Qt::AltModifier);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Application->Terminated()) << "Alt+F4";
    if (dropped) {
        // Moving the selection would have opened the working screen, so a hidden grid shows that
        // the key left the list's choice alone.
        EXPECT_FALSE(Form1->DBGrid1->isVisible()) << "nothing was chosen on the way";
    }
}

// Bool() runs the test with false and then with true, and the lambda turns these into the suffixes
// "ToTheWindow" and "ListDropped". The names must differ from each other and may hold only
// letters, digits and underscores. The empty first argument leaves the suite's name without a
// prefix.
INSTANTIATE_TEST_SUITE_P(, AltF4OnTheLetterChoice, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "ListDropped" : "ToTheWindow"; });

// The end drops a record being edited, as every other way of ending does.
TEST_F(WindowTest, AltF4WithTheLetterListDroppedDropsAPendingEdit) {
    Click(kBothCloseSpots);
    Form1->EnterWorkingScreen();
    QApplication::processEvents();
    TDBGrid* grid = Form1->DBGrid1;
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(Form1->Table1->ActiveRow(), 1).center());
    QTest::keyClicks(QApplication::focusWidget(), "9999");
    DropLetterList();  // the grid writes the cell into the record as the focus leaves it
    // The cell's new text is now in the record, but the record has not been posted. Without this
    // state the check of the file at the end would pass even if nothing had been typed.
    ASSERT_EQ(Form1->Table1->State(), dsEdit);
    KeyToDroppedList(Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(Application->Terminated());
    // The window and its table must be gone before the file is read, as the freeing is the moment
    // at which a pending edit could still be written. Form1 is then cleared because the form it
    // pointed to no longer exists.
    app_.reset();  // the finishing: the window goes with its table
    Form1 = nullptr;
    SQLite::Database db(folder_->File("A.db"), SQLite::OPEN_READONLY);
    // Reads the stored value through a connection of its own: the fixture's "1111" must still be
    // there, not the typed "9999".
    EXPECT_EQ(db.execAndGet("SELECT \"Tel. Residencial\" FROM contatos").getString(), "1111");
}

TEST_F(WindowTest, WindowManagerCloseEndsTheRunWithStatusZero) {
    // Run does not return until the program ends, so the close is queued beforehand and takes
    // place once its event loop is running.
    QTimer::singleShot(0, [] { Form1->close(); });
    ModalAnswers person;
    // Starts at -1 so that the 0 expected below can only have come from Run.
    int status = -1;
    auto boxes = person.Run([&] { status = Application->Run(); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Form1->isVisible()) << "the window leaves the screen at the end";
}

// The end of the session while the delete question is up: nobody answered it,
// so the record stays, and the program ends with status 0.
TEST_F(WindowTest, SessionEndWhileTheDeleteQuestionIsUpDeletesNothing) {
    Click(kBothCloseSpots);
    Form1->EnterWorkingScreen();
    QApplication::processEvents();
    // Taken before the run and captured by value, so the queued click does not depend on a local
    // variable by reference. PngBitBtn2 is the "&Remover" button.
    const QPoint remove = Form1->PngBitBtn2->geometry().center();
    QTimer::singleShot(0, [remove] { Click(remove); });
    ModalAnswers nobody;
    // Arranged before Run, since the question and the end of the session both happen inside that
    // call.
    nobody.EndSession();
    int status = -1;
    nobody.Run([&] { status = Application->Run(); });
    EXPECT_EQ(status, 0);
    // Guards the index: if no question came up, the comparison fails with an empty text instead of
    // reading past the end of the vector.
    const std::string asked = nobody.Boxes().empty() ? "" : nobody.Boxes()[0].text;
    EXPECT_EQ(asked, "Deseja excluir o registro atual?");
    SQLite::Database db(folder_->File("A.db"), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM contatos").getInt(), 1) << "the record was deleted unasked";
}

TEST_F(WindowTest, RecordButtonClicksOnReleaseInsideAndDrawsItselfHeld) {
    Click(kBothCloseSpots);
    Form1->EnterWorkingScreen();
    QApplication::processEvents();
    ClickCounter counter;
    // Counting replaces the button's own command, so the clicks below do not put the record into
    // an edit.
    counter.Watch({Form1->PngBitBtn3});
    TPngBitBtn* button = Form1->PngBitBtn3;
    const QPoint centre = button->geometry().center();
    // The picture of the released button has to be taken before the press, as it is what the held
    // state is compared with.
    const QImage up = button->grab().toImage();

    QTest::mousePress(Form1->windowHandle(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(button->Down());
    EXPECT_EQ(Form1->ActiveControl(), button) << "a press takes the focus";
    // The glyph is drawn one pixel right and down while held.
    const QImage held = button->grab().toImage();
    // A 20 x 20 square round the middle of the 55 x 55 glyph keeps the button's edges out of the
    // comparison.
    const QRect core = QRect(button->GlyphRect().center() - QPoint(10, 10), QSize(20, 20));
    EXPECT_EQ(held.copy(core.translated(1, 1)), up.copy(core));
    // Without this a glyph of one plain colour in the middle would satisfy the shifted comparison
    // even if it had not moved.
    EXPECT_NE(held.copy(core), up.copy(core));

    // The button is 78 pixels high, so 60 below its centre is outside it, and the mouse button is
    // still held at this point.
    QTest::mouseMove(Form1->windowHandle(), centre + QPoint(0, 60));
    EXPECT_FALSE(button->Down()) << "drawn up while the pointer is outside";
    QTest::mouseRelease(Form1->windowHandle(), Qt::LeftButton, {}, centre + QPoint(0, 60));
    EXPECT_EQ(counter.clicks["PngBitBtn3"], 0) << "released outside";
    Click(centre, Qt::RightButton);
    EXPECT_EQ(counter.clicks["PngBitBtn3"], 0) << "right button";
    // A complete click after the abandoned one and the right click must count exactly once, which
    // shows that neither left the button in a half-pressed state.
    Click(centre);
    EXPECT_EQ(counter.clicks["PngBitBtn3"], 1);
}
