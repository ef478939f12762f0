/*
 * Lists every quotation line of the 销售报价 form for one customer and one item, by joining the form's
 * header and line tables on their key, ordered by line ID. The constructor fills the boxes from
 * its arguments and queries straight away. After that, the pickers and typed lookups only fill
 * boxes, and the search button runs the query. Print sends the grid out under the customer and
 * item names, but only when it has rows.
 */
#include "saleslib/queries/ui/customer_windows.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/ui/record_editor.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/widget_parts.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/descriptive_item_windows.h"
#include "saleslib/queries/customer_queries.h"

#include "saleslib/queries/ui/customer_window_parts.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

using namespace customer_ui;
using platform::ui::ListModel;

namespace {

QueryDescription quote_history_description() {
    QueryDescription d;
    d.caption = "客户历史报价";
    d.width = 800;
    d.height = 560;
    d.search_controls = {{.name = "客户编号", .label = "客户"},
                         {.name = "客户名称", .read_only = true},
                         {.name = "货品编号", .label = "商品"},
                         {.name = "货品名称", .read_only = true}};
    d.search_buttons = {{"按钮1", "客户..."}, {"按钮2", "商品..."}, {"超级按钮9", "查询"}};
    d.from_box = "";
    d.to_box = "";
    d.keyword_box = "";
    d.search_button = "超级按钮9";
    d.list_name = "报价";
    d.footer_buttons = {{"按钮6", "打印"}};
    d.close_button = "按钮3";
    return d;
}

} // namespace

CustomerQuoteHistoryWindow::CustomerQuoteHistoryWindow(platform::db::Database& db, const std::string& customer,
                                                       const std::string& item, QWidget* parent)
    : QueryWindow(db, quote_history_description(), parent) {
    keep_kg_hidden(*this, "报价");
    if (!customer.empty()) {
        set_text("客户编号", customer);
        set_text("客户名称", customer_name(db, customer));
    }
    if (!item.empty()) {
        set_text("货品编号", item);
        set_text("货品名称",
                 common::db_read_field_eq(db, common::object_table_name(db, "商品"), "商品名称", "商品编号", item));
    }
    on_search([this] { query(); });
    // Unlike the price list, picking only fills the boxes; the list changes on the next search.
    on_button("按钮1", [this] { pick_object_into(*this, "客户", "客户编号", "客户名称"); });
    on_button("按钮2", [this] { pick_object_into(*this, "商品", "货品编号", "货品名称"); });
    on_typed_lookup(*this, "客户编号", "客户", "客户编号", "客户名称");
    on_typed_lookup(*this, "货品编号", "商品", "货品编号", "货品名称");
    on_button("按钮6", [this] { print(); });
    // Runs once at opening with whatever the boxes then hold.
    query();
}

void CustomerQuoteHistoryWindow::query() {
    platform::db::Database& db = database();
    // Form tables that fail the check leave the grid as it was.
    const std::optional<FormTables> tables = checked_form_tables(db, "销售报价");
    if (!tables) return;
    const std::string h = common::sql_table(tables->header), l = common::sql_table(tables->line);
    const std::string key = platform::db::quote_identifier(tables->key);
    // With header H, line L and key K this reads "select L.*,H.[客户编号],H.[报价日期] from H,L where
    // H.K=L.K and H.[客户编号]=<customer> and L.[商品编号]=<item> order by L.[ID]", and both typed values
    // are trimmed and passed through db.literal.
    load_grid("报价", "select " + l + ".*," + h + ".[客户编号]," + h + ".[报价日期] from " + h + "," + l + " where " +
                          h + "." + key + "=" + l + "." + key + " and " + h +
                          ".[客户编号]=" + db.literal(platform::text::trim(text("客户编号"))) + " and " + l +
                          ".[商品编号]=" + db.literal(platform::text::trim(text("货品编号"))) + " order by " + l +
                          ".[ID]");
    normalise_number_columns(grid("报价"), {"单价"});
    hide_kg_price_column(grid("报价"));
}

void CustomerQuoteHistoryWindow::print() {
    // An empty grid is not printed, and nothing is shown to the user.
    if (grid("报价").row_count() == 0) return;
    print_grid("报价", description().caption, "客户：" + text("客户名称") + "-商品：" + text("货品名称"));
}

} // namespace saleslib
