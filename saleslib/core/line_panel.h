// The line panel of the sales document windows: the boxes above a line grid
// in which goods, spec, unit, price, price per small unit, total weight, the
// extra amount 其他 and the amount of one line are entered before the line
// goes into the grid. Its arithmetic runs here without a display, over the
// boxes' texts; the windows differ only in the data of their variant.
//
// F is the number of small units in one package of the goods and spec
// (units_per_package): 总重量 = 数量 x F and 单价 = 单价/kg x F. A factor
// that is zero (no goods chosen yet) never divides.
#pragma once

#include <string>
#include <vector>

namespace platform::ui { class ListModel; }

namespace saleslib {

// The panel's figures as its boxes show them.
struct LineFigures {
    std::string 数量;
    std::string 单价;
    std::string kg单价; // 单价/kg
    std::string 其他;   // an extra amount added once to the line amount
    std::string 金额;
    std::string 总重量;
};

enum class LinePanelKind { order, delivery, exchange, wizard, sales_return, quotation, sample, transfer };

// What one window's panel does differently; the windows' own copies of the
// routines became these fields.
struct LinePanelVariant {
    LinePanelKind kind;
    const char* warehouse_box;       // the stock line's warehouse (hidden)
    const char* small_unit_box;      // the small unit behind 总重量
    const char* keep_box;            // "加入后不置空"
    const char* stock_lines_button;  // right of 规格: the goods' stock lines
    const char* spec_button;         // right of that: the standard specs
    const char* import_key;          // the data-import settings key
    bool pick_goods_sets_unit;       // the goods picker's part 4 goes into 单位
    bool pick_spec_checks_reply;     // the spec picker's first part must be 1 or more
    bool expiry_check;               // a line that expires today or earlier is not added
    bool asks_for_spec;              // a line without 规格 asks for a stock line, then a standard spec
    bool discount_box;               // 编辑框3 follows the grid's discount total
    bool import_prices;              // imported rows get a price and a unit
    int kg_entry_price_decimals;     // 单价 from a typed kg price: -1 the price column's decimals
    int quote_kg_price_decimals;     // the quoted kg price as returned (-1) or with at least these decimals
    bool edit_weighs_every_row;      // a row edit recomputes 总重量 of every row
    bool total_from_grid_on_recompute;  // the panel recompute also sums the grid into the total
    // The button that takes a price from the customer's quotes ("" none: the
    // return's window names its take-over button so and has no quotes).
    const char* quote_button = "按钮3";
};

const LinePanelVariant& line_panel_variant(LinePanelKind kind);

// The panel recompute after a key-in and after the lookups: 总重量 := 数量 x F;
// a zero 单价 is taken from a non-zero kg price (x F, 3 decimals); else a zero kg price
// from 单价 / F (3 decimals) when F is above zero and below 100000;
// 金额 := 单价 x 数量 + 其他.
void recompute_line_figures(LineFigures& figures, double factor);

// The key-in of each figure box, then the recompute.
void quantity_typed(LineFigures& figures, double factor);
void other_typed(LineFigures& figures, double factor);
void unit_price_typed(LineFigures& figures, double factor);
void kg_price_typed(LineFigures& figures, double factor, const LinePanelVariant& variant);
void total_weight_typed(LineFigures& figures, double factor);
// The product sales window's boxes when the focus leaves them: 数量 gives
// 总重量 := 数量 x F; a kg price gives 单价 := kg单价 x F with 3 decimals
// (unchanged while F is zero), then the recompute. (单价 and 总重量 leave as
// they are typed: unit_price_typed, total_weight_typed.)
void quantity_left(LineFigures& figures, double factor);
void kg_price_left(LineFigures& figures, double factor);

// A price taken from the customer's quotes (an empty price: nothing chosen,
// nothing changes): 单价 with 2 to 3 decimals, the kg price as the variant keeps it,
// the missing one of the two derived, then the recompute.
void quoted_price_taken(LineFigures& figures, double factor, const std::string& price, const std::string& kg_price,
                        const LinePanelVariant& variant);

// Before a line goes into the grid: an empty or zero 单价 becomes "0", and
// 数量, 单价, 其他 and kg单价 are written back as plain number text, 单价 and
// kg单价 rounded to the price columns' 3 decimals and 其他 to its 2, as a
// save stores them; the amount follows from them.
void settle_line_figures(LineFigures& figures, double factor);

// Whether the panel holds a line to add: goods chosen and a non-zero quantity.
bool line_can_be_added(const std::string& item_number, const LineFigures& figures);

// Every row's 金额 := 单价 x 数量 (+ 其他 when `with_other`) with 2 decimals;
// the 金额 column is widened to its texts, never narrowed; the sum of 金额.
double recompute_grid_amounts(platform::ui::ListModel& grid, bool with_other = true);

// The columns whose cells the sales grids write back as plain numbers.
const std::vector<std::string>& line_number_columns();

} // namespace saleslib
