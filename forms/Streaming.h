// Reading a stored form definition: component classes are registered by name
// with a factory, a property reader and an event binder; references to other
// components (a grid's DataSource) are resolved once every component exists.
#pragma once

#include <QJsonValue>
#include <functional>
#include <string>

#include "forms/Forms.h"

// A stored definition that cannot be read: unknown class, property or
// handler, a value of the wrong kind, a reference to no component.
class EReadError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EReadError"; }
};

class EClassNotFound : public EReadError {
public:
    using EReadError::EReadError;
    const char* ClassName() const override { return "EClassNotFound"; }
};

class TReader {
public:
    virtual ~TReader() = default;
    // Calls `assign` with the component named `name` once every component of
    // the definition exists; a name that names no component fails the read.
    virtual void ResolveLater(const std::string& name, std::function<void(TComponent*)> assign) = 0;
    virtual TForm* Root() const = 0;
};

struct TComponentClass {
    std::string name;  // "TTable"
    // Makes a component owned by `owner`; `parent` is the window for controls.
    std::function<TComponent*(TComponent* owner, QWidget* parent)> create;
    // Reads one stored property; false when the class has no such property.
    std::function<bool(TComponent*, const std::string& property, const QJsonValue& value, TReader& reader)> readProperty;
    // Joins one stored event; false when the class has no such event or the
    // handler's type does not fit it.
    std::function<bool(TComponent*, const std::string& event, const TMethodRef& method)> bindEvent;
};

void RegisterComponentClass(TComponentClass componentClass);
const TComponentClass* FindComponentClass(const std::string& name);

// Each layer registers its own classes; the window calls all of them before
// it reads its definition.
void RegisterStandardClasses();   // forms/: TImage, TLabel, TEdit, TButton, TPngBitBtn, TPngSpeedButton, TXPManifest
void RegisterComboBoxClass();     // forms/ComboBox.cpp: TComboBox
void RegisterDataClasses();       // dbctrls/DataStreaming.cpp: TTable, TDataSource
void RegisterDbControlClasses();  // dbctrls/: TDBGrid, TDBNavigator
void RegisterPrinterClasses();    // printers/: TPrinterSetupDialog
