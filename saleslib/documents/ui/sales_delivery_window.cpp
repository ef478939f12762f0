/*
 * Builds the 销售送货 window from a description. The description lists the header controls (the number
 * bound 401001, the status 501001), the grid, the buttons and Enter handlers that reach
 * SalesDeliveryWindow members through delivery(), and a store step that calls
 * save_delivery_document in save or post mode. A delivery is started from a sales order (调订单 or
 * 订单延续), which copies the order's header boxes and sometimes its lines, or is opened from store
 * (调单). Stored deliveries go through load_delivery, which disables saving when a processed
 * delivery is already stocked out or settled. The 选择框1 tick persists in systeminfo.ini under
 * erpsale/send_bzt.
 */
#include "saleslib/documents/ui/sales_delivery_window.h"

#include "common/data_access.h"
#include "common/documents/posting_mode.h"
#include "common/messages.h"
#include "common/report_print.h"
#include "common/ui/print_query_window.h"
#include "platform/db/database.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/text/text.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/lookups.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/header_controls.h"
#include "saleslib/documents/postings.h"
#include "saleslib/documents/ui/order_continuation_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

// Passed to the steps as not_stored_message for a delivery that hasn't been stored.
constexpr const char* not_posted_message = "送货单未进行处理，不能打印！";
// What a delivery takes over from its order's header.
const std::vector<std::string> order_header_boxes = {"客户编号框", "客户名称框", "送货地址框", "联系人框",
                                                     "电话框",     "业务员框",   "营业员框",   "订货日期框"};

// The description's buttons and handlers call this on the window they are given, which has to be a
// SalesDeliveryWindow for the cast to hold.
SalesDeliveryWindow& delivery(DocumentWindow& window) { return static_cast<SalesDeliveryWindow&>(window); }

std::string settings_file() { return platform::files::program_path("systeminfo.ini"); }

// Mirrors the sale input, except that the status comes from 状态框. document_saved is true only when
// the context flag equals 1.
DeliveryInput delivery_input(DocumentWindow& w) {
    DeliveryInput input;
    read_header(w, common::sales_delivery_header_columns(), input);
    input.销售送货单编号 = w.text("销售送货单编号");
    input.状态 = w.text("状态框");
    input.优惠金额 = w.text("编辑框3");
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

DocumentDescription delivery_description() {
    DocumentDescription d;
    d.form = sales_delivery_form;
    d.caption = "销售送货";
    d.number_box = "销售送货单编号";
    d.customer_box = "客户编号框";
    d.status_box = "状态框";
    d.total_box = "送货总额";
    d.pages = {" 送货明细  "};
    // 客户编号框 is hidden, so the clerk sees the customer only by name. The hidden 编辑框1 and 编辑框2
    // receive the staff lookups' results.
    d.controls = {
        {.name = "销售送货单编号", .label = "送货单号", .binding = 401001, .column = "销售送货单编号"},
        {.name = "客户编号框", .area = hidden_area},
        {.name = "客户名称框"},
        {.name = "送货地址框"},
        {.name = "联系人框"},
        {.name = "电话框"},
        {.name = "发票框"},
        {.name = "销售订货单编号"},
        {.name = "状态框",
         .kind = ControlKind::list,
         .label = "状态",
         .binding = 501001,
         .column = "状态",
         .items = {"未处理", "待处理", "已处理"}},
        {.name = "业务员框", .kind = ControlKind::list},
        {.name = "营业员框", .kind = ControlKind::list},
        {.name = "订货日期框"},
        {.name = "送货日期框"},
        {.name = "送货总额", .read_only = true},
        {.name = "编辑框3", .label = "优惠金额"},
        {.name = "选择框2", .kind = ControlKind::check, .label = "转收款单"},
        {.name = "选择框1", .kind = ControlKind::check, .label = "添加包装业务"},
        {.name = "选择框4", .kind = ControlKind::check, .label = "即时提醒"},
        {.name = "销售组", .area = hidden_area},
        {.name = "编辑框1", .area = hidden_area},
        {.name = "编辑框2", .area = hidden_area},
    };
    d.header_columns = header_controls(common::sales_delivery_header_columns());
    d.grid_tag = "list_xssh_grd";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::delivery;
    d.receipt_discount_box = "编辑框3";
    // The buttons pass typed false, which starts from the picker. The Enter handlers below pass
    // true to work from what was typed.
    d.buttons = {
        {"按钮1", "选客户", [](DocumentWindow& w) { delivery(w).customer_chosen(false); }},
        {"按钮7", "联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人框", false); }},
        {"按钮8", "业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员框", false); }},
        {"按钮9", "营业员", [](DocumentWindow& w) { look_up_staff(w, "员工", "编辑框2", "营业员框", false); }},
        {"处理", "处理", [](DocumentWindow& w) { w.post(); }},
        {"保存", "保存", [](DocumentWindow& w) { w.save_draft(); }},
        {"按钮6", "调订单", [](DocumentWindow& w) { delivery(w).take_over_sales_order(); }},
        {"超级按钮9", "订单延续", [](DocumentWindow& w) { delivery(w).continue_sales_order(); }},
        {"超级按钮8", "调单", [](DocumentWindow& w) { delivery(w).open_stored_sales_delivery(); }},
        {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
        {"超级按钮1", "打印单据", [](DocumentWindow& w) { delivery(w).print_delivery_form(); }},
        {"按钮11", "打印列表", [](DocumentWindow& w) { w.print_list(); }},
        {"按钮16", "导入", [](DocumentWindow& w) { delivery(w).import_lines(); }},
        {"按钮10", "退出", [](DocumentWindow& w) { w.close(); }},
    };
    d.enter_handlers = {
        {"客户名称框", [](DocumentWindow& w) { delivery(w).customer_chosen(true); }},
        {"联系人框", [](DocumentWindow& w) { look_up_contact(w, "联系人框", true); }},
        {"业务员框", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员框", true); }},
        {"营业员框", [](DocumentWindow& w) { look_up_staff(w, "员工", "编辑框2", "营业员框", true); }},
    };
    // Every header field carried over from an order or customer is cleared, so nothing from the
    // last delivery leaks into a new one.
    d.emptied_on_reset = {"销售订货单编号", "客户编号框", "客户名称框", "送货地址框", "电话框",
                          "联系人框",       "业务员框",   "营业员框",   "编辑框3"};
    d.pick_lists = {{"业务员框", "业务员"}, {"营业员框", "营业员"}};
    // 状态框 is the status box, 已处理 is both the posted status and the one that refuses saving, and a
    // refusal also disables 处理.
    d.steps = {
        .store =
            [](DocumentWindow& w, bool post) {
                DeliveryInput input = delivery_input(w);
                input.kept = &w.kept_numbers();
                const PostingResult result =
                    save_delivery_document(w.database(), input, w.grid(), post ? common::post_mode : common::save_mode);
                // done needs the result that matches the mode: posting_posted for 处理 and
                // posting_saved for 保存. stored also holds when a post came back posting_saved.
                // cancelled marks a posting_stockout_cancelled result.
                const bool done = result == (post ? posting_posted : posting_saved);
                // A posting that found an earlier save's draft stored stores it, undone.
                StoreOutcome outcome{.done = done,
                                     .stored = done || result == posting_saved,
                                     .number = input.销售送货单编号,
                                     .cancelled = result == posting_stockout_cancelled};
                // When run, 选择框2 opens the 销售送货收款 picker on this delivery number. 选择框1 opens 包装桶外借
                // with "真" and the customer number. Both checks run, so both pickers can open one
                // after the other.
                outcome.after_posting = [&w, number = input.销售送货单编号] {
                    const std::string handle = platform::db::publish_connection(w.database());
                    if (w.check("选择框2")->isChecked())
                        platform::ui::prompter().pick("销售送货收款", {handle, number, ""});
                    if (w.check("选择框1")->isChecked())
                        platform::ui::prompter().pick("包装桶外借", {handle, "真", w.text("客户编号框")});
                };
                return outcome;
            },
        .line_key = "销售送货单编号",
        .required_boxes = {"销售送货单编号", "客户编号框"},
        .incomplete_message = "数据不完整，请重新核对！",
        .posted_status = "已处理",
        .reminder_box = "选择框4",
        .reminder_number_label = "送货单号",
        .print_question = "是否打印销售送货单？",
        .not_stored_message = not_posted_message,
        .closed_statuses = {"已处理"},
        .closed_save_message = "不能保存已处理送货单！",
        .refusal_disables_posting = true,
        .list_date_box = "送货日期框",
        .list_date_label = "送货日期",
        .list_tail_label = "送货总额",
        .list_tail_box = "送货总额",
    };
    return d;
}

} // namespace

DocumentDescription sales_delivery_window_description() { return delivery_description(); }

// A missing key reads as "0", so the box starts unticked unless the file holds exactly "1". Each
// click writes the new state back, and reset_document then starts an empty delivery.
SalesDeliveryWindow::SalesDeliveryWindow(platform::db::Database& db, QWidget* parent)
    : DocumentWindow(db, delivery_description(), parent) {
    check("选择框1")->setChecked(platform::files::ini_read(settings_file(), "erpsale", "send_bzt", "0") == "1");
    connect(check("选择框1"), &QCheckBox::clicked, this, [](bool checked) {
        platform::files::ini_write(settings_file(), "erpsale", "send_bzt", checked ? "1" : "0");
    });
    reset_document();
}

// The number columns are normalised first, so the total is summed from normalised cells.
void SalesDeliveryWindow::recompute_delivery_totals() {
    normalise_number_columns(grid(), line_number_columns());
    show_grid_total();
}

void SalesDeliveryWindow::fill_contact() {
    const CustomerContact contact = read_customer_contact(database(), text("客户编号框"));
    set_text("送货地址框", contact.address);
    set_text("电话框", contact.telephone);
    set_text("联系人框", contact.contact);
    set_text("业务员框", contact.salesperson);
}

// The address, telephone, contact and salesperson boxes are handed to the lookup, but fill_contact
// runs only when the lookup reports success.
void SalesDeliveryWindow::customer_chosen(bool typed) {
    if (look_up_customer(*this, "客户编号框", "客户名称框", typed, {"送货地址框", "电话框", "联系人框", "业务员框"}))
        fill_contact();
}

// The contact is refilled only when it is empty and a customer is set, so one loaded from the
// stored header is kept. The discount box is rewritten from the grid's discount total every time.
void SalesDeliveryWindow::common_tail() {
    if (text("联系人框").empty() && !text("客户编号框").empty()) fill_contact();
    set_text("编辑框3", platform::text::number_text(grid_discount_total(database(), grid())));
    recompute_delivery_totals();
}

// Finds the order's ID by its number in the order header table, then copies the order's header
// boxes from that row.
void SalesDeliveryWindow::fill_header_from_order(const std::string& order_number) {
    platform::db::Database& db = database();
    const std::string orders = common::header_table_of_form(db, sales_order_form);
    const std::string id = common::db_read_field_eq(db, orders, "ID", "销售订货单编号", order_number);
    load_header_boxes(orders, id, order_header_boxes);
}

// The number is set and the document marked open before the header and lines load. The lines then
// count as saved, and the lock check runs on the buttons.
void SalesDeliveryWindow::load_delivery(const std::string& id, const std::string& number) {
    platform::db::Database& db = database();
    set_text("销售送货单编号", number);
    document_opened(number);
    load_stored_header(common::header_table_of_form(db, sales_delivery_form), id);
    load_lines(common::line_table_of_form(db, sales_delivery_form), "销售送货单编号", number);
    set_unsaved_lines(false);
    check_document_locked(sales_delivery_form, number, list("状态框"), button("保存"), button("处理"));
    // The further checks apply only while 处理 is still enabled and the status is 已处理.
    if (!button("处理")->isEnabled() || text("状态框") != "已处理") return;
    const std::string stock_out =
        common::db_read_field_eq(db, common::header_table_of_form(db, "商品出库"), "状态", "凭证单号", number);
    const char* refusal = nullptr;
    // A stock-out marked 已出库 is checked first. Only without it is a 已结帐 checkout looked for, so at
    // most one message shows.
    if (stock_out == "已出库") refusal = "该送货单已出库";
    else if (common::db_read_field_eq(db, common::header_table_of_form(db, "客户结帐"), "状态", "货单编号", number) ==
             "已结帐")
        refusal = "该送货单已结帐";
    if (!refusal) return;
    common::show_message(refusal);
    // The delivery stays on screen, but it can no longer be saved.
    enable_saving(false);
}

void SalesDeliveryWindow::open_continuation(const std::string& order_number) {
    OrderContinuationDialog dialog(database(), order_number, this);
    dialog.exec();
}

// Resets first, so a cancelled order pick leaves an empty delivery. An ID of zero or less means no
// order was chosen.
void SalesDeliveryWindow::take_over_sales_order() {
    reset_document();
    std::string order_number;
    const long long order_id = choose_stored_document(*this, sales_order_form, order_number);
    if (order_id <= 0) return;
    platform::db::Database& db = database();
    set_text("销售订货单编号", order_number);
    const std::string deliveries = common::header_table_of_form(db, sales_delivery_form);
    const std::string of_order = common::sql_eq(db, "销售订货单编号", order_number);
    // How many deliveries already belong to the order decides whether the order is copied or a
    // delivery reopened.
    const long long count = platform::text::to_integer(common::db_count(db, deliveries, of_order));
    if (count == 0) {
        // A first delivery of the order: its header and all its lines, under a new number.
        load_header_boxes(common::header_table_of_form(db, sales_order_form), std::to_string(order_id),
                          order_header_boxes);
        load_lines(common::line_table_of_form(db, sales_order_form), "销售订货单编号", order_number);
        // Copied lines count as unsaved only when there are any, so an order without lines can be
        // closed without the unsaved prompt.
        set_unsaved_lines(grid().row_count() > 0);
    } else {
        // With two or more deliveries, the ones marked 已处理 or locked are skipped. With exactly
        // one, it is taken whatever its status. For example, deliveries 已处理 and 待处理 give the 待处理
        // one, while a single 已处理 delivery reopens that one.
        const std::string where = count > 1 ? of_order + " and " + common::sql_eq(db, "状态", "已处理", "<>") +
                                                  " and " + common::sql_eq(db, "状态", locked_status, "<>")
                                            : of_order;
        const std::string number = common::db_read_field_where(db, deliveries, "销售送货单编号", where);
        // No delivery matched, so the continuation dialog is opened instead, and the contact and
        // discount tail is skipped.
        if (number.empty()) {
            open_continuation(order_number);
            recompute_delivery_totals();
            return;
        }
        const std::string id =
            common::db_read_field_where(db, deliveries, "ID", common::sql_eq(db, "销售送货单编号", number));
        load_delivery(id, number);
    }
    common_tail();
}

// Unlike 调订单, this always looks only at open deliveries and never copies the order's lines. It
// also skips common_tail, so the contact and discount are not refilled.
void SalesDeliveryWindow::continue_sales_order() {
    reset_document();
    std::string order_number;
    if (choose_stored_document(*this, sales_order_form, order_number) <= 0) return;
    platform::db::Database& db = database();
    set_text("销售订货单编号", order_number);
    const std::string deliveries = common::header_table_of_form(db, sales_delivery_form);
    const std::string open = common::sql_eq(db, "销售订货单编号", order_number) + " and " +
                             common::sql_eq(db, "状态", "已处理", "<>") + " and " +
                             common::sql_eq(db, "状态", locked_status, "<>");
    const std::string id = common::db_read_field_where(db, deliveries, "ID", open);
    // An ID that isn't positive means the order has no open delivery.
    if (platform::text::to_integer(id) <= 0) {
        open_continuation(order_number);
    } else {
        // The number is read with the same filter as the ID, so both come from a matching row.
        const std::string number = common::db_read_field_where(db, deliveries, "销售送货单编号", open);
        load_delivery(id, number);
    }
    recompute_delivery_totals();
}

// An ID of zero or less means the pick was cancelled, and nothing on screen changes.
void SalesDeliveryWindow::open_stored_sales_delivery() {
    std::string number;
    const long long id = choose_stored_document(*this, sales_delivery_form, number);
    if (id <= 0) return;
    show_stored(std::to_string(id), number);
}

void SalesDeliveryWindow::show_stored(const std::string& id, const std::string& number) {
    load_delivery(id, number);
    common_tail();
}

// The check applies only when the context flag is nonzero and the database runs strict delivery.
// In that case any status other than 已处理 refuses printing.
void SalesDeliveryWindow::print_delivery_form() {
    // Under strict delivery only a processed delivery is printed.
    if (library_context().document_saved != 0 && strict_delivery(database()) && text("状态框") != "已处理") {
        common::show_message("送货单未处理，不能打印");
        return;
    }
    DocumentWindow::print_form();
}

// The grid total is shown again after the import, because the imported lines change it.
void SalesDeliveryWindow::import_lines() {
    line_panel().import_document_lines();
    show_grid_total();
}

// Runs the window modally; the entry is not used.
void open_sales_delivery_window(const SalesEntry&, platform::db::Database& db) {
    SalesDeliveryWindow window(db);
    window.exec();
}

} // namespace saleslib
