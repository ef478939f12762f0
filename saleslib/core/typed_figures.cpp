/*
 * Validates the figures that clerks type and returns the message to show, or nullopt.
 * number_problem checks the parse, the sign rule and the column's DECIMAL limits, in that order;
 * number_range_problem keeps only the limit check; receipt_discount_problem compares money rounded
 * to cents.
 */
#include "saleslib/core/typed_figures.h"

#include "common/column_limits.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

namespace saleslib {

namespace {

using platform::text::read_typed_figure;
using platform::text::TypedFigure;

// A whole text that reads as a number in any notation: its value
// (infinite beyond a double); nullopt for anything else.
std::optional<double> number_in_any_notation(const std::string& text) {
    const TypedFigure figure = read_typed_figure(text);
    // Plain numbers and other notations both count, so a value too large for the strict parse
    // still yields its value for the range message.
    if (figure.kind == TypedFigure::Kind::number || figure.kind == TypedFigure::Kind::notation) return figure.value;
    return std::nullopt;
}

} // namespace

bool is_number_text(const std::string& text) {
    // Blank text counts as a number, since a blank cell reads as 0.
    return platform::text::trim(text).empty() || platform::text::typed_number(text).has_value();
}

std::optional<std::string> number_problem(Database& db, const std::string& table, const std::string& column,
                                          const std::string& text, NumberRule rule, const std::string& caption) {
    const std::string& name = caption.empty() ? column : caption;
    const bool empty = platform::text::trim(text).empty();
    // Blank text becomes 0 and still goes through the rule checks, so a blank quantity under
    // above_zero is refused as not above zero.
    const std::optional<double> typed = empty ? std::optional<double>(0) : platform::text::typed_number(text);
    if (!typed) {
        // A number too large for any box (an exponent, more digits than a
        // double holds) is told as too large, not as no number.
        if (const std::optional<double> huge = number_in_any_notation(text))
            if (std::string beyond = common::number_beyond_column(name, *huge, db.column_shape(table, column));
                !beyond.empty())
                return beyond;
        // Text that is no number, and a huge value that still fits the column, both end here.
        return name + "不是数字，请重新核对！";
    }
    if (rule == NumberRule::above_zero && !platform::text::above_zero(*typed)) return name + "必须大于零，请重新核对！";
    if (rule == NumberRule::at_least_zero && platform::text::below_zero(*typed))
        return name + "不能小于零，请重新核对！";
    // The limit check runs last, on the original text, so the sign messages take precedence.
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

std::optional<std::string> receipt_discount_problem(const std::string& text, double total) {
    const common::TypedMoney typed = common::read_typed_money("优惠金额", text);
    // On a parse failure the money reader's own problem text is returned.
    if (!typed.value) return typed.problem;
    // Both sides are rounded to two places before the comparison, so a discount of 10.004 against
    // a total of 10.00 passes, while 10.01 is refused.
    const double discount = platform::text::round_half_away(*typed.value, 2);
    if (platform::text::below_zero(discount)) return std::string("优惠金额不能小于零，请重新核对！");
    if (platform::text::above_zero(discount - platform::text::round_half_away(total, 2)))
        return std::string(discount_above_total_message);
    return std::nullopt;
}

} // namespace saleslib
