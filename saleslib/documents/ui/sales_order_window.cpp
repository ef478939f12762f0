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
#include "saleslib/core/ui/header_controls.h"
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
        {"客户编号", ControlKind::text, "", 0, "", hidden_area},
        {"客户名称", ControlKind::text, "客户名称"},
        {"送货地址", ControlKind::text, "送货地址"},
        {"联系人", ControlKind::text, "联系人"},
        {"电话框", ControlKind::text, "电话"},
        {"传真", ControlKind::text, "传真"},
        {"状态", ControlKind::list, "状态", 501001, "状态", header_area, {"未确认", "已确认"}},
        {"业务员", ControlKind::list, "业务员"},
        {"营业员", ControlKind::list, "营业员"},
        {"订货日期框", ControlKind::date, "订货日期"},
        {"交货日期框", ControlKind::date, "交货日期"},
        {"订货总额", ControlKind::text, "订货总额", 0, "", header_area, {}, true},
        {"送货状态", ControlKind::check, "转送货"},
        {"出库状态", ControlKind::check, "转出库"},
        {"选择框2", ControlKind::check, "即时提醒"},
        {"销售组", ControlKind::text, "", 0, "", hidden_area},
        {"编辑框1", ControlKind::text, "", 0, "", hidden_area},
        {"编辑框2", ControlKind::text, "", 0, "", hidden_area},
        {"条款", ControlKind::multi_line, "条款", 0, "", 1},
        {"配套资料", ControlKind::multi_line, "配套资料", 0, "", 1},
        {"订货总额1", ControlKind::text, "订货总额", 0, "", 2, {}, true},
    };
    for (const char* figure : customer_figures)
        d.controls.push_back({figure, ControlKind::text, figure, 0, "", 2, {}, true});
    d.header_columns = header_controls(common::sales_order_header_columns());
    d.grid_tag = "list_xsdh_grd";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::order;
    d.buttons = {
        {"按钮1", "选客户", [](DocumentWindow& w) { order(w).customer_chosen(false); }},
        {"按钮6", "联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人", false); }},
        {"按钮7", "业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员", false); }},
        {"按钮8", "营业员", [](DocumentWindow& w) { look_up_staff(w, "员工", "编辑框2", "营业员", false); }},
        {"处理", "处理", [](DocumentWindow& w) { w.post(); }},
        {"保存", "保存", [](DocumentWindow& w) { w.save_draft(); }},
        {"超级按钮8", "调单", [](DocumentWindow& w) { w.open_stored(); }},
        {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
        {"超级按钮1", "打印单据", [](DocumentWindow& w) { w.print_form(); }},
        {"按钮10", "打印列表", [](DocumentWindow& w) { w.print_list(); }},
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
    // 转送货 and 转出库 start unchecked in every new order.
    d.emptied_on_reset = {"送货状态",     "出库状态",     "客户编号",     "客户说明",     "客户名称",
                          "送货地址",     "电话框",       "联系人",       "业务员",       "营业员",
                          "配套资料",     "累计信用额度", "当月信用额度", "累计销售金额", "当月累计销售金额",
                          "累计欠款余额", "当月欠款余额"};
    d.pick_lists = {{"业务员", "业务员"}, {"营业员", "营业员"}};
    d.after_reset = [](DocumentWindow& w) {
        order(w).quotes()->list().clear_rows();
        w.set_text("条款", common::db_read_field_eq(w.database(), "system_info_text", "内容", "项目", terms_item));
    };
    d.steps = {
        .store =
            [](DocumentWindow& w, bool post) {
                SalesOrderInput input = order_input(w);
                const int result = save_sales_order(w.database(), input, w.grid(), post ? post_mode : save_mode);
                const bool done = result == (post ? posting_posted : posting_saved);
                return StoreOutcome{.done = done, .stored = done, .number = input.销售订货单编号};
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

void open_sales_order_window(const SalesEntry&, platform::db::Database& db) {
    SalesOrderWindow window(db);
    window.exec();
}

} // namespace saleslib
