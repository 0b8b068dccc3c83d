#include "printers/Dialogs.h"

#include <QApplication>
#include <QPrintDialog>
#include <QWidget>

#include "forms/Streaming.h"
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
    return dialog.exec() == QDialog::Accepted;
}

void RegisterPrinterClasses() {
    TComponentClass dialogClass;
    dialogClass.name = "TPrinterSetupDialog";
    dialogClass.create = [](TComponent* owner, QWidget*) -> TComponent* { return new TPrinterSetupDialog(owner); };
    dialogClass.readProperty = [](TComponent* component, const std::string& property, const QJsonValue& value,
                                  TReader&) {
        if (property != "Name") return false;
        component->SetName(value.toString().toStdString());
        return true;
    };
    dialogClass.bindEvent = [](TComponent*, const std::string&, const TMethodRef&) { return false; };
    RegisterComponentClass(std::move(dialogClass));
}
