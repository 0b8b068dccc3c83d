// The real main window built from its stored definition in a temporary
// working directory with banco/A.db, a person who answers its boxes, and
// clicks at window coordinates given to whatever control lies there.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/Forms.h"
#include "tests/support/DataFolder.h"
#include "tests/support/WorkingDir.h"
#include "uni1/Unit1.h"

struct SeenBox {
    std::string caption, text, defaultButton;
    std::vector<std::string> buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
};

// Stands by while an action runs and answers each message box that comes up
// by the button with the given standard role, as a person clicking it.
class Person {
public:
    explicit Person(std::vector<QMessageBox::StandardButton> answers = {}) : answers_(std::move(answers)) {}

    // Done while each box is open, before it is answered.
    std::function<void()> whileOpen;

    std::vector<SeenBox> Run(const std::function<void()>& action) {
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] { Look(); });
        timer.start();
        action();
        timer.stop();
        return seen_;
    }

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || done_.contains(box)) return;
        done_.push_back(box);
        SeenBox s;
        s.caption = box->windowTitle().toStdString();
        s.text = box->text().toStdString();
        s.icon = box->icon();
        s.modal = box->isModal();
        for (QAbstractButton* b : box->buttons()) s.buttons.push_back(Role(box, b));
        if (box->defaultButton()) s.defaultButton = Role(box, box->defaultButton());
        seen_.push_back(s);
        if (whileOpen) whileOpen();
        const auto answer = next_ < answers_.size() ? answers_[next_++] : QMessageBox::Ok;
        QAbstractButton* b = box->button(answer);
        if (!b) {
            ADD_FAILURE() << "no such button on the box \"" << s.text << "\"";
            box->reject();
            return;
        }
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static std::string Role(QMessageBox* box, QAbstractButton* b) {
        switch (box->standardButton(b)) {
        case QMessageBox::Yes: return "Yes";
        case QMessageBox::No: return "No";
        case QMessageBox::Ok: return "OK";
        case QMessageBox::Cancel: return "Cancel";
        default: return b->text().toStdString();
        }
    }
    std::vector<QMessageBox::StandardButton> answers_;
    std::size_t next_ = 0;
    std::vector<SeenBox> seen_;
    QList<QPointer<QMessageBox>> done_;
};

using testsupport::WorkingDir;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::make_unique<testsupport::DataFolder>();
        folder_->MakeLetterTable("A.db", {{"Alice", "1111"}});
        cwd_ = std::make_unique<WorkingDir>(folder_->Root());
        ASSERT_TRUE(cwd_->Ok());
        app_ = std::make_unique<TApplication>();
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
        Form1->Show();
        QApplication::processEvents();
    }
    void TearDown() override {
        app_.reset();  // frees Form1 with its components
        Form1 = nullptr;
        QApplication::processEvents();
        cwd_.reset();
        folder_.reset();
    }

    // The control at a point of the window, as the mouse meets it.
    static QWidget* At(QPoint p) {
        QWidget* w = Form1->childAt(p);
        return w ? w : Form1;
    }
    // Clicks as the window system gives them: the toolkit finds the control.
    static void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Form1->windowHandle(), button, {}, p);
        QApplication::processEvents();
    }
    static void DoubleClick(QPoint p) {
        QTest::mouseDClick(Form1->windowHandle(), Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }
    // A click that may bring up boxes; returns them as answered.
    static std::vector<SeenBox> ClickAnswered(QPoint p, std::vector<QMessageBox::StandardButton> answers = {}) {
        Person person(std::move(answers));
        return person.Run([&] { Click(p); });
    }

    std::unique_ptr<testsupport::DataFolder> folder_;
    std::unique_ptr<WorkingDir> cwd_;
    std::unique_ptr<TApplication> app_;
};

// Points inside the spots, in window coordinates.
inline const QPoint kBothCloseSpots(565, 37);  // in Image2 (550,29 29x17) and Image5 (551,29 29x16)
inline const QPoint kFaceCloseOnly(551, 45);   // Image2's bottom row, below Image5
inline const QPoint kMinimiseSpot(533, 38);    // Image3 (520,31 27x15)
inline const QPoint kFacePlain(300, 380);      // face and intro picture, no spot
inline const QPoint kHintPicture(300, 200);    // Image6 (52,91 513x248)
