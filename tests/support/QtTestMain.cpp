// The main of the widget tests: Qt's offscreen platform unless told
// otherwise, in the toolkit application that the program makes; after every
// test, no window or box of it may be left on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "forms/Forms.h"

namespace {

// Fails the test that leaves a top-level window shown, a modal box active or
// a pop-up open, as the toolkit's own widget tests check in their clean-up;
// then hides what it found, so that the next test starts on an empty screen.
class NothingLeftOpen : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        // Windows closed at the end of the test go with the deferred deletes.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (QWidget* modal = QApplication::activeModalWidget())
            ADD_FAILURE() << "a modal box is still active: " << Describe(modal);
        if (QWidget* popup = QApplication::activePopupWidget())
            ADD_FAILURE() << "a pop-up is still open: " << Describe(popup);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                ADD_FAILURE() << "a window is still shown: " << Describe(w);
                w->hide();
            }
    }
    static std::string Describe(QWidget* w) {
        return std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\"";
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No print server answers here, so the system has no default printer
    // unless a test prints to a file, and no job reaches a real printer.
    ::setenv("CUPS_SERVER", "/nonexistent/quarvelo-test-cups.sock", 1);
    TToolkitApplication app(argc, argv);  // as the program makes it
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NothingLeftOpen);
    return RUN_ALL_TESTS();
}
