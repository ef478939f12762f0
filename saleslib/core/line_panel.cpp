/*
 * Panel variants for each kind of sales window, plus the arithmetic of one sales line's figures,
 * all held as text. Each handler named after a field reacts to that field being typed or left: it
 * first derives what follows from that field, then usually calls recompute_line_figures.
 * recompute_line_figures sets 总重量 to 数量 times the factor, fills a missing 单价 or kg单价 from the
 * other, and works out 金额 as 单价 times 数量 plus 其他. recompute_grid_amounts does the same amount
 * arithmetic for every row of a grid, at two decimals. Callers pass the same factor to every
 * handler of a line.
 */
#include "saleslib/core/line_panel.h"

#include "common/column_limits.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <algorithm>
#include <utility>

namespace saleslib {

namespace {

using platform::text::fixed_text;
using platform::text::is_zero;
using platform::text::number_text;
using platform::text::to_number;

// The largest factor a kg price is still derived from: beyond it the goods
// have no meaningful small unit.
constexpr double largest_kg_factor = 100000;

bool kg_factor_usable(double factor) {
    // The factor must lie strictly between zero and largest_kg_factor, by the text library's zero
    // tolerance.
    return platform::text::above_zero(factor) && platform::text::below_zero(factor - largest_kg_factor);
}

std::string rounded(double value, int decimals) {
    // A negative decimal count means no rounding at all, only plain number text.
    return decimals < 0 ? number_text(value) : number_text(platform::text::round_half_away(value, decimals));
}

// The steps after 数量 and F are known: the missing price, then the amount.
void derive_price_and_amount(LineFigures& figures, double factor) {
    // Traced with a factor of 4: 单价 0 and kg单价 2.5 give 单价 10, while 单价 12 and kg单价 0 give kg单价 3.
    // When both are filled, neither one changes.
    const double price = to_number(figures.单价);
    const double kg = to_number(figures.kg单价);
    // A price worked out is kept to the digits its column stores, so the
    // line shows what it reads back.
    if (is_zero(price) && !is_zero(kg)) figures.单价 = rounded(kg * factor, common::price_decimals);
    else if (is_zero(kg) && !is_zero(price) && kg_factor_usable(factor)) figures.kg单价 = rounded(price / factor, 3);
    // Without the float's noise: 0.1 x 13 shows 1.3, not 1.3000000000000003.
    figures.金额 = rounded(to_number(figures.单价) * to_number(figures.数量) + to_number(figures.其他), 6);
}

} // namespace

// Each variant is a function-local static built on the first call, so the returned reference stays
// valid for the whole run.
const LinePanelVariant& line_panel_variant(LinePanelKind kind) {
    static const LinePanelVariant order{LinePanelKind::order,
                                        "编辑框3",
                                        "编辑框4",
                                        "选择框1",
                                        "按钮5",
                                        "按钮2",
                                        "Vasalesd",
                                        true,
                                        true,
                                        false,
                                        true,
                                        false,
                                        true,
                                        -1,
                                        -1,
                                        false,
                                        true,
                                        "按钮3"};
    static const LinePanelVariant delivery{LinePanelKind::delivery,
                                           "编辑框4",
                                           "编辑框5",
                                           "选择框3",
                                           "按钮2",
                                           "按钮5",
                                           "Vasalese",
                                           false,
                                           false,
                                           true,
                                           true,
                                           true,
                                           false,
                                           3,
                                           2,
                                           true,
                                           false,
                                           "按钮3"};
    static const LinePanelVariant exchange{LinePanelKind::exchange,
                                           "编辑框4",
                                           "编辑框5",
                                           "选择框1",
                                           "按钮5",
                                           "按钮2",
                                           "Vasales",
                                           false,
                                           true,
                                           true,
                                           false,
                                           true,
                                           false,
                                           3,
                                           -1,
                                           false,
                                           true,
                                           "按钮3"};
    // The product sales window: the exchange's boxes, the goods picker's
    // unit, a typed kg price as plain number text.
    static const LinePanelVariant wizard{LinePanelKind::wizard,
                                         "编辑框4",
                                         "编辑框5",
                                         "选择框1",
                                         "按钮5",
                                         "按钮2",
                                         "Vasales",
                                         true,
                                         true,
                                         true,
                                         false,
                                         true,
                                         false,
                                         -1,
                                         -1,
                                         false,
                                         true,
                                         "按钮3"};
    // The return: goods that come back may well have expired; its discount
    // box (编辑框2) is the window's own.
    static const LinePanelVariant sales_return{LinePanelKind::sales_return,
                                               "编辑框3",
                                               "编辑框4",
                                               "选择框3",
                                               "按钮2",
                                               "按钮5",
                                               "Vasalesf",
                                               false,
                                               false,
                                               false,
                                               true,
                                               false,
                                               false,
                                               3,
                                               2,
                                               true,
                                               false,
                                               ""};
    // The quotation: goods, spec, batch and prices; no quantities, and the
    // spec buttons of its own window (按钮2 the stock lines, 按钮3 the specs).
    static const LinePanelVariant quotation{LinePanelKind::quotation,
                                            "编辑框2",
                                            "编辑框3",
                                            "选择框1",
                                            "按钮2",
                                            "按钮3",
                                            "Vasalesc",
                                            true,
                                            false,
                                            false,
                                            true,
                                            false,
                                            false,
                                            -1,
                                            -1,
                                            false,
                                            false,
                                            ""};
    // The sample delivery: the delivery's arithmetic with its own boxes
    // (编辑框2 the stock line's warehouse, 编辑框3 the small unit).
    static const LinePanelVariant sample{LinePanelKind::sample,
                                         "编辑框2",
                                         "编辑框3",
                                         "选择框1",
                                         "按钮2",
                                         "按钮5",
                                         "Vasalesg",
                                         false,
                                         false,
                                         true,
                                         true,
                                         false,
                                         true,
                                         3,
                                         2,
                                         false,
                                         false,
                                         "按钮3"};
    // The transfer delivery: no customer, so no quotes; a running total, and
    // a row edit weighs every row again.
    static const LinePanelVariant transfer{LinePanelKind::transfer,
                                           "编辑框1",
                                           "编辑框2",
                                           "选择框1",
                                           "按钮2",
                                           "按钮5",
                                           "Vasalesb",
                                           false,
                                           false,
                                           true,
                                           true,
                                           false,
                                           true,
                                           3,
                                           -1,
                                           true,
                                           true,
                                           ""};
    // The order variant is returned after the switch, so it is also the answer for any value
    // outside the listed kinds.
    switch (kind) {
    case LinePanelKind::sample: return sample;
    case LinePanelKind::transfer: return transfer;
    case LinePanelKind::wizard: return wizard;
    case LinePanelKind::quotation: return quotation;
    case LinePanelKind::sales_return: return sales_return;
    case LinePanelKind::delivery: return delivery;
    case LinePanelKind::exchange: return exchange;
    case LinePanelKind::order: break;
    }
    return order;
}

void recompute_line_figures(LineFigures& figures, double factor) {
    // The weight always follows the quantity here; a typed weight is only kept by
    // total_weight_typed, which skips this step.
    figures.总重量 = number_text(to_number(figures.数量) * factor);
    derive_price_and_amount(figures, factor);
}

void quantity_typed(LineFigures& figures, double factor) { recompute_line_figures(figures, factor); }
void other_typed(LineFigures& figures, double factor) { recompute_line_figures(figures, factor); }

void unit_price_typed(LineFigures& figures, double factor) {
    // The kg price is derived again from the new price, overwriting whatever it held, so
    // derive_price_and_amount then leaves both prices alone. For example, 单价 10 with a factor of 4
    // gives kg单价 2.5. With a zero factor the kg price stays as it was.
    if (!is_zero(factor)) figures.kg单价 = rounded(to_number(figures.单价) / factor, 3);
    recompute_line_figures(figures, factor);
}

void kg_price_typed(LineFigures& figures, double factor, const LinePanelVariant& variant) {
    // The derived price keeps the variant's kg-entry digits, or the price column's digits when the
    // variant gives a negative count. With a zero factor the kg text is copied as the price
    // unchanged.
    if (!is_zero(factor))
        figures.单价 =
            rounded(to_number(figures.kg单价) * factor,
                    variant.kg_entry_price_decimals < 0 ? common::price_decimals : variant.kg_entry_price_decimals);
    else figures.单价 = figures.kg单价;
    recompute_line_figures(figures, factor);
}

void total_weight_typed(LineFigures& figures, double factor) {
    // Without a factor the quantity cannot follow the weight: it stays.
    if (!is_zero(factor)) figures.数量 = number_text(to_number(figures.总重量) / factor);
    derive_price_and_amount(figures, factor);
}

void quantity_left(LineFigures& figures, double factor) {
    // Leaving the quantity box updates only the weight; the prices and the amount keep their
    // values until another handler runs.
    figures.总重量 = number_text(to_number(figures.数量) * factor);
}

void kg_price_left(LineFigures& figures, double factor) {
    // Unlike kg_price_typed, leaving the box rounds the price to 3 decimals, whatever the variant
    // says.
    if (!is_zero(factor)) figures.单价 = rounded(to_number(figures.kg单价) * factor, 3);
    recompute_line_figures(figures, factor);
}

void quoted_price_taken(LineFigures& figures, double factor, const std::string& price, const std::string& kg_price,
                        const LinePanelVariant& variant) {
    // An empty quoted price means nothing was chosen, so the line is left exactly as it was.
    if (price.empty()) return;
    // Taken with every digit the price columns hold: a quoted 9.999 stays 9.999.
    figures.单价 = platform::text::shown_text(to_number(price), 2, common::price_decimals);
    // A variant with a negative quote count takes the quoted kg price text as it stands.
    figures.kg单价 =
        variant.quote_kg_price_decimals < 0
            ? kg_price
            : platform::text::shown_text(to_number(kg_price), variant.quote_kg_price_decimals, common::price_decimals);
    recompute_line_figures(figures, factor);
}

void settle_line_figures(LineFigures& figures, double factor) {
    // A zero price becomes "0" and the quantity is rewritten as plain number text before the
    // rounding loop runs.
    if (is_zero(to_number(figures.单价))) figures.单价 = "0";
    figures.数量 = number_text(to_number(figures.数量));
    // The prices and the line's other amount with the digits their columns
    // store, so the grid shows, and the amount is worked out from, what a
    // save writes and reads back.
    for (const auto& [text, decimals] :
         {std::pair{&figures.单价, common::price_decimals}, std::pair{&figures.kg单价, common::price_decimals},
          std::pair{&figures.其他, 2}})
        *text = rounded(to_number(*text), decimals);
    recompute_line_figures(figures, factor);
}

bool line_can_be_added(const std::string& item_number, const LineFigures& figures) {
    // Any non-zero quantity passes, a negative one included; the line also needs a non-empty goods
    // number.
    return !item_number.empty() && !is_zero(to_number(figures.数量));
}

double recompute_grid_amounts(platform::ui::ListModel& grid, bool with_other) {
    const int price = grid.column_index("单价");
    const int quantity = grid.column_index("数量");
    const int other = grid.column_index("其他");
    const int amount = grid.column_index("金额");
    // Without a 金额 column the grid is not touched and 0 is returned. A missing 单价 or 数量 column
    // makes every row's product 0.
    if (amount < 0) return 0;
    double sum = 0;
    for (int row = 0; row < grid.row_count(); ++row) {
        double value = (price < 0 ? 0 : to_number(grid.cell(row, price))) *
                       (quantity < 0 ? 0 : to_number(grid.cell(row, quantity)));
        if (with_other && other >= 0) value += to_number(grid.cell(row, other));
        // Each amount is rounded to two decimals before it is added, so the sum matches the cells
        // shown: 0.1 times 3.333 is written as 0.33 and adds 0.33.
        const std::string text = fixed_text(value, 2);
        grid.set_cell(row, amount, text);
        sum += to_number(text);
    }
    const int width = grid.column_width(amount);
    // The column is widened to fit its content only when it is visible; a column of width 0 stays
    // hidden.
    if (width > 0) grid.set_column_width(amount, std::max(width, grid.content_width(amount)));
    return sum;
}

const std::vector<std::string>& line_number_columns() {
    // The columns of a sales line that hold numbers, built once and returned by reference.
    static const std::vector<std::string> columns{"单价", "数量", "其他", "金额", "单价/kg", "总重量"};
    return columns;
}

} // namespace saleslib
