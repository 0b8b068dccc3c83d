// The form reader's view of the data classes and the data-aware controls; a
// table opens once the whole definition is read, whatever its stored order.
#include "dbctrls/DataStreaming.h"

#include <QJsonValue>

#include "data/DB.h"
#include "dbctrls/DBCtrls.h"
#include "dbctrls/DBGrids.h"
#include "forms/Streaming.h"

namespace {

// The type is tested first because toBool() turns any non-boolean into false, so a stored "true"
// in quotes would pass as false. On failure `out` is left as it was.
bool ReadBool(const QJsonValue& value, bool& out) {
    if (!value.isBool()) return false;
    out = value.toBool();
    return true;
}

bool ReadText(const QJsonValue& value, std::string& out) {
    if (!value.isString()) return false;
    out = value.toString().toStdString();
    return true;
}

// The cast is unchecked and relies on RegisterDataClasses pairing this reader with TTable. False
// means an unknown property or a value of the wrong type; the table is then unchanged.
bool ReadTableProperty(TComponent* component, const std::string& property, const QJsonValue& value, TReader&) {
    auto* table = static_cast<TTable*>(component);
    std::string text;
    bool on = false;
    if (property == "DatabaseName") {
        if (!ReadText(value, text)) return false;
        table->SetDatabaseName(std::move(text));
        return true;
    }
    if (property == "TableName") {
        if (!ReadText(value, text)) return false;
        table->SetTableName(std::move(text));
        return true;
    }
    // Passed on at its stored place, which may come before the names above.
    if (property == "Active") {
        if (!ReadBool(value, on)) return false;
        table->SetActive(on);
        return true;
    }
    return false;
}

bool ReadDataSourceProperty(TComponent* component, const std::string& property, const QJsonValue& value,
                            TReader& reader) {
    auto* source = static_cast<TDataSource*>(component);
    bool on = false;
    if (property == "DataSet") {
        // The callback captures the pointer, not the component, so the source must still exist
        // when it runs.
        ReadStoredReference<TDataSet>(reader, property, value, "TDataSet",
                                      [source](TDataSet* dataSet) { source->SetDataSet(dataSet); });
        return true;
    }
    if (property == "AutoEdit") {
        if (!ReadBool(value, on)) return false;
        source->SetAutoEdit(on);
        return true;
    }
    if (property == "Enabled") {
        if (!ReadBool(value, on)) return false;
        source->SetEnabled(on);
        return true;
    }
    return false;
}

}  // namespace

void RegisterDataClasses() {
    RegisterNonVisualClass<TTable>("TTable", ReadTableProperty);
    RegisterNonVisualClass<TDataSource>("TDataSource", ReadDataSourceProperty);
}

void RegisterDbControlClasses() {
    // No reader function is passed for the controls: they override ReadProperty and ReadReference
    // themselves.
    RegisterControlClass<TDBGrid>("TDBGrid");
    RegisterControlClass<TDBNavigator>("TDBNavigator");
}
