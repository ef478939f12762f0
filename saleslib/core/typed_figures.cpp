#include "saleslib/core/typed_figures.h"

#include "common/column_limits.h"
#include "platform/text/text.h"

namespace saleslib {

bool is_number_text(const std::string& text) {
    return platform::text::trim(text).empty() || platform::text::typed_number(text).has_value();
}

std::optional<std::string> number_problem(Database& db, const std::string& table, const std::string& column,
                                          const std::string& text, NumberRule rule, const std::string& caption) {
    const std::string& name = caption.empty() ? column : caption;
    const bool empty = platform::text::trim(text).empty();
    const std::optional<double> typed = empty ? std::optional<double>(0) : platform::text::typed_number(text);
    if (!typed) return name + "不是数字，请重新核对！";
    if (rule == NumberRule::above_zero && !platform::text::above_zero(*typed)) return name + "必须大于零，请重新核对！";
    if (rule == NumberRule::at_least_zero && platform::text::below_zero(*typed))
        return name + "不能小于零，请重新核对！";
    if (std::string beyond = common::beyond_column_limit(db, table, column, name, text); !beyond.empty()) return beyond;
    return std::nullopt;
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
