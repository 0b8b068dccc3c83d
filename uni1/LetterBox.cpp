// The letter box: choosing a letter opens that letter's table.
#include "data/DB.h"
#include "dbctrls/DBGrids.h"
#include "forms/ComboBox.h"
#include "uni1/Unit1.h"

// The box's text names the table; an empty text gives ".db", whose open
// fails like any missing letter and leaves the table closed.
void TForm1::ComboBox1Change(TObject*) {
    Table1->Close();
    Table1->SetTableName(ComboBox1->Text() + ".db");
    Table1->Open();
    if (!DBGrid1->Visible()) EnterWorkingScreen();
}

void TForm1::ComboBox1KeyDown(TObject*, Word&, TShiftState) { ComboBox1->SetText("A"); }

void TForm1::ComboBox1KeyPress(TObject*, TKeyChar&) { ComboBox1->SetText("A"); }

void TForm1::ComboBox1KeyUp(TObject*, Word&, TShiftState) { ComboBox1->SetText("A"); }
