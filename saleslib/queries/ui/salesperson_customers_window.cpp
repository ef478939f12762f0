/*
 * Lists the customers of the salesperson named in the 业务员 box, narrowed by a keyword, and shows
 * the chosen customer's prices, descriptive items and dated business pages. Choosing a row stores
 * its number in customer_, which every page loader and item action reads. Prices and items load at
 * once, while the dated pages and 购货 are cleared and read only when their refresh buttons are
 * pressed. Changes to customers and items need the box to name the signed-in user, and for an
 * existing customer the stored 业务员 must name that user too.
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

// A date-boxed page of the salesperson window: its grid, two dates and a refresh button.
QueryPage dated_page(const char* title, const char* grid, const char* from, const char* to, const char* refresh,
                     std::vector<ControlSpec> more = {}) {
    // The two date boxes come first and any extra controls follow them, so 购货 shows 从, 至, 货品 in
    // that order.
    QueryPage page{title};
    page.controls = {{.name = from, .kind = ControlKind::date, .label = "从"},
                     {.name = to, .kind = ControlKind::date, .label = "至"}};
    for (ControlSpec& control : more) page.controls.push_back(control);
    page.grids = {{.name = grid, .sort_on_header_click = true}};
    page.buttons = {{refresh, "刷新"}};
    return page;
}

// One dated page read by the shared branch of refresh_page: the grid, the form whose header table
// is read, the date column filtered on, the two date boxes, the refresh button, and whether rows
// are sorted by that date.
struct DatedGrid {
    const char* grid;
    const char* form; // "" for list_log
    const char* date_column;
    const char* from;
    const char* to;
    const char* refresh;
    bool ordered;
};

// 购货 has no entry here because it joins the delivery header with its lines; refresh_page reads it
// separately, and the constructor sets its dates and button on their own.
const DatedGrid dated_grids[] = {
    {"报价单", "销售报价", "报价日期", "报价单日期1", "报价单日期2", "刷新报价单", true},
    {"订货框", "销售订货", "订货日期", "订货日期1", "订货日期2", "刷新订货", false},
    {"送货框", "销售送货", "送货日期", "送货日期1", "送货日期2", "刷新送货", false},
    {"退货", "销售退货", "退货日期", "退货日期1", "退货日期2", "刷新退货", false},
    {"客户结帐", "客户结帐", "结帐日期", "结帐日期1", "结帐日期2", "刷新结帐", true},
    {"历史框", "", "业务日期", "历史日期1", "历史日期2", "超级按钮1", true},
};

// The columns a page reads. The deliveries hold the audit's profit and
// margin, read only for those who may see them.
std::string page_columns(QueryWindow& window, const std::string& grid) {
    // Every other page reads all columns of its table.
    if (grid != "送货框") return "*";
    std::string columns = "[ID],[销售送货单编号],[销售订货单编号],[状态],[客户编号],[客户名称],[订货日期],[送货日期],"
                          "[营业员],[业务员],[电话],[联系人],[送货地址],[发票号码],[送货总额],[审核状态],[操作员]";
    if (window.shows_profit()) columns += ",[预算毛利],[毛利率],[总纯利],[总纯利率]";
    return columns;
}

// from_box and to_box are empty because the customer list has no date range; only the salesperson
// box and the keyword narrow it.
QueryDescription customers_description() {
    QueryDescription d;
    d.caption = "业务员客户管理";
    d.width = 900;
    d.height = 640;
    d.search_controls = {{.name = "业务员", .kind = ControlKind::list, .label = "业务员"},
                         {.name = "编辑框1", .label = "客户"}};
    d.search_buttons = {{"按钮1", "..."}, {"超级按钮5", "刷新"}};
    d.from_box = "";
    d.to_box = "";
    d.keyword_box = "编辑框1";
    d.search_button = "超级按钮5";
    d.search_on_typing = true;
    d.list_name = "客户框";
    d.pages = {
        {"报价",
         {{.name = "编辑框3", .label = "商品"}},
         {{.name = "报价", .hidden_columns = {"单价/kg"}, .sort_on_header_click = true}},
         {{"超级按钮9", "查找"}}},
        dated_page("报价单", "报价单", "报价单日期1", "报价单日期2", "刷新报价单"),
        dated_page("订货", "订货框", "订货日期1", "订货日期2", "刷新订货"),
        dated_page("送货", "送货框", "送货日期1", "送货日期2", "刷新送货"),
        dated_page("购货", "购货", "购货日期1", "购货日期2", "超级按钮8", {{.name = "货品", .label = "货品"}}),
        dated_page("退货", "退货", "退货日期1", "退货日期2", "刷新退货"),
        dated_page("客户结帐", "客户结帐", "结帐日期1", "结帐日期2", "刷新结帐"),
        dated_page("操作记录", "历史框", "历史日期1", "历史日期2", "超级按钮1"),
        {"描述项目",
         {},
         {{.name = "项目框", .sort_on_header_click = true}},
         {{"超级按钮16", "新建项目"}, {"超级按钮18", "编辑项目"}, {"超级按钮17", "删除项目"}}},
    };
    d.footer_buttons = {{"超级按钮4", "新建客户"}, {"超级按钮6", "编辑客户"}, {"超级按钮7", "删除客户"}};
    d.close_button = "按钮3";
    return d;
}

// The buttons that create, edit or delete customers and items; enable_changes switches all six
// together.
const char* const customer_buttons[] = {"超级按钮4",  "超级按钮6",  "超级按钮7",
                                        "超级按钮16", "超级按钮18", "超级按钮17"};

} // namespace

// ---- 业务员客户管理 ----------------------------------------------------------------

SalespersonCustomersWindow::SalespersonCustomersWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, customers_description(), parent) {
    fill_salespeople(*this);
    // The box starts on the signed-in user, so changes are allowed until another salesperson is
    // chosen.
    set_text("业务员", common::read_current_user());
    // Each dated page starts on the first of the year through today, and its refresh lambda keeps
    // its own copy of the grid name.
    for (const DatedGrid& page : dated_grids) {
        set_date(page.from, first_of_year());
        set_date(page.to, today());
        on_button(page.refresh, [this, grid = std::string(page.grid)] { refresh_page(grid); });
    }
    set_date("购货日期1", first_of_year());
    set_date("购货日期2", today());
    on_button("超级按钮8", [this] { refresh_page("购货"); });
    on_button("按钮1", [this] { pick_salesperson(); });
    on_typed_lookup(*this, "业务员", "业务员", "", "业务员");
    on_search([this] { list_customers(); });
    on_current_row([this] { show_customer(); });
    on_button("超级按钮9", [this] { search_prices(); });
    if (QLineEdit* prices = box("编辑框3"))
        connect(prices, &QLineEdit::returnPressed, this, [this] { search_prices(); });
    on_button("超级按钮4", [this] { new_customer(); });
    on_button("超级按钮6", [this] { edit_customer(); });
    on_button("超级按钮7", [this] { delete_customer(); });
    on_button("超级按钮16", [this] { new_item(); });
    on_button("超级按钮18", [this] { edit_item(); });
    on_button("超级按钮17", [this] { delete_item(); });
    // A double click edits only when may_edit holds; edit_customer still checks that the stored
    // record is owned by the user.
    connect(main_view(), &platform::ui::ListView::rowActivated, this, [this](int) {
        if (may_edit()) edit_customer();
    });
    if (QComboBox* combo = this->list("业务员")) {
        // The connection is made after the box is filled and set, so those first changes do not
        // reach salesperson_changed, and the constructor calls enable_changes itself below.
        connect(combo, &QComboBox::currentTextChanged, this, [this] { salesperson_changed(); });
    }
    enable_changes();
    if (QLineEdit* search = box("编辑框1")) search->setFocus();
}

// Both sides must match after the box is trimmed: a box reading " 张三 " with the user 张三 allows
// changes, while an empty box never does.
bool SalespersonCustomersWindow::may_edit() const {
    const std::string salesperson = platform::text::trim(text("业务员"));
    return !salesperson.empty() && salesperson == common::read_current_user();
}

// where picks the customer record; an empty user or empty condition refuses at once, before
// anything is read.
bool SalespersonCustomersWindow::owns_customer(const std::string& where) {
    platform::db::Database& db = database();
    const std::string user = common::read_current_user();
    const std::string table = common::object_table_name(db, "客户");
    if (user.empty() || where.empty()) return false;
    // The customer as stored, whatever the list or the box shows by now.
    return platform::text::trim(common::db_read_field_where(db, table, "业务员", where)) == user;
}

// Returns true when the action must stop, after showing the warning, so callers return on true;
// both the box check and the stored owner check must pass.
bool SalespersonCustomersWindow::refuse_unless_owner(const std::string& where) {
    if (may_edit() && owns_customer(where)) return false;
    common::show_message("无操作权限！", common::message_warning);
    return true;
}

void SalespersonCustomersWindow::enable_changes() {
    const bool allowed = may_edit();
    for (const char* name : customer_buttons)
        if (QPushButton* b = button(name)) b->setEnabled(allowed);
}

void SalespersonCustomersWindow::salesperson_changed() {
    enable_changes();
    // The list shows the customers of the salesperson named in the box.
    list_customers();
}

void SalespersonCustomersWindow::pick_salesperson() { pick_salesperson_into(*this, "业务员"); }

// Any salesperson's customers can be listed; only editing is tied to the signed-in user. If the
// customer table is missing, the list keeps its rows.
void SalespersonCustomersWindow::list_customers() {
    platform::db::Database& db = database();
    const std::string table = common::object_table_name(db, "客户");
    if (!table_exists(db, table)) return;
    std::string statement = "select * from " + common::sql_table(table) + " where " +
                            common::sql_eq(db, "业务员", platform::text::trim(text("业务员")));
    // The text columns people search by (a LIKE on a number column fails on some engines).
    const std::string keyword = keyword_condition(db, {"客户编号", "客户名称", "地址1", "电话1", "联系人1"},
                                                  platform::text::trim(text("编辑框1")));
    // With no keyword, every customer of that salesperson is listed.
    if (!keyword.empty()) statement += " and " + keyword;
    load_grid("客户框", statement);
}

// With no current row customer_ becomes empty, so the refresh, price search and item actions then
// do nothing.
void SalespersonCustomersWindow::show_customer() {
    customer_ = current("客户编号");
    if (customer_.empty()) return;
    load_items();
    load_grid("报价", "select * from cost_sale where " + common::sql_eq(database(), "客户编号", customer_) +
                          " order by [商品编号]");
    normalise_number_columns(grid("报价"), {"单价"});
    // The dated pages wait for their refresh buttons: each reads a table
    // that grows with the shop, and most choices never look at them.
    for (const DatedGrid& page : dated_grids) grid(page.grid).clear_rows();
    grid("购货").clear_rows();
}

// Does nothing until a customer is chosen. Every page is limited to customer_ and to whole days
// between its two date boxes.
void SalespersonCustomersWindow::refresh_page(const std::string& name) {
    platform::db::Database& db = database();
    if (customer_.empty()) return;
    if (name == "购货") {
        const std::optional<FormTables> tables = checked_form_tables(db, "销售送货");
        if (!tables) return;
        // Both tables are named in full because the header and the lines share column names such
        // as 销售送货单编号.
        const std::string h = common::sql_table(tables->header), l = common::sql_table(tables->line);
        std::string statement =
            "select " + l + ".[ID]," + l + ".[销售送货单编号]," + l + ".[商品编号]," + l + ".[商品名称]," + l +
            ".[数量]," + l + ".[单位]," + l + ".[包装规格]," + l + ".[单价]," + l + ".[金额]," + l + ".[备注]," + h +
            ".[客户名称]," + h + ".[业务员]," + h + ".[送货日期] from " + h + "," + l + " where " + l +
            ".[销售送货单编号]=" + h + ".[销售送货单编号] and " + h + ".[客户编号]=" + db.literal(customer_) + " and " +
            whole_days_condition(db, "送货日期", date_value("购货日期1"), date_value("购货日期2"), tables->header);
        const std::string goods =
            keyword_condition(db, {"商品编号", "商品名称"}, platform::text::trim(text("货品")), tables->line);
        // The goods keyword matches the line's item number or name; with no keyword, every
        // delivered line in the period is listed.
        if (!goods.empty()) statement += " and " + goods;
        load_grid("购货", statement + " order by " + h + ".[送货日期]");
        normalise_number_columns(grid("购货"), {"数量", "单价", "金额"});
        return;
    }
    // Grid names are unique, so only the matching entry runs.
    for (const DatedGrid& page : dated_grids) {
        if (name != page.grid) continue;
        // An empty form marks the log page, which reads list_log. When header_of finds no table,
        // nothing is read and the grid stays cleared.
        const std::string table = *page.form ? header_of(db, page.form) : std::string("list_log");
        if (table.empty()) return;
        // Log rows name the customer in 业务对象 rather than in 客户编号.
        const std::string owner =
            *page.form ? common::sql_eq(db, "客户编号", customer_) : common::sql_eq(db, "业务对象", customer_);
        std::string statement = "select " + page_columns(*this, page.grid) + " from " + table + " where " + owner +
                                " and " +
                                whole_days_condition(db, page.date_column, date_value(page.from), date_value(page.to));
        // Only the quote, checkout and log pages are sorted by date; the others keep the order the
        // database returns.
        if (page.ordered) statement += std::string(" order by [") + page.date_column + "]";
        load_grid(page.grid, statement);
    }
}

// A keyword that is an item number or a barcode in shop_num_hp is replaced by that item's number,
// so a scanned barcode lists the item's prices even when cost_sale holds no barcode. An empty
// keyword lists all of the customer's prices.
void SalespersonCustomersWindow::search_prices() {
    platform::db::Database& db = database();
    if (customer_.empty()) return;
    std::string keyword = platform::text::trim(text("编辑框3"));
    if (!keyword.empty()) {
        // An item number or barcode finds its item's prices.
        const std::string item = common::db_read_field_where(db, "shop_num_hp", "商品编号",
                                                             common::sql_eq(db, "商品编号", keyword) + " or " +
                                                                 common::sql_eq(db, "条形码", keyword));
        if (!item.empty()) keyword = item;
    }
    std::string statement = "select * from cost_sale where " + common::sql_eq(db, "客户编号", customer_);
    const std::string found = keyword_condition(db, {"商品编号", "商品名称", "条形码", "包装规格", "备注"}, keyword);
    if (!found.empty()) statement += " and " + found;
    load_grid("报价", statement + " order by [商品编号]");
    normalise_number_columns(grid("报价"), {"单价"});
}

// Only the box check applies, since there is no stored record yet; the list is read again only
// when the dialog returns something.
void SalespersonCustomersWindow::new_customer() {
    if (!may_edit()) {
        common::show_message("无操作权限！", common::message_warning);
        return;
    }
    if (!platform::ui::prompter().pick("新建客户", {handle(database()), "", ""}).empty()) list_customers();
}

void SalespersonCustomersWindow::edit_customer() {
    const std::string number = current("客户编号");
    if (number.empty()) return;
    // Ownership is checked against the stored record with this number, not against what the list
    // shows.
    if (refuse_unless_owner(common::sql_eq(database(), "客户编号", number))) return;
    if (!platform::ui::prompter().pick("编辑客户", {handle(database()), number, ""}).empty()) list_customers();
}

// Works on the main list's current row and its record ID, checks ownership and asks for
// confirmation before deleting the record together with its lines.
void SalespersonCustomersWindow::delete_customer() {
    ListModel& list = main_list();
    const int row = list.current_row();
    if (row < 0) {
        common::show_message("未选择可删除的记录项！");
        return;
    }
    if (refuse_unless_owner("[ID]=" + std::to_string(list.item(row)))) return;
    if (!common::confirm_ok_cancel(&database(), "是否确定删除该记录？")) return;
    const std::string table = common::object_table_name(database(), "客户");
    switch (delete_record_with_lines(database(), table, list.item(row))) {
    case RecordDeleteResult::deleted:
        list.remove_row(row);
        // The selection stays at the same position, or moves to the new last row: with 5 rows and
        // the last (row 4) deleted, row min(4, 3) = 3 becomes current.
        if (list.row_count() > 0) list.set_current_row(std::min(row, list.row_count() - 1));
        if (main_view()) main_view()->setFocus();
        break;
    case RecordDeleteResult::not_found: common::show_message("该记录已不存在！", common::message_warning); break;
    case RecordDeleteResult::failed: common::show_message("删除失败，记录未删除！", common::message_error); break;
    }
}

// The customer's descriptive items are the xm rows of type 客户描述项目 whose 索引编号 is customer_.
void SalespersonCustomersWindow::load_items() {
    platform::db::Database& db = database();
    load_grid("项目框", "select * from xm where " + common::sql_eq(db, "项目类型", "客户描述项目") + " and " +
                            common::sql_eq(db, "索引编号", customer_));
}

// The item list is read again after the dialog, whether or not anything was saved.
void SalespersonCustomersWindow::new_item() {
    if (customer_.empty()) return;
    if (refuse_unless_owner(common::sql_eq(database(), "客户编号", customer_))) return;
    open_descriptive_item_dialog(database(), "客户", customer_, "", {}, DescriptiveItemMode::create);
    load_items();
}

// Needs both a current item row and a chosen customer; ownership is that of the chosen customer.
void SalespersonCustomersWindow::edit_item() {
    ListModel& items = grid("项目框");
    const int row = items.current_row();
    if (row < 0 || customer_.empty()) return;
    if (refuse_unless_owner(common::sql_eq(database(), "客户编号", customer_))) return;
    open_descriptive_item_dialog(database(), "客户", customer_, std::to_string(items.item(row)), {},
                                 DescriptiveItemMode::edit);
    load_items();
}

// The same checks as edit_item; there is no confirmation before the delete.
void SalespersonCustomersWindow::delete_item() {
    ListModel& items = grid("项目框");
    const int row = items.current_row();
    if (row < 0 || customer_.empty()) return;
    if (refuse_unless_owner(common::sql_eq(database(), "客户编号", customer_))) return;
    // Only an item of the chosen customer.
    common::db_delete(database(), "xm",
                      "[ID]=" + std::to_string(items.item(row)) + " and " +
                          common::sql_eq(database(), "索引编号", customer_));
    load_items();
}

} // namespace saleslib
