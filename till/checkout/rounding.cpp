/*
 * Fills and checks the rounding form's three texts from PaymentState: open_rounding fills them,
 * rounding_box_changed recomputes the amount after rounding on each edit, and confirm_rounding
 * validates the box and writes it back. Only confirm_rounding changes PaymentState, and only when
 * it accepts. The amount before rounding adds the current rounding back, so reopening the window
 * keeps the same starting amount.
 */
#include "till/checkout/rounding.h"

#include "common/column_limits.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/sale_screen.h"

namespace till {

namespace {

using platform::text::money_text;
using platform::text::to_number;

} // namespace

RoundingForm open_rounding(const PaymentState& state) {
    RoundingForm form;
    // Example: receivable_total 95.00 with rounding_amount 5.00 gives 100.00 before rounding.
    const std::string before = money_text(to_number(state.receivable_total) + to_number(state.rounding_amount));
    form.销售抹零标签3 = before;
    form.销售抹零标签6 = before;
    form.销售抹零编辑框1 = money_text(to_number(state.rounding_amount));
    // Derives 销售抹零标签6 from the texts just set, so 100.00 - 5.00 shows 95.00.
    rounding_box_changed(form);
    return form;
}

void rounding_box_changed(RoundingForm& form) {
    // No amount in the box leaves nothing to show, never the amount less 0.
    const std::optional<double> typed = common::read_typed_money("抹零金额", form.销售抹零编辑框1).value;
    form.销售抹零标签6 = typed ? money_text(to_number(form.销售抹零标签3) - *typed) : std::string();
}

RoundingCheck confirm_rounding(const RoundingForm& form, PaymentState& state) {
    const common::TypedMoney typed = common::read_typed_money("抹零金额", form.销售抹零编辑框1);
    if (!typed.value) {
        platform::ui::prompter().message(typed.problem, "系统提示", platform::ui::MessageIcon::Information, false);
        return RoundingCheck::NotNumber;
    }
    // The check below runs on the 2-decimal value, the same value that gets stored.
    const double rounding = platform::text::round_half_away(*typed.value, 2);
    const double before = to_number(form.销售抹零标签3);
    if (platform::text::below_zero(rounding)) {
        platform::ui::prompter().message("抹零金额不能小于零！", "系统提示", platform::ui::MessageIcon::Information,
                                         false);
        return RoundingCheck::BelowZero;
    }
    // A rounding equal to the amount before is accepted and leaves 0.00 due.
    if (platform::text::above_zero(rounding - before)) {
        platform::ui::prompter().message("抹零金额不能大于应付金额！", "系统提示",
                                         platform::ui::MessageIcon::Information, false);
        return RoundingCheck::AboveAmount;
    }
    state.rounding_amount = money_text(rounding);
    return RoundingCheck::Accepted;
}

} // namespace till
