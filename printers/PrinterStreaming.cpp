// The printer set-up dialog as the form reader knows it: every setting at its
// default, so only its place on the design surface is stored, which means
// nothing at run time; no events.
#include <QJsonValue>

#include "forms/Streaming.h"
#include "printers/Dialogs.h"

void RegisterPrinterClasses() {
    TComponentClass dialogClass;
    dialogClass.name = "TPrinterSetupDialog";
    dialogClass.create = [](TComponent* owner, QWidget*) -> TComponent* { return new TPrinterSetupDialog(owner); };
    dialogClass.readProperty = [](TComponent*, const std::string& property, const QJsonValue& value, TReader&) {
        return (property == "Left" || property == "Top") && value.isDouble();
    };
    dialogClass.bindEvent = [](TComponent*, const std::string&, const TMethodRef&) { return false; };
    RegisterComponentClass(std::move(dialogClass));
}
