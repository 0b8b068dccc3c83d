#include "printers/Dialogs.h"

#include <QApplication>
#include <QPrintDialog>
#include <QWidget>

#include "forms/Forms.h"
#include "printers/Printers.h"

TPrinterSetupDialog::TPrinterSetupDialog(TComponent* owner) : TComponent(owner) {}

TPrinterSetupDialog::~TPrinterSetupDialog() = default;

bool TPrinterSetupDialog::Execute() {
    TPrinter* printer = Printer();
    QPrinter& device = printer->Device();  // the current printer is read first
    if (printer->Printing()) throw EPrinter("Printing in progress");
    QWidget* parent = dynamic_cast<QWidget*>(Owner());
    if (!parent) parent = QApplication::activeWindow();
    // A set-up dialog: the printer, its properties, paper and orientation;
    // which pages to print is not its business.
    QPrintDialog dialog(&device, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    const bool wasTerminated = Application && Application->Terminated();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The end of the session closes the dialog unanswered: no job follows.
    if (Application && Application->Terminated() && !wasTerminated) Abort();
    return accepted;
}
