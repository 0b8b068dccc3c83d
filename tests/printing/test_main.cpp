#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No print server answers here, so the system has no default printer
    // unless a test prints to a file.
    setenv("CUPS_SERVER", "/nonexistent/quarvelo-test-cups.sock", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
