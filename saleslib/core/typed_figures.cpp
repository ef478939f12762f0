#include "saleslib/core/typed_figures.h"

#include "common/column_limits.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

#include <charconv>
#include <cmath>

namespace saleslib {

namespace {

// A whole text that reads as a number in any notation (digits, a point,
// an exponent), infinite when it is beyond a double; nullopt for anything else.
std::optional<double> number_in_any_notation(const std::string& text) {
    const std::string trimmed = platform::text::trim(text);
    if (trimmed.empty()) return std::nullopt;
    for (const char c : trimmed)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
    const char* first = trimmed.data();
    if (*first == '+') ++first;
    const char* last = trimmed.data() + trimmed.size();
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (end != last) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too small to hold is no figure anyone types; too large is.
        const std::size_t exponent = trimmed.find_first_of("eE");
        if (exponent != std::string::npos && exponent + 1 < trimmed.size() && trimmed[exponent + 1] == '-')
            return std::nullopt;
        return *first == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

} // namespace

bool is_number_text(const std::string& text) {
    return platform::text::trim(text).empty() || platform::text::typed_number(text).has_value();
}

std::optional<std::string> number_problem(Database& db, const std::string& table, const std::string& column,
                                          const std::string& text, NumberRule rule, const std::string& caption) {
    const std::string& name = caption.empty() ? column : caption;
    const bool empty = platform::text::trim(text).empty();
    const std::optional<double> typed = empty ? std::optional<double>(0) : platform::text::typed_number(text);
    if (!typed) {
        // A number too large for any box (an exponent, more digits than a
        // double holds) is told as too large, not as no number.
        if (const std::optional<double> huge = number_in_any_notation(text))
            if (std::string beyond = common::number_beyond_column(name, *huge, db.column_shape(table, column));
                !beyond.empty())
                return beyond;
        return name + "不是数字，请重新核对！";
    }
    if (rule == NumberRule::above_zero && !platform::text::above_zero(*typed)) return name + "必须大于零，请重新核对！";
    if (rule == NumberRule::at_least_zero && platform::text::below_zero(*typed))
        return name + "不能小于零，请重新核对！";
    if (std::string beyond = common::beyond_column_limit(db, table, column, name, text); !beyond.empty()) return beyond;
    return std::nullopt;
}

std::optional<std::string> number_range_problem(Database& db, const std::string& table, const std::string& column,
                                                const std::string& text, const std::string& caption) {
    const std::optional<double> number = number_in_any_notation(text);
    if (!number) return std::nullopt;
    std::string beyond = common::number_beyond_column(caption, *number, db.column_shape(table, column));
    if (beyond.empty()) return std::nullopt;
    return beyond;
}

bool discount_is_number(const std::string& text) { return is_number_text(text); }

std::optional<std::string> receipt_discount_problem(const std::string& text, double total) {
    if (!discount_is_number(text)) return std::string(discount_not_number_message);
    const double discount = platform::text::round_half_away(platform::text::to_number(text), 2);
    if (platform::text::below_zero(discount)) return std::string("优惠金额不能小于零，请重新核对！");
    if (platform::text::above_zero(discount - platform::text::round_half_away(total, 2)))
        return std::string(discount_above_total_message);
    return std::nullopt;
}

} // namespace saleslib
