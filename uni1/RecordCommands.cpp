// The seven record buttons. Each presses one button of the hidden navigator,
// so that the navigator's before-action handler sees every command.
#include "uni1/Unit1.h"

#include "data/DB.h"
#include "dbctrls/DBCtrls.h"

void TForm1::DBNavigator1BeforeAction(TObject*, TNavigateBtn Button) {
    if (Button != nbDelete) return;
    if (Application->MessageBox("Deseja excluir o registro atual?", "Confirme",
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDNO)
        Abort();
}

void TForm1::PngBitBtn1Click(TObject*) { DBNavigator1->BtnClick(nbInsert); }

void TForm1::PngBitBtn2Click(TObject*) {
    // Past the end (or on an empty table) there is no record to remove.
    if (Table1->Eof()) return;
    DBNavigator1->BtnClick(nbDelete);
}

void TForm1::PngBitBtn3Click(TObject*) { DBNavigator1->BtnClick(nbEdit); }

// Confirm and cancel first enter edit state themselves, so that they act
// also while browsing (writing back, or leaving, the current record).
void TForm1::PngBitBtn4Click(TObject*) {
    Table1->Edit();
    DBNavigator1->BtnClick(nbPost);
}

void TForm1::PngBitBtn5Click(TObject*) {
    Table1->Edit();
    DBNavigator1->BtnClick(nbCancel);
}

void TForm1::PngBitBtn6Click(TObject*) { DBNavigator1->BtnClick(nbPrior); }
void TForm1::PngBitBtn7Click(TObject*) { DBNavigator1->BtnClick(nbNext); }
