// The shared widget test main, for the test folders that still name this
// file rather than linking qt_test_main.
#include "tests/support/QtTestMain.cpp"
