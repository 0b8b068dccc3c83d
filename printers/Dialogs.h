// The printer set-up dialog component of the window.
#pragma once

#include "rtl/Classes.h"

class TPrinterSetupDialog : public TComponent {
public:
    explicit TPrinterSetupDialog(TComponent* owner);
    ~TPrinterSetupDialog() override;

    // Shows the system's print dialog on the current printer, modal. OK makes
    // the chosen printer and settings current for the rest of the run; Cancel
    // changes nothing. True after OK. The end of the session while it is up
    // raises EAbort.
    bool Execute();
};
