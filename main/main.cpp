// The contact book: initialise the application, create the main window from
// its stored definition (which opens the table of "A"), run until told to end.
#include "forms/Forms.h"
#include "uni1/Unit1.h"

int main(int argc, char* argv[]) {
    // The program takes no command line. The toolkit gets only the program's
    // name, so that none of its own options (window geometry and title, layout
    // direction, style, platform) applies; the platform still follows
    // QT_QPA_PLATFORM.
    int toolkitArgc = argc > 0 ? 1 : 0;
    char* toolkitArgv[] = {argv[0], nullptr};
    TToolkitApplication toolkit(toolkitArgc, toolkitArgv);
    return RunProgram([] { Application->CreateForm(Form1); });
}
