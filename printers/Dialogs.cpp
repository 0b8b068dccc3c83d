// The printer set-up dialog: the system's print dialog on a copy of the
// current printer's settings, made current only on OK.
#include "printers/Dialogs.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>
#include <memory>

#include "forms/Forms.h"
#include "printers/Printers.h"

TPrinterSetupDialog::TPrinterSetupDialog(TComponent* owner) : TComponent(owner) {}

TPrinterSetupDialog::~TPrinterSetupDialog() = default;

bool TPrinterSetupDialog::Execute() {
    TPrinter* printer = Printer();
    printer->Device();  // the current printer is read first
    if (printer->Printing()) throw EPrinter("Printing in progress");
    QWidget* parent = dynamic_cast<QWidget*>(Owner());
    if (!parent) parent = QApplication::activeWindow();
    // The dialog applies a choice in its printer list as soon as it is made,
    // so it works on settings of its own: Cancel must leave the printer in
    // force as it was.
    std::unique_ptr<QPrinter> settings = printer->CopyOfDevice();
    // A set-up dialog: the printer, its properties, paper and orientation;
    // which pages to print is not its business.
    QPrintDialog dialog(settings.get(), parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    const bool wasTerminated = Application && Application->Terminated();
    // Run as every box of the program: afterwards the window that was active
    // is active again.
    const bool accepted = (Application ? Application->ExecModal(dialog) : dialog.exec()) == QDialog::Accepted;
    // The end of the session closes the dialog unanswered: no job follows.
    if (Application && Application->Terminated() && !wasTerminated) Abort();
    if (accepted) printer->SetDevice(std::move(settings));
    return accepted;
}
