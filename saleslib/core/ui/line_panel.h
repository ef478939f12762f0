// The line panel's widgets: the boxes above a line grid in which one line
// of goods is entered (by name, barcode or picker, with its stock row,
// spec and figures) before it goes into the grid 框. Its arithmetic runs
// without a display in saleslib/core/line_panel.h; the document windows
// build the panel of their variant from here, and the record windows
// (requirements, maintenance parts) take their goods entry and grid from
// here too.
#pragma once

#include "saleslib/core/line_panel.h"
#include "saleslib/core/ui/control_kit.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace platform::db { class Database; }
namespace platform::ui { class ListView; }

namespace saleslib {

class SalesWindowFrame;

// The line grid of the sales document windows (after the mark column "*"),
// and the columns it keeps hidden (width 0) whatever the view is told.
const std::vector<const char*>& sales_line_columns();
const std::vector<const char*>& sales_line_hidden_columns();

// The boxes of the line panel bound 402001..402016, in binding order.
const std::vector<std::pair<const char*, const char*>>& line_panel_bindings();
// The line panel's controls of a variant: those bound, the small unit, the
// batch dates and the keep-after-adding check box.
std::vector<ControlSpec> line_panel_controls(const LinePanelVariant& variant);

// A panel's line grid 框 on `parent`, tagged `tag`: the mark column "*",
// then a column a title, `width(title)` wide.
platform::ui::ListView* make_line_grid(QWidget* parent, const std::string& tag, const std::vector<const char*>& titles,
                                       const std::function<int(const std::string&)>& width);

// Goods found through the text typed into a panel's box (智能输入): the
// goods number, the text, and the goods row [ID] the clerk took.
struct TypedGoods {
    std::string item;
    std::string typed;
    long long row = 0;
};

// Enter in a panel's goods box `source` (编号 and 名称 are the panel's goods
// boxes). A barcode box (refuse_unknown false) looks goods up only while
// the panel shows none; a name that finds no goods is refused with a
// message and its box emptied. When nothing was found the box keeps the focus.
std::optional<TypedGoods> goods_typed(SalesWindowFrame& window, const char* source, bool refuse_unknown);

// The stock row the clerk takes for the goods in 分仓详细商品选择: its [ID],
// barcode, spec and warehouse; nullopt when none was taken.
struct StockLine {
    long long row = 0;
    std::string barcode, spec, warehouse;
};
std::optional<StockLine> pick_stock_line(platform::db::Database& db, const std::string& item, const std::string& typed);

} // namespace saleslib
