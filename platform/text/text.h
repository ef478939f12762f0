// Text and number rules of the runtime, in one place: GBK at the file edge,
// text<->number conversion, fixed decimals, the stored form of a number and
// the zero tolerance of every comparison.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// GBK (code page 936) <-> UTF-8 through iconv. Bytes that cannot be
// converted are replaced with '?' so a damaged file never aborts a read.
std::string gbk_to_utf8(std::string_view gbk);
std::string utf8_to_gbk(std::string_view utf8);
// Strict forms: nullopt when any byte cannot be converted.
std::optional<std::string> gbk_to_utf8_strict(std::string_view gbk);
std::optional<std::string> utf8_to_gbk_strict(std::string_view utf8);

// Text to number as the runtime read it: leading/trailing blanks ignored,
// the longest numeric prefix read ("12abc" -> 12); empty or not a number -> 0.
double to_number(std::string_view text);
// The one reader of a figure a person types into a box. A number is
// blanks around it, an optional sign, digits with at most one decimal
// point ("12", " -3 ", "4.50"); the empty text is empty. A text numeric only
// in a notation no box takes, an exponent ("1e308", "1e2"), or with more
// digits than a double holds, is `notation` with the value it reads as
// (+-HUGE_VAL beyond a double), so that a caller can say it is beyond its
// column rather than no number; hex ("0x10"), "inf", "nan" and "12abc" are
// no number. The sign rules and the column's range are the caller's.
struct TypedFigure {
    enum class Kind { empty, number, notation, not_number };
    Kind kind = Kind::empty;
    double value = 0;
};
TypedFigure read_typed_figure(std::string_view text);
// read_typed_figure's number; nullopt for anything else (the empty text too).
std::optional<double> typed_number(std::string_view text);
// Truncation toward zero of to_number, clamped to the 64-bit range.
long long to_integer(std::string_view text);

// Number to text: no exponent, no thousands separator, the shortest form
// that reads back as the same double (12.5 -> "12.5", 3.0 -> "3",
// -0.0 -> "0", 1e20 -> "100000000000000000000").
std::string number_text(double value);
// Rounded half away from zero to `decimals` places and written with exactly
// that many decimals (2.675 -> "2.68" as people expect, not "2.67").
std::string fixed_text(double value, int decimals);
inline std::string money_text(double value) { return fixed_text(value, 2); }
inline std::string quantity_text(double value) { return fixed_text(value, 5); }
// A figure as a column of `at_most` decimals holds it, written with at
// least `at_least` (a price of a three-decimal column: 9.999 -> "9.999",
// 10 -> "10.00", 2.5 -> "2.50").
std::string shown_text(double value, int at_least, int at_most);
// The rounding of fixed_text as a number.
double round_half_away(double value, int decimals);

// A number as stored with `decimals` places: rounded half away from zero
// once, then written as number_text (2.675, 2 -> "2.68"; 3.10, 2 -> "3.1").
std::string stored_number(double value, int decimals);

// The tolerance of every comparison of amounts, quantities and rates: two
// numbers closer than this are the same, and |x| <= zero_tolerance counts
// as zero. Every routine below keeps the comparison exactly as written
// (a NaN compares false in each of them).
inline constexpr double zero_tolerance = 1e-7;
inline bool is_zero(double value) { return value <= zero_tolerance && value >= -zero_tolerance; }
inline bool above_zero(double value) { return value > zero_tolerance; }      // x > 0
inline bool below_zero(double value) { return value < -zero_tolerance; }     // x < 0
inline bool at_most_zero(double value) { return value <= zero_tolerance; }   // x <= 0
inline bool at_least_zero(double value) { return value >= -zero_tolerance; } // x >= 0
inline bool same_number(double a, double b) { return is_zero(a - b); }       // a == b

// Case-insensitive comparison of ASCII letters (other bytes compare as they are).
bool iequals(std::string_view a, std::string_view b);
std::string trim(std::string_view text);

} // namespace platform::text
