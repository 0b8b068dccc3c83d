// The printer layer's classes as the form reader knows them.
#pragma once

// Registers TPrinterSetupDialog with the form reader.
void RegisterPrinterClasses();
