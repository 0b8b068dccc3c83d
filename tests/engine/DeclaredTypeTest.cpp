// How a column's declared type becomes a field kind and a size: the names the
// tables use in any case and spacing, sizes with and without a scale, and the
// declarations that give an unknown field shown as text.
#include <gtest/gtest.h>

#include <climits>

#include "engine/TableShape.h"

using engine::FieldDef;
using engine::FieldKind;

TEST(DeclaredType, GivesTheKindAndTheSizeOfTextFields) {
    struct Case {
        const char* declared;
        FieldKind kind;
        int size;
    } cases[] = {
        {"VARCHAR(40)", FieldKind::Text, 40},
        {"varchar ( 40 )", FieldKind::Text, 40},
        {"  Char(1)  ", FieldKind::Text, 1},
        {"CHAR(5, 2)", FieldKind::Text, 5},
        {"CHARACTER   VARYING(10)", FieldKind::Text, 10},
        {"NATIVE CHARACTER(70)", FieldKind::Text, 70},
        {"VARCHAR(99999999999999999999)", FieldKind::Text, INT_MAX},
        {"VARCHAR", FieldKind::Memo, 0},
        {"VARCHAR(0)", FieldKind::Memo, 0},
        {"TEXT", FieldKind::Memo, 0},
        {"memo", FieldKind::Memo, 0},
        {"CLOB", FieldKind::Memo, 0},
        {"SMALLINT", FieldKind::SmallInt, 0},
        {"int", FieldKind::Integer, 0},
        {"INTEGER", FieldKind::Integer, 0},
        {"DOUBLE  PRECISION", FieldKind::Float, 0},
        {"REAL", FieldKind::Float, 0},
        {"FLOAT(8)", FieldKind::Float, 0},
        {"BLOB", FieldKind::Blob, 0},
        {"", FieldKind::Unknown, 0},
        {"DECIMAL(10,2)", FieldKind::Unknown, 0},
        {"UNSIGNED BIG INT", FieldKind::Unknown, 0},
        {"VARCHAR(40", FieldKind::Unknown, 0},
        {"VARCHAR(4)x", FieldKind::Unknown, 0},
        {"VARCHAR()", FieldKind::Unknown, 0},
        {"CHARACTER\tVARYING(3)", FieldKind::Unknown, 0},
        {"9CHAR(3)", FieldKind::Unknown, 0},
        {"VARCHAR(-4)", FieldKind::Unknown, 0},
    };
    for (const Case& c : cases) {
        FieldDef def;
        def.declaredType = c.declared;
        def.size = 123;
        engine::ParseDeclaredType(def);
        EXPECT_EQ(def.kind, c.kind) << '"' << c.declared << '"';
        EXPECT_EQ(def.size, c.size) << '"' << c.declared << '"';
    }
}
