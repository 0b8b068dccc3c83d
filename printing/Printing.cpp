// The print command: the open letter's contacts as a titled five-column list,
// page by page, and the print button's handler that asks first.
#include "printing/Printing.h"

#include <algorithm>
#include <cctype>

#include "data/DB.h"
#include "printers/Dialogs.h"
#include "printers/Printers.h"
#include "uni1/Unit1.h"

namespace {
constexpr const char* kColumns[] = {"Nome", "Tel. Residencial", "Tel. Celular", "E-mail", "OBS"};
// Room before the next column, in widths of "a".
constexpr int kColumnUnits[] = {30, 20, 20, 30};
constexpr int kTop = 20;
constexpr int kLeft = 20;
constexpr int kPortraitMargin = 175;
constexpr int kLandscapeMargin = 297;

// Draws one row: the text of each column, left to right, from x = 20.
template <class TextOf>
void DrawRow(TPrinterCanvas* canvas, int y, int w, TextOf textOf) {
    int x = kLeft;
    for (int column = 0; column < 5; ++column) {
        canvas->TextOut(x, y, textOf(kColumns[column]));
        if (column < 4) x += kColumnUnits[column] * w;
    }
}
}  // namespace

std::string OpenLetter(const std::string& tableName) {
    const std::string ext = ".db";
    if (tableName.size() >= ext.size()) {
        std::string tail = tableName.substr(tableName.size() - ext.size());
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
        if (tail == ext) return tableName.substr(0, tableName.size() - ext.size());
    }
    return tableName;
}

void PrintContactList() {
    Form1->PrinterSetupDialog1->Execute();  // Cancel keeps the printer in force
    TPrinter* printer = Printer();
    printer->BeginDoc();
    try {
        TPrinterCanvas* canvas = printer->Canvas();
        canvas->Font().SetName("Times New Roman");
        canvas->Font().SetSize(10);
        int y = kTop;
        const int w = canvas->TextWidth("a");
        // The font's height is negative (a character height): the line goes down.
        const auto nextLine = [&] { y = y - canvas->Font().Height() + 5; };
        TTable* table = Form1->Table1;
        table->First();
        while (!table->Eof()) {
            if (y == kTop) {
                // The title names the letter whose records are listed, which
                // the letter box's text need not be after a key in it.
                canvas->TextOut(0, y, "Quarvelo - Letra " + OpenLetter(table->TableName()));
                nextLine();
                DrawRow(canvas, y, w, [](const char* head) { return std::string(head); });
                nextLine();
            }
            DrawRow(canvas, y, w, [table](const char* field) { return table->FieldByName(field)->AsString(); });
            nextLine();
            table->Next();
            const int margin = printer->Orientation() == poLandscape ? kLandscapeMargin : kPortraitMargin;
            if (y > printer->PageHeight() - margin) {
                printer->NewPage();
                y = kTop;
            }
        }
    } catch (...) {
        // What was drawn is printed and the printer is free for the next job.
        if (printer->Printing()) {
            try {
                printer->EndDoc();
            } catch (...) {
            }
        }
        throw;
    }
    printer->EndDoc();
}

void TForm1::Button1Click(TObject*) {
    if (Application->MessageBox("Deseja realmente imprimir?", "Confirme",
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        PrintContactList();
}
