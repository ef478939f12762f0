/*
 * Defines four sales order query windows: order check, order status, delivery postponement and
 * order approval. Each is built from a QueryDescription and wired to search or row handlers.
 * load_document_lines and show_completion are shared with the tracking window. The status and
 * approval windows redraw their pages when the current row changes, while the check and
 * postponement windows fill their lists on search. install_order_windows registers openers for
 * these four and for the tracking and gross profit audit windows, keeping any opener already set.
 */
#include "saleslib/queries/ui/order_windows.h"

#include "common/data_access.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/grids.h"
#include "saleslib/queries/order_queries.h"
#include "saleslib/queries/ui/gross_profit_audit_window.h"
#include "saleslib/queries/ui/order_tracking_window.h"

#include <QComboBox>
#include <QLineEdit>

namespace saleslib {

// The line grid columns shared by the order and delivery grids here and in the tracking window;
// the two columns in order_hidden_columns are kept but not shown.
const std::vector<const char*> order_line_columns{"商品编号", "商品名称", "产品批号", "生产日期", "有效期至",
                                                  "数量",     "单位",     "包装规格", "总重量",   "单价",
                                                  "单价/kg",  "其他",     "金额",     "备注",     "规格编号"};
const std::vector<const char*> order_hidden_columns{"单价/kg", "总重量"};

namespace {

// There is no list form, since load_order_check fills the list, and the empty keyword_box turns
// the keyword box off. The print heads its page with a single space.
QueryDescription check_description() {
    QueryDescription d;
    d.caption = "订货检查";
    d.width = 800;
    d.height = 574;
    d.search_controls = {{.name = "日期框1", .kind = ControlKind::date, .label = "订货日期"},
                         {.name = "日期框2", .kind = ControlKind::date, .label = "至"}};
    d.search_buttons = {{"按钮1", "检查"}};
    d.search_button = "按钮1";
    d.keyword_box = "";
    d.footer_buttons = {{"打印", "打印"}};
    d.prints = {{"打印", "订单检查", [](QueryWindow&) { return std::string(" "); }}};
    d.close_button = "按钮2";
    return d;
}

// Searches as the user types, after a pause of OrderStatusWindow::typing_pause_ms; the 完成 grid is
// hidden, so the page shows only what is still open.
QueryDescription status_description() {
    QueryDescription d;
    d.caption = "订单状况查询";
    d.width = 800;
    d.height = 600;
    d.search_controls = {{.name = "日期框1", .kind = ControlKind::date, .label = "订货日期"},
                         {.name = "日期框2", .kind = ControlKind::date, .label = "至"},
                         {.name = "关键字", .label = "关键字"}};
    d.search_buttons = {{"超级按钮2", "查询"}};
    d.search_on_typing = true;
    d.typing_pause_ms = OrderStatusWindow::typing_pause_ms;
    d.list.form = "销售订货";
    d.list.columns = {"销售订货单编号", "订货日期", "交货日期", "客户编号", "客户名称", "状态", "订货总额"};
    d.list.date_column = "订货日期";
    d.list.by_role_group = true;
    d.list.sort_column = "销售订货单编号";
    d.list.number_columns = {"订货总额"};
    d.list.fitted_columns = {"销售订货单编号"};
    d.pages = {
        {"订单完成状况",
         {{.name = "未完成项目", .label = "未完成项目", .read_only = true},
          {.name = "已完成项目", .label = "已完成项目", .read_only = true}},
         {{.name = "未完成", .columns = order_line_columns, .hidden_columns = order_hidden_columns},
          {.name = "完成", .columns = order_line_columns, .hidden_columns = order_hidden_columns, .hidden = true}}}};
    d.close_button = "按钮1";
    return d;
}

// Lists 待处理 deliveries whose 送货日期 falls in 日期1 to 日期2, sorted by order date. 延期 is a computed
// column filled by fill_postponement against the statistics date in 日期框1, which also heads the
// print.
QueryDescription postponement_description() {
    QueryDescription d;
    d.caption = "销售交期延期表";
    d.width = 800;
    d.height = 574;
    d.search_controls = {{.name = "日期1", .kind = ControlKind::date, .label = "送货日期"},
                         {.name = "日期2", .kind = ControlKind::date, .label = "至"},
                         {.name = "日期框1", .kind = ControlKind::date, .label = "统计日期"}};
    d.search_buttons = {{"超级按钮5", "查询"}};
    d.from_box = "日期1";
    d.to_box = "日期2";
    d.keyword_box = "";
    d.search_button = "超级按钮5";
    d.list.form = "销售送货";
    d.list.columns = {"销售送货单编号", "销售订货单编号", "客户编号", "客户名称", "业务员", "订货日期", "送货日期"};
    d.list.computed_columns = {"延期"};
    d.list.number_columns = {"延期"};
    d.list.date_column = "送货日期";
    d.list.status_column = "状态";
    d.list.status_value = "待处理";
    d.list.sort_column = "订货日期";
    d.footer_buttons = {{"超级按钮1", "打印"}};
    d.prints = {{"超级按钮1", "销售交期延期表",
                 [](QueryWindow& w) { return "统计日期：" + common::date_text(w.date_value("日期框1")); }}};
    d.close_button = "按钮6";
    return d;
}

// The read-only 审核状态 list offers only 已审核 and 未审核; show_order and approve set it.
QueryDescription approval_description() {
    QueryDescription d;
    d.caption = "销售订单审核";
    d.width = 800;
    d.height = 573;
    d.search_controls = {{.name = "日期1", .kind = ControlKind::date, .label = "起"},
                         {.name = "日期2", .kind = ControlKind::date, .label = "至"},
                         {.name = "编辑框1", .label = "关键字"}};
    d.search_buttons = {{"按钮2", "查询"}};
    d.from_box = "日期1";
    d.to_box = "日期2";
    d.keyword_box = "编辑框1";
    d.search_button = "按钮2";
    d.list.form = "销售订货";
    d.list.columns = {"销售订货单编号", "订货日期", "客户编号", "客户名称", "订货总额", "审核状态"};
    d.list.date_column = "订货日期";
    d.list.sort_column = "销售订货单编号";
    d.list.number_columns = {"订货总额"};
    d.pages = {{"订单明细",
                {{.name = "审核状态",
                  .kind = ControlKind::list,
                  .label = "审核状态",
                  .items = {"已审核", "未审核"},
                  .read_only = true}},
                {{"框1", order_line_columns, order_hidden_columns}},
                {{"按钮3", "审核"}}}};
    d.close_button = "按钮1";
    return d;
}

} // namespace

// Loads one document's line rows in [ID] order, then normalises the named number columns, a list
// that also covers the checkout money columns. An unknown form empties the grid rather than
// leaving the previous document's lines.
void load_document_lines(QueryWindow& window, const std::string& grid, const std::string& form,
                         const std::string& number) {
    const std::optional<FormTables> tables = window.form_tables(form);
    if (!tables) {
        window.grid(grid).clear_rows();
        return;
    }
    window.load_grid(grid, "select * from " + common::sql_table(tables->line) + " where " +
                               common::sql_eq(window.database(), tables->key, number) + " order by [ID]");
    normalise_number_columns(window.grid(grid), {"数量", "单价", "其他", "金额", "总重量", "单价/kg", "应收金额",
                                                 "收款金额", "应付金额", "付款金额"});
}

// 未完成 starts as all of the order's lines, and 完成 gets the lines of the order's deliveries whose
// header state is 已处理 or 已锁定, joined on the delivery key. order_completion then supplies the
// figures that show_open_quantities applies to 未完成 and that fill the two count boxes.
OrderCompletion show_completion(QueryWindow& window, const std::string& order) {
    platform::db::Database& db = window.database();
    load_document_lines(window, "未完成", "销售订货", order);
    // Without delivery tables the 完成 grid keeps whatever it held before.
    if (const std::optional<FormTables> deliveries = window.form_tables("销售送货")) {
        const std::string h = common::sql_table(deliveries->header), l = common::sql_table(deliveries->line);
        const std::string key = platform::db::quote_identifier(deliveries->key);
        // The order number enters the SQL through db.literal and the table names through
        // sql_table.
        window.load_grid("完成", "select " + l + ".* from " + h + "," + l + " where " + h + ".[销售订货单编号]=" +
                                     db.literal(order) + " and " + l + "." + key + "=" + h + "." + key + " and (" + h +
                                     ".[状态]='已处理' or " + h + ".[状态]='已锁定') order by " + l + ".[ID]");
        normalise_number_columns(window.grid("完成"), {"数量", "单价", "其他", "金额", "总重量", "单价/kg"});
    }
    const OrderCompletion completion = order_completion(db, order);
    show_open_quantities(window.grid("未完成"), completion);
    window.set_text("未完成项目", std::to_string(completion.unfinished));
    window.set_text("已完成项目", std::to_string(completion.finished));
    return completion;
}

// ---- 订货检查 -------------------------------------------------------------------

OrderCheckWindow::OrderCheckWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, check_description(), parent) {
    // Each search passes the main list and the current criteria's date range to load_order_check.
    on_search([this] { load_order_check(database(), main_list(), criteria().from, criteria().to); });
}

// ---- 订单状况查询 -----------------------------------------------------------------

OrderStatusWindow::OrderStatusWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, status_description(), parent) {
    on_current_row([this] { show_order(); });
    // A year holds tens of thousands of orders: the list is read a page at
    // a time, with the criteria of its search.
    page_description_list("销售订货单编号", page_rows);
    if (QLineEdit* keyword = box("关键字")) keyword->setFocus();
}

void OrderStatusWindow::show_order() {
    const std::string order = current("销售订货单编号");
    // Nothing is redrawn when no order is current.
    if (!order.empty()) show_completion(*this, order);
}

// ---- 销售交期延期表 -----------------------------------------------------------------

PostponementWindow::PostponementWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, postponement_description(), parent) {
    on_search([this] { list_pending(); });
}

// The list is loaded first so that its rows exist before fill_postponement computes 延期 against the
// statistics date.
void PostponementWindow::list_pending() {
    load_main_list();
    fill_postponement(main_list(), date_value("日期框1"));
}

// ---- 销售订单审核 -----------------------------------------------------------------

OrderApprovalWindow::OrderApprovalWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, approval_description(), parent) {
    on_current_row([this] { show_order(); });
    on_button("按钮3", [this] { approve(); });
}

// The state is read fresh from the order header, not from the list; any value other than 已审核,
// including no row or no tables, shows as 未审核.
void OrderApprovalWindow::show_order() {
    const std::string order = current("销售订货单编号");
    if (order.empty()) return;
    load_document_lines(*this, "框1", "销售订货", order);
    const std::optional<FormTables> tables = form_tables("销售订货", false);
    const std::string state =
        tables ? common::db_read_field_eq(database(), tables->header, "审核状态", tables->key, order) : std::string();
    set_text("审核状态", state == "已审核" ? "已审核" : "未审核");
}

// An empty selection is caught here with a warning before approve_sales_order runs, though that
// call can still report no_order itself.
void OrderApprovalWindow::approve() {
    const std::string order = current("销售订货单编号");
    if (order.empty()) {
        common::show_message("请先选择要审核的订单！", common::message_warning);
        return;
    }
    switch (approve_sales_order(database(), order)) {
    case ApprovalResult::approved: {
        search();
        // The approved order stays the chosen one, so a second 审核 is told it is done.
        platform::ui::ListModel& list = main_list();
        // Every row carrying the number is made current in turn, so the last match wins.
        for (int row = 0; row < list.row_count(); ++row)
            if (list.cell(row, "销售订货单编号") == order) list.set_current_row(row);
        set_text("审核状态", "已审核");
        common::show_message("订单已审核");
        break;
    }
    case ApprovalResult::already_approved:
        set_text("审核状态", "已审核");
        common::show_message("此订单已审核,不能重复审核", common::message_warning);
        break;
    case ApprovalResult::no_order: common::show_message("请先选择要审核的订单！", common::message_warning); break;
    case ApprovalResult::not_found: common::show_message("该订单已不存在！", common::message_warning); break;
    case ApprovalResult::refused: break;
    case ApprovalResult::failed: common::show_message("审核失败，订单未审核！", common::message_error); break;
    }
}

// ---- openers -------------------------------------------------------------------------

void open_order_check_window(const SalesEntry&, platform::db::Database& db) {
    // Each opener ignores the entry and blocks in exec until its window closes.
    OrderCheckWindow window(db);
    window.exec();
}

void open_order_status_window(const SalesEntry&, platform::db::Database& db) {
    OrderStatusWindow window(db);
    window.exec();
}

void open_postponement_window(const SalesEntry&, platform::db::Database& db) {
    PostponementWindow window(db);
    window.exec();
}

void open_order_approval_window(const SalesEntry&, platform::db::Database& db) {
    OrderApprovalWindow window(db);
    window.exec();
}

// An opener already registered for a window is kept, so repeated installs, or an opener registered
// earlier by other code, leave that opener in place.
void install_order_windows() {
    const auto install = [](SalesWindow window, SalesWindowOpener opener) {
        if (!has_sales_window_opener(window)) set_sales_window_opener(window, std::move(opener));
    };
    install(SalesWindow::sales_order_tracking, open_order_tracking_window);
    install(SalesWindow::gross_profit_audit, open_gross_profit_audit_window);
    install(SalesWindow::order_check, open_order_check_window);
    install(SalesWindow::order_status_query, open_order_status_window);
    install(SalesWindow::delivery_postponement_list, open_postponement_window);
    install(SalesWindow::sales_order_approval, open_order_approval_window);
}

} // namespace saleslib
