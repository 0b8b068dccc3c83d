// The main of the widget tests: Qt's offscreen platform unless told
// otherwise, the toolkit's application and the program's application object.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "forms/Forms.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    new TApplication();
    Application->Initialize();
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    delete Application;
    return status;
}
