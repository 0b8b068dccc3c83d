#include "uni1/Unit1.h"

void TForm1::Edit1Change(TObject*) {}
void TForm1::PngSpeedButton1Click(TObject*) {}
