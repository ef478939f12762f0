#include "saleslib/documents/ui/sample_delivery_window.h"

#include "common/data_access.h"
#include "common/messages.h"
#include "common/report_print.h"
#include "common/ui/print_query_window.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/lookups.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/documents/postings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

constexpr const char* form = "样品送货";

SampleDeliveryWindow& sample(DocumentWindow& window) { return static_cast<SampleDeliveryWindow&>(window); }

DocumentDescription sample_description() {
    DocumentDescription d;
    d.form = form;
    d.caption = "样品送货";
    d.number_box = "样品送货单编号";
    d.customer_box = "客户编号框";
    d.status_box = "状态框";
    // A sample delivery has no total.
    d.total_box = "";
    d.pages = {" 送货明细  "};
    d.controls = {
        {"样品送货单编号", ControlKind::text, "送货单号", 401001, "样品送货单编号"},
        {"客户编号框", ControlKind::text, "", 401002, "客户编号", hidden_area},
        {"客户名称框", ControlKind::text, "客户名称", 401003, "客户名称"},
        {"送货地址框", ControlKind::text, "送货地址", 401004, "送货地址"},
        {"联系人框", ControlKind::text, "联系人", 401005, "联系人"},
        {"电话框", ControlKind::text, "电话", 401006, "电话"},
        {"销售订货单编号", ControlKind::text, "订货单号", 401007, "销售订货单编号"},
        {"状态框", ControlKind::list, "状态", 501001, "状态", header_area, {"未处理", "待处理", "已处理"}},
        {"业务员框", ControlKind::list, "业务员", 501002, "业务员"},
        {"订货日期框", ControlKind::date, "订货日期", 601001, "订货日期"},
        {"送货日期框", ControlKind::date, "送货日期", 601002, "送货日期"},
        {"销售组", ControlKind::text, "", 0, "", hidden_area},
        {"编辑框1", ControlKind::text, "", 0, "", hidden_area},
    };
    d.grid_tag = "样品送货表";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::sample;
    d.buttons = {
        {"按钮1", "选客户", [](DocumentWindow& w) { sample(w).customer_chosen(false); }},
        {"按钮6", "联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人框", false); }},
        {"按钮7", "业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员框", false); }},
        {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
        {"超级按钮8", "调单", [](DocumentWindow& w) { sample(w).open_stored_sample_delivery(); }},
        {"保存", "保存", [](DocumentWindow& w) { sample(w).save_draft(); }},
        {"处理", "处理", [](DocumentWindow& w) { sample(w).confirm_sample_delivery(); }},
        {"按钮9", "打印列表", [](DocumentWindow& w) { sample(w).print_list(); }},
        {"超级按钮1", "打印单据", [](DocumentWindow& w) { sample(w).print_form(); }},
        {"按钮16", "导入", [](DocumentWindow& w) { w.import_document_lines(); }},
        {"按钮8", "退出", [](DocumentWindow& w) { w.close(); }},
    };
    d.enter_handlers = {
        {"客户名称框", [](DocumentWindow& w) { sample(w).customer_chosen(true); }},
        {"联系人框", [](DocumentWindow& w) { look_up_contact(w, "联系人框", true); }},
        {"业务员框", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员框", true); }},
    };
    d.emptied_on_reset = {"销售订货单编号", "客户编号框", "客户名称框", "送货地址框", "电话框", "联系人框"};
    d.pick_lists = {{"业务员框", "业务员"}};
    return d;
}

SampleDeliveryInput sample_input(DocumentWindow& w) {
    SampleDeliveryInput input;
    input.样品送货单编号 = w.text("样品送货单编号");
    input.销售订货单编号 = w.text("销售订货单编号");
    input.状态 = w.text("状态框");
    input.客户编号 = w.text("客户编号框");
    input.客户名称 = w.text("客户名称框");
    input.送货地址 = w.text("送货地址框");
    input.电话 = w.text("电话框");
    input.联系人 = w.text("联系人框");
    input.订货日期 = date_of(w.date("订货日期框"));
    input.送货日期 = date_of(w.date("送货日期框"));
    input.业务员 = w.text("业务员框");
    input.组码 = w.text("销售组");
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

} // namespace

SampleDeliveryWindow::SampleDeliveryWindow(platform::db::Database& db, QWidget* parent)
    : DocumentWindow(db, sample_description(), parent) {
    reset_document();
}

void SampleDeliveryWindow::fill_contact() {
    const CustomerContact contact = read_customer_contact(database(), text("客户编号框"));
    set_text("送货地址框", contact.address);
    set_text("电话框", contact.telephone);
    set_text("联系人框", contact.contact);
    set_text("业务员框", contact.salesperson);
}

void SampleDeliveryWindow::customer_chosen(bool typed) {
    if (look_up_customer(*this, "客户编号框", "客户名称框", typed)) fill_contact();
}

std::string SampleDeliveryWindow::stored_status() {
    if (library_context().document_saved != 1) return {};
    platform::db::Database& db = database();
    return common::db_read_field_eq(db, common::header_table_of_form(db, form), "状态", "样品送货单编号",
                                    text("样品送货单编号"));
}

void SampleDeliveryWindow::open_stored_sample_delivery() {
    std::string number;
    const long long id = choose_stored_document(*this, form, number);
    if (id <= 0) return;
    platform::db::Database& db = database();
    set_text("样品送货单编号", number);
    document_opened(number);
    enable_saving(true);
    load_header(std::to_string(id), {401002, 401007}, {501001, 501002}, {601001, 601002},
                common::header_table_of_form(db, form));
    load_lines(common::line_table_of_form(db, form), "样品送货单编号", number);
    if (!text("客户编号框").empty()) fill_contact();
    check_document_locked(form, number, list("状态框"), button("保存"), button("处理"));
    // A confirmed sample delivery opens to be looked at and printed.
    const std::string stored = stored_status();
    if (stored == "已处理" || stored == locked_status) enable_saving(false);
}

void SampleDeliveryWindow::save_draft() {
    if (stored_status() == "已处理" || text("状态框") == "已处理") {
        common::show_message("不能保存已处理送货单！");
        return;
    }
    if (library_context().document_saved == 0) refresh_preview_number();
    SampleDeliveryInput input = sample_input(*this);
    if (save_sample_delivery_document(database(), input, grid(), save_mode) == posting_saved)
        document_stored(input.样品送货单编号);
}

void SampleDeliveryWindow::confirm_sample_delivery() {
    platform::db::Database& db = database();
    platform::ui::show_busy_window(button("处理"));
    if (library_context().document_saved == 0) refresh_preview_number();
    SampleDeliveryInput input = sample_input(*this);
    const int result = save_sample_delivery_document(db, input, grid(), post_mode);
    platform::ui::close_busy_popup();
    // Stored even when the warehouse was not chosen: later saves use its number.
    if (input.document_saved) {
        document_stored(input.样品送货单编号);
        set_text("状态框", input.状态);
    }
    if (result <= 0) return;
    const std::string number = input.样品送货单编号;
    set_text("状态框", "已处理");
    if (common::confirm_ok_cancel(&db, "是否打印商品转让单？"))
        platform::print::打印表单(platform::db::publish_connection(db), form, number,
                                  platform::print::shown_columns(grid()));
    reset_document();
}

void SampleDeliveryWindow::print_form() {
    // An unsaved document shows a preview number, which may be another
    // user's stored document by now.
    if (library_context().document_saved == 0) {
        common::show_message("送货单未保存，不能打印！");
        return;
    }
    platform::print::打印表单(platform::db::publish_connection(database()), form, text("样品送货单编号"),
                              platform::print::shown_columns(grid()));
}

void SampleDeliveryWindow::print_list() {
    if (grid().row_count() == 0) return;
    common::open_print_query(windowTitle().toStdString() + "-" + text("样品送货单编号"),
                             "送货日期：" + common::date_text(date_of(date("送货日期框"))) + "-订货单号：" +
                                 text("销售订货单编号"),
                             grid(), common::PrintVariant::saleslib, this);
}

void open_sample_delivery_window(const SalesEntry&, platform::db::Database& db) {
    SampleDeliveryWindow window(db);
    window.exec();
}

} // namespace saleslib
