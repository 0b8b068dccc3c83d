// The window fixture: building the real window over a temporary data folder,
// and the mouse and keys of its user.
#include "tests/support/WindowFixture.h"

namespace testsupport {

// The order matters: the tables must exist and the working directory must be set before
// CreateForm(), because the window opens A.db while it is being built. A failed ASSERT here skips
// the test body, but TearDown() still runs.
void WindowFixture::SetUp() {
    folder_ = std::make_unique<DataFolder>();
    folder_->MakeLetterTable("A.db", ContactsOfA());
    MakeTables(*folder_);
    cwd_ = std::make_unique<WorkingDir>(folder_->Root());
    ASSERT_TRUE(cwd_->Ok());
    app_ = std::make_unique<TApplication>();
    Application->Initialize();
    Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    Form1->Show();
    Form1->activateWindow();
    // Key() and Type() send to the focus widget, which exists only while a window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
}

// Undoes SetUp() in reverse: the window goes while its tables still exist, and the working
// directory is let go before the folder is deleted.
void WindowFixture::TearDown() {
    app_.reset();  // frees Form1 with its components
    Form1 = nullptr;
    QApplication::processEvents();
    cwd_.reset();
    folder_.reset();
}

TComboBox* WindowFixture::Box() const { return Form1->ComboBox1; }
QLineEdit* WindowFixture::BoxEdit() const { return Form1->ComboBox1->EditWidget(); }
TDBGrid* WindowFixture::Grid() const { return Form1->DBGrid1; }
TTable* WindowFixture::Table() const { return Form1->Table1; }

QWidget* WindowFixture::At(QPoint windowPoint) {
    QWidget* w = Form1->childAt(windowPoint);
    // Where no child covers the point, the form itself is what the mouse meets.
    return w ? w : Form1;
}

// Sent to the native window and not to a widget, so Qt's own hit test picks the control that lies
// on top.
void WindowFixture::Click(QPoint windowPoint, Qt::MouseButton button) {
    QTest::mouseClick(Form1->windowHandle(), button, {}, windowPoint);
    QApplication::processEvents();
}

void WindowFixture::DoubleClick(QPoint windowPoint) {
    QTest::mouseDClick(Form1->windowHandle(), Qt::LeftButton, {}, windowPoint);
    QApplication::processEvents();
}

void WindowFixture::GiveTheActivationBack() {
    const QWidget* active = QApplication::activeWindow();
    // A closed box can remain the active window while hidden, so a hidden one counts as none.
    // Another window that is still shown keeps the activation.
    if (Form1 && (!active || !active->isVisible())) {
        Form1->activateWindow();
        QApplication::processEvents();
    }
}

std::vector<MetBox> WindowFixture::ClickAnswered(QPoint windowPoint, std::vector<std::string> answers) {
    ModalAnswers person(answers);
    // The list belongs to the local person; returning by value copies it before that object goes.
    return person.Run([&] { Click(windowPoint); });
}

void WindowFixture::ToLetterChoice() {
    Click(kBothCloseSpots);
    ASSERT_TRUE(Box()->isVisible()) << "the letter box should show on the letter choice screen";
}

// The whole choice runs under ModalAnswers, because the click on the row may open boxes. A failed
// ASSERT inside the lambda leaves only the lambda, and the lines after Run() still follow.
std::vector<MetBox> WindowFixture::ChooseWithMouse(const QString& letter, std::vector<std::string> answers) {
    ModalAnswers person(answers);
    person.Run([&] {
        QTest::mouseClick(Box(), Qt::LeftButton, {}, Box()->ButtonRect().center());
        QListWidget* list = Box()->ListWidget();
        EXPECT_TRUE(list->isVisible());
        const auto found = list->findItems(letter, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not
        // to the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
    });
    QApplication::processEvents();
    GiveTheActivationBack();
    return person.Boxes();
}

void WindowFixture::ToWorkingScreen(const QString& letter) {
    ToLetterChoice();
    // No answers are given, so a box that comes up is closed with Escape and then fails the test
    // with its text.
    const auto boxes = ChooseWithMouse(letter);
    ASSERT_TRUE(boxes.empty()) << boxes.front().text;
    ASSERT_TRUE(Grid()->isVisible());
}

void WindowFixture::ClickCell(int row, int column) {
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, Grid()->CellRect(row, column).center());
}

void WindowFixture::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "nothing has the keyboard focus";
    QTest::keyPress(w, key, modifiers);
    // The release goes where the focus is then: a Tab has moved it, and
    // while a box that the key opened is up it reaches no control.
    if (QWidget* now = QApplication::focusWidget()) QTest::keyRelease(now, key, modifiers);
}

void WindowFixture::Type(const QString& text) {
    for (QChar c : text) {
        // Looked up again for each character, since typing one may move the focus. Text must be
        // Latin-1: toLatin1() gives 0 for other characters.
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, c.toLatin1());
    }
}

std::vector<MetBox> WindowFixture::KeyAnswered(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                               std::vector<std::string> answers) {
    ModalAnswers person(answers);
    person.Run([&] { Key(key, modifiers); });
    return person.Boxes();
}

std::vector<std::string> WindowFixture::Stored(const std::string& table, int column) {
    std::vector<std::string> out;
    // "ORDER BY 1" sorts by the first column, whichever field is asked for. Column 1 of the
    // default A.db gives {"1111"}; a column past the row's end makes at() throw.
    for (const auto& row : folder_->Rows(table, "1")) out.push_back(row.at(static_cast<std::size_t>(column)).text);
    return out;
}

}  // namespace testsupport
