// Window tests run on Qt's offscreen platform unless told otherwise.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "forms/Forms.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Jobs go to PDF files; no print server is asked for a default printer.
    setenv("CUPS_SERVER", "/nonexistent/quarvelo-test-cups.sock", 1);
    QApplication toolkit(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
