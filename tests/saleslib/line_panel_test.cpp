// The line panel's arithmetic per window variant and the grid recompute,
// on plain texts and lists.
#include "platform/ui/core/list_model.h"
#include "saleslib/core/line_panel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace saleslib;

// The four variants are looked up once for the whole file; the kg-price and quoted-price steps
// take one of them, and the quoted-price test shows how they differ: order keeps a quoted kg price
// of 3.0861 as given, while delivery stores it as 3.086.
const LinePanelVariant& order_panel = line_panel_variant(LinePanelKind::order);
const LinePanelVariant& delivery_panel = line_panel_variant(LinePanelKind::delivery);
const LinePanelVariant& exchange_panel = line_panel_variant(LinePanelKind::exchange);
const LinePanelVariant& wizard_panel = line_panel_variant(LinePanelKind::wizard);

// One table row: the key-in step to run, the six figures before it, the unit factor passed to it,
// and the six figures it must leave. A std::function lets plain step functions and variant-bound
// lambdas share one table.
struct FigureCase {
    const char* what;
    std::function<void(LineFigures&, double)> step;
    LineFigures given;
    double factor;
    LineFigures expected;
};

// All six figures are compared as texts, so formatting counts: "2.5" and "2.50" fail as different
// values. Each failure carries the case's description.
void expect_figures(const LineFigures& got, const LineFigures& want, const char* what) {
    EXPECT_EQ(got.数量, want.数量) << what;
    EXPECT_EQ(got.单价, want.单价) << what;
    EXPECT_EQ(got.kg单价, want.kg单价) << what;
    EXPECT_EQ(got.其他, want.其他) << what;
    EXPECT_EQ(got.金额, want.金额) << what;
    EXPECT_EQ(got.总重量, want.总重量) << what;
}

TEST(LinePanel, EachKeyInAndRecomputeGivesTheFiguresTheVariantShows) {
    // Binds a variant into the two-argument step form. The inner lambda holds the variant by
    // reference, so the variant must outlive it; the file-scope references above do.
    const auto kg_typed = [](const LinePanelVariant& variant) {
        return [&variant](LineFigures& f, double factor) { kg_price_typed(f, factor, variant); };
    };
    // Worked from the first case: kg单价 12.5 x factor 20 gives 单价 250. 金额 is 2 x 250 + 其他 3 = 503,
    // with 其他 added once. 总重量 is 数量 2 x factor 20 = 40.
    const FigureCase cases[] = {
        // 数量, 单价, kg单价, 其他, 金额, 总重量
        {"a kg price gives the unit price",
         recompute_line_figures,
         {"2", "0", "12.5", "3", "", ""},
         20,
         {"2", "250", "12.5", "3", "503", "40"}},
        {"a unit price gives the kg price",
         recompute_line_figures,
         {"2", "100", "", "", "", ""},
         20,
         {"2", "100", "5", "", "200", "40"}},
        {"the kg price is rounded to 3 decimals",
         recompute_line_figures,
         {"1", "10", "", "", "", ""},
         3,
         {"1", "10", "3.333", "", "10", "3"}},
        {"no kg price for a factor of 100000",
         recompute_line_figures,
         {"1", "100", "", "", "", ""},
         100000,
         {"1", "100", "", "", "100", "100000"}},
        {"no goods yet: nothing divides",
         unit_price_typed,
         {"1", "100", "", "", "", ""},
         0,
         {"1", "100", "", "", "100", "0"}},
        {"a typed price replaces the kg price",
         unit_price_typed,
         {"2", "30", "9", "", "", ""},
         4,
         {"2", "30", "7.5", "", "60", "8"}},
        // A price worked out is kept to the 3 decimals its column stores.
        {"order: kg price x F with the price column's 3 decimals",
         kg_typed(order_panel),
         {"1", "", "1.23456", "", "", ""},
         3,
         {"1", "3.704", "1.23456", "", "3.704", "3"}},
        {"a kg price gives the unit price with 3 decimals",
         recompute_line_figures,
         {"1", "0", "1.23456", "", "", ""},
         3,
         {"1", "3.704", "1.23456", "", "3.704", "3"}},
        {"delivery: kg price x F with 3 decimals",
         kg_typed(delivery_panel),
         {"1", "", "1.23456", "", "", ""},
         3,
         {"1", "3.704", "1.23456", "", "3.704", "3"}},
        {"exchange: as the delivery",
         kg_typed(exchange_panel),
         {"1", "", "1.23456", "", "", ""},
         3,
         {"1", "3.704", "1.23456", "", "3.704", "3"}},
        {"wizard: a kg price typed, x F with 3 decimals",
         kg_typed(wizard_panel),
         {"1", "", "1.23456", "", "", ""},
         3,
         {"1", "3.704", "1.23456", "", "3.704", "3"}},
        {"wizard: a kg price left, x F with 3 decimals",
         kg_price_left,
         {"1", "", "1.23456", "", "", ""},
         3,
         {"1", "3.704", "1.23456", "", "3.704", "3"}},
        {"wizard: a kg price left without factor keeps the price",
         kg_price_left,
         {"2", "6", "7", "", "", ""},
         0,
         {"2", "6", "7", "", "12", "0"}},
        {"wizard: the quantity left gives the weight only",
         quantity_left,
         {"3", "5", "", "", "", ""},
         5,
         {"3", "5", "", "", "", "15"}},
        {"no factor: the kg price is the price",
         kg_typed(order_panel),
         {"2", "", "7", "", "", ""},
         0,
         {"2", "7", "7", "", "14", "0"}},
        {"a weight gives the quantity",
         total_weight_typed,
         {"", "5", "", "1", "", "12"},
         4,
         {"3", "5", "1.25", "1", "16", "12"}},
        {"a weight without factor keeps the quantity",
         total_weight_typed,
         {"2", "5", "", "", "", "12"},
         0,
         {"2", "5", "", "", "10", "12"}},
        {"其他 is added once, not per unit",
         other_typed,
         {"4", "2.5", "1", "1.5", "", ""},
         1,
         {"4", "2.5", "1", "1.5", "11.5", "4"}},
    };
    // Each case starts from a fresh copy of its given figures, so no step sees the result of an
    // earlier case.
    for (const FigureCase& c : cases) {
        LineFigures figures = c.given;
        c.step(figures, c.factor);
        expect_figures(figures, c.expected, c.what);
    }
}

// The quote's price and kg price are applied through the variant, and the amount and weight follow
// from the quantity. In the order case, 2 x 12.345 = 24.69 and 2 x 4 = 8.
TEST(LinePanel, AQuotedPriceIsTakenAsTheVariantKeepsItAndNothingChosenChangesNothing) {
    LineFigures order{"2", "9", "1", "", "18", "2"};
    // An empty price and an empty kg price leave all six figures exactly as they were, including
    // the amount and weight.
    quoted_price_taken(order, 4, "", "", order_panel);
    expect_figures(order, {"2", "9", "1", "", "18", "2"}, "nothing chosen");

    quoted_price_taken(order, 4, "12.345", "3.0861", order_panel);
    expect_figures(order, {"2", "12.345", "3.0861", "", "24.69", "8"}, "order");

    LineFigures delivery{"2", "9", "1", "", "18", "2"};
    // Same quote as the order case, but the delivery variant rounds the kg price to 3 decimals:
    // 3.0861 becomes 3.086.
    quoted_price_taken(delivery, 4, "12.345", "3.0861", delivery_panel);
    expect_figures(delivery, {"2", "12.345", "3.086", "", "24.69", "8"}, "delivery");

    // A quote without a price per small unit: it is derived.
    LineFigures derived{"1", "", "", "", "", ""};
    // A kg price of "0" is derived from the price: 10 / factor 4 = 2.5. The price itself is shown
    // as "10.00".
    quoted_price_taken(derived, 4, "10", "0", order_panel);
    expect_figures(derived, {"1", "10.00", "2.5", "", "10", "4"}, "derived");
}

TEST(LinePanel, ALineNeedsGoodsAndAQuantityAndIsSettledToPlainNumbers) {
    // With no goods number, a line is refused however good its figures. A quantity as small as
    // 0.00000001 also refuses it. A blank price does not.
    EXPECT_FALSE(line_can_be_added("", {"1", "2", "", "", "", ""}));
    EXPECT_FALSE(line_can_be_added("G1", {"0.00000001", "2", "", "", "", ""}));
    EXPECT_TRUE(line_can_be_added("G1", {"0.5", "", "", "", "", ""}));

    LineFigures figures{"3.50", "", "", "abc", "", ""};
    // Settling turns blanks and non-numbers such as "abc" into "0" and trims "3.50" to "3.5". The
    // weight is 3.5 x factor 2 = 7.
    settle_line_figures(figures, 2);
    expect_figures(figures, {"3.5", "0", "0", "0", "0", "7"}, "settled");

    // Into the grid with the digits a save stores, the amount from them.
    LineFigures digits{"2", "9.9996", "1.23456", "0.125", "", ""};
    // Each figure is rounded to its column's digits first: 9.9996 becomes 10, 1.23456 becomes
    // 1.235, and 0.125 becomes 0.13. The amount is then worked from the rounded values, 2 x 10 +
    // 0.13 = 20.13, not from 9.9996.
    settle_line_figures(digits, 2);
    expect_figures(digits, {"2", "10", "1.235", "0.13", "20.13", "4"}, "to the columns' digits");
}

// Builds a grid with a leading "*" column, then the given titles. Rows are titled "1", "2", and so
// on, and cells are set by index shifted by one to skip "*".
platform::ui::ListModel line_grid(const std::vector<std::vector<std::string>>& rows,
                                  const std::vector<std::string>& titles) {
    platform::ui::ListModel grid;
    grid.add_column({"*"});
    for (const std::string& title : titles) grid.add_column({title});
    for (const auto& cells : rows) {
        const int row = grid.add_row(std::to_string(grid.row_count() + 1));
        for (std::size_t c = 0; c < cells.size(); ++c) grid.set_cell(row, static_cast<int>(c) + 1, cells[c]);
    }
    return grid;
}

std::vector<std::string> column(const platform::ui::ListModel& grid, const std::string& title) {
    std::vector<std::string> cells;
    // Reads every row's cell under the given title, looking the column up by its title.
    for (int row = 0; row < grid.row_count(); ++row) cells.push_back(grid.cell(row, grid.column_index(title)));
    return cells;
}

TEST(LinePanel, TheGridAmountsAreUnitPriceTimesQuantityPlusTheLinesOther) {
    platform::ui::ListModel grid =
        line_grid({{"2", "3.333", "1"}, {"1", "0.005", ""}, {"x", "4", "2"}}, {"数量", "单价", "其他"});
    grid.add_column({"金额"});
    // Row 1 is 2 x 3.333 = 6.666, stored as 6.67, plus 其他 1 = 7.67. Row 2 is 0.005, shown as 0.01.
    // Row 3's quantity "x" counts as 0, leaving only 其他 2. The returned total sums the two-decimal
    // amounts.
    EXPECT_DOUBLE_EQ(recompute_grid_amounts(grid), 7.67 + 0.01 + 2);
    EXPECT_EQ(column(grid, "金额"), (std::vector<std::string>{"7.67", "0.01", "2.00"}));
    // With false, 其他 is left out: 6.67, 0.01 and 0.00, and the total drops the two 其他 values.
    EXPECT_DOUBLE_EQ(recompute_grid_amounts(grid, false), 6.67 + 0.01);
    EXPECT_EQ(column(grid, "金额"), (std::vector<std::string>{"6.67", "0.01", "0.00"}));
}

} // namespace
