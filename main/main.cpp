// The contact book: initialise the application, create the main window from
// its stored definition (which opens the table of "A"), run until told to end.
#include "forms/Forms.h"
#include "uni1/Unit1.h"

int main(int argc, char* argv[]) {
    TToolkitApplication toolkit(argc, argv);
    return RunProgram([] { Application->CreateForm(Form1); });
}
