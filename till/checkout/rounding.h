// The rounding window "销售抹零" without the window: it shows the amount due
// before any rounding, takes the rounding amount (抹零) and shows the amount
// due after it. Amounts are plain numbers with 2 decimals. Everything it
// shows is derived from PaymentState when it opens, so reopening it after a
// rounding shows that rounding, ready to be replaced.
#pragma once

#include <string>

namespace till {

struct PaymentState;

struct RoundingForm {
    std::string 销售抹零标签3 = "0.00";    // amount due before any rounding
    std::string 销售抹零编辑框1 = "0.00";  // rounding amount
    std::string 销售抹零标签6 = "0.00";    // amount due after rounding
};

// before = receivable_total + rounding_amount (empty counts as 0); the box
// holds the current rounding; the amount after follows from both.
RoundingForm open_rounding(const PaymentState& state);

// The box changed (the form holds the new text): 销售抹零标签6 = before - box,
// with 2 decimals. Runs on every keystroke.
void rounding_box_changed(RoundingForm& form);

enum class RoundingCheck { Accepted, BelowZero, AboveAmount, NotNumber };

// OK: the box's number with 2 decimals becomes rounding_amount. A box that
// holds no amount (common::read_typed_money: "抹零金额不是数字，请重新核对！"
// or the money column's range message) is never read as 0; a rounding
// below zero would raise the amount due and one above the amount before
// rounding would make it negative: all are refused with a message and
// rounding_amount keeps its value.
RoundingCheck confirm_rounding(const RoundingForm& form, PaymentState& state);

} // namespace till
