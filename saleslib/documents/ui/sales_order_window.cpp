#include "saleslib/documents/ui/sales_order_window.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/messages.h"
#include "common/report_print.h"
#include "common/ui/print_query_window.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/lookups.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/documents/postings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace saleslib {

namespace {

constexpr const char* form = "销售订货";
constexpr const char* not_stored_message = "表单尚未处理或保存！";
constexpr const char* terms_item = "销售订货条款";

SalesOrderWindow& order(DocumentWindow& window) { return static_cast<SalesOrderWindow&>(window); }

const char* const customer_figures[] = {"客户说明",         "累计信用额度", "当月信用额度", "累计销售金额",
                                        "当月累计销售金额", "累计欠款余额", "当月欠款余额"};

} // namespace

DocumentDescription sales_order_description() {
    DocumentDescription d;
    d.form = form;
    d.caption = "销售订货";
    d.number_box = "销售订货单编号";
    d.customer_box = "客户编号";
    d.status_box = "状态";
    d.total_box = "订货总额";
    d.pages = {" 订单明细  ", " 订单条款 ", " 订单备注 ", " 报价记录"};
    d.controls = {
        {"销售订货单编号", ControlKind::text, "订货单号", 401001, "销售订货单编号"},
        {"客户编号", ControlKind::text, "", 401002, "客户编号", hidden_area},
        {"客户名称", ControlKind::text, "客户名称", 401003, "客户名称"},
        {"送货地址", ControlKind::text, "送货地址", 401004, "送货地址"},
        {"联系人", ControlKind::text, "联系人", 401005, "联系人"},
        {"电话框", ControlKind::text, "电话", 401006, "电话"},
        {"传真", ControlKind::text, "传真", 401007, "传真"},
        {"状态", ControlKind::list, "状态", 501001, "状态", header_area, {"未确认", "已确认"}},
        {"业务员", ControlKind::list, "业务员", 501002, "业务员"},
        {"营业员", ControlKind::list, "营业员", 501003, "营业员"},
        {"订货日期框", ControlKind::date, "订货日期", 601001, "订货日期"},
        {"交货日期框", ControlKind::date, "交货日期", 601002, "交货日期"},
        {"订货总额", ControlKind::text, "订货总额", 0, "", header_area, {}, true},
        {"送货状态", ControlKind::check, "转送货"},
        {"出库状态", ControlKind::check, "转出库"},
        {"选择框2", ControlKind::check, "即时提醒"},
        {"销售组", ControlKind::text, "", 0, "", hidden_area},
        {"编辑框1", ControlKind::text, "", 0, "", hidden_area},
        {"编辑框2", ControlKind::text, "", 0, "", hidden_area},
        {"条款", ControlKind::multi_line, "条款", 401008, "条款", 1},
        {"配套资料", ControlKind::multi_line, "配套资料", 401009, "配套资料", 1},
        {"订货总额1", ControlKind::text, "订货总额", 0, "", 2, {}, true},
    };
    for (const char* figure : customer_figures)
        d.controls.push_back({figure, ControlKind::text, figure, 0, "", 2, {}, true});
    d.grid_tag = "list_xsdh_grd";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::order;
    d.buttons = {
        {"按钮1", "选客户", [](DocumentWindow& w) { order(w).customer_chosen(false); }},
        {"按钮6", "联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人", false); }},
        {"按钮7", "业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员", false); }},
        {"按钮8", "营业员", [](DocumentWindow& w) { look_up_staff(w, "员工", "编辑框2", "营业员", false); }},
        {"处理", "处理", [](DocumentWindow& w) { order(w).post(); }},
        {"保存", "保存", [](DocumentWindow& w) { order(w).save_draft(); }},
        {"超级按钮8", "调单", [](DocumentWindow& w) { order(w).open_stored_sales_order(); }},
        {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
        {"超级按钮1", "打印单据", [](DocumentWindow& w) { order(w).print_form(); }},
        {"按钮10", "打印列表", [](DocumentWindow& w) { order(w).print_list(); }},
        {"按钮16", "导入", [](DocumentWindow& w) { w.import_document_lines(); }},
        {"按钮9", "退出", [](DocumentWindow& w) { w.close(); }},
        {"按钮11", "保存为默认条款", [](DocumentWindow& w) { order(w).save_order_terms(); }, 1},
    };
    d.enter_handlers = {
        {"客户名称", [](DocumentWindow& w) { order(w).customer_chosen(true); }},
        {"联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人", true); }},
        {"业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员", true); }},
        {"营业员", [](DocumentWindow& w) { look_up_staff(w, "员工", "编辑框2", "营业员", true); }},
    };
    d.emptied_on_reset = {"客户编号",     "客户说明",     "客户名称",         "送货地址",     "电话框",
                          "联系人",       "业务员",       "营业员",           "配套资料",     "累计信用额度",
                          "当月信用额度", "累计销售金额", "当月累计销售金额", "累计欠款余额", "当月欠款余额"};
    d.pick_lists = {{"业务员", "业务员"}, {"营业员", "营业员"}};
    d.after_reset = [](DocumentWindow& w) {
        order(w).quotes()->list().clear_rows();
        w.set_text("条款", common::db_read_field_eq(w.database(), "system_info_text", "内容", "项目", terms_item));
    };
    return d;
}

namespace {

SalesOrderInput order_input(DocumentWindow& w) {
    SalesOrderInput input;
    input.销售订货单编号 = w.text("销售订货单编号");
    input.状态 = w.text("状态");
    input.客户编号 = w.text("客户编号");
    input.客户名称 = w.text("客户名称");
    input.送货地址 = w.text("送货地址");
    input.电话 = w.text("电话框");
    input.联系人 = w.text("联系人");
    input.传真 = w.text("传真");
    input.订货日期 = date_of(w.date("订货日期框"));
    input.交货日期 = date_of(w.date("交货日期框"));
    input.营业员 = w.text("营业员");
    input.业务员 = w.text("业务员");
    input.条款 = w.text("条款");
    input.配套资料 = w.text("配套资料");
    input.组码 = w.text("销售组");
    input.订货总额 = w.text("订货总额");
    input.create_delivery = w.check("送货状态")->isChecked();
    input.create_stock_out = w.check("出库状态")->isChecked();
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

} // namespace

SalesOrderWindow::SalesOrderWindow(platform::db::Database& db, QWidget* parent)
    : SalesOrderWindow(db, sales_order_description(), parent) {}

SalesOrderWindow::SalesOrderWindow(platform::db::Database& db, DocumentDescription description, QWidget* parent)
    : DocumentWindow(db, std::move(description), parent) {
    QWidget* page = pages()->widget(3);
    quotes_ = new platform::ui::ListView(page, platform::ui::ListView::Look::Grid);
    quotes_->setObjectName(QStringLiteral("报价"));
    qobject_cast<QVBoxLayout*>(page->layout())->addWidget(quotes_, 1);
    const auto hide_kg = [this] {
        const int column = quotes_->list().column_index("单价/kg");
        if (column >= 0 && quotes_->list().column_width(column) != 0) quotes_->list().set_column_width(column, 0);
    };
    connect(quotes_, &platform::ui::ListView::columnLayoutChanged, this, hide_kg);
    connect(box("订货总额"), &QLineEdit::textChanged, this,
            [this](const QString& total) { box("订货总额1")->setText(total); });
    reset_document();
}

void SalesOrderWindow::fill_contact() {
    const CustomerContact contact = read_customer_contact(database(), text("客户编号"));
    set_text("送货地址", contact.address);
    set_text("电话框", contact.telephone);
    set_text("联系人", contact.contact);
    set_text("业务员", contact.salesperson);
    set_text("传真", contact.fax);
}

void SalesOrderWindow::customer_chosen(bool typed) {
    if (!look_up_customer(*this, "客户编号", "客户名称", typed)) return;
    fill_contact();
    refresh_customer_panel();
}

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
    common::GridLoadOptions options;
    options.columns_from_records = "cost_sale";
    load_grid_from_sql_basic(db, quotes_->list(),
                             "select * from cost_sale where " + common::sql_eq(db, "客户编号", customer) +
                                 " order by [更新日期] desc limit 50 offset 0",
                             options);
    if (show_page) pages()->setCurrentIndex(2);
}

void SalesOrderWindow::open_stored_sales_order() {
    std::string number;
    const long long id = choose_stored_document(*this, form, number);
    if (id <= 0) return;
    platform::db::Database& db = database();
    set_text("销售订货单编号", number);
    check_document_locked(form, number, list("状态"), button("保存"), button("处理"));
    document_opened(number);
    const std::string header = common::header_table_of_form(db, form);
    load_header(std::to_string(id), {401002, 401009}, {501001, 501003}, {601001, 601002}, header);
    load_lines(common::line_table_of_form(db, form), "销售订货单编号", number);
    if (text("联系人").empty()) fill_contact();
    if (grid().row_count() > 0) grid().set_current_row(grid().row_count() - 1);
    recompute_total();
    refresh_customer_panel(false);
}

void SalesOrderWindow::save_draft() {
    platform::db::Database& db = database();
    if (library_context().document_saved == 0) refresh_preview_number();
    platform::ui::show_busy_window(button("保存"));
    SalesOrderInput input = order_input(*this);
    const int result = save_sales_order(db, input, grid(), save_mode);
    platform::ui::close_busy_popup();
    if (result == posting_saved) document_stored(input.销售订货单编号);
}

void SalesOrderWindow::post() {
    platform::db::Database& db = database();
    if (text("客户编号").empty() || text("销售订货单编号").empty() || grid().row_count() == 0) {
        common::show_message("数据不完整！");
        return;
    }
    button("处理")->setEnabled(false);
    platform::ui::show_busy_window(button("处理"));
    if (library_context().document_saved == 0) refresh_preview_number();
    recompute_total();
    SalesOrderInput input = order_input(*this);
    const int result = save_sales_order(db, input, grid(), post_mode);
    platform::ui::close_busy_popup();
    if (result != posting_posted) {
        // Nothing was written: the order stays on screen as it was typed.
        button("处理")->setEnabled(true);
        return;
    }
    const std::string number = input.销售订货单编号;
    document_stored(number);
    set_text("状态", "已确认");
    if (check("选择框2")->isChecked())
        send_posting_reminder(*this, "销售订货：" + number, "销售订货已处理完成，订货单号：" + number);
    button("处理")->setEnabled(true);
    if (common::confirm_ok_cancel(&db, "是否打印销售订货单？")) print_stored_form(not_stored_message);
    reset_document();
}

void SalesOrderWindow::save_order_terms() {
    platform::db::Database& db = database();
    const std::string terms = text("条款");
    if (common::db_exists(db, "system_info_text", common::sql_eq(db, "项目", terms_item)))
        common::db_update(db, "system_info_text", common::sql_assign(db, "system_info_text", {{"内容", terms}}),
                          common::sql_eq(db, "项目", terms_item));
    else
        common::db_insert(db, "system_info_text",
                          common::sql_values(db, "system_info_text", {{"项目", terms_item}, {"内容", terms}}));
}

void SalesOrderWindow::print_form() { print_stored_form(not_stored_message); }

void SalesOrderWindow::print_list() {
    if (grid().row_count() == 0) return;
    common::open_print_query(windowTitle().toStdString() + "-" + text("销售订货单编号"),
                             "订货日期：" + common::date_text(date_of(date("订货日期框"))) + "-订货总额：" +
                                 text("订货总额"),
                             grid(), common::PrintVariant::saleslib, this);
}

void open_sales_order_window(const SalesEntry&, platform::db::Database& db) {
    SalesOrderWindow window(db);
    window.exec();
}

} // namespace saleslib
