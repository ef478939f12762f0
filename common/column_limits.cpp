/*
 * Checks a typed value against the shape of the column that will hold it and returns the
 * clerk-facing refusal text, empty when the value fits. A text is checked first for control
 * characters, then for its length in UTF-8 characters. A number column then checks the value's
 * whole digits after rounding to the column's scale. read_typed_money applies the same number
 * check against the fixed DECIMAL(18,2) money shape. The database overload reads the column's
 * shape from the catalogue and delegates.
 */
#include "common/column_limits.h"

#include "platform/db/database.h"
#include "platform/text/text.h"

#include <cmath>
#include <optional>

namespace common {

namespace {

// Characters of a UTF-8 text, as a server counts them in a VARCHAR.
int characters(const std::string& text) {
    int count = 0;
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so "商品" is 6 bytes but 2
    // characters.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// Every byte of a multi-byte UTF-8 character is 0x80 or above, so only ASCII control bytes and DEL
// can match.
bool unholdable(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F; }

} // namespace

std::string unholdable_characters(const std::string& caption, const std::string& value) {
    for (const char c : value)
        if (unholdable(static_cast<unsigned char>(c))) return "“" + caption + "”含有不能保存的控制字符，请修改！";
    return {};
}

std::string beyond_column_limit(const std::string& caption, const std::string& value,
                                const platform::db::ColumnShape& shape) {
    if (value.empty()) return {};
    if (std::string why = unholdable_characters(caption, value); !why.empty()) return why;
    if (shape.length > 0) {
        const int count = characters(value);
        if (count > shape.length)
            return "“" + caption + "”最多" + std::to_string(shape.length) + "个字符，现有" + std::to_string(count) +
                   "个，请修改！";
    }
    // Only a value that reads as a number gets the range check; a text in a number column passes
    // here.
    if (shape.precision > 0)
        if (const std::optional<double> number = platform::text::typed_number(value))
            return number_beyond_column(caption, *number, shape);
    return {};
}

std::string number_beyond_column(const std::string& caption, double magnitude, const platform::db::ColumnShape& shape) {
    if (shape.precision <= 0) return {};
    // A money column, DECIMAL(18,2), has 16 whole digits, so any value of 10^16 or more after
    // rounding is refused.
    const int whole_digits = shape.precision - shape.scale;
    // What the column holds once the number is rounded to its scale.
    const double rounded =
        std::isfinite(magnitude) ? platform::text::round_half_away(magnitude, shape.scale) : magnitude;
    if (std::fabs(rounded) < std::pow(10.0, whole_digits)) return {};
    return "“" + caption + "”的数值超出范围（整数部分最多" + std::to_string(whole_digits) + "位），请修改！";
}

platform::db::ColumnShape money_column_shape() {
    platform::db::ColumnShape shape;
    shape.known = true;
    shape.text = false;
    shape.precision = 18;
    shape.scale = 2;
    return shape;
}

TypedMoney read_typed_money(const std::string& caption, const std::string& text) {
    using Kind = platform::text::TypedFigure::Kind;
    const platform::text::TypedFigure figure = platform::text::read_typed_figure(text);
    // The empty text reads as 0 with no problem.
    if (figure.kind == Kind::empty) return {0.0, {}};
    // Plain numbers and exponent notation are both range-checked, so a too-large exponent form
    // gets the range message, while one that fits falls through to the not-a-number refusal.
    if (figure.kind == Kind::number || figure.kind == Kind::notation)
        if (std::string beyond = number_beyond_column(caption, figure.value, money_column_shape()); !beyond.empty())
            return {std::nullopt, beyond};
    if (figure.kind == Kind::number) return {figure.value, {}};
    return {std::nullopt, caption + "不是数字，请重新核对！"};
}

std::string beyond_column_limit(platform::db::Database& db, const std::string& table, const std::string& column,
                                const std::string& caption, const std::string& value) {
    // An empty value returns before the catalogue is read, so no shape lookup is made for it.
    if (value.empty()) return {};
    return beyond_column_limit(caption, value, db.column_shape(table, column));
}

} // namespace common
