// What the sources of the data set layer share and its callers need not see:
// the messages its components raise, the text of a stored value, a blank record.
#pragma once

#include <string>

#include "engine/Engine.h"

namespace data_detail {

inline constexpr const char* kClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* kNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* kOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* kEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* kReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* kNoIndex = "No index currently active";

// A stored value as a field shows it: empty for null, numbers in decimal.
std::string ValueText(const engine::Value& v);

// A record of `fieldCount` empty fields.
inline engine::Row BlankRow(int fieldCount) {
    engine::Row row;
    row.values.assign(static_cast<std::size_t>(fieldCount), engine::Value::Null());
    return row;
}

}  // namespace data_detail
