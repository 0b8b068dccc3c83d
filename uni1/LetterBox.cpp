#include "uni1/Unit1.h"

void TForm1::ComboBox1Change(TObject*) {}
void TForm1::ComboBox1KeyDown(TObject*, Word&, TShiftState) {}
void TForm1::ComboBox1KeyPress(TObject*, TKeyChar&) {}
void TForm1::ComboBox1KeyUp(TObject*, Word&, TShiftState) {}
