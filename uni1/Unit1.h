// The main window of the contact book. Its layout is the stored definition
// Unit1.json; this class holds the component fields and the published
// handlers that the definition binds by name.
#pragma once

#include "forms/Forms.h"

class TXPManifest;
class TImage;
class TComboBox;
class TDBNavigator;
class TDBGrid;
class TTable;
class TDataSource;
class TButton;
class TPrinterSetupDialog;
class TLabel;
class TEdit;
class TPngBitBtn;
class TPngSpeedButton;
enum TNavigateBtn : int;

class TForm1 : public TForm {
    Q_OBJECT
public:
    explicit TForm1(TComponent* owner);
    ~TForm1() override;

    // Components, filled in by the form reader.
    TXPManifest* XPManifest1 = nullptr;
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TImage* Image3 = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TTable* Table1 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TButton* Button1 = nullptr;
    TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Edit1 = nullptr;
    TImage* Image4 = nullptr;
    TImage* Image5 = nullptr;
    TPngBitBtn* PngBitBtn1 = nullptr;
    TPngBitBtn* PngBitBtn2 = nullptr;
    TPngBitBtn* PngBitBtn3 = nullptr;
    TPngBitBtn* PngBitBtn4 = nullptr;
    TPngBitBtn* PngBitBtn5 = nullptr;
    TPngBitBtn* PngBitBtn6 = nullptr;
    TPngBitBtn* PngBitBtn7 = nullptr;
    TPngSpeedButton* PngSpeedButton1 = nullptr;
    TImage* Image6 = nullptr;

    // Screens and window spots (uni1/Unit1.cpp).
    void Image2Click(TObject* Sender);
    void Image3Click(TObject* Sender);
    void Image5Click(TObject* Sender);
    void EnterWorkingScreen();

    // Letter box (uni1/LetterBox.cpp).
    void ComboBox1Change(TObject* Sender);
    void ComboBox1KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void ComboBox1KeyPress(TObject* Sender, TKeyChar& Key);
    void ComboBox1KeyUp(TObject* Sender, Word& Key, TShiftState Shift);

    // Record commands (uni1/RecordCommands.cpp).
    void DBNavigator1BeforeAction(TObject* Sender, TNavigateBtn Button);
    void PngBitBtn1Click(TObject* Sender);
    void PngBitBtn2Click(TObject* Sender);
    void PngBitBtn3Click(TObject* Sender);
    void PngBitBtn4Click(TObject* Sender);
    void PngBitBtn5Click(TObject* Sender);
    void PngBitBtn6Click(TObject* Sender);
    void PngBitBtn7Click(TObject* Sender);

    // Key search (uni1/KeySearch.cpp).
    void Edit1Change(TObject* Sender);
    void PngSpeedButton1Click(TObject* Sender);

    // Printing (printing/Printing.cpp).
    void Button1Click(TObject* Sender);

protected:
    // The published handlers and component fields by name, for the form reader.
    const TMethodTable& PublishedMethods() const override;
    const TFieldTable& PublishedFields() const override;

private:
    TMethodTable methods_;
    TFieldTable fields_;
};

extern TForm1* Form1;
