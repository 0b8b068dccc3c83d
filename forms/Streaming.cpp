// The form reader. A definition is one JSON object:
//   { "name": "Form1", "class": "TForm1",
//     "properties": [ ["ClientWidth", 619], ... ],        (stored order)
//     "components": [ { "name": "Image1", "class": "TImage",
//                       "properties": [ ["Left", 9], ... ],
//                       "events": [ ["OnClick", "Image2Click"] ] }, ... ] }
// Properties are pairs in an array because their order matters (a table
// records Active before it knows its file).
#include "forms/Streaming.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <set>
#include <vector>

namespace {

// The map is built on the first call, so registration does not depend on the order in which source
// files are initialised.
std::map<std::string, TComponentClass>& Registry() {
    static std::map<std::string, TComponentClass> classes;
    return classes;
}

// toString gives an empty string for a missing or non-string value, so the callers' tests for an
// empty name catch those too.
std::string Text(const QJsonValue& v) { return v.toString().toStdString(); }

// A stored value as it stands in the definition: 42, "", {"a":1}.
std::string StoredText(const QJsonValue& v) {
    const QByteArray json = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2).toStdString();
}

EReadError PropertyError(const std::string& owner, const std::string& property) {
    return EReadError(Format("Error reading %s.%s: Property %s does not exist or has an invalid value", owner.c_str(),
                             property.c_str(), property.c_str()));
}

}  // namespace

void RegisterComponentClass(TComponentClass componentClass) {
    // Copied out before the move, which may empty componentClass. A name registered twice keeps
    // the later entry.
    std::string name = componentClass.name;
    Registry()[name] = std::move(componentClass);
}

// The pointer stays good while further classes are added, as std::map does not move its entries.
const TComponentClass* FindComponentClass(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

class FormReader : public TReader {
public:
    explicit FormReader(TForm* form) : form_(form) {}

    void ResolveReference(const std::string& property, const QJsonValue& value, const std::string& className,
                          std::function<bool(TComponent*)> assign) override {
        const std::string setting = current_ + "." + property;
        if (!value.isString() || value.toString().isEmpty())
            throw EReadError(Format("Error reading %s: the stored value %s is not a component name", setting.c_str(),
                                    StoredText(value).c_str()));
        pending_.push_back({setting, property, Text(value), className, std::move(assign)});
    }

    void Read(const QJsonObject& root) {
        const std::string rootName = Text(root.value("name"));
        if (rootName.empty()) throw EReadError("The stored definition names no form");
        form_->SetName(rootName);
        form_->BeginLoading();
        current_ = rootName;
        for (const auto& entry : Pairs(root.value("properties"), rootName)) {
            if (!form_->ReadProperty(entry.first, entry.second)) throw PropertyError(rootName, entry.first);
        }
        std::set<std::string> names;
        const TFieldTable& fields = form_->PublishedFields();
        std::set<std::string> fieldsFilled;
        const QJsonValue components = root.value("components");
        if (!components.isArray() && !components.isUndefined())
            throw EReadError("The stored definition's components are not a list");
        for (const auto& item : components.toArray()) {
            const QJsonObject object = item.toObject();
            const std::string name = Text(object.value("name"));
            const std::string className = Text(object.value("class"));
            current_ = name;
            if (name.empty()) throw EReadError("A stored component has no name");
            if (!names.insert(name).second)
                throw EReadError(Format("A component named %s already exists", name.c_str()));
            const TComponentClass* cls = FindComponentClass(className);
            if (!cls) throw EClassNotFound(Format("Class %s not found", className.c_str()));
            TComponent* component = cls->create(form_, form_);
            component->SetName(name);
            component->BeginLoading();
            created_.push_back(component);
            classNames_[name] = className;
            auto field = fields.find(name);
            if (field != fields.end()) {
                if (!field->second(component))
                    throw EReadError(Format("Field %s.%s does not fit class %s", rootName.c_str(), name.c_str(),
                                            className.c_str()));
                fieldsFilled.insert(name);
            }
            for (const auto& entry : Pairs(object.value("properties"), name)) {
                if (!cls->readProperty(component, entry.first, entry.second, *this))
                    throw PropertyError(name, entry.first);
            }
            for (const auto& entry : Pairs(object.value("events"), name)) {
                const std::string handler = Text(entry.second);
                const auto& methods = form_->PublishedMethods();
                auto method = methods.find(handler);
                if (method == methods.end())
                    throw EReadError(Format("Error reading %s.%s: Method %s not found", name.c_str(),
                                            entry.first.c_str(), handler.c_str()));
                if (!cls->bindEvent(component, entry.first, method->second))
                    throw EReadError(Format("Error reading %s.%s: Event %s does not exist or does not fit %s",
                                            name.c_str(), entry.first.c_str(), entry.first.c_str(), handler.c_str()));
            }
        }
        for (const auto& field : fields)
            if (!fieldsFilled.count(field.first))
                throw EReadError(Format("Component %s of %s not found in the stored definition", field.first.c_str(),
                                        rootName.c_str()));
        // References to components stored later, now that every one exists.
        for (auto& ref : pending_) {
            TComponent* target = form_->FindComponent(ref.name);
            if (!target)
                throw EReadError(Format("Error reading %s: Component %s not found", ref.setting.c_str(), ref.name.c_str()));
            if (!ref.assign(target))
                throw EReadError(Format("Error reading %s: %s must name a %s; %s is a %s", ref.setting.c_str(),
                                        ref.property.c_str(), ref.className.c_str(), ref.name.c_str(),
                                        classNames_[ref.name].c_str()));
        }
        form_->Restack();
        // The loaded step, in stored order: a table opens here.
        form_->EndLoading();
        for (TComponent* c : created_) c->EndLoading();
    }

private:
    // The whole list is checked before its first pair is applied: ["Left", 9] passes, while
    // ["Left"] or [9, "Left"] throws. A missing list counts as empty, and a repeated name is kept
    // and applied again in turn.
    std::vector<std::pair<std::string, QJsonValue>> Pairs(const QJsonValue& list, const std::string& owner) const {
        std::vector<std::pair<std::string, QJsonValue>> out;
        if (list.isUndefined()) return out;
        if (!list.isArray()) throw EReadError(Format("The stored settings of %s are not a list", owner.c_str()));
        for (const auto& item : list.toArray()) {
            const QJsonArray pair = item.toArray();
            if (pair.size() != 2 || !pair.at(0).isString())
                throw EReadError(Format("A stored setting of %s is not a name and a value", owner.c_str()));
            out.emplace_back(Text(pair.at(0)), pair.at(1));
        }
        return out;
    }

    struct Pending {
        std::string setting;  // "DBGrid1.DataSource"
        std::string property;
        std::string name;
        std::string className;
        std::function<bool(TComponent*)> assign;
    };
    TForm* form_;
    std::string current_;
    std::vector<Pending> pending_;
    std::vector<TComponent*> created_;
    std::map<std::string, std::string> classNames_;  // stored class of each component
};

void TForm::ReadDefinition(const QString& resourcePath) {
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(Format("Resource %s not found", resourcePath.toStdString().c_str()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A document that parses but has a list at the top is refused as well, so Read can count on an
    // object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw EReadError(Format("Stream read error in %s: %s at offset %d", resourcePath.toStdString().c_str(),
                                error.errorString().toStdString().c_str(), static_cast<int>(error.offset)));
    FormReader reader(this);
    reader.Read(document.object());
}
