#include "till/checkout/line_discount.h"

#include "till/checkout/line_edits.h"

#include "common/messages.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <cmath>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::to_number;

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
    if (box == DiscountBox::Rate && !read_discount_rate(form.box(box))) return;
    form.box(box) = money_text(to_number(form.box(box)));
}

std::optional<double> read_discount_rate(const std::string& text) {
    const std::string trimmed = platform::text::trim(text);
    int digits = 0, points = 0;
    for (char c : trimmed) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points;
        else return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    const double rate = to_number(trimmed);
    if (!std::isfinite(rate)) return std::nullopt;
    return rate;
}

void line_discount_box_changed(LineDiscountForm& form, DiscountBox box) {
    if (form.discount_window_loading != 0 || form.marker(box) != edit_marker) return;
    switch (box) {
    case DiscountBox::UnitPrice:
    case DiscountBox::Discount:
        form.修改折扣编辑框2 = discount_rate_text(to_number(form.修改折扣编辑框3), to_number(form.修改折扣编辑框1));
        break;
    case DiscountBox::Rate:
        form.修改折扣编辑框3 =
            discount_from_rate_text(to_number(form.修改折扣编辑框1), to_number(form.修改折扣编辑框2));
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

bool apply_line_discount(const LineDiscountForm& form, platform::ui::ListModel& grid) {
    if (form.row < 0 || form.row >= grid.row_count()) return true;
    // A rate that is no number would be read as 0 (the line given away), and
    // one below 0 would make the line pay the customer.
    // A discount deeper than the price is such a rate too.
    const bool below_zero =
        to_number(form.修改折扣编辑框1) + to_number(form.修改折扣编辑框3) < -platform::text::zero_tolerance;
    if (!read_discount_rate(form.修改折扣编辑框2) || below_zero) {
        common::show_message(discount_rate_refused, common::message_warning);
        return false;
    }
    if (form.quantity_changed && !check_quantity(form.修改折扣编辑框4)) return false;
    grid.set_cell(form.row, "单价", money_text(to_number(form.修改折扣编辑框1)));
    grid.set_cell(form.row, "折扣", money_text(to_number(form.修改折扣编辑框3)));
    if (form.quantity_changed) grid.set_cell(form.row, "数量", money_text(to_number(form.修改折扣编辑框4)));
    return true;
}

} // namespace till
