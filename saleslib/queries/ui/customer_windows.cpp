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
#include "saleslib/core/customer_queries.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/descriptive_item_windows.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

using QK = QueryControlKind;
using platform::ui::ListModel;

std::string handle(platform::db::Database& db) { return platform::db::publish_connection(db); }

common::DateTime today() {
    common::DateTime now = common::now_local();
    now.hour = now.minute = now.second = 0;
    return now;
}

common::DateTime first_of_year() {
    common::DateTime day = today();
    day.month = 1;
    day.day = 1;
    return day;
}

// The header table of a form, checked against the schema ("" when missing).
std::string header_of(platform::db::Database& db, const std::string& form) {
    const std::optional<FormTables> tables = checked_form_tables(db, form, false);
    return tables ? common::sql_table(tables->header) : std::string();
}

// The salesperson combo: the pick list's names, the picker button.
void fill_salespeople(QueryWindow& window) {
    std::vector<common::PickListItem> items;
    common::fill_pick_list_combo(window.database(), items, "业务员");
    if (QComboBox* combo = window.combo("业务员")) {
        combo->clear();
        for (const common::PickListItem& item : items) combo->addItem(QString::fromStdString(item.text));
        combo->setCurrentIndex(-1);
    }
}

bool pick_object_into(QueryWindow& window, const char* object, const char* number_box, const char* name_box,
                      long long* id = nullptr) {
    std::string number, name;
    const long long picked = common::apply_picker_reply(common::pick_object(window.database(), object), &number, &name);
    if (picked <= 0) return false;
    if (number_box && *number_box) window.set_text(number_box, number);
    if (name_box && *name_box) window.set_text(name_box, name);
    if (id) *id = picked;
    return true;
}

void pick_salesperson_into(QueryWindow& window, const char* box) {
    std::string number, name;
    if (common::apply_picker_reply(common::pick_object(window.database(), "业务员"), &number, &name) <= 0) return;
    window.set_text(box, name.empty() ? number : name);
}

// Enter in a non-empty box asks the typed lookup (智能对象输入, or the goods'
// 智能输入) and puts the reply's number and name into the boxes; `then`
// runs after a choice.
void on_typed_lookup(QueryWindow& window, const char* typed_box, const char* object, const char* number_box,
                     const char* name_box, std::function<void()> then = {}) {
    QLineEdit* edit = window.box(typed_box);
    QComboBox* list = edit ? nullptr : window.combo(typed_box);
    if (list && list->lineEdit()) edit = list->lineEdit();
    if (!edit) return;
    QObject::connect(edit, &QLineEdit::returnPressed, &window, [&window, edit, object, number_box, name_box, then] {
        const std::string typed = platform::text::trim(edit->text().toStdString());
        if (typed.empty()) return;
        platform::db::Database& db = window.database();
        const std::string reply = std::string(object) == "商品"
                                      ? platform::ui::prompter().pick("智能输入", {handle(db), typed, ""})
                                      : platform::ui::prompter().pick("智能对象输入", {handle(db), object, typed});
        std::string number, name;
        if (common::apply_picker_reply(reply, &number, &name) <= 0) return;
        if (number_box && *number_box) window.set_text(number_box, number);
        if (name_box && *name_box) window.set_text(name_box, name);
        if (then) then();
    });
}

std::string customer_name(platform::db::Database& db, const std::string& number) {
    return common::db_read_field_eq(db, common::object_table_name(db, "客户"), "客户名称", "客户编号", number);
}

// A date-boxed page of the salesperson window: its grid, two dates and a refresh button.
QueryPage dated_page(const char* title, const char* grid, const char* from, const char* to, const char* refresh,
                     std::vector<QueryControl> more = {}) {
    QueryPage page{title};
    page.controls = {{from, QK::date, "从"}, {to, QK::date, "至"}};
    for (QueryControl& control : more) page.controls.push_back(control);
    page.grids = {{grid, {}, {}, true}};
    page.buttons = {{refresh, "刷新"}};
    return page;
}

struct DatedGrid {
    const char* grid;
    const char* form; // "" for list_log
    const char* date_column;
    const char* from;
    const char* to;
    const char* refresh;
    bool ordered;
};

const DatedGrid dated_grids[] = {
    {"报价单", "销售报价", "报价日期", "报价单日期1", "报价单日期2", "刷新报价单", true},
    {"订货框", "销售订货", "订货日期", "订货日期1", "订货日期2", "刷新订货", false},
    {"送货框", "销售送货", "送货日期", "送货日期1", "送货日期2", "刷新送货", false},
    {"退货", "销售退货", "退货日期", "退货日期1", "退货日期2", "刷新退货", false},
    {"客户结帐", "客户结帐", "结帐日期", "结帐日期1", "结帐日期2", "刷新结帐", true},
    {"历史框", "", "业务日期", "历史日期1", "历史日期2", "超级按钮1", true},
};

QueryDescription customers_description() {
    QueryDescription d;
    d.caption = "业务员客户管理";
    d.width = 900;
    d.height = 640;
    d.search_controls = {{"业务员", QK::list, "业务员"}, {"编辑框1", QK::text, "客户"}};
    d.search_buttons = {{"按钮1", "..."}, {"超级按钮5", "刷新"}};
    d.from_box = "";
    d.to_box = "";
    d.keyword_box = "编辑框1";
    d.search_button = "超级按钮5";
    d.search_on_typing = true;
    d.list_name = "客户框";
    d.pages = {
        {"报价", {{"编辑框3", QK::text, "商品"}}, {{"报价", {}, {"单价/kg"}, true}}, {{"超级按钮9", "查找"}}},
        dated_page("报价单", "报价单", "报价单日期1", "报价单日期2", "刷新报价单"),
        dated_page("订货", "订货框", "订货日期1", "订货日期2", "刷新订货"),
        dated_page("送货", "送货框", "送货日期1", "送货日期2", "刷新送货"),
        dated_page("购货", "购货", "购货日期1", "购货日期2", "超级按钮8", {{"货品", QK::text, "货品"}}),
        dated_page("退货", "退货", "退货日期1", "退货日期2", "刷新退货"),
        dated_page("客户结帐", "客户结帐", "结帐日期1", "结帐日期2", "刷新结帐"),
        dated_page("操作记录", "历史框", "历史日期1", "历史日期2", "超级按钮1"),
        {"描述项目",
         {},
         {{"项目框", {}, {}, true}},
         {{"超级按钮16", "新建项目"}, {"超级按钮18", "编辑项目"}, {"超级按钮17", "删除项目"}}},
    };
    d.footer_buttons = {{"超级按钮4", "新建客户"}, {"超级按钮6", "编辑客户"}, {"超级按钮7", "删除客户"}};
    d.close_button = "按钮3";
    return d;
}

const char* const customer_buttons[] = {"超级按钮4",  "超级按钮6",  "超级按钮7",
                                        "超级按钮16", "超级按钮18", "超级按钮17"};

} // namespace

// ---- 业务员客户管理 ----------------------------------------------------------------

SalespersonCustomersWindow::SalespersonCustomersWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, customers_description(), parent) {
    fill_salespeople(*this);
    set_text("业务员", common::read_current_user());
    for (const DatedGrid& page : dated_grids) {
        set_date_value(page.from, first_of_year());
        set_date_value(page.to, today());
        on_button(page.refresh, [this, grid = std::string(page.grid)] { refresh_page(grid); });
    }
    set_date_value("购货日期1", first_of_year());
    set_date_value("购货日期2", today());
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
    connect(main_view(), &platform::ui::ListView::rowActivated, this, [this](int) {
        if (may_edit()) edit_customer();
    });
    if (QComboBox* combo = this->combo("业务员")) {
        connect(combo, &QComboBox::currentTextChanged, this, [this] { salesperson_changed(); });
    }
    salesperson_changed();
    if (QLineEdit* search = box("编辑框1")) search->setFocus();
}

bool SalespersonCustomersWindow::may_edit() const {
    const std::string salesperson = platform::text::trim(text("业务员"));
    return !salesperson.empty() && salesperson == common::read_current_user();
}

void SalespersonCustomersWindow::salesperson_changed() {
    const bool allowed = may_edit();
    for (const char* name : customer_buttons)
        if (QPushButton* b = button(name)) b->setEnabled(allowed);
}

void SalespersonCustomersWindow::pick_salesperson() { pick_salesperson_into(*this, "业务员"); }

void SalespersonCustomersWindow::list_customers() {
    platform::db::Database& db = database();
    const std::string table = common::object_table_name(db, "客户");
    if (!table_exists(db, table)) return;
    std::string statement = "select * from " + common::sql_table(table) + " where " +
                            common::sql_eq(db, "业务员", platform::text::trim(text("业务员")));
    // The text columns people search by (a LIKE on a number column fails on some engines).
    const std::string keyword = keyword_condition(db, {"客户编号", "客户名称", "地址1", "电话1", "联系人1"},
                                                  platform::text::trim(text("编辑框1")));
    if (!keyword.empty()) statement += " and " + keyword;
    load_grid("客户框", statement);
}

void SalespersonCustomersWindow::show_customer() {
    customer_ = current("客户编号");
    if (customer_.empty()) return;
    load_items();
    load_grid("报价", "select * from cost_sale where " + common::sql_eq(database(), "客户编号", customer_) +
                          " order by [商品编号]");
    normalise_number_columns(grid("报价"), {"单价"});
    for (const DatedGrid& page : dated_grids) refresh_page(page.grid);
    refresh_page("购货");
}

void SalespersonCustomersWindow::refresh_page(const std::string& name) {
    platform::db::Database& db = database();
    if (customer_.empty()) return;
    if (name == "购货") {
        const std::optional<FormTables> tables = checked_form_tables(db, "销售送货");
        if (!tables) return;
        const std::string h = common::sql_table(tables->header), l = common::sql_table(tables->line);
        std::string statement =
            "select " + l + ".[ID]," + l + ".[销售送货单编号]," + l + ".[商品编号]," + l + ".[商品名称]," + l +
            ".[数量]," + l + ".[单位]," + l + ".[包装规格]," + l + ".[单价]," + l + ".[金额]," + l + ".[备注]," + h +
            ".[客户名称]," + h + ".[业务员]," + h + ".[送货日期] from " + h + "," + l + " where " + l +
            ".[销售送货单编号]=" + h + ".[销售送货单编号] and " + h + ".[客户编号]=" + db.literal(customer_) + " and " +
            whole_days_condition(db, "送货日期", date_value("购货日期1"), date_value("购货日期2"), tables->header);
        const std::string goods =
            keyword_condition(db, {"商品编号", "商品名称"}, platform::text::trim(text("货品")), tables->line);
        if (!goods.empty()) statement += " and " + goods;
        load_grid("购货", statement + " order by " + h + ".[送货日期]");
        normalise_number_columns(grid("购货"), {"数量", "单价", "金额"});
        return;
    }
    for (const DatedGrid& page : dated_grids) {
        if (name != page.grid) continue;
        const std::string table = *page.form ? header_of(db, page.form) : std::string("list_log");
        if (table.empty()) return;
        const std::string owner =
            *page.form ? common::sql_eq(db, "客户编号", customer_) : common::sql_eq(db, "业务对象", customer_);
        std::string statement = "select * from " + table + " where " + owner + " and " +
                                whole_days_condition(db, page.date_column, date_value(page.from), date_value(page.to));
        if (page.ordered) statement += std::string(" order by [") + page.date_column + "]";
        load_grid(page.grid, statement);
    }
}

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

void SalespersonCustomersWindow::new_customer() {
    if (!may_edit()) {
        common::show_message("无操作权限！", common::message_warning);
        return;
    }
    if (!platform::ui::prompter().pick("新建客户", {handle(database()), "", ""}).empty()) list_customers();
}

void SalespersonCustomersWindow::edit_customer() {
    if (!may_edit()) {
        common::show_message("无操作权限！", common::message_warning);
        return;
    }
    const std::string number = current("客户编号");
    if (number.empty()) return;
    if (!platform::ui::prompter().pick("编辑客户", {handle(database()), number, ""}).empty()) list_customers();
}

void SalespersonCustomersWindow::delete_customer() {
    if (!may_edit()) {
        common::show_message("无操作权限！", common::message_warning);
        return;
    }
    ListModel& list = main_list();
    const int row = list.current_row();
    if (row < 0) {
        common::show_message("未选择可删除的记录项！");
        return;
    }
    if (!common::confirm_ok_cancel(&database(), "是否确定删除该记录？")) return;
    const std::string table = common::object_table_name(database(), "客户");
    switch (delete_record_with_lines(database(), table, list.item(row))) {
    case RecordDeleteResult::deleted:
        list.remove_row(row);
        if (list.row_count() > 0) list.set_current_row(std::min(row, list.row_count() - 1));
        if (main_view()) main_view()->setFocus();
        break;
    case RecordDeleteResult::not_found: common::show_message("该记录已不存在！", common::message_warning); break;
    case RecordDeleteResult::failed: common::show_message("删除失败，记录未删除！", common::message_error); break;
    }
}

void SalespersonCustomersWindow::load_items() {
    platform::db::Database& db = database();
    load_grid("项目框", "select * from xm where " + common::sql_eq(db, "项目类型", "客户描述项目") + " and " +
                            common::sql_eq(db, "索引编号", customer_));
}

void SalespersonCustomersWindow::new_item() {
    if (!may_edit()) {
        common::show_message("无操作权限！", common::message_warning);
        return;
    }
    if (customer_.empty()) return;
    open_descriptive_item_dialog(database(), "客户", customer_, "", {}, 0);
    load_items();
}

void SalespersonCustomersWindow::edit_item() {
    if (!may_edit()) {
        common::show_message("无操作权限！", common::message_warning);
        return;
    }
    ListModel& items = grid("项目框");
    const int row = items.current_row();
    if (row < 0 || customer_.empty()) return;
    open_descriptive_item_dialog(database(), "客户", customer_, std::to_string(items.item(row)), {}, 1);
    load_items();
}

void SalespersonCustomersWindow::delete_item() {
    if (!may_edit()) {
        common::show_message("无操作权限！", common::message_warning);
        return;
    }
    ListModel& items = grid("项目框");
    const int row = items.current_row();
    if (row < 0) return;
    // Only an item of the chosen customer.
    common::db_delete(database(), "xm",
                      "[ID]=" + std::to_string(items.item(row)) + " and " +
                          common::sql_eq(database(), "索引编号", customer_));
    load_items();
}

// ---- 业务员业绩查询 ----------------------------------------------------------------

namespace {

const std::vector<std::string> checkout_columns{"客户结帐单编号", "货单编号", "客户编号", "客户名称", "业务员",
                                                "结帐日期",       "应收帐款", "应付帐款", "实收帐款", "实付帐款"};

QueryDescription performance_description() {
    QueryDescription d;
    d.caption = "业务员业绩查询";
    d.width = 900;
    d.height = 640;
    d.search_controls = {{"业务员", QK::list, "业务员"},
                         {"编辑框1", QK::text, "客户编号"},
                         {"日期1", QK::date, "结帐日期"},
                         {"日期2", QK::date, "至"}};
    d.search_buttons = {{"按钮1", "..."}, {"超级按钮5", "查询"}};
    d.from_box = "日期1";
    d.to_box = "日期2";
    d.keyword_box = "";
    d.search_button = "超级按钮5";
    d.list.columns = checkout_columns;
    d.list.computed_columns = {"回款率", "应收余款"};
    d.pages = {{"收付款",
                {{"编号", QK::text, "客户编号", {}, true},
                 {"名称", QK::text, "客户名称", {}, true},
                 {"送货日期", QK::text, "送货日期", {}, true}},
                {{"应收框"}, {"实收框"}, {"应付框"}, {"实付框"}}},
               {"货品", {}, {{"货品"}}}};
    d.footer_controls = {{"累计应收", QK::text, "累计应收", {}, true},
                         {"累计实收", QK::text, "累计实收", {}, true},
                         {"回款率", QK::text, "回款率", {}, true},
                         {"当月订单总额", QK::text, "当月订单总额", {}, true},
                         {"当月送货总额", QK::text, "当月送货总额", {}, true}};
    d.footer_buttons = {{"超级按钮1", "打印"}};
    d.prints = {{"超级按钮1", "业务员业绩明细表", [](QueryWindow& w) {
                     return "日期段：" + common::date_text(w.date_value("日期1")) + "----" +
                            common::date_text(w.date_value("日期2"));
                 }}};
    d.close_button = "按钮6";
    return d;
}

} // namespace

SalespersonPerformanceWindow::SalespersonPerformanceWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, performance_description(), parent), today_(today()) {
    fill_salespeople(*this);
    set_date_value("日期1", first_of_year());
    set_date_value("日期2", today_);
    on_button("按钮1", [this] { pick_salesperson_into(*this, "业务员"); });
    on_typed_lookup(*this, "业务员", "业务员", "", "业务员");
    on_search([this] { query(); });
    on_current_row([this] { show_checkout(); });
}

void SalespersonPerformanceWindow::query() {
    platform::db::Database& db = database();
    const std::string table = header_of(db, "客户结帐");
    if (table.empty()) return;
    const std::string salesperson = platform::text::trim(text("业务员"));
    std::string statement = "select * from " + table + " where " + common::sql_eq(db, "业务员", salesperson);
    const std::string customer = keyword_condition(db, {"客户编号"}, platform::text::trim(text("编辑框1")));
    if (!customer.empty()) statement += " and " + customer;
    statement += " and " + whole_days_condition(db, "结帐日期", date_value("日期1"), date_value("日期2")) +
                 " order by [客户结帐单编号]";
    load_grid("框", statement);

    ListModel& list = main_list();
    double receivable = 0, received = 0;
    for (int row = 0; row < list.row_count(); ++row) {
        CheckoutMoney money;
        money.receivable = platform::text::to_number(list.cell(row, "应收帐款"));
        money.payable = platform::text::to_number(list.cell(row, "应付帐款"));
        money.received = platform::text::to_number(list.cell(row, "实收帐款"));
        money.paid = platform::text::to_number(list.cell(row, "实付帐款"));
        list.set_cell(row, "回款率", checkout_collection_rate(money));
        list.set_cell(row, "应收余款", platform::text::money_text(checkout_balance(money)));
        receivable += money.receivable;
        received += money.received;
    }
    normalise_number_columns(list, {"应收帐款", "应付帐款", "实收帐款", "实付帐款"});
    set_text("累计应收", platform::text::number_text(platform::text::round_half_away(receivable, 2)));
    set_text("累计实收", platform::text::number_text(platform::text::round_half_away(received, 2)));
    set_text("回款率", collection_rate_text(received, receivable));
    const MonthTotals totals = salesperson_month_totals(db, salesperson, today_);
    set_text("当月订单总额", platform::text::money_text(totals.orders));
    set_text("当月送货总额", platform::text::money_text(totals.deliveries));
}

void SalespersonPerformanceWindow::show_checkout() {
    platform::db::Database& db = database();
    const std::optional<FormTables> tables = checked_form_tables(db, "客户结帐");
    if (!tables) return;
    const std::string number = current("客户结帐单编号");
    const std::string delivery = current("货单编号");
    if (number.empty()) return;
    const std::string by_number = " where " + common::sql_eq(db, tables->key, number);
    const struct {
        const char* grid;
        const char* suffix;
    } money[] = {{"实收框", "_sk"}, {"应收框", "_skxm"}, {"实付框", "_tk"}, {"应付框", "_tkxm"}};
    for (const auto& m : money) {
        const std::string table = tables->header + m.suffix;
        if (!table_exists(db, table)) continue;
        load_grid(m.grid, "select * from " + common::sql_table(table) + by_number);
        normalise_number_columns(grid(m.grid), {"应收金额", "收款金额", "应付金额", "付款金额"});
    }
    load_grid("货品", "select * from " + common::sql_table(tables->line) + by_number);
    normalise_number_columns(grid("货品"), {"数量", "单价", "金额"});
    const std::string deliveries = header_of(db, "销售送货");
    if (deliveries.empty()) return;
    platform::db::RecordSet row = db.query("select [客户编号],[客户名称],[送货日期] from " + deliveries + " where " +
                                           common::sql_eq(db, "销售送货单编号", delivery));
    const bool found = row.first() && !row.at_end();
    set_text("编号", found ? row.text("客户编号") : std::string());
    set_text("名称", found ? row.text("客户名称") : std::string());
    std::string date = found ? row.text("送货日期") : std::string();
    if (const std::optional<common::DateTime> parsed = common::parse_datetime(date)) date = common::date_text(*parsed);
    set_text("送货日期", date);
}

// ---- 客户报价表 ------------------------------------------------------------------

namespace {

QueryDescription price_list_description() {
    QueryDescription d;
    d.caption = "客户报价表";
    d.width = 800;
    d.height = 560;
    d.search_controls = {{"客户编号", QK::text, "客户编号"},
                         {"客户名称", QK::text, "客户名称", {}, true},
                         {"日期1", QK::date, ""},
                         {"日期2", QK::date, "至"}};
    d.search_buttons = {{"按钮1", "..."}, {"超级按钮9", "查询"}};
    d.from_box = "日期1";
    d.to_box = "日期2";
    d.keyword_box = "";
    d.search_button = "超级按钮9";
    d.list_name = "报价";
    d.footer_buttons = {{"超级按钮4", "打印"}};
    d.prints = {{"超级按钮4", "客户报价表",
                 [](QueryWindow& w) { return "客户编号：" + w.text("客户编号") + "  客户名称：" + w.text("客户名称"); },
                 "报价"}};
    d.close_button = "按钮6";
    return d;
}

// Puts a check box in front of a control of the search bar.
QCheckBox* check_before(QueryWindow& window, QWidget* control, const char* name, const char* caption) {
    QCheckBox* check = platform::ui::make_check(control->parentWidget(), name, QString::fromUtf8(caption));
    if (QLayout* outer = control->parentWidget()->layout()) {
        for (int i = 0; i < outer->count(); ++i) {
            auto* bar = qobject_cast<QBoxLayout*>(outer->itemAt(i)->layout());
            if (!bar) continue;
            const int at = bar->indexOf(control);
            if (at >= 0) {
                bar->insertWidget(at, check);
                break;
            }
        }
    }
    (void)window;
    return check;
}

// The 单价/kg column stays out of sight however the grid is laid out.
void keep_kg_hidden(QueryWindow& window, const char* grid) {
    platform::ui::ListView* view = window.grid_view(grid);
    if (!view) return;
    QObject::connect(view, &platform::ui::ListView::columnLayoutChanged, &window,
                     [&window, grid] { hide_kg_price_column(window.grid(grid)); });
}

} // namespace

CustomerPriceListWindow::CustomerPriceListWindow(platform::db::Database& db, const std::string& customer,
                                                 QWidget* parent)
    : QueryWindow(db, price_list_description(), parent) {
    period_ = check_before(*this, date("日期1"), "启用", "启用时段");
    set_date_value("日期1", first_of_year());
    set_date_value("日期2", today());
    keep_kg_hidden(*this, "报价");
    if (!customer.empty()) {
        set_text("客户编号", customer);
        set_text("客户名称", customer_name(db, customer));
    }
    on_search([this] { query(); });
    on_button("按钮1", [this] {
        if (pick_object_into(*this, "客户", "客户编号", "客户名称")) query();
    });
    on_typed_lookup(*this, "客户编号", "客户", "客户编号", "客户名称", [this] { query(); });
}

void CustomerPriceListWindow::query() {
    platform::db::Database& db = database();
    const std::string customer = platform::text::trim(text("客户编号"));
    if (customer.empty()) return;
    std::string statement = "select * from cost_sale where " + common::sql_eq(db, "客户编号", customer);
    if (period_->isChecked())
        statement += " and " + whole_days_condition(db, "更新日期", date_value("日期1"), date_value("日期2"));
    load_grid("报价", statement);
    normalise_number_columns(grid("报价"), {"单价"});
    hide_kg_price_column(grid("报价"));
}

// ---- 客户历史报价 ------------------------------------------------------------------

namespace {

QueryDescription quote_history_description() {
    QueryDescription d;
    d.caption = "客户历史报价";
    d.width = 800;
    d.height = 560;
    d.search_controls = {{"客户编号", QK::text, "客户"},
                         {"客户名称", QK::text, "", {}, true},
                         {"货品编号", QK::text, "商品"},
                         {"货品名称", QK::text, "", {}, true}};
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
    on_button("按钮1", [this] { pick_object_into(*this, "客户", "客户编号", "客户名称"); });
    on_button("按钮2", [this] { pick_object_into(*this, "商品", "货品编号", "货品名称"); });
    on_typed_lookup(*this, "客户编号", "客户", "客户编号", "客户名称");
    on_typed_lookup(*this, "货品编号", "商品", "货品编号", "货品名称");
    on_button("按钮6", [this] { print(); });
    query();
}

void CustomerQuoteHistoryWindow::query() {
    platform::db::Database& db = database();
    const std::optional<FormTables> tables = checked_form_tables(db, "销售报价");
    if (!tables) return;
    const std::string h = common::sql_table(tables->header), l = common::sql_table(tables->line);
    const std::string key = platform::db::quote_identifier(tables->key);
    load_grid("报价", "select " + l + ".*," + h + ".[客户编号]," + h + ".[报价日期] from " + h + "," + l + " where " +
                          h + "." + key + "=" + l + "." + key + " and " + h +
                          ".[客户编号]=" + db.literal(platform::text::trim(text("客户编号"))) + " and " + l +
                          ".[商品编号]=" + db.literal(platform::text::trim(text("货品编号"))) + " order by " + l +
                          ".[ID]");
    normalise_number_columns(grid("报价"), {"单价"});
    hide_kg_price_column(grid("报价"));
}

void CustomerQuoteHistoryWindow::print() {
    if (grid("报价").row_count() == 0) return;
    print_grid("报价", description().caption, "客户：" + text("客户名称") + "-商品：" + text("货品名称"));
}

// ---- 报价批量更新 ------------------------------------------------------------------

namespace {

QueryDescription bulk_update_description() {
    QueryDescription d;
    d.caption = "报价批量更新";
    d.width = 800;
    d.height = 560;
    d.search_controls = {{"编号", QK::text, "客户编号"}, {"名称", QK::text, "客户名称", {}, true}};
    d.search_buttons = {{"按钮1", "..."}};
    d.from_box = "";
    d.to_box = "";
    d.keyword_box = "";
    d.search_button = "";
    d.sort_on_header_click = false;
    d.footer_controls = {{"比例", QK::text, "调价比例(%)"}};
    d.footer_buttons = {{"超级按钮3", "更新"}, {"超级按钮1", "删除"}};
    d.close_button = "按钮6";
    return d;
}

} // namespace

BulkQuoteUpdateWindow::BulkQuoteUpdateWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, bulk_update_description(), parent) {
    set_text("比例", "100");
    keep_kg_hidden(*this, "框");
    on_button("按钮1", [this] {
        if (pick_object_into(*this, "客户", "编号", "名称")) load_prices();
    });
    on_typed_lookup(*this, "编号", "客户", "编号", "名称", [this] { load_prices(); });
    on_button("超级按钮3", [this] { update(); });
    on_button("超级按钮1", [this] { delete_price(); });
    connect(main_view(), &platform::ui::ListView::rowActivated, this,
            [this](int row) { common::open_row_editor(main_list(), row); });
}

void BulkQuoteUpdateWindow::load_prices() {
    const std::string customer = platform::text::trim(text("编号"));
    if (customer.empty()) return;
    load_grid("框", "select * from cost_sale where " + common::sql_eq(database(), "客户编号", customer) +
                        " order by [商品编号]");
    normalise_number_columns(main_list(), {"单价", "单价/kg"});
    hide_kg_price_column(main_list());
}

void BulkQuoteUpdateWindow::delete_price() {
    ListModel& list = main_list();
    const int row = list.current_row();
    if (row < 0) return;
    if (common::db_delete(database(), "cost_sale",
                          "[ID]=" + std::to_string(list.item(row)) + " and " +
                              common::sql_eq(database(), "客户编号", platform::text::trim(text("编号")))))
        list.remove_row(row); // a deleted price is no longer offered for the manual update
}

void BulkQuoteUpdateWindow::update() {
    QPushButton* run = button("超级按钮3");
    if (run) run->setEnabled(false);
    struct Enable {
        QPushButton* b;
        ~Enable() {
            if (b) b->setEnabled(true);
        }
    } enable{run};

    platform::db::Database& db = database();
    PriceUpdate plan;
    plan.customer = platform::text::trim(text("编号"));
    if (plan.customer.empty()) {
        common::show_message("请先选择客户！", common::message_warning);
        return;
    }
    plan.today = today();
    plan.percentage = platform::text::trim(text("比例"));
    const ListModel& list = main_list();
    // Every answer is gathered before anything is written.
    if (common::confirm_ok_cancel(&db, "是否对当前客户的所有商品报价进行智能更新?")) {
        plan.prices = PriceScope::all_of_customer;
    } else if (common::confirm_ok_cancel(&db, "是否对当前客户的列表中显示商品报价进行智能更新?")) {
        plan.prices = PriceScope::listed;
        for (int row = 0; row < list.row_count(); ++row) plan.ids.push_back(list.item(row));
    } else if (common::confirm_ok_cancel(&db, "手动修改当前客户要进行报价更新的商品?")) {
        plan.prices = PriceScope::manual;
        for (int row = 0; row < list.row_count(); ++row)
            plan.manual.push_back({list.item(row), list.cell(row, "单价"), list.cell(row, "单价/kg")});
    }
    if (plan.prices == PriceScope::all_of_customer || plan.prices == PriceScope::listed) {
        if (plan.percentage.empty()) {
            common::show_message("请输入调价比例");
            return;
        }
        const std::optional<double> factor = percentage_factor(plan.percentage);
        if (!factor) {
            common::show_message("调价比例必须是大于0的数字！", common::message_warning);
            return;
        }
        set_text("比例", platform::text::number_text(*factor * 100));
    }
    if (common::confirm_ok_cancel(&db, "是否对当前客户的销售报价单进行智能更新?")) {
        if (common::confirm_ok_cancel(&db, "是否更新当前客户的所有销售报价单?")) plan.quotes = QuoteScope::all;
        else if (common::confirm_ok_cancel(&db, "只更新当前客户的已确认销售报价单?"))
            plan.quotes = QuoteScope::confirmed;
        else if (common::confirm_ok_cancel(&db, "只更新当前客户的未确认销售报价单?"))
            plan.quotes = QuoteScope::unconfirmed;
    }
    const PriceUpdateResult result = update_customer_prices(db, plan);
    load_prices();
    switch (result) {
    case PriceUpdateResult::updated: common::show_message("报价已处理完毕！"); break;
    case PriceUpdateResult::nothing: break;
    case PriceUpdateResult::no_customer: common::show_message("请先选择客户！", common::message_warning); break;
    case PriceUpdateResult::empty_percentage: common::show_message("请输入调价比例"); break;
    case PriceUpdateResult::bad_percentage:
        common::show_message("调价比例必须是大于0的数字！", common::message_warning);
        break;
    case PriceUpdateResult::bad_price:
        common::show_message("单价必须是数字，没有更新任何报价！", common::message_warning);
        break;
    case PriceUpdateResult::failed:
        common::show_message("报价更新失败，没有更新任何报价！", common::message_error);
        break;
    }
}

// ---- 客户跟踪 ------------------------------------------------------------------

namespace {

// The data boxes by their numbers: 401xxx text fields, 601001 the date.
struct TaggedBox {
    int number;
    const char* box;
    const char* column;
};
const TaggedBox followup_boxes[] = {
    {401002, "客户编号", "客户编号"},
    {401003, "客户名称", "客户名称"},
    {401004, "电话", "电话"},
    {401005, "联系人", "联系人"},
    {401006, "传真", "传真"},
    {401007, "业务员", "业务员"},
    {401008, "客户服务说明", "投诉事由"},
    {401009, "跟踪处理意见", "处理意见"},
};

QueryDescription followup_description() {
    QueryDescription d;
    d.caption = "客户跟踪";
    d.width = 720;
    d.height = 480;
    d.from_box = "";
    d.to_box = "";
    d.keyword_box = "";
    d.search_button = "";
    d.sort_on_header_click = false;
    d.pages = {{"客户跟踪回执",
                {{"客服跟踪号", QK::text, "客服跟踪号", {}, true},
                 {"客服日期", QK::date, "客服日期"},
                 {"客户编号", QK::text, "客户编号", {}, true},
                 {"客户名称", QK::text, "客户名称"},
                 {"电话", QK::text, "电话"},
                 {"联系人", QK::text, "联系人"},
                 {"传真", QK::text, "传真"},
                 {"业务员", QK::text, "业务员"},
                 {"客户服务说明", QK::text, "投诉事由"},
                 {"跟踪处理意见", QK::text, "处理意见"}},
                {},
                {{"按钮1", "选择客户"}, {"按钮2", "选择业务员"}}}};
    d.footer_buttons = {{"超级按钮6", "新建"}, {"超级按钮8", "打开"}, {"超级按钮2", "保存"}, {"超级按钮1", "打印"}};
    d.close_button = "按钮6";
    return d;
}

} // namespace

CustomerFollowupWindow::CustomerFollowupWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, followup_description(), parent) {
    if (main_view()) main_view()->hide();
    on_button("超级按钮6", [this] { new_case(); });
    on_button("超级按钮8", [this] { open_case(); });
    on_button("超级按钮2", [this] { save(); });
    on_button("超级按钮1", [this] { print(); });
    on_button("按钮1", [this] { pick_customer(); });
    on_button("按钮2", [this] { pick_salesperson_into(*this, "业务员"); });
    on_typed_lookup(*this, "客户名称", "客户", "客户编号", "客户名称", [this] {
        fill_customer(common::sql_eq(database(), "客户编号", platform::text::trim(text("客户编号"))));
    });
    on_typed_lookup(*this, "业务员", "业务员", "", "业务员");
    new_case();
}

void CustomerFollowupWindow::new_case() {
    library_context().document_saved = 0;
    set_date_value("客服日期", today());
    // A preview: the saved case takes the number reserved when it is stored.
    set_text("客服跟踪号", common::next_document_number(database(), followup_form));
    for (const TaggedBox& b : followup_boxes) set_text(b.box, "");
    if (QLineEdit* name = box("客户名称")) name->setFocus();
}

void CustomerFollowupWindow::pick_customer() {
    long long id = 0;
    if (!pick_object_into(*this, "客户", "客户编号", "客户名称", &id)) return;
    fill_customer("[ID]=" + std::to_string(id));
}

void CustomerFollowupWindow::fill_customer(const std::string& where) {
    platform::db::Database& db = database();
    const std::string table = common::object_table_name(db, "客户");
    set_text("电话", common::db_read_field_where(db, table, "电话1", where));
    set_text("联系人", common::db_read_field_where(db, table, "联系人1", where));
    set_text("传真", common::db_read_field_where(db, table, "传真1", where));
    set_text("业务员", common::db_read_field_where(db, table, "业务员", where));
}

void CustomerFollowupWindow::open_case() {
    platform::db::Database& db = database();
    std::string number;
    const long long id =
        common::apply_picker_reply(platform::ui::prompter().pick("选择业务", {handle(db), followup_form, ""}), &number);
    if (id <= 0) return;
    const std::string table = header_of(db, followup_form);
    if (table.empty()) return;
    platform::db::RecordSet row = db.query("select * from " + table + " where [ID]=" + std::to_string(id));
    if (!row.first() || row.at_end()) return;
    library_context().document_saved = 1;
    set_text("客服跟踪号", row.text("客服跟踪号"));
    for (const TaggedBox& b : followup_boxes) set_text(b.box, row.text(b.column));
    if (const std::optional<common::DateTime> date = common::parse_datetime(row.text("客服日期")))
        set_date_value("客服日期", *date);
}

void CustomerFollowupWindow::save() {
    FollowupCase record;
    record.number = platform::text::trim(text("客服跟踪号"));
    for (const TaggedBox& b : followup_boxes) record.texts.emplace_back(b.column, text(b.box));
    record.date = date_value("客服日期");
    const bool stored = library_context().document_saved == 1;
    switch (save_followup(database(), record, stored)) {
    case FollowupSaveResult::incomplete: common::show_message("数据不完整，请重新核对！"); return;
    case FollowupSaveResult::not_found:
        common::show_message("该回执已不存在，没有保存！", common::message_warning);
        return;
    case FollowupSaveResult::failed:
        common::show_message("保存失败，没有写入任何数据！", common::message_error);
        return;
    case FollowupSaveResult::saved: break;
    }
    set_text("客服跟踪号", record.number);
    library_context().document_saved = 1;
    common::show_message("操作完毕！");
    if (common::confirm_ok_cancel(&database(), "是否打印客户跟踪回执单？")) print();
    else new_case();
}

void CustomerFollowupWindow::print() {
    platform::print::打印表单(handle(database()), followup_form, text("客服跟踪号"));
}

// ---- openers -------------------------------------------------------------------------

void open_customer_price_list(platform::db::Database& db, const std::string& customer) {
    CustomerPriceListWindow window(db, customer);
    window.exec();
}

void open_customer_quote_history(platform::db::Database& db, const std::string& customer, const std::string& item) {
    CustomerQuoteHistoryWindow window(db, customer, item);
    window.exec();
}

void open_salesperson_customers_window(const SalesEntry&, platform::db::Database& db) {
    SalespersonCustomersWindow window(db);
    window.exec();
}

void open_salesperson_performance_window(const SalesEntry&, platform::db::Database& db) {
    SalespersonPerformanceWindow window(db);
    window.exec();
}

void open_customer_price_list_window(const SalesEntry&, platform::db::Database& db) {
    open_customer_price_list(db, library_context().caller_customer_number);
}

void open_customer_quote_history_window(const SalesEntry&, platform::db::Database& db) {
    open_customer_quote_history(db, library_context().caller_customer_number, library_context().caller_item_number);
}

void open_bulk_quote_update_window(const SalesEntry&, platform::db::Database& db) {
    BulkQuoteUpdateWindow window(db);
    window.exec();
}

void open_customer_followup_window(const SalesEntry&, platform::db::Database& db) {
    CustomerFollowupWindow window(db);
    window.exec();
}

void install_customer_windows() {
    const auto install = [](SalesWindow window, SalesWindowOpener opener) {
        if (!has_sales_window_opener(window)) set_sales_window_opener(window, std::move(opener));
    };
    install(SalesWindow::salesperson_customers, open_salesperson_customers_window);
    install(SalesWindow::salesperson_performance, open_salesperson_performance_window);
    install(SalesWindow::customer_price_list, open_customer_price_list_window);
    install(SalesWindow::customer_quote_history, open_customer_quote_history_window);
    install(SalesWindow::quote_bulk_update, open_bulk_quote_update_window);
    install(SalesWindow::customer_followup, open_customer_followup_window);
}

} // namespace saleslib
