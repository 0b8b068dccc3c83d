// The printer set-up dialog as the form reader knows it: no stored
// properties besides its name, no events.
#include <QJsonValue>

#include "forms/Streaming.h"
#include "printers/Dialogs.h"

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
