// The main window: built from its stored definition, with the intro
// screen's spot, the close and minimise spots, and the working screen.
#include "uni1/Unit1.h"

#include <QDir>

#include "data/DB.h"
#include "dbctrls/DBCtrls.h"
#include "dbctrls/DBGrids.h"
#include "dbctrls/DataStreaming.h"
#include "forms/ComboBox.h"
#include "forms/StdControls.h"
#include "printers/Dialogs.h"
#include "printers/PrinterStreaming.h"

// Builds the main window and moves it through its three stages. The constructor registers
// resources and classes, fills the name tables for fields and handlers, and only then reads the
// stored definition. From the intro, Image5Click brings up the letter box; a choice there reaches
// ComboBox1Change, which opens the table and calls EnterWorkingScreen while the grid is still
// hidden. The stages are nothing more than the visibility of controls, so no separate state
// variable has to be kept in step.
TForm1* Form1 = nullptr;

// The pictures and the definition live in a static library: their
// registration has to be asked for.
static void LoadWindowResources() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    // Q_INIT_RESOURCE declares an external function, so it has to be used outside any namespace;
    // that is why this function is a plain static one and not in the unnamed namespace below.
    Q_INIT_RESOURCE(quarvelo);
}

namespace {

// The classes of the stored definition, each layer's own, from the bottom up.
void RegisterAllClasses() {
    // The initialiser of a local static runs once, so a second window does not register the
    // classes again.
    static const bool registered = [] {
        RegisterStandardClasses();
        RegisterDataClasses();
        RegisterDbControlClasses();
        RegisterPrinterClasses();
        return true;
    }();
    (void)registered;
}

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner) {
    LoadWindowResources();
    RegisterAllClasses();

    // The strings are lookup keys: renaming a member here without renaming it in the stored
    // definition would break the match.
    fields_ = {
        {"XPManifest1", PublishedField(XPManifest1)},
        {"Image1", PublishedField(Image1)},
        {"Image2", PublishedField(Image2)},
        {"Image3", PublishedField(Image3)},
        {"ComboBox1", PublishedField(ComboBox1)},
        {"DBNavigator1", PublishedField(DBNavigator1)},
        {"DBGrid1", PublishedField(DBGrid1)},
        {"Table1", PublishedField(Table1)},
        {"DataSource1", PublishedField(DataSource1)},
        {"Button1", PublishedField(Button1)},
        {"PrinterSetupDialog1", PublishedField(PrinterSetupDialog1)},
        {"Label1", PublishedField(Label1)},
        {"Edit1", PublishedField(Edit1)},
        {"Image4", PublishedField(Image4)},
        {"Image5", PublishedField(Image5)},
        {"PngBitBtn1", PublishedField(PngBitBtn1)},
        {"PngBitBtn2", PublishedField(PngBitBtn2)},
        {"PngBitBtn3", PublishedField(PngBitBtn3)},
        {"PngBitBtn4", PublishedField(PngBitBtn4)},
        {"PngBitBtn5", PublishedField(PngBitBtn5)},
        {"PngBitBtn6", PublishedField(PngBitBtn6)},
        {"PngBitBtn7", PublishedField(PngBitBtn7)},
        {"PngSpeedButton1", PublishedField(PngSpeedButton1)},
        {"Image6", PublishedField(Image6)},
    };

    // Turns a member function into an event bound to this form: notify(&TForm1::Image2Click)
    // yields a closure that calls Image2Click(sender) on it. The closure holds a bare this, so it
    // must not be called after the form is gone.
    auto notify = [this](void (TForm1::*handler)(TObject*)) {
        return TMethodRef{TNotifyEvent([this, handler](TObject* sender) { (this->*handler)(sender); })};
    };
    // The key code is passed on by reference, so a change made by a handler reaches the caller.
    auto key = [this](void (TForm1::*handler)(TObject*, Word&, TShiftState)) {
        return TMethodRef{
            TKeyEvent([this, handler](TObject* sender, Word& k, TShiftState s) { (this->*handler)(sender, k, s); })};
    };
    methods_ = {
        {"Image2Click", notify(&TForm1::Image2Click)},
        {"Image3Click", notify(&TForm1::Image3Click)},
        {"Image5Click", notify(&TForm1::Image5Click)},
        {"ComboBox1Change", notify(&TForm1::ComboBox1Change)},
        {"ComboBox1KeyDown", key(&TForm1::ComboBox1KeyDown)},
        {"ComboBox1KeyPress",
         TMethodRef{TKeyPressEvent([this](TObject* sender, TKeyChar& k) { ComboBox1KeyPress(sender, k); })}},
        {"ComboBox1KeyUp", key(&TForm1::ComboBox1KeyUp)},
        {"DBNavigator1BeforeAction",
         TMethodRef{TNavClickEvent([this](TObject* sender, TNavigateBtn b) { DBNavigator1BeforeAction(sender, b); })}},
        {"PngBitBtn1Click", notify(&TForm1::PngBitBtn1Click)},
        {"PngBitBtn2Click", notify(&TForm1::PngBitBtn2Click)},
        {"PngBitBtn3Click", notify(&TForm1::PngBitBtn3Click)},
        {"PngBitBtn4Click", notify(&TForm1::PngBitBtn4Click)},
        {"PngBitBtn5Click", notify(&TForm1::PngBitBtn5Click)},
        {"PngBitBtn6Click", notify(&TForm1::PngBitBtn6Click)},
        {"PngBitBtn7Click", notify(&TForm1::PngBitBtn7Click)},
        {"Edit1Change", notify(&TForm1::Edit1Change)},
        {"PngSpeedButton1Click", notify(&TForm1::PngSpeedButton1Click)},
        {"Button1Click", notify(&TForm1::Button1Click)},
    };

    // Comes last because the resource, the classes and both tables must be in place by now.
    ReadDefinition(QStringLiteral(":/uni1/Unit1.json"));
}

TForm1::~TForm1() = default;

const TMethodTable& TForm1::PublishedMethods() const { return methods_; }
const TFieldTable& TForm1::PublishedFields() const { return fields_; }

// The intro's close spot leads to the letter choice; it hides itself, so it
// acts once.
void TForm1::Image5Click(TObject*) {
    Image4->SetVisible(false);
    Image5->SetVisible(false);
    ComboBox1->SetVisible(true);
    Image6->SetVisible(true);
}

void TForm1::Image2Click(TObject*) {
    // The second button, No, is the default, so pressing Enter straight away keeps the program
    // running; any answer but Yes does the same.
    if (Application->MessageBox("Deseja abandonar o programa?", "Confirme",
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        Application->Terminate();
}

void TForm1::Image3Click(TObject*) { Application->Minimize(); }

void TForm1::EnterWorkingScreen() {
    PngSpeedButton1->SetVisible(true);
    Image6->SetVisible(false);
    PngBitBtn1->SetVisible(true);
    PngBitBtn2->SetVisible(true);
    PngBitBtn3->SetVisible(true);
    PngBitBtn4->SetVisible(true);
    PngBitBtn5->SetVisible(true);
    PngBitBtn6->SetVisible(true);
    PngBitBtn7->SetVisible(true);
    // ComboBox1Change tests this grid's visibility, so showing it is also what stops later letter
    // changes from coming here again.
    DBGrid1->SetVisible(true);
    Button1->SetVisible(true);
    Label1->SetVisible(true);
    Edit1->SetVisible(true);
}
