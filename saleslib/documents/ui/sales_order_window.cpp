/*
 * Builds the 销售订货 window from a description and supplies the shared pieces (header controls, kept
 * and page controls, lookup and closing buttons, Enter handlers, customer boxes, page reset) that
 * the exchange window also uses to build its own description. The description's store step reads
 * the header into a SalesOrderInput and passes it with the grid to save_sales_order, in save or
 * post mode. The constructor that takes a description adds the quote list to the fourth page and
 * resets the document. Choosing a customer fills the contact boxes, the credit and debt figures
 * and the customer's latest 50 quotes from cost_sale. The default terms are read from and written
 * to the 销售订货条款 row of system_info_text.
 */
#include "saleslib/documents/ui/sales_order_window.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/posting_mode.h"
#include "common/messages.h"
#include "common/report_print.h"
#include "common/ui/print_query_window.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/lookups.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/header_controls.h"
#include "saleslib/documents/postings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace saleslib {

namespace {

constexpr const char* not_stored_message = "表单尚未处理或保存！";
constexpr const char* terms_item = "销售订货条款";

SalesOrderWindow& order(DocumentWindow& window) { return static_cast<SalesOrderWindow&>(window); }

const char* const customer_figures[] = {"客户说明",         "累计信用额度", "当月信用额度", "累计销售金额",
                                        "当月累计销售金额", "累计欠款余额", "当月欠款余额"};

// Gathers what save_sales_order needs: 转送货 and 转出库 become create_delivery and create_stock_out.
// document_saved is true only when the context flag is exactly 1, and seen_stamp passes on the
// stamp held in the library context.
SalesOrderInput order_input(DocumentWindow& w) {
    SalesOrderInput input;
    read_header(w, common::sales_order_header_columns(), input);
    input.销售订货单编号 = w.text("销售订货单编号");
    input.状态 = w.text("状态");
    input.create_delivery = w.check("送货状态")->isChecked();
    input.create_stock_out = w.check("出库状态")->isChecked();
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

} // namespace

// The header in a fixed order, with the four controls that differ between windows (number,
// customer name, status, total) taken from own. 客户编号 stays hidden, so the customer shows by name
// only.
std::vector<ControlSpec> order_header_controls(const OrderHeaderLook& own) {
    using enum ControlKind;
    std::vector<ControlSpec> controls{
        own.number,
        {.name = "客户编号", .area = hidden_area},
        own.customer_name,
        {.name = "送货地址"},
        {.name = "联系人"},
        {.name = "电话框"},
        {.name = "传真"},
        own.status,
        {.name = "业务员", .kind = list},
        {.name = "营业员", .kind = list},
        {.name = "订货日期框"},
        {.name = "交货日期框"},
        own.total,
    };
    return controls;
}

// 编辑框1 and 编辑框2 are the hidden boxes the staff lookups below write to. Area 1 holds the terms and
// 配套资料, and area 2 holds a read-only copy of the total and the customer's figures.
std::vector<ControlSpec> order_kept_and_page_controls() {
    using enum ControlKind;
    std::vector<ControlSpec> controls{
        {.name = "销售组", .area = hidden_area},
        {.name = "编辑框1", .area = hidden_area},
        {.name = "编辑框2", .area = hidden_area},
        {.name = "条款", .kind = multi_line, .area = 1},
        {.name = "配套资料", .kind = multi_line, .area = 1},
        {.name = "订货总额1", .label = "订货总额", .area = 2, .read_only = true},
    };
    // Each of the seven figures is its own box, with the figure's name as its label.
    for (const char* figure : customer_figures)
        controls.push_back({.name = figure, .label = figure, .area = 2, .read_only = true});
    return controls;
}

std::vector<ButtonSpec> order_lookup_buttons() {
    return {
        {"按钮6", "联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人", false); }},
        {"按钮7", "业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员", false); }},
        {"按钮8", "营业员", [](DocumentWindow& w) { look_up_staff(w, "员工", "编辑框2", "营业员", false); }},
    };
}

std::vector<ButtonSpec> order_closing_buttons() {
    return {
        {"按钮16", "导入", [](DocumentWindow& w) { w.line_panel().import_document_lines(); }},
        {"按钮9", "退出", [](DocumentWindow& w) { w.close(); }},
        {"按钮11", "保存为默认条款", [](DocumentWindow& w) { order(w).save_order_terms(); }, 1},
    };
}

std::vector<EnterSpec> order_lookup_enter_handlers() {
    return {
        {"联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人", true); }},
        {"业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员", true); }},
        {"营业员", [](DocumentWindow& w) { look_up_staff(w, "员工", "编辑框2", "营业员", true); }},
    };
}

// Boxes emptied by every reset; both the order and the exchange descriptions append these to their
// own.
std::vector<const char*> order_customer_boxes() {
    return {"客户编号",     "客户说明",     "客户名称",         "送货地址",     "电话框",
            "联系人",       "业务员",       "营业员",           "配套资料",     "累计信用额度",
            "当月信用额度", "累计销售金额", "当月累计销售金额", "累计欠款余额", "当月欠款余额"};
}

// Every new or reset order starts with no quotes and with the stored default terms. The cast means
// only windows built on SalesOrderWindow may use this.
void reset_order_pages(DocumentWindow& w) {
    order(w).quotes()->list().clear_rows();
    w.set_text("条款", common::db_read_field_eq(w.database(), "system_info_text", "内容", "项目", terms_item));
}

DocumentDescription sales_order_description() {
    using enum ControlKind;
    DocumentDescription d;
    d.form = sales_order_form;
    d.caption = "销售订货";
    d.number_box = "销售订货单编号";
    d.customer_box = "客户编号";
    d.status_box = "状态";
    d.total_box = "订货总额";
    d.pages = {" 订单明细  ", " 订单条款 ", " 订单备注 ", " 报价记录"};
    d.controls = order_header_controls({
        .number = {.name = "销售订货单编号", .label = "订货单号", .binding = 401001, .column = "销售订货单编号"},
        .customer_name = {.name = "客户名称"},
        .status = {.name = "状态",
                   .kind = list,
                   .label = "状态",
                   .binding = 501001,
                   .column = "状态",
                   .items = {"未确认", "已确认"}},
        .total = {.name = "订货总额", .read_only = true},
    });
    for (const ControlSpec& own : std::initializer_list<ControlSpec>{
             {.name = "送货状态", .kind = check, .label = "转送货"},
             {.name = "出库状态", .kind = check, .label = "转出库"},
             {.name = "选择框2", .kind = check, .label = "即时提醒"},
         })
        d.controls.push_back(own);
    std::ranges::copy(order_kept_and_page_controls(), std::back_inserter(d.controls));
    d.header_columns = header_controls(common::sales_order_header_columns());
    d.grid_tag = "list_xsdh_grd";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::order;
    // The button passes false (picked from a list), while Enter in 客户名称 below passes true (typed).
    d.buttons = {{"按钮1", "选客户", [](DocumentWindow& w) { order(w).customer_chosen(false); }}};
    std::ranges::copy(order_lookup_buttons(), std::back_inserter(d.buttons));
    for (ButtonSpec& own : std::vector<ButtonSpec>{
             {"处理", "处理", [](DocumentWindow& w) { w.post(); }},
             {"保存", "保存", [](DocumentWindow& w) { w.save_draft(); }},
             {"超级按钮8", "调单", [](DocumentWindow& w) { w.open_stored(); }},
             {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
             {"超级按钮1", "打印单据", [](DocumentWindow& w) { w.print_form(); }},
             {"按钮10", "打印列表", [](DocumentWindow& w) { w.print_list(); }},
         })
        d.buttons.push_back(std::move(own));
    std::ranges::copy(order_closing_buttons(), std::back_inserter(d.buttons));
    d.enter_handlers = {{"客户名称", [](DocumentWindow& w) { order(w).customer_chosen(true); }}};
    std::ranges::copy(order_lookup_enter_handlers(), std::back_inserter(d.enter_handlers));
    // 转送货 and 转出库 start unchecked in every new order.
    d.emptied_on_reset = {"送货状态", "出库状态"};
    std::ranges::copy(order_customer_boxes(), std::back_inserter(d.emptied_on_reset));
    d.pick_lists = {{"业务员", "业务员"}, {"营业员", "营业员"}};
    d.after_reset = reset_order_pages;
    d.steps = {
        .store =
            [](DocumentWindow& w, bool post) {
                // The window's kept numbers go along with the input, so the posting can use them.
                SalesOrderInput input = order_input(w);
                input.kept = &w.kept_numbers();
                const PostingResult result =
                    save_sales_order(w.database(), input, w.grid(), post ? common::post_mode : common::save_mode);
                // done means the asked mode succeeded. For example, post asked and posting_saved
                // returned gives done false and stored true, while save asked and posting_saved
                // returned gives both true.
                const bool done = result == (post ? posting_posted : posting_saved);
                // A posting that found an earlier save's draft stored stores it, undone.
                const bool stored = done || result == posting_saved;
                return StoreOutcome{.done = done, .stored = stored, .number = input.销售订货单编号};
            },
        .line_key = "销售订货单编号",
        .required_boxes = {"客户编号", "销售订货单编号"},
        .incomplete_message = "数据不完整！",
        .posted_status = "已确认",
        .reminder_box = "选择框2",
        .reminder_number_label = "订货单号",
        .print_question = "是否打印销售订货单？",
        .not_stored_message = not_stored_message,
        .recompute_before_posting = true,
        .list_date_box = "订货日期框",
        .list_date_label = "订货日期",
        .list_tail_label = "订货总额",
        .list_tail_box = "订货总额",
        .after_open =
            [](DocumentWindow& w) {
                // A contact stored with the order is kept; only an empty one is filled from the
                // customer. The last line becomes current, and the customer figures are refreshed
                // without changing page.
                if (w.text("联系人").empty()) order(w).fill_contact();
                if (w.grid().row_count() > 0) w.grid().set_current_row(w.grid().row_count() - 1);
                w.recompute_total();
                order(w).refresh_customer_panel(false);
            },
    };
    return d;
}

SalesOrderWindow::SalesOrderWindow(platform::db::Database& db, QWidget* parent)
    : SalesOrderWindow(db, sales_order_description(), parent) {}

// Page 3 is the fourth page, " 报价记录" in both descriptions shown, so a description must have at
// least four pages.
SalesOrderWindow::SalesOrderWindow(platform::db::Database& db, DocumentDescription description, QWidget* parent)
    : DocumentWindow(db, std::move(description), parent) {
    QWidget* page = pages()->widget(3);
    quotes_ = new platform::ui::ListView(page, platform::ui::ListView::Look::Grid);
    quotes_->setObjectName(QStringLiteral("报价"));
    qobject_cast<QVBoxLayout*>(page->layout())->addWidget(quotes_, 1);
    // Runs each time the quote list lays out its columns, setting 单价/kg to zero width; the width
    // check skips the call when it is already hidden.
    const auto hide_kg = [this] {
        const int column = quotes_->list().column_index("单价/kg");
        if (column >= 0 && quotes_->list().column_width(column) != 0) quotes_->list().set_column_width(column, 0);
    };
    connect(quotes_, &platform::ui::ListView::columnLayoutChanged, this, hide_kg);
    // Keeps the customer page's 订货总额1 equal to the header total on every change.
    connect(box("订货总额"), &QLineEdit::textChanged, this,
            [this](const QString& total) { box("订货总额1")->setText(total); });
    // Runs last, after quotes_ exists, because after_reset (reset_order_pages) clears the quote
    // list through quotes().
    reset_document();
}

// Overwrites all five contact boxes from the customer's record, including with empty values.
void SalesOrderWindow::fill_contact() {
    const CustomerContact contact = read_customer_contact(database(), text("客户编号"));
    set_text("送货地址", contact.address);
    set_text("电话框", contact.telephone);
    set_text("联系人", contact.contact);
    set_text("业务员", contact.salesperson);
    set_text("传真", contact.fax);
}

void SalesOrderWindow::customer_chosen(bool typed) {
    // The contact boxes plus the seven customer figures, handed to the customer lookup together.
    std::vector<const char*> customer_boxes{"送货地址", "电话框", "联系人", "业务员", "传真"};
    customer_boxes.insert(customer_boxes.end(), std::begin(customer_figures), std::end(customer_figures));
    // After a failed lookup, the quotes are cleared only when no customer number remains, so an
    // earlier customer's quotes stay while their number does.
    if (!look_up_customer(*this, "客户编号", "客户名称", typed, customer_boxes)) {
        if (text("客户编号").empty()) quotes_->list().clear_rows();
        return;
    }
    fill_contact();
    // The customer's page is brought up to date; the lines stay in front.
    refresh_customer_panel(false);
}

// Credit limits are read from the customer table, while the sales and debt figures come from the
// receivable and debt helpers. All pass through to_number and number_text, so an empty field shows
// as a formatted zero.
void SalesOrderWindow::refresh_customer_panel(bool show_page) {
    platform::db::Database& db = database();
    const std::string customer = text("客户编号");
    const std::string customers = common::object_table_name(db, "客户");
    set_text("客户说明", common::db_read_field_eq(db, customers, "客户说明", "客户编号", customer));
    for (const char* figure : {"累计信用额度", "当月信用额度"})
        set_text(figure, platform::text::number_text(platform::text::to_number(
                             common::db_read_field_eq(db, customers, figure, "客户编号", customer))));
    const auto figure = [](const std::string& text) {
        return platform::text::number_text(platform::text::to_number(text));
    };
    set_text("累计销售金额", figure(customer_receivable_total(db, customer)));
    set_text("当月累计销售金额", figure(customer_receivable_this_month(db, customer)));
    set_text("累计欠款余额", figure(customer_debt_total(db, customer)));
    set_text("当月欠款余额", figure(customer_debt_this_month(db, customer)));
    // Columns are taken from the cost_sale records, and rows are the customer's quotes, newest
    // 更新日期 first, at most 50.
    common::GridLoadOptions options;
    options.columns_from_records = "cost_sale";
    load_grid_from_sql_basic(db, quotes_->list(),
                             "select * from cost_sale where " + common::sql_eq(db, "客户编号", customer) +
                                 " order by [更新日期] desc limit 50 offset 0",
                             options);
    // Only callers passing true switch to page index 2; customer_chosen and after_open keep the
    // current page.
    if (show_page) pages()->setCurrentIndex(2);
}

void SalesOrderWindow::save_order_terms() {
    platform::db::Database& db = database();
    const std::string terms = text("条款");
    // One row per terms item: an existing one is updated, otherwise it is inserted.
    if (common::db_exists(db, "system_info_text", common::sql_eq(db, "项目", terms_item)))
        common::db_update(db, "system_info_text", common::sql_assign(db, "system_info_text", {{"内容", terms}}),
                          common::sql_eq(db, "项目", terms_item));
    else
        common::db_insert(db, "system_info_text",
                          common::sql_values(db, "system_info_text", {{"项目", terms_item}, {"内容", terms}}));
}

// The window lives on the stack and runs modally through exec, so it is destroyed when closed.
void open_sales_order_window(const SalesEntry&, platform::db::Database& db) {
    SalesOrderWindow window(db);
    window.exec();
}

} // namespace saleslib
