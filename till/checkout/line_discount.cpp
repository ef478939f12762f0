#include "till/checkout/line_discount.h"

#include "till/checkout/line_edits.h"

#include "common/column_limits.h"
#include "common/messages.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <cmath>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::to_number;

// A price, discount or quantity box's amount as typed; nullopt when it
// holds none, which is never read as 0.
std::optional<double> typed_amount(const std::string& text) { return common::read_typed_money("", text).value; }

// A unit price as the grid shows it: 2 decimals at least, the price
// columns' 3 at most.
std::string price_text(double price) { return platform::text::shown_text(price, 2, common::price_decimals); }

// The same for the unit price, which is never below zero.
std::optional<double> typed_price(const std::string& text) {
    const std::optional<double> price = typed_amount(text);
    if (price && platform::text::below_zero(*price)) return std::nullopt;
    return price;
}

// A box's figure as the box reads it.
std::optional<double> box_figure(const LineDiscountForm& form, DiscountBox box) {
    switch (box) {
    case DiscountBox::UnitPrice: return typed_price(form.box(box));
    case DiscountBox::Rate: return read_discount_rate(form.box(box));
    case DiscountBox::Discount: return typed_amount(form.box(box));
    case DiscountBox::Quantity: break;
    }
    return read_unsigned_figure(form.box(box));
}

} // namespace

std::string& LineDiscountForm::box(DiscountBox which) {
    switch (which) {
    case DiscountBox::UnitPrice: return 修改折扣编辑框1;
    case DiscountBox::Rate: return 修改折扣编辑框2;
    case DiscountBox::Discount: return 修改折扣编辑框3;
    case DiscountBox::Quantity: break;
    }
    return 修改折扣编辑框4;
}

const std::string& LineDiscountForm::box(DiscountBox which) const {
    return const_cast<LineDiscountForm*>(this)->box(which);
}

std::string discount_rate_text(double discount, double unit_price) {
    // A price of 0 leaves nothing to take a share of: the line is at its
    // full (zero) price.
    if (platform::text::is_zero(unit_price)) return money_text(1);
    return money_text(discount / unit_price + 1);
}

std::string discount_from_rate_text(double unit_price, double rate) { return money_text(unit_price * (rate - 1)); }

LineDiscountForm open_line_discount(const platform::ui::ListModel& grid) {
    LineDiscountForm form;
    form.discount_window_loading = 1;
    const int row = grid.current_row();
    if (row < 0 || row >= grid.row_count()) return form;
    form.row = row;
    form.修改折扣标签3 = grid.cell(row, "商品名称");
    form.修改折扣编辑框1 = grid.cell(row, "单价");
    form.修改折扣编辑框3 = grid.cell(row, "折扣");
    form.修改折扣编辑框2 = discount_rate_text(to_number(form.修改折扣编辑框3), to_number(form.修改折扣编辑框1));
    form.修改折扣标签8 = grid.cell(row, "数量");
    form.修改折扣编辑框4 = form.修改折扣标签8;
    return form;
}

void line_discount_box_focused(LineDiscountForm& form, DiscountBox box) { form.marker(box) = edit_marker; }

void line_discount_box_left(LineDiscountForm& form, DiscountBox box) {
    form.marker(box).clear();
    const std::optional<double> typed = box_figure(form, box);
    if (!typed) return;
    form.box(box) = box == DiscountBox::UnitPrice ? price_text(*typed) : money_text(*typed);
}

std::optional<double> read_discount_rate(const std::string& text) { return read_unsigned_figure(text); }

void line_discount_box_changed(LineDiscountForm& form, DiscountBox box) {
    if (form.discount_window_loading != 0 || form.marker(box) != edit_marker) return;
    // Worked out only from boxes that hold their figure: text is never read as 0.
    const std::optional<double> price = typed_price(form.修改折扣编辑框1);
    switch (box) {
    case DiscountBox::UnitPrice:
    case DiscountBox::Discount:
        if (const std::optional<double> discount = typed_amount(form.修改折扣编辑框3); price && discount)
            form.修改折扣编辑框2 = discount_rate_text(*discount, *price);
        break;
    case DiscountBox::Rate:
        if (const std::optional<double> rate = read_discount_rate(form.修改折扣编辑框2); price && rate)
            form.修改折扣编辑框3 = discount_from_rate_text(*price, *rate);
        break;
    case DiscountBox::Quantity: form.quantity_changed = true; break;
    }
}

DiscountBox line_discount_box_above(DiscountBox box) {
    return box == DiscountBox::UnitPrice ? box : static_cast<DiscountBox>(static_cast<int>(box) - 1);
}

DiscountBox line_discount_box_below(DiscountBox box) {
    return box == DiscountBox::Quantity ? box : static_cast<DiscountBox>(static_cast<int>(box) + 1);
}

std::optional<LineDiscountRefusal> line_discount_refusal(const LineDiscountForm& form) {
    // A price or discount that is no amount would be read as 0 (the line
    // given away or its discount lost).
    const common::TypedMoney price = common::read_typed_money("单价", form.修改折扣编辑框1);
    if (!price.value) return LineDiscountRefusal{DiscountBox::UnitPrice, price.problem};
    if (platform::text::below_zero(*price.value))
        return LineDiscountRefusal{DiscountBox::UnitPrice, "单价不能小于零，请重新核对！"};
    const common::TypedMoney discount = common::read_typed_money("折扣", form.修改折扣编辑框3);
    if (!discount.value) return LineDiscountRefusal{DiscountBox::Discount, discount.problem};
    // A rate that is no number would be read as 0 (the line given away), and
    // one below 0 would make the line pay the customer.
    // A discount deeper than the price is such a rate too.
    const bool below_zero = *price.value + *discount.value < -platform::text::zero_tolerance;
    if (!read_discount_rate(form.修改折扣编辑框2) || below_zero)
        return LineDiscountRefusal{DiscountBox::Rate, discount_rate_refused};
    if (form.quantity_changed && !read_quantity(form.修改折扣编辑框4))
        return LineDiscountRefusal{DiscountBox::Quantity, quantity_refused};
    return std::nullopt;
}

bool apply_line_discount(const LineDiscountForm& form, platform::ui::ListModel& grid) {
    if (form.row < 0 || form.row >= grid.row_count()) return true;
    if (const std::optional<LineDiscountRefusal> refused = line_discount_refusal(form)) {
        common::show_message(refused->message, common::message_warning);
        return false;
    }
    // The price with every digit its column holds (9.999 stays 9.999).
    grid.set_cell(form.row, "单价", price_text(*typed_amount(form.修改折扣编辑框1)));
    grid.set_cell(form.row, "折扣", money_text(*typed_amount(form.修改折扣编辑框3)));
    if (form.quantity_changed) grid.set_cell(form.row, "数量", money_text(*read_quantity(form.修改折扣编辑框4)));
    return true;
}

} // namespace till
