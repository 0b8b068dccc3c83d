// Fields: their kinds and display widths from the engine's field definitions,
// the text of a stored value, and the conversion of typed text into one.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "data/DB.h"
#include "data/DBShared.h"
#include "rtl/SysUtils.h"

using namespace data_detail;

namespace {

// The result is a view into the caller's characters and must not outlive them. The number parsers
// need this step because std::from_chars skips no leading blanks.
std::string_view SkipLeadingBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// A whole decimal number, leading blanks and a sign allowed, nothing after it.
bool ParseInteger(const std::string& text, std::int64_t& out) {
    std::string_view s = SkipLeadingBlanks(text);
    // std::from_chars accepts a leading minus but no plus, so the plus is taken off first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Both tests are needed: the error code catches text without digits and values beyond 64 bits,
    // while the end test refuses leftovers, as in "12a" or "12 ".
    return ec == std::errc() && end == s.data() + s.size();
}

// The decimal sign is a point whatever the locale, and an exponent is allowed: "1.5" and "2e3"
// pass, "1,5" stops at the comma and fails.
bool ParseFloat(const std::string& text, double& out) {
    std::string_view s = SkipLeadingBlanks(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    // std::from_chars also reads "inf" and "nan", which the last test keeps out of the data.
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

namespace data_detail {

std::string ValueText(const engine::Value& v) {
    switch (v.kind) {
    case engine::Value::Kind::Null: return {};
    case engine::Value::Kind::Integer: return std::to_string(v.integer);
    // Fifteen significant digits hide binary rounding: 0.1 reads "0.1", where seventeen digits
    // would give "0.10000000000000001".
    case engine::Value::Kind::Real: return Format("%.15g", v.real);
    case engine::Value::Kind::Text:
    case engine::Value::Kind::Blob: return v.text;
    }
    return {};
}

}  // namespace data_detail

TField::TField(TDataSet* dataSet, int index, const engine::FieldDef& def)
    : dataSet_(dataSet), index_(index), def_(def) {}

TFieldType TField::DataType() const {
    switch (def_.kind) {
    case engine::FieldKind::Text: return ftString;
    case engine::FieldKind::SmallInt: return ftSmallint;
    case engine::FieldKind::Integer: return ftInteger;
    case engine::FieldKind::Float: return ftFloat;
    case engine::FieldKind::Memo: return ftMemo;
    case engine::FieldKind::Blob: return ftBlob;
    case engine::FieldKind::Unknown: break;
    }
    return ftUnknown;
}

// The integer widths fit the longest value with its sign: "-32768" takes 6 characters and
// "-2147483648" takes 11. A text field without a positive size gets 20.
int TField::DisplayWidth() const {
    switch (def_.kind) {
    case engine::FieldKind::Text: return def_.size > 0 ? def_.size : 20;
    case engine::FieldKind::SmallInt: return 6;
    case engine::FieldKind::Integer: return 11;
    default: return 10;
    }
}

// Memo, blob and unknown fields report false whatever the data set says; the other kinds follow
// the data set.
bool TField::CanModify() const {
    switch (def_.kind) {
    case engine::FieldKind::Text:
    case engine::FieldKind::SmallInt:
    case engine::FieldKind::Integer:
    case engine::FieldKind::Float: return dataSet_->CanModify();
    default: return false;
    }
}

bool TField::IsNull() const { return dataSet_->ActiveValue(index_).IsNull(); }

// The field stores no value and reads the data set's active one each time. Null and empty text
// both come out as an empty string, so IsNull is needed to tell them apart.
std::string TField::AsString() const { return ValueText(dataSet_->ActiveValue(index_)); }

// Turns typed text into a value of the field's kind or throws EDatabaseError, without touching the
// record.
engine::Value TField::Convert(const std::string& text) const {
    // Empty text clears a field of any kind, so the number parsers below are not asked to read it.
    if (text.empty()) return engine::Value::Null();
    switch (def_.kind) {
    case engine::FieldKind::Text:
        // Text that is too long is shortened without an error; a size of zero or less sets no
        // limit.
        return engine::Value::Text(def_.size > 0 ? Utf8Left(text, static_cast<std::size_t>(def_.size)) : text);
    case engine::FieldKind::Memo:
    case engine::FieldKind::Unknown: return engine::Value::Text(text);
    case engine::FieldKind::Blob: return engine::Value::Bytes(text);
    case engine::FieldKind::SmallInt:
    case engine::FieldKind::Integer: {
        std::int64_t v = 0;
        // The conversion is a 32-bit one, so a whole number beyond it is no
        // valid integer at all; the narrower SMALLINT then checks its range.
        if (!ParseInteger(text, v) || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            throw EDatabaseError(Format("'%s' is not a valid integer value for field '%s'", text.c_str(),
                                        DisplayName().c_str()));
        // For a SMALLINT, 40000 passes the 32-bit test above and is refused here, with a message
        // that names the range.
        if (def_.kind == engine::FieldKind::SmallInt && (v < -32768 || v > 32767))
            throw EDatabaseError(Format("%g is not a valid value for field '%s'. The allowed range is %g to %g",
                                        static_cast<double>(v), DisplayName().c_str(), -32768.0, 32767.0));
        return engine::Value::Int(v);
    }
    case engine::FieldKind::Float: {
        double v = 0;
        if (!ParseFloat(text, v))
            throw EDatabaseError(Format("'%s' is not a valid floating point value for field '%s'", text.c_str(),
                                        DisplayName().c_str()));
        return engine::Value::Real(v);
    }
    }
    return engine::Value::Text(text);
}

// Needs a data set that is being edited, inserted into or given a search key; a closed or browsing
// one raises an error before the text is looked at.
void TField::SetAsString(const std::string& text) {
    const TDataSetState state = dataSet_->State();
    if (state == dsInactive) dataSet_->DatabaseError(kClosed);
    if (state == dsBrowse) dataSet_->DatabaseError(kNotEditing);
    // Conversion comes before the assignment, so text that is refused leaves the old value in
    // place.
    engine::Value value = Convert(text);
    dataSet_->ActiveValue(index_) = std::move(value);
    // TTable::FindNearest fills its key through this method in dsSetKey, and returning here keeps
    // that from marking the record modified or notifying anyone.
    if (state == dsSetKey) return;  // the key record is nobody's business but the search's
    dataSet_->SetModified();
    dataSet_->NotifyFieldChanged(this);
}
