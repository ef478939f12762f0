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

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QWidget;

namespace platform::db { class Database; }
namespace platform::ui {
class ListModel;
class ListView;
} // namespace platform::ui

namespace saleslib {

class DocumentWindow;
class SalesWindowFrame;
struct DocumentDescription;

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

// The line panel of a document window, which holds it: the boxes of the
// window's variant, the buttons under them and the line grid 框 on the
// lines page, and what its boxes, buttons and keys do. Its boxes are the
// window's controls (read and set by name through the window); the lines it
// adds, deletes and edits go into the window's grid, and the window's
// document total follows them.
class LinePanel : public QObject {
public:
    explicit LinePanel(DocumentWindow& window);

    // The panel, its buttons and the grid on `page` (the lines page).
    void build(QWidget* page);
    platform::ui::ListView* grid_view() const { return grid_view_; }

    LineFigures figures() const;
    void show_figures(const LineFigures& figures);
    double factor();
    void recompute_line_panel();
    void enter_goods_by_name();
    void enter_goods_by_barcode();
    void pick_goods();
    void show_stock_lines();
    void pick_spec();
    void enter_spec();
    void price_from_quotes();
    void add_panel_line();
    void delete_grid_line();
    void edit_grid_line();
    void import_document_lines();
    // The batch boxes emptied (产品批号 and the two dates).
    void clear_batch();
    // The grid's hidden columns back at width 0.
    void keep_hidden_columns();
    // Whether the grid holds lines no save has stored; a save or a new
    // document marks them stored.
    bool has_unsaved_lines() const { return unsaved_lines_; }
    void mark_lines_stored() { unsaved_lines_ = false; }
    void set_unsaved_lines(bool unsaved) { unsaved_lines_ = unsaved; }

private:
    // `goods_row` is the [ID] of the goods row the clerk picked (a goods
    // number has a row per package): its package stays when no stock row is taken.
    void goods_found(const std::string& item_number, const std::string& typed, const std::string& goods_row = {});
    // The goods' stock line through 分仓详细商品选择: barcode, spec, warehouse and batch.
    void take_stock_line(const std::string& item_number, const std::string& typed);
    void spec_chosen_from_stock_row(const std::string& row_id);
    void price_for_customer();
    // A value longer or larger than its column holds is refused here, before
    // any statement, with a message naming the box and the limit.
    bool panel_values_fit();
    // The figures typed into the panel: 数量 above zero, the prices at least
    // zero, 其他 a number, each fitting its column; a figure that is not is
    // refused naming its box, which takes the focus.
    bool panel_figures_sound();
    // Whether the other figures may follow from what the box holds now: it
    // is empty or a number a box holds that fits its column. Text, an
    // exponent or an overflow is refused when the line is added, and meanwhile
    // nothing is worked out from it.
    bool figure_to_follow(const char* box, const char* column);
    void lines_changed();

    // The window's controls, database, grid and total.
    std::string text(ControlName name) const;
    void set_text(ControlName name, const std::string& value);
    QLineEdit* box(ControlName name) const;
    QPushButton* button(ControlName name) const;
    QDateEdit* date(ControlName name) const;
    QCheckBox* check(ControlName name) const;
    platform::db::Database& database() const;
    platform::ui::ListModel& grid();
    void recompute_total();
    void show_grid_total();

    DocumentWindow& window_;
    const DocumentDescription& description_;
    const LinePanelVariant& variant_;
    platform::ui::ListView* grid_view_ = nullptr;
    bool unsaved_lines_ = false;
    // The figure box typed last: a figure refused is looked for there first,
    // since the others may only follow from it.
    std::string last_figure_typed_;
    // The form's line table, read once.
    std::optional<std::string> line_table_;
};

} // namespace saleslib
