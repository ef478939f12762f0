// The checks of a figure a clerk types, shared by the windows (where it is
// typed) and the postings (again before anything is written): a number as
// a whole, never text read as 0, within its rule and its column.
#pragma once

#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace saleslib {

using platform::db::Database;

// A cell that a clerk typed as a number: empty (read as 0) or a number as a
// whole, blanks around it allowed (platform::text::typed_number).
bool is_number_text(const std::string& text);

// What a typed figure must be besides a number that fits its column.
enum class NumberRule {
    above_zero,     // a quantity
    at_least_zero,  // a price, a kg price, a discount
    any_sign,       // any other figure (其他, 金额, 总重量)
};

// The one check of a typed figure: a number (empty reads 0, never text read
// as 0) that keeps `rule` and fits the column `column` of `table` (its
// DECIMAL precision and scale, from the catalogue). What is wrong, as the
// clerk's message about the box named `caption` (the column when empty):
// "<caption>不是数字，请重新核对！", "…必须大于零…", "…不能小于零…", or
// common::beyond_column_limit's; nullopt when it is sound. Windows may call
// it where a box is typed.
std::optional<std::string> number_problem(Database& db, const std::string& table, const std::string& column,
                                          const std::string& text, NumberRule rule, const std::string& caption = {});

// Only the range part of number_problem: the column's range message for a
// text that reads as a number in any notation (an exponent, digits beyond a
// double) too large for `column` of `table`; nullopt for anything else. For
// a box whose text is read as a number, where the other checks are its own.
std::optional<std::string> number_range_problem(Database& db, const std::string& table, const std::string& column,
                                                const std::string& text, const std::string& caption);

// Shown when the 优惠金额 box holds something that is not a number.
inline constexpr const char* discount_not_number_message = "优惠金额不是数字，请重新核对！";

// Shown when the receipt discount is more than the document it is taken off.
inline constexpr const char* discount_above_total_message = "优惠金额不能大于单据总额，请重新核对！";

// What is wrong with a receipt discount taken off a document of `total`: no
// number (discount_not_number_message), below zero, or above the total (the
// customer would end up owed money); nullopt when it is sound.
std::optional<std::string> receipt_discount_problem(const std::string& text, double total);

} // namespace saleslib
