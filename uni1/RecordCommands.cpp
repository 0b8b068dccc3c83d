#include "uni1/Unit1.h"

void TForm1::DBNavigator1BeforeAction(TObject*, TNavigateBtn) {}
void TForm1::PngBitBtn1Click(TObject*) {}
void TForm1::PngBitBtn2Click(TObject*) {}
void TForm1::PngBitBtn3Click(TObject*) {}
void TForm1::PngBitBtn4Click(TObject*) {}
void TForm1::PngBitBtn5Click(TObject*) {}
void TForm1::PngBitBtn6Click(TObject*) {}
void TForm1::PngBitBtn7Click(TObject*) {}
