// The table: a data set on one letter table of the engine, named by its data
// folder and file name, with the key search.
#include <algorithm>

#include "data/DB.h"
#include "data/DBShared.h"
#include "rtl/SysUtils.h"

using namespace data_detail;

TTable::TTable(TComponent* owner) : TDataSet(owner) {}

TTable::~TTable() { Close(); }

void TTable::SetDatabaseName(std::string name) {
    if (name == databaseName_) return;
    if (Active()) DatabaseError(kOpen);
    databaseName_ = std::move(name);
}

void TTable::SetTableName(std::string name) {
    if (name == tableName_) return;
    if (Active()) DatabaseError(kOpen);
    tableName_ = std::move(name);
}

int TTable::IndexFieldCount() const { return Storage() ? static_cast<int>(Storage()->KeyFields().size()) : 0; }

std::string TTable::DataFolder() const {
    const std::string& name = databaseName_;
    if (name.empty()) return ".";
    if (name.find_first_of(":\\/") == std::string::npos)
        DatabaseError(Format("Unknown database '%s': only a folder path can name the data folder here",
                             name.c_str()));
    std::string folder = name;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

std::unique_ptr<engine::Table> TTable::OpenStorage() {
    if (tableName_.empty()) DatabaseError("Missing TableName property");
    return engine::Table::Open(DataFolder(), tableName_);
}

void TTable::FindNearest(const std::vector<std::string>& keyValues) {
    CheckBrowseMode();
    const std::vector<int>& keyFields = Storage()->KeyFields();
    if (keyFields.empty()) DatabaseError(kNoIndex);

    // The key record, filled by the key fields' own text assignment.
    key_ = BlankRow(FieldCount());
    state_ = dsSetKey;
    try {
        const std::size_t count = std::min(keyValues.size(), keyFields.size());
        for (std::size_t i = 0; i < count; ++i) Fields(keyFields[i])->SetAsString(keyValues[i]);
    } catch (...) {
        state_ = dsBrowse;
        modified_ = false;
        throw;
    }
    state_ = dsBrowse;
    modified_ = false;
    const engine::Value key = key_.values.at(static_cast<std::size_t>(keyFields.front()));

    // One seek; a key without a value lies before every record.
    std::vector<engine::Row> rows = Storage()->SeekNearest(key, 1);
    if (rows.empty()) rows = Storage()->Last(1);
    if (rows.empty()) return;  // no record: nothing changes
    engine::Row target = std::move(rows.front());
    Resync(target, (WindowSize() - 1) / 2);
}
