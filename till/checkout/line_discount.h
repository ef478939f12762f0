// The line discount window "修改折扣" without the window: the texts of its
// boxes and labels, the edit markers and the loading flag, and what each
// event does to them. The Qt window (till/checkout/ui/line_discount_window.h)
// mirrors its boxes into a LineDiscountForm and calls these routines.
//
// The boxes keep the relations the till relies on:
//   rate     = 折扣 / 单价 + 1   (1.00 when 单价 is 0: no discount to express)
//   折扣     = 单价 x (rate - 1)
// A box recomputes the others only while the cashier is editing it (its
// marker is "input") and never while the form is being filled or a key
// moves the focus, so the values the form writes start no recomputation.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace platform::ui { class ListModel; }

namespace till {

// The four boxes, in the order Up and Down walk them.
enum class DiscountBox { UnitPrice = 0, Rate = 1, Discount = 2, Quantity = 3 };

inline constexpr const char* edit_marker = "input";

struct LineDiscountForm {
    std::string 修改折扣标签3;    // item name
    std::string 修改折扣编辑框1;  // unit price
    std::string 修改折扣编辑框2;  // discount rate
    std::string 修改折扣编辑框3;  // per-unit discount (+/-)
    std::string 修改折扣标签8;    // the quantity when the window opened
    std::string 修改折扣编辑框4;  // new quantity

    std::array<std::string, 4> markers;  // "input" while the box has the focus
    int discount_window_loading = 0;
    // Set once the cashier edits the new quantity: only then is it written
    // back, so a quantity the window merely showed keeps its digits.
    bool quantity_changed = false;
    int row = -1;                         // the grid row the form was filled from

    std::string& box(DiscountBox which);
    const std::string& box(DiscountBox which) const;
    std::string& marker(DiscountBox which) { return markers[static_cast<std::size_t>(which)]; }
};

// The rate box's text for a discount and a unit price, with 2 decimals;
// "1.00" when the price is 0.
std::string discount_rate_text(double discount, double unit_price);
// The discount box's text for a unit price and a rate, with 2 decimals.
std::string discount_from_rate_text(double unit_price, double rate);

// Fills the form from the grid's current row (cell texts as they stand, the
// rate computed) and leaves discount_window_loading at 1: the window clears
// it once the rate box has the focus. No current row leaves the boxes empty.
LineDiscountForm open_line_discount(const platform::ui::ListModel& grid);

// Focus got: the box's marker is set.
void line_discount_box_focused(LineDiscountForm& form, DiscountBox box);
// Focus lost: the marker is cleared, then the box shows its number with 2
// decimals (which recomputes nothing). A rate that is no rate stays as
// typed, so that apply refuses it rather than a 0.00 read from it.
void line_discount_box_left(LineDiscountForm& form, DiscountBox box);
// The box's text changed (the form already holds the new text): the
// recomputation of the other boxes, while the box is being edited and the
// form is not loading.
void line_discount_box_changed(LineDiscountForm& form, DiscountBox box);
// The box Up / Down moves to from `box`; `box` itself at either end.
DiscountBox line_discount_box_above(DiscountBox box);
DiscountBox line_discount_box_below(DiscountBox box);

// A discount rate as typed: read_unsigned_figure's number, so at least 0;
// nullopt for anything else ("abc", "-0.5", "1e3", "0x10").
std::optional<double> read_discount_rate(const std::string& text);
// The message that refuses a rate.
inline constexpr const char* discount_rate_refused = "折扣率必须是不小于0的数字，请重新输入！";

// The first box apply refuses, with its message, in the boxes' order: a
// 单价 that is no amount (common::read_typed_money's message) or is below
// zero ("单价不能小于零，请重新核对！"), a 折扣 that is no amount, a rate
// that is no rate (see read_discount_rate; a discount above the unit price
// makes the rate negative: discount_rate_refused), a changed quantity that
// is no quantity (see read_quantity: quantity_refused). nullopt when the
// form can be applied.
struct LineDiscountRefusal {
    DiscountBox box;
    std::string message;
};
std::optional<LineDiscountRefusal> line_discount_refusal(const LineDiscountForm& form);

// Apply: the form's row gets 单价 and 折扣 from their boxes with 2 decimals,
// and 数量 with 2 decimals when the cashier changed it. The line's amount is
// the caller's (edit_sale_line recomputes it after the window closes).
// A form line_discount_refusal refuses is refused with its message: false,
// and the grid is left as it was (the window stays).
bool apply_line_discount(const LineDiscountForm& form, platform::ui::ListModel& grid);

} // namespace till
