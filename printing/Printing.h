// The print command: the open letter's contacts as a titled five-column list.
#pragma once

#include <string>

// Prints every record of Form1->Table1 after the printer set-up dialog, page
// by page, on the printer that is current after the dialog.
void PrintContactList();

// The letter whose table is open: the table name without its ".db".
std::string OpenLetter(const std::string& tableName);
