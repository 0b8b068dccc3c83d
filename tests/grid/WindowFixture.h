// The real main window built from its stored definition, in a temporary
// working directory whose banco/ holds real letter tables; helpers that drive
// it as a user does (mouse on the letter box's list, keys) and answer its
// modal boxes.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DB.h"
#include "dbctrls/DBGrids.h"
#include "forms/ComboBox.h"
#include "forms/StdControls.h"
#include "tests/support/DataFolder.h"
#include "tests/support/WorkingDir.h"
#include "uni1/Unit1.h"

// A message box met while an action ran, and how it was answered.
struct MetBox {
    std::string caption, text;
    std::vector<std::string> buttons;  // in their order on the box
    std::string defaultButton, escapeButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Runs an action with a person standing by: every modal message box that it
// opens is recorded and answered by the button with the given text (or, for
// an empty answer, by the box's Escape button, as closing it would).
class BoxAnswers {
public:
    explicit BoxAnswers(std::vector<std::string> answers = {}) : answers_(std::move(answers)) {}

    void Run(const std::function<void()>& action) {
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { Poll(); });
        timer.start();
        action();
        timer.stop();
        // A closed box gives the activation back to the window, as a window
        // system does (the offscreen platform leaves none active).
        if (!boxes_.empty() && Form1 && QApplication::activeWindow() != Form1) {
            Form1->activateWindow();
            QApplication::processEvents();
        }
    }
    const std::vector<MetBox>& Boxes() const { return boxes_; }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || seen_.contains(box)) return;
        seen_.push_back(box);
        MetBox met;
        met.caption = box->windowTitle().toStdString();
        met.text = box->text().toStdString();
        met.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) met.buttons.push_back(b->text().remove('&').toStdString());
        if (box->defaultButton()) met.defaultButton = box->defaultButton()->text().remove('&').toStdString();
        if (box->escapeButton()) met.escapeButton = box->escapeButton()->text().remove('&').toStdString();
        boxes_.push_back(met);
        const std::string answer = next_ < answers_.size() ? answers_[next_++] : std::string();
        QAbstractButton* press = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (!answer.empty() && b->text().remove('&').toStdString() == answer) press = b;
        if (press) {
            press->click();
        } else if (answer.empty()) {
            QTest::keyClick(box, Qt::Key_Escape);  // as a person closing it
            if (box->isVisible()) box->reject();
        } else {
            ADD_FAILURE() << "no button \"" << answer << "\" on the box \"" << met.text << "\"";
            box->reject();
        }
    }

    std::vector<std::string> answers_;
    std::size_t next_ = 0;
    std::vector<MetBox> boxes_;
    QList<QPointer<QMessageBox>> seen_;
};

class WindowFixture : public ::testing::Test {
protected:
    // Tables to make before the window is built; "A.db" always exists.
    virtual void MakeTables(testsupport::DataFolder& folder) { (void)folder; }

    void SetUp() override {
        folder_ = std::make_unique<testsupport::DataFolder>();
        folder_->MakeLetterTable("A.db", {{"Alice", "1111"}, {"Amaro", "2222"}});
        MakeTables(*folder_);
        cwd_ = std::make_unique<testsupport::WorkingDir>(folder_->Root());
        ASSERT_TRUE(cwd_->Ok());
        if (!Application) new TApplication();
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
        Form1->Show();
        Form1->activateWindow();
        QApplication::processEvents();
    }

    void TearDown() override {
        delete Form1;
        Form1 = nullptr;
        QApplication::processEvents();
        cwd_.reset();
        folder_.reset();
    }

    testsupport::DataFolder& Folder() { return *folder_; }
    TComboBox* Box() const { return Form1->ComboBox1; }
    QLineEdit* BoxEdit() const { return Form1->ComboBox1->EditWidget(); }
    TDBGrid* Grid() const { return Form1->DBGrid1; }
    TTable* Table() const { return Form1->Table1; }

    // A left click at a point of the window, given to the control there.
    static void ClickAt(QPoint windowPoint) {
        QWidget* target = Form1->childAt(windowPoint);
        if (!target) target = Form1;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(Form1, windowPoint));
    }

    // From the intro screen to the letter choice screen: the intro's close spot.
    void ToLetterChoice() {
        ClickAt(QPoint(551 + 14, 29 + 8));
        QApplication::processEvents();
        ASSERT_TRUE(Box()->isVisible()) << "the letter box should show on the letter choice screen";
    }

    // Drops the letter box's list with its button and clicks the letter's row.
    std::vector<MetBox> ChooseWithMouse(const QString& letter, std::vector<std::string> answers = {}) {
        BoxAnswers person(std::move(answers));
        person.Run([&] {
            QTest::mouseClick(Box(), Qt::LeftButton, {}, Box()->ButtonRect().center());
            QListWidget* list = Box()->ListWidget();
            EXPECT_TRUE(list->isVisible());
            const auto found = list->findItems(letter, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
        });
        QApplication::processEvents();
        // The offscreen platform can leave the closed pop-up as the active
        // window; a window system gives the activation back to the form.
        if (QApplication::activeWindow() != Form1) {
            Form1->activateWindow();
            QApplication::processEvents();
        }
        return person.Boxes();
    }

    // On the working screen with `letter` open.
    void ToWorkingScreen(const QString& letter) {
        ToLetterChoice();
        const auto boxes = ChooseWithMouse(letter);
        ASSERT_TRUE(boxes.empty()) << boxes.front().text;
        ASSERT_TRUE(Grid()->isVisible());
    }

    // A click into a data cell of the grid (row of its window, display column).
    void ClickCell(int row, int column) {
        QTest::mouseClick(Grid(), Qt::LeftButton, {}, Grid()->CellRect(row, column).center());
    }

    // Keys to whatever has the keyboard focus, as the keyboard sends them.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << "nothing has the keyboard focus";
        QTest::keyPress(w, key, modifiers);
        // The release goes where the focus is then: a Tab has moved it, and
        // while a box that the key opened is up it reaches no control.
        if (QWidget* now = QApplication::focusWidget()) QTest::keyRelease(now, key, modifiers);
    }
    static void Type(const QString& text) {
        for (QChar c : text) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            QTest::keyClick(w, c.toLatin1());
        }
    }
    // A key whose handling opens a modal box, answered as given.
    static std::vector<MetBox> KeyAnswered(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                           std::vector<std::string> answers) {
        BoxAnswers person(std::move(answers));
        person.Run([&] { Key(key, modifiers); });
        return person.Boxes();
    }

    // The stored values of the field `column` of a letter table, by name order.
    std::vector<std::string> Stored(const std::string& table, int column = 0) {
        std::vector<std::string> out;
        for (const auto& row : Folder().Rows(table, "1")) out.push_back(row.at(static_cast<std::size_t>(column)).text);
        return out;
    }

private:
    std::unique_ptr<testsupport::DataFolder> folder_;
    std::unique_ptr<testsupport::WorkingDir> cwd_;
};
