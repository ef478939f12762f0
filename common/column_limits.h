// The one refusal of a typed value that does not fit the column it is
// stored in. A window checks its boxes with it before it saves, and a
// posting checks its input with it before it writes, so the clerk reads
// the same words whichever caught the value first.
#pragma once

#include <optional>
#include <string>

namespace platform::db {
class Database;
struct ColumnShape;
} // namespace platform::db

namespace common {

// The decimals of every price and kg price column (单价, 单价/kg, 公共报价:
// DECIMAL(18,3)): a price is shown and stored with them, never fewer.
inline constexpr int price_decimals = 3;

// Why a box's text cannot be stored for a character no box holds: a NUL
// (which breaks the database drivers) or another control character, tab,
// line feed and carriage return (a multi-line box's) excepted:
// "“<caption>”含有不能保存的控制字符，请修改！"; "" when it holds none.
std::string unholdable_characters(const std::string& caption, const std::string& value);

// Why `value` cannot go into a column of this shape, naming the box by its
// caption and giving the limit; "" when it fits:
//   a text holding a character no box holds: unholdable_characters's
//   a text longer than the column's characters (counted as the servers
//   count them): "“<caption>”最多<n>个字符，现有<m>个，请修改！"
//   a number beyond what the column holds once rounded to its scale:
//   "“<caption>”的数值超出范围（整数部分最多<d>位），请修改！"
// An empty value fits; a text in a number column is left to the number
// checks, which refuse it as no number.
std::string beyond_column_limit(const std::string& caption, const std::string& value,
                                const platform::db::ColumnShape& shape);

// A number too large for a column of this shape, even one no box can hold
// as typed (written with an exponent, or beyond a double): the number
// message above; "" when the column's shape is not known or it fits.
std::string number_beyond_column(const std::string& caption, double magnitude, const platform::db::ColumnShape& shape);

// The shape of every money column (amounts, discounts, payments):
// DECIMAL(18,2), 16 whole digits.
platform::db::ColumnShape money_column_shape();

// The one reading of an amount of money a person types, through
// platform::text::read_typed_figure: its value (the empty text is 0); else
// why it is none, naming the box by its caption: a number too large for a
// money column however it is written (an exponent, beyond a double) gets
// number_beyond_column's message, anything else (hex, inf, nan, text,
// an exponent that would fit) "<caption>不是数字，请重新核对！". The sign
// rules are the caller's.
struct TypedMoney {
    std::optional<double> value;
    std::string problem;
};
TypedMoney read_typed_money(const std::string& caption, const std::string& text);

// The same for `column` of `table`, its shape read from the catalogue.
std::string beyond_column_limit(platform::db::Database& db, const std::string& table, const std::string& column,
                                const std::string& caption, const std::string& value);

} // namespace common
