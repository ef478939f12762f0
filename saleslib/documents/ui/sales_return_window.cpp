#include "saleslib/documents/ui/sales_return_window.h"

#include "common/data_access.h"
#include "common/documents/returnable.h"
#include "common/messages.h"
#include "common/report_print.h"
#include "common/ui/print_query_window.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/lookups.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/documents/return_posting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

constexpr const char* form = "销售退货";
constexpr const char* delivery_form = "销售送货";

using platform::text::number_text;
using platform::text::to_number;

SalesReturnWindow& returns(DocumentWindow& window) { return static_cast<SalesReturnWindow&>(window); }

DocumentDescription return_description() {
    DocumentDescription d;
    d.form = form;
    d.caption = "销售退货";
    d.number_box = "销售退货单编号";
    d.customer_box = "客户编号";
    d.status_box = "状态";
    d.total_box = "退货总额";
    d.pages = {" 退货明细  "};
    d.controls = {
        {"销售退货单编号", ControlKind::text, "退货单号", 401001, "销售退货单编号"},
        {"客户编号", ControlKind::text, "", 401002, "客户编号", hidden_area},
        {"客户名称", ControlKind::text, "客户名称", 401003, "客户名称"},
        {"联系人", ControlKind::text, "联系人", 401004, "联系人"},
        {"电话", ControlKind::text, "电话", 401005, "电话"},
        {"销售送货单编号", ControlKind::text, "送货单号", 401006, "销售送货单编号", header_area, {}, true},
        // A new return starts unprocessed: only posting makes it processed.
        {"状态", ControlKind::list, "状态", 501001, "状态", header_area, {"未处理", "已处理"}},
        {"业务员", ControlKind::list, "业务员", 501002, "业务员"},
        {"退货日期", ControlKind::date, "退货日期", 601001, "退货日期"},
        {"退货总额", ControlKind::text, "退货总额", 401007, "退货总额", header_area, {}, true},
        {"编辑框2", ControlKind::text, "优惠金额"},
        {"选择框2", ControlKind::check, "转付款单付款"},
        {"选择框1", ControlKind::check, "添加包装归还"},
        {"选择框4", ControlKind::check, "即时提醒"},
        {"销售组", ControlKind::text, "", 0, "", hidden_area},
        {"编辑框1", ControlKind::text, "", 0, "", hidden_area},
    };
    d.grid_tag = "list_xsth_grd";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::sales_return;
    d.buttons = {
        {"按钮1", "选客户", [](DocumentWindow& w) { returns(w).customer_chosen(false); }},
        {"按钮7", "联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人", false); }},
        {"按钮6", "业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员", false); }},
        {"处理", "处理", [](DocumentWindow& w) { returns(w).post_sales_return(); }},
        {"保存", "保存", [](DocumentWindow& w) { returns(w).save_draft(); }},
        {"按钮3", "调送货单", [](DocumentWindow& w) { returns(w).take_over_delivery(); }},
        {"超级按钮8", "调单", [](DocumentWindow& w) { returns(w).open_stored_sales_return(); }},
        {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
        {"超级按钮1", "打印单据", [](DocumentWindow& w) { returns(w).print_form(); }},
        {"按钮9", "打印列表", [](DocumentWindow& w) { returns(w).print_list(); }},
        {"按钮16", "导入", [](DocumentWindow& w) { returns(w).import_lines(); }},
        {"按钮8", "退出", [](DocumentWindow& w) { w.close(); }},
    };
    d.enter_handlers = {
        {"客户名称", [](DocumentWindow& w) { returns(w).customer_chosen(true); }},
        {"联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人", true); }},
        {"业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员", true); }},
    };
    d.emptied_on_reset = {"销售送货单编号", "客户编号", "客户名称", "电话", "联系人", "业务员", "编辑框2"};
    d.pick_lists = {{"业务员", "业务员"}};
    d.after_lines_changed = [](DocumentWindow& w) { returns(w).lines_changed_here(); };
    return d;
}

SalesReturnInput return_input(DocumentWindow& w) {
    SalesReturnInput input;
    input.销售退货单编号 = w.text("销售退货单编号");
    input.状态 = w.text("状态");
    input.客户编号 = w.text("客户编号");
    input.客户名称 = w.text("客户名称");
    input.电话 = w.text("电话");
    input.联系人 = w.text("联系人");
    input.业务员 = w.text("业务员");
    input.退货日期 = date_of(w.date("退货日期"));
    // The header's remark is the panel's 备注 when the clerk saves.
    input.备注 = w.text("备注");
    input.销售送货单编号 = w.text("销售送货单编号");
    input.组码 = w.text("销售组");
    input.退货总额 = w.text("退货总额");
    input.优惠金额 = w.text("编辑框2");
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

} // namespace

SalesReturnWindow::SalesReturnWindow(platform::db::Database& db, QWidget* parent)
    : DocumentWindow(db, return_description(), parent) {
    reset_document();
}

void SalesReturnWindow::lines_changed_here() {
    set_text("编辑框2", number_text(grid_discount_total(database(), grid())));
    normalise_number_columns(grid(), line_number_columns());
    show_grid_total();
}

void SalesReturnWindow::customer_chosen(bool typed) {
    if (!look_up_customer(*this, "客户编号", "客户名称", typed)) return;
    const CustomerContact contact = read_customer_contact(database(), text("客户编号"));
    set_text("电话", contact.telephone);
    set_text("联系人", contact.contact);
    set_text("业务员", contact.salesperson);
}

void SalesReturnWindow::take_over_delivery() {
    std::string number;
    const long long id = choose_stored_document(*this, delivery_form, number);
    if (id <= 0) return;
    platform::db::Database& db = database();
    reset_document();
    set_text("销售送货单编号", number);
    load_header(std::to_string(id), {401002, 401005}, {501002, 501002}, {0, -1},
                common::header_table_of_form(db, delivery_form));
    load_lines(common::line_table_of_form(db, delivery_form), "销售送货单编号", number);
    // Each line shows what is left of it after the earlier returns, the
    // till's included; a line with nothing left is not shown.
    const std::optional<std::map<std::string, double>> left = common::returnable::quantities_left(db, number);
    platform::ui::ListModel& lines = grid();
    if (left) common::returnable::keep_what_is_left(*left, lines);
    else lines.clear_rows();
    if (lines.row_count() == 0) common::show_message("此销售送货单没有可退货的商品！");
    set_text("编辑框2",
             number_text(to_number(common::db_read_field_eq(db, "list_sk_skyh", "优惠金额", "货单编号", number))));
    recompute_total();
}

void SalesReturnWindow::open_stored_sales_return() {
    std::string number;
    const long long id = choose_stored_document(*this, form, number);
    if (id <= 0 || number.empty()) return;
    platform::db::Database& db = database();
    set_text("销售退货单编号", number);
    document_opened(number);
    load_header(std::to_string(id), {401002, 401006}, {501001, 501002}, {601001, 601001},
                common::header_table_of_form(db, form));
    load_lines(common::line_table_of_form(db, form), "销售退货单编号", number);
    check_document_locked(form, number, list("状态"), button("保存"), button("处理"));
    // A posted return opens to be looked at and printed.
    if (text("状态") == "已处理") enable_saving(false);
    lines_changed_here();
}

void SalesReturnWindow::save_draft() {
    if (library_context().document_saved == 0) refresh_preview_number();
    SalesReturnInput input = return_input(*this);
    if (save_sales_return_document(database(), input, grid(), save_mode) == posting_saved) {
        document_stored(input.销售退货单编号);
        set_text("状态", input.状态);
    }
}

void SalesReturnWindow::post_sales_return() {
    platform::db::Database& db = database();
    button("处理")->setEnabled(false);
    platform::ui::show_busy_window(button("处理"));
    if (library_context().document_saved == 0) refresh_preview_number();
    SalesReturnInput input = return_input(*this);
    const int result = save_sales_return_document(db, input, grid(), post_mode);
    platform::ui::close_busy_popup();
    if (result != posting_posted) {
        // Nothing was written: what was typed stays for the clerk to correct.
        button("处理")->setEnabled(true);
        return;
    }
    const std::string number = input.销售退货单编号;
    document_stored(number);
    const std::string handle = platform::db::publish_connection(db);
    if (check("选择框2")->isChecked()) platform::ui::prompter().pick("销售退货付款", {handle, number, ""});
    if (check("选择框1")->isChecked()) platform::ui::prompter().pick("包装桶归还", {handle, text("客户编号"), "真"});
    set_text("状态", "已处理");
    if (check("选择框4")->isChecked())
        send_posting_reminder(*this, "销售退货：" + number, "销售退货已处理完成，退货单号：" + number);
    button("处理")->setEnabled(true);
    if (common::confirm_ok_cancel(&db, "是否打印商品退货单？"))
        platform::print::打印表单(handle, form, number, platform::print::shown_columns(grid()));
    reset_document();
}

void SalesReturnWindow::print_form() {
    if (library_context().document_saved == 0) {
        common::show_message("表单尚未处理或保存！");
        return;
    }
    platform::print::打印表单(platform::db::publish_connection(database()), form, text("销售退货单编号"),
                              platform::print::shown_columns(grid()));
}

void SalesReturnWindow::print_list() {
    if (grid().row_count() == 0) return;
    common::open_print_query(windowTitle().toStdString() + "-" + text("销售退货单编号"),
                             "退货日期：" + common::date_text(date_of(date("退货日期"))) + "-退货总额：" +
                                 text("退货总额"),
                             grid(), common::PrintVariant::saleslib, this);
}

void SalesReturnWindow::import_lines() {
    import_document_lines();
    lines_changed_here();
}

void open_sales_return_window(const SalesEntry&, platform::db::Database& db) {
    SalesReturnWindow window(db);
    window.exec();
}

} // namespace saleslib
