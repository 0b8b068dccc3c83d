// Printing tests run on Qt's offscreen platform unless told otherwise.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No print server answers here, so the system has no default printer
    // unless a test prints to a file; jobs go to PDF files.
    setenv("CUPS_SERVER", "/nonexistent/quarvelo-test-cups.sock", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
