// Reading a stored form definition: component classes are registered by name
// with a factory, a property reader and an event binder; references to other
// components (a grid's DataSource) are resolved and their class checked once
// every component exists.
#pragma once

#include <QJsonValue>
#include <functional>
#include <string>

#include "forms/Forms.h"

// A stored definition that cannot be read: unknown class, property or
// handler, a value of the wrong kind, a reference that is no name or names no
// component or one of another class.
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
    // A stored reference of the component being read: `value` of its
    // `property` must be a component's name. Once every component of the
    // definition exists, `assign` is given the named component and answers
    // whether it is a `className`. A value that is no name, a name of no
    // component and a component of another class each fail the read with a
    // message that names the setting and what it holds. Use ReadStoredReference.
    virtual void ResolveReference(const std::string& property, const QJsonValue& value, const std::string& className,
                                  std::function<bool(TComponent*)> assign) = 0;
};

// Reads a stored reference to a component of class T, named `className` in
// the messages; `assign` gets it once every component exists.
template <class T>
void ReadStoredReference(TReader& reader, const std::string& property, const QJsonValue& value,
                         const std::string& className, std::function<void(T*)> assign) {
    reader.ResolveReference(property, value, className, [assign = std::move(assign)](TComponent* component) {
        T* typed = dynamic_cast<T*>(component);
        if (typed) assign(typed);
        return typed != nullptr;
    });
}

struct TComponentClass {
    std::string name;  // "TButton"
    // Makes a component owned by `owner`; `parent` is the window for controls.
    std::function<TComponent*(TComponent* owner, QWidget* parent)> create;
    // Reads one stored property; false when the class has no such property.
    using PropertyReader =
        std::function<bool(TComponent*, const std::string& property, const QJsonValue& value, TReader& reader)>;
    PropertyReader readProperty;
    // Joins one stored event; false when the class has no such event or the
    // handler's type does not fit it.
    std::function<bool(TComponent*, const std::string& event, const TMethodRef& method)> bindEvent;
};

void RegisterComponentClass(TComponentClass componentClass);
const TComponentClass* FindComponentClass(const std::string& name);

// Registers the control class T under `name`: made on the window, its stored
// references read by ReadReference, its other properties by ReadProperty,
// its events joined by BindEvent.
template <class T>
void RegisterControlClass(std::string name) {
    RegisterComponentClass(TComponentClass{
        std::move(name),
        [](TComponent* owner, QWidget* parent) -> TComponent* { return new T(owner, parent); },
        [](TComponent* component, const std::string& property, const QJsonValue& value, TReader& reader) {
            T* control = static_cast<T*>(component);
            return control->ReadReference(property, value, reader) || control->ReadProperty(property, value);
        },
        [](TComponent* component, const std::string& event, const TMethodRef& method) {
            return static_cast<T*>(component)->BindEvent(event, method);
        },
    });
}

// Registers the non-visual component class T under `name`: made with its
// owner alone, with no events. `readProperty` reads its stored properties;
// its place on the design surface (Left, Top) is taken and means nothing at
// run time.
template <class T>
void RegisterNonVisualClass(std::string name, TComponentClass::PropertyReader readProperty = nullptr) {
    RegisterComponentClass(TComponentClass{
        std::move(name),
        [](TComponent* owner, QWidget*) -> TComponent* { return new T(owner); },
        [readProperty = std::move(readProperty)](TComponent* component, const std::string& property,
                                                 const QJsonValue& value, TReader& reader) {
            if (readProperty && readProperty(component, property, value, reader)) return true;
            return (property == "Left" || property == "Top") && value.isDouble();
        },
        [](TComponent*, const std::string&, const TMethodRef&) { return false; },
    });
}
