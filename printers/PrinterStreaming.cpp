// The printer set-up dialog as the form reader knows it: every setting at its
// default, so only its place on the design surface is stored; no events.
#include "printers/PrinterStreaming.h"

#include "forms/Streaming.h"
#include "printers/Dialogs.h"

void RegisterPrinterClasses() { RegisterNonVisualClass<TPrinterSetupDialog>("TPrinterSetupDialog"); }
