// The search box: every change of its text, and every press of the search
// button, moves the table to the nearest key at or after the whole text.
#include "uni1/Unit1.h"

#include "data/DB.h"
#include "forms/StdControls.h"

void TForm1::Edit1Change(TObject*) { Table1->FindNearest({Edit1->Text()}); }

// The same search again, for the text as it stands.
void TForm1::PngSpeedButton1Click(TObject*) { Table1->FindNearest({Edit1->Text()}); }
