/*
 * Builds the 销售订单跟踪 window from a description of its search controls, paged order list and tabbed
 * pages, then shows the chosen order's whole chain. When the current row changes, follow_chain
 * finds the deliveries that name the order, then the stock-outs and checkouts that name those
 * deliveries, and the quality checks of the order. It fills each number list and shows the first
 * number of each. Picking another number in one list redraws only that document's page. tracked_
 * holds the order being shown, plans_ and production_ remember whether the production tables
 * exist, and deleting a chain or filling in links first passes an administrator check.
 */
#include "saleslib/queries/ui/order_tracking_window.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/messages.h"
#include "common/role.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/grids.h"
#include "saleslib/queries/order_queries.h"
#include "saleslib/queries/ui/order_windows.h"

#include <QComboBox>
#include <QLineEdit>

namespace saleslib {

namespace {

// The money columns of the four checkout grids, normalised after each load in
// show_tracked_checkout.
const std::vector<std::string> number_columns{"应收金额", "收款金额", "应付金额", "付款金额"};

// Takes the first list by value, so the shared order_line_columns stays untouched; the result is
// that list followed by more, e.g. the fifteen line columns plus four state columns give the
// nineteen columns of 计划单框.
std::vector<const char*> with(std::vector<const char*> columns, const std::vector<const char*>& more) {
    columns.insert(columns.end(), more.begin(), more.end());
    return columns;
}

// A read-only text control whose label falls back to the control's own name, so shown("出库日期") is
// labelled 出库日期 while shown("销售订货编号", "订单编号") is labelled 订单编号.
ControlSpec shown(const char* name, const char* label = nullptr) {
    return {.name = name, .label = label ? label : name, .read_only = true};
}
// A read-only list control, used both for document states and for the four number lists that
// fill_numbers fills and on_combo_chosen watches.
ControlSpec state(const char* name, const char* label = nullptr) {
    return {.name = name, .kind = ControlKind::list, .label = label ? label : name, .read_only = true};
}

// The pages follow the chain: completion, order, production, delivery, stock-out, quality check
// and checkout, whose four money grids sit in the nested tab set 选择夹2. Control and grid names here
// must match the ones the show_ methods write to, so a rename has to be made in both places.
QueryDescription tracking_description() {
    QueryDescription d;
    d.caption = "销售订单跟踪";
    d.width = 800;
    d.height = 600;
    d.search_controls = {{.name = "关键字", .label = "关键字"},
                         {.name = "日期框1", .kind = ControlKind::date, .label = "订货日期"},
                         {.name = "日期框2", .kind = ControlKind::date, .label = "至"}};
    d.search_buttons = {{"超级按钮2", "查询"}, {"超级按钮1", "补填送货单"}, {"超级按钮3", "删除订单流"}};
    d.list.form = "销售订货";
    d.list.columns = {"销售订货单编号", "订货日期",   "客户编号", "客户名称",       "状态",     "销售送货单编号",
                      "送货状态",       "出库单编号", "出库状态", "客户结帐单编号", "结帐状态", "订货总额"};
    d.list.date_column = "订货日期";
    d.list.by_role_group = true;
    d.list.sort_column = "销售订货单编号";
    d.list.number_columns = {"订货总额"};
    d.list.fitted_columns = {"销售订货单编号", "销售送货单编号", "出库单编号", "客户结帐单编号"};
    d.pages = {
        {"订单完成状况",
         {shown("未完成项目"), shown("已完成项目")},
         {{"未完成", order_line_columns, order_hidden_columns}, {"完成", order_line_columns, order_hidden_columns}}},
        {"销售订货单",
         {shown("销售订货编号", "订单编号"), state("订货状态"), shown("订货日期"), shown("交货日期"), shown("客户编号"),
          shown("客户名称")},
         {{"订货框", order_line_columns, order_hidden_columns}}},
        {"生产跟踪",
         {},
         {{"计划单框", with(order_line_columns, {"计划状态", "生产状态", "质检状态", "完工状态"}),
           order_hidden_columns}}},
        {"销售送货单",
         {state("销售送货单编号", "送货单编号"), state("送货状态"), shown("送货日期"), shown("审核状态")},
         {{"送货框", order_line_columns, order_hidden_columns}}},
        {"商品出库单",
         {state("出库单编号"), state("出库状态"), shown("出库日期")},
         {{"出库框", {"商品编号", "商品名称", "数量", "单位", "包装规格", "条形码", "产品批号", "分仓", "备注"}}}},
        {"商品质检单",
         {state("货品质检单编号", "质检单编号"), state("质检状态"), shown("质检日期")},
         {{"质检框", {"质检项目", "质检标准", "质检方法", "质检备注", "质检结果", "质检结论"}}}},
        {"客户结帐单",
         {state("客户结帐单编号", "结帐单编号"), state("结帐状态")},
         {},
         {},
         "选择夹2",
         {{"应收款项", {}, {{"应收框", {"应收款项", "应收金额", "摘要"}}}},
          {"实收记录", {}, {{"收款框", {"收款日期", "收款金额", "收付方式", "摘要"}}}},
          {"应付款项", {}, {{"应退框", {"应付款项", "应付金额", "摘要"}}}},
          {"实付记录", {}, {{"退款框", {"付款日期", "付款金额", "收付方式", "摘要"}}}}}},
    };
    d.close_button = "按钮1";
    return d;
}

// Only the administrator's account deletes a chain or fills in the links;
// anyone else is told so.
bool signed_in_as_administrator() {
    // Checks the signed-in account itself, not a right on a form; any other account gets
    // administrator_only_message and false.
    if (common::is_administrator_account(common::read_current_user())) return true;
    common::show_message(administrator_only_message);
    return false;
}

} // namespace

// A change of current row rebuilds the whole chain, while a choice in one of the four number lists
// redraws only that document's page, reading the chosen number back from the list's text.
OrderTrackingWindow::OrderTrackingWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, tracking_description(), parent) {
    on_current_row([this] { follow_chain(); });
    // Years of orders: the list is read a page at a time, with the
    // criteria of its search.
    page_description_list("销售订货单编号", page_rows);
    on_button("超级按钮3", [this] { delete_chain(); });
    on_button("超级按钮1", [this] { fill_in_delivery_links(); });
    on_combo_chosen("销售送货单编号", [this] { show_tracked_delivery(text("销售送货单编号")); });
    on_combo_chosen("出库单编号", [this] { show_tracked_stockout(text("出库单编号")); });
    on_combo_chosen("货品质检单编号", [this] { show_tracked_quality_check(text("货品质检单编号")); });
    on_combo_chosen("客户结帐单编号", [this] { show_tracked_checkout(text("客户结帐单编号")); });
    // Focus is set only when the description produced a keyword box.
    if (QLineEdit* keyword = box("关键字")) keyword->setFocus();
}

// Returns an empty list for an unknown form or when no values are given, so an order without
// deliveries finds no stock-outs or checkouts without running a query. The key is quoted as an
// identifier and the values go through sql_in; distinct with order by key lists a document matched
// by several rows once, in number order.
std::vector<std::string> OrderTrackingWindow::numbers_of(const std::string& form, const std::string& column,
                                                         const std::vector<std::string>& values) {
    std::vector<std::string> numbers;
    const std::optional<FormTables> tables = form_tables(form, false);
    if (!tables || values.empty()) return numbers;
    platform::db::Database& db = database();
    const std::string key = platform::db::quote_identifier(tables->key);
    platform::db::RecordSet records = db.query("select distinct " + key + " from " + common::sql_table(tables->header) +
                                               " where " + common::sql_in(db, column, values) + " order by " + key);
    // Field 1 is the single selected column, the document key; fields count from one.
    for (bool more = records.first(); more; more = records.next()) numbers.push_back(records.text(1));
    return numbers;
}

// Replaces the list's items and makes the first number current; an empty list is set to index -1,
// so no stale number stays current.
void OrderTrackingWindow::fill_numbers(const std::string& name, const std::vector<std::string>& numbers) {
    QComboBox* list = this->list(name);
    // A missing control is skipped rather than treated as an error.
    if (!list) return;
    list->clear();
    for (const std::string& number : numbers) list->addItem(QString::fromStdString(number));
    list->setCurrentIndex(numbers.empty() ? -1 : 0);
}

// Reads the header row whose key equals the number and maps each field name to its text. An
// unknown form, an empty number or no matching row gives an empty map, so the callers' h["..."]
// lookups yield "" and blank their fields.
std::map<std::string, std::string> OrderTrackingWindow::header_row(const std::string& form, const std::string& number) {
    std::map<std::string, std::string> fields;
    const std::optional<FormTables> tables = form_tables(form, false);
    if (!tables || number.empty()) return fields;
    platform::db::RecordSet row = database().query("select * from " + common::sql_table(tables->header) + " where " +
                                                   common::sql_eq(database(), tables->key, number));
    if (!row.first()) return fields;
    // Fields are numbered from 1 to field_count inclusive.
    for (int field = 1; field <= row.field_count(); ++field) {
        std::string value = row.text(field);
        const std::string name = row.field_name(field);
        // Dates show as dates, whatever the engine hands back.
        if (name.find("日期") != std::string::npos)
            if (const std::optional<common::DateTime> date = common::parse_datetime(value))
                value = common::sql_date_text(*date);
        fields[name] = value;
    }
    return fields;
}

// The number lists are filled before any page is shown, because each show_ call takes its number
// from its list's current text. Stock-outs are matched on 凭证单号 and checkouts on 货单编号 against all
// the delivery numbers, and quality checks on the order itself. E.g. order A with deliveries D1
// and D2 fills the delivery list with D1, D2 and shows D1's page.
void OrderTrackingWindow::follow_chain() {
    const std::string order = current("销售订货单编号");
    // With no current order the pages keep what they showed and tracked_ keeps the previous order.
    if (order.empty()) return;
    tracked_ = order;
    const std::vector<std::string> deliveries = numbers_of("销售送货", "销售订货单编号", {order});
    fill_numbers("销售送货单编号", deliveries);
    fill_numbers("出库单编号", numbers_of("商品出库", "凭证单号", deliveries));
    fill_numbers("客户结帐单编号", numbers_of("客户结帐", "货单编号", deliveries));
    fill_numbers("货品质检单编号", numbers_of("商品质检", "销售订货单编号", {order}));

    show_tracked_order(order);
    show_tracked_delivery(text("销售送货单编号"));
    show_tracked_stockout(text("出库单编号"));
    show_tracked_quality_check(text("货品质检单编号"));
    show_tracked_checkout(text("客户结帐单编号"));
    show_production_tracking(order);
    show_order_completion();
}

// The order number is shown as given even when header_row found no row; the state comes from the
// header's 状态 field.
void OrderTrackingWindow::show_tracked_order(const std::string& number) {
    std::map<std::string, std::string> h = header_row("销售订货", number);
    set_text("销售订货编号", number);
    set_text("订货状态", h["状态"]);
    set_text("订货日期", h["订货日期"]);
    set_text("交货日期", h["交货日期"]);
    set_text("客户编号", h["客户编号"]);
    set_text("客户名称", h["客户名称"]);
    load_document_lines(*this, "订货框", "销售订货", number);
}

// Also called when another delivery is picked; then only this page changes, and the stock-out and
// checkout lists still hold the documents of all the order's deliveries.
void OrderTrackingWindow::show_tracked_delivery(const std::string& number) {
    std::map<std::string, std::string> h = header_row("销售送货", number);
    set_text("送货状态", h["状态"]);
    set_text("送货日期", h["送货日期"]);
    set_text("审核状态", h["审核状态"]);
    load_document_lines(*this, "送货框", "销售送货", number);
}

void OrderTrackingWindow::show_tracked_stockout(const std::string& number) {
    std::map<std::string, std::string> h = header_row("商品出库", number);
    set_text("出库状态", h["状态"]);
    set_text("出库日期", h["出库日期"]);
    load_document_lines(*this, "出库框", "商品出库", number);
}

void OrderTrackingWindow::show_tracked_quality_check(const std::string& number) {
    std::map<std::string, std::string> h = header_row("商品质检", number);
    set_text("质检状态", h["状态"]);
    set_text("质检日期", h["质检日期"]);
    load_document_lines(*this, "质检框", "商品质检", number);
}

// Each money grid has its own table, named after the checkout header table plus a suffix; e.g. a
// header table T gives T_skxm for 应收框 and T_tk for 退款框. A grid whose table is absent is emptied
// rather than queried, and when the form has no tables all four are emptied.
void OrderTrackingWindow::show_tracked_checkout(const std::string& number) {
    std::map<std::string, std::string> h = header_row("客户结帐", number);
    set_text("结帐状态", h["状态"]);
    const std::optional<FormTables> tables = form_tables("客户结帐", false);
    for (const auto& [grid_name, suffix] : {std::pair{"应收框", "_skxm"}, std::pair{"收款框", "_sk"},
                                            std::pair{"应退框", "_tkxm"}, std::pair{"退款框", "_tk"}}) {
        const std::string table = tables ? tables->header + suffix : std::string();
        if (!tables || !table_exists(database(), table)) {
            grid(grid_name).clear_rows();
            continue;
        }
        // Rows are those carrying this checkout's key, in [ID] order.
        load_grid(grid_name, "select * from " + common::sql_table(table) + " where " +
                                 common::sql_eq(database(), tables->key, number) + " order by [ID]");
        normalise_number_columns(grid(grid_name), number_columns);
    }
}

// Loads the order's lines into 计划单框, then fills the added state columns row by row. It finds the
// plan by item and order, and the manufacturing order by 销售ID and item. Each row costs up to six
// single-field reads: two for the plan and four for the manufacturing order.
void OrderTrackingWindow::show_production_tracking(const std::string& number) {
    platform::db::Database& db = database();
    load_document_lines(*this, "计划单框", "销售订货", number);
    // The production tables belong to a module outside the sales library;
    // without them the states stay empty.
    if (!plans_) plans_ = table_exists(db, "list_jh_hp_grd") && table_exists(db, "list_jh_hp");
    if (!production_) production_ = table_exists(db, "list_zzd_hp_kz") && table_exists(db, "list_zzd_hp");
    const bool plans = *plans_, production = *production_;
    platform::ui::ListModel& rows = grid("计划单框");
    for (int row = 0; row < rows.row_count(); ++row) {
        const std::string item = rows.cell(row, "商品编号");
        if (plans) {
            const std::string plan = common::db_read_field_where(db, "list_jh_hp_grd", "生产计划单编号",
                                                                 common::sql_eq(db, "货品编号", item) + " and " +
                                                                     common::sql_eq(db, "销售订货单编号", number));
            // With no plan found the state is left blank rather than read with an empty number.
            rows.set_cell(row, "计划状态",
                          plan.empty() ? std::string()
                                       : common::db_read_field_eq(db, "list_jh_hp", "状态", "生产计划单编号", plan));
        }
        if (production) {
            const std::string made = common::db_read_field_where(db, "list_zzd_hp_kz", "生产制造单编号",
                                                                 common::sql_eq(db, "销售ID", number) + " and " +
                                                                     common::sql_eq(db, "货品编号", item));
            for (const char* column : {"状态", "质检状态", "完工状态"}) {
                const std::string value =
                    made.empty() ? std::string()
                                 : common::db_read_field_eq(db, "list_zzd_hp", column, "生产制造单编号", made);
                // The manufacturing order's own 状态 is shown under 生产状态; 质检状态 and 完工状态 keep their
                // names.
                rows.set_cell(row, std::string(column) == "状态" ? "生产状态" : column, value);
            }
        }
    }
}

// Fills the completion page for tracked_, the order set by the last follow_chain.
void OrderTrackingWindow::show_order_completion() { show_completion(*this, tracked_); }

// Before anything is deleted, the user must pass four gates: the administrator account, a current
// order, the 销售订货 delete right and a confirmation. delete_order_chain reports the outcome. Each
// reason for refusal gets its own warning, and only a successful delete clears tracked_ and
// searches again, so the deleted order leaves the list.
void OrderTrackingWindow::delete_chain() {
    if (!signed_in_as_administrator()) return;
    const std::string order = current("销售订货单编号");
    if (order.empty()) return;
    // The right is asked before the question; the delete asks it again.
    if (!common::check_document_right(database(), "销售订货", common::right_delete)) return;
    if (!common::confirm_ok_cancel(&database(), "订单删除将删除全部销售流程，是否继续？")) return;
    std::string settled_refund;
    // settled_refund is passed so that the refund_settled case can name that refund in its
    // message.
    switch (delete_order_chain(database(), order, &settled_refund)) {
    case ChainDeleteResult::deleted:
        common::show_message("订单流已删除！");
        tracked_.clear();
        search();
        break;
    case ChainDeleteResult::stocked_out: common::show_message("不能删除已出库记录！", common::message_warning); break;
    case ChainDeleteResult::returned_into_stock:
        common::show_message("销售退货已入库，不能删除订单流！", common::message_warning);
        break;
    case ChainDeleteResult::settled: common::show_message("不能删除已结帐记录！", common::message_warning); break;
    case ChainDeleteResult::refund_settled:
        common::show_message(refund_settled_message(settled_refund), common::message_warning);
        break;
    case ChainDeleteResult::money_received:
        common::show_message("结帐单已收款或付款，不能删除订单流！", common::message_warning);
        break;
    case ChainDeleteResult::no_order: common::show_message("该订单已不存在！", common::message_warning); break;
    case ChainDeleteResult::refused: break;
    case ChainDeleteResult::failed:
        common::show_message("订单流删除失败，没有删除任何记录！", common::message_error);
        break;
    }
}

// Hands the loaded main list to fill_delivery_links, after the same administrator check as the
// delete.
void OrderTrackingWindow::fill_in_delivery_links() {
    if (!signed_in_as_administrator()) return;
    fill_delivery_links(database(), main_list());
}

// The entry is unused; exec blocks until the window closes, and the window is destroyed on return.
void open_order_tracking_window(const SalesEntry&, platform::db::Database& db) {
    OrderTrackingWindow window(db);
    window.exec();
}

} // namespace saleslib
