// Test helper: the real main window built from its stored definition, in a
// temporary working directory whose banco/ holds real letter tables, with a
// fresh application object per test, as each run of the program has; helpers
// that drive it as its user does (mouse at window coordinates, the letter
// box's list, keys) and answer its modal boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPoint>
#include <QString>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "data/DB.h"
#include "dbctrls/DBGrids.h"
#include "forms/ComboBox.h"
#include "forms/Forms.h"
#include "tests/support/DataFolder.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/WorkingDir.h"
#include "uni1/Unit1.h"

namespace testsupport {

// Points inside the spots of the window's face, in window coordinates.
inline const QPoint kBothCloseSpots(565, 37);  // in Image2 (550,29 29x17) and Image5 (551,29 29x16)
inline const QPoint kFaceCloseOnly(551, 45);   // Image2's bottom row, below Image5
inline const QPoint kMinimiseSpot(533, 38);    // Image3 (520,31 27x15)
inline const QPoint kFacePlain(300, 380);      // face and intro picture, no spot
inline const QPoint kHintPicture(300, 200);    // Image6 (52,91 513x248)

class WindowFixture : public ::testing::Test {
protected:
    using LetterRows = std::vector<std::vector<std::string>>;

    // The contacts of A.db, the table the window opens as it is built.
    virtual LetterRows ContactsOfA() const { return {{"Alice", "1111"}}; }
    // Further tables, made before the window is built.
    virtual void MakeTables(DataFolder& folder) { (void)folder; }

    void SetUp() override;
    void TearDown() override;

    DataFolder& Folder() { return *folder_; }
    TComboBox* Box() const;
    QLineEdit* BoxEdit() const;
    TDBGrid* Grid() const;
    TTable* Table() const;

    // The control at a point of the window, as the mouse meets it.
    static QWidget* At(QPoint windowPoint);
    // Clicks as the window system gives them: the toolkit finds the control.
    static void Click(QPoint windowPoint, Qt::MouseButton button = Qt::LeftButton);
    static void DoubleClick(QPoint windowPoint);
    // What a window system does once a box or pop-up has closed and left no
    // shown window active: the main window is active again. The offscreen
    // platform has no window manager that would.
    static void GiveTheActivationBack();
    // A click that may bring up boxes; returns them as answered.
    static std::vector<MetBox> ClickAnswered(QPoint windowPoint, std::vector<std::string> answers = {});

    // From the intro screen to the letter choice screen: the intro's close spot.
    void ToLetterChoice();
    // Drops the letter box's list with its button and clicks the letter's row;
    // returns the boxes that came up, answered as given.
    std::vector<MetBox> ChooseWithMouse(const QString& letter, std::vector<std::string> answers = {});
    // On the working screen with `letter` open.
    void ToWorkingScreen(const QString& letter);
    // A click into a data cell of the grid (row of its window, display column).
    void ClickCell(int row, int column);

    // Keys to whatever has the keyboard focus, as the keyboard sends them.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    static void Type(const QString& text);
    // A key whose handling opens a modal box, answered as given. Nothing
    // gives the activation back afterwards: the program does that itself.
    static std::vector<MetBox> KeyAnswered(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                           std::vector<std::string> answers);

    // The stored values of the field `column` of a letter table, by name order.
    std::vector<std::string> Stored(const std::string& table, int column = 0);

    std::unique_ptr<DataFolder> folder_;
    std::unique_ptr<WorkingDir> cwd_;
    std::unique_ptr<TApplication> app_;
};

}  // namespace testsupport
