// Widget tests run on Qt's offscreen platform unless told otherwise, in the
// toolkit application that the program makes. Each test makes its own
// application object.
#include <gtest/gtest.h>

#include <cstdlib>

#include "forms/Forms.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TToolkitApplication app(argc, argv);  // as the program makes it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
