/*
 * Builds the sales return window from the description assembled here. Its store step saves through
 * save_sales_return_document, and after a posting it opens the payment or packaging-return pickers
 * chosen by two check boxes. take_over_delivery fills the window from a stored delivery and keeps
 * only what is still returnable on each line. lines_changed_here derives the discount box 编辑框2
 * from the grid, normalises the number columns and shows the total. It runs after line changes,
 * after opening a stored return and after an import, so the discount and the total follow the
 * lines.
 */
#include "saleslib/documents/ui/sales_return_window.h"

#include "common/data_access.h"
#include "common/documents/posting_mode.h"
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
#include "saleslib/core/ui/header_controls.h"
#include "saleslib/documents/return_posting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

constexpr const char* return_form = "销售退货";

using platform::text::number_text;
using platform::text::to_number;

// Unchecked cast: the handlers using it rely on the window being a SalesReturnWindow.
SalesReturnWindow& returns(DocumentWindow& window) { return static_cast<SalesReturnWindow&>(window); }

SalesReturnInput return_input(DocumentWindow& w) {
    SalesReturnInput input;
    read_header(w, common::sales_return_header_columns(), input);
    input.销售退货单编号 = w.text("销售退货单编号");
    input.状态 = w.text("状态");
    // The header's remark is the panel's 备注 when the clerk saves.
    input.备注 = w.text("备注");
    input.退货总额 = w.text("退货总额");
    // 编辑框2 holds the discount, written by lines_changed_here or by take_over_delivery.
    input.优惠金额 = w.text("编辑框2");
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

DocumentDescription return_description() {
    DocumentDescription d;
    d.form = return_form;
    d.caption = "销售退货";
    d.number_box = "销售退货单编号";
    d.customer_box = "客户编号";
    d.status_box = "状态";
    d.total_box = "退货总额";
    d.receipt_discount_box = "编辑框2";
    d.pages = {" 退货明细  "};
    // The delivery number box is read-only; in this file only take_over_delivery writes it.
    d.controls = {
        {.name = "销售退货单编号", .label = "退货单号", .binding = 401001, .column = "销售退货单编号"},
        {.name = "客户编号", .area = hidden_area},
        {.name = "客户名称"},
        {.name = "联系人"},
        {.name = "电话"},
        {.name = "销售送货单编号", .read_only = true},
        // A new return starts unprocessed: only posting makes it processed.
        {.name = "状态",
         .kind = ControlKind::list,
         .label = "状态",
         .binding = 501001,
         .column = "状态",
         .items = {"未处理", "已处理"}},
        {.name = "业务员", .kind = ControlKind::list},
        {.name = "退货日期"},
        {.name = "退货总额", .label = "退货总额", .binding = 401007, .column = "退货总额", .read_only = true},
        {.name = "编辑框2", .label = "优惠金额"},
        {.name = "选择框2", .kind = ControlKind::check, .label = "转付款单付款"},
        {.name = "选择框1", .kind = ControlKind::check, .label = "添加包装归还"},
        {.name = "选择框4", .kind = ControlKind::check, .label = "即时提醒"},
        {.name = "销售组", .area = hidden_area},
        {.name = "编辑框1", .area = hidden_area},
    };
    d.header_columns = header_controls(common::sales_return_header_columns());
    d.grid_tag = "list_xsth_grd";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::sales_return;
    d.buttons = {
        {"按钮1", "选客户", [](DocumentWindow& w) { returns(w).customer_chosen(false); }},
        {"按钮7", "联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人", false); }},
        {"按钮6", "业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员", false); }},
        {"处理", "处理", [](DocumentWindow& w) { w.post(); }},
        {"保存", "保存", [](DocumentWindow& w) { w.save_draft(); }},
        {"按钮3", "调送货单", [](DocumentWindow& w) { returns(w).take_over_delivery(); }},
        {"超级按钮8", "调单", [](DocumentWindow& w) { w.open_stored(); }},
        {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
        {"超级按钮1", "打印单据", [](DocumentWindow& w) { w.print_form(); }},
        {"按钮9", "打印列表", [](DocumentWindow& w) { w.print_list(); }},
        {"按钮16", "导入", [](DocumentWindow& w) { returns(w).import_lines(); }},
        {"按钮8", "退出", [](DocumentWindow& w) { w.close(); }},
    };
    d.enter_handlers = {
        {"客户名称", [](DocumentWindow& w) { returns(w).customer_chosen(true); }},
        {"联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人", true); }},
        {"业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员", true); }},
    };
    // A new return clears the delivery number and the discount too, so nothing taken over from a
    // delivery carries into it.
    d.emptied_on_reset = {"销售送货单编号", "客户编号", "客户名称", "电话", "联系人", "业务员", "编辑框2"};
    d.pick_lists = {{"业务员", "业务员"}};
    // Keeps 编辑框2 and the totals in step with any change to the lines.
    d.after_lines_changed = [](DocumentWindow& w) { returns(w).lines_changed_here(); };
    d.steps = {
        .store =
            [](DocumentWindow& w, bool post) {
                SalesReturnInput input = return_input(w);
                input.kept = &w.kept_numbers();
                const PostingResult result = save_sales_return_document(w.database(), input, w.grid(),
                                                                        post ? common::post_mode : common::save_mode);
                // done needs the matching result: posting_posted for a posting, posting_saved for
                // a save. A posting that ends in posting_saved gives done false and stored true.
                const bool done = result == (post ? posting_posted : posting_saved);
                // A posting that found an earlier save's draft stored stores it, undone.
                const bool stored = done || result == posting_saved;
                StoreOutcome outcome{.done = done, .stored = stored, .number = input.销售退货单编号};
                // Only a save reports the typed status; a posting relies on posted_status.
                if (!post) outcome.status = input.状态;
                // The closure holds the window by reference and the number by value, and it reads
                // the two check boxes when it runs, not when the store step builds it.
                outcome.after_posting = [&w, number = input.销售退货单编号] {
                    const std::string handle = platform::db::publish_connection(w.database());
                    if (w.check("选择框2")->isChecked())
                        platform::ui::prompter().pick("销售退货付款", {handle, number, ""});
                    if (w.check("选择框1")->isChecked())
                        platform::ui::prompter().pick("包装桶归还", {handle, w.text("客户编号"), "真"});
                };
                return outcome;
            },
        .line_key = "销售退货单编号",
        .posted_status = "已处理",
        .reminder_box = "选择框4",
        .reminder_number_label = "退货单号",
        .print_question = "是否打印商品退货单？",
        .closed_statuses = {"已处理"},
        .list_date_box = "退货日期",
        .list_date_label = "退货日期",
        .list_tail_label = "退货总额",
        .list_tail_box = "退货总额",
        .after_open = [](DocumentWindow& w) { returns(w).lines_changed_here(); },
    };
    return d;
}

} // namespace

DocumentDescription sales_return_window_description() { return return_description(); }

SalesReturnWindow::SalesReturnWindow(platform::db::Database& db, QWidget* parent)
    : DocumentWindow(db, return_description(), parent) {
    reset_document();
}

void SalesReturnWindow::lines_changed_here() {
    // Order matters: the discount is set first, the number columns are normalised, and only then
    // is the total shown.
    set_text("编辑框2", number_text(grid_discount_total(database(), grid())));
    normalise_number_columns(grid(), line_number_columns());
    show_grid_total();
}

void SalesReturnWindow::customer_chosen(bool typed) {
    // No fax box here, unlike the quotation window.
    if (!look_up_customer(*this, "客户编号", "客户名称", typed, {"电话", "联系人", "业务员"})) return;
    const CustomerContact contact = read_customer_contact(database(), text("客户编号"));
    set_text("电话", contact.telephone);
    set_text("联系人", contact.contact);
    set_text("业务员", contact.salesperson);
}

void SalesReturnWindow::take_over_delivery() {
    std::string number;
    const long long id = choose_stored_document(*this, sales_delivery_form, number);
    // A zero or negative id means nothing was chosen, and the window is left untouched.
    if (id <= 0) return;
    platform::db::Database& db = database();
    // A sale made at the till goes back at the till: nothing of it is taken.
    if (const std::optional<std::string> till = till_sale_refusal(db, number)) {
        common::show_message(*till);
        return;
    }
    // The window is cleared before loading, so no box or line of an earlier return mixes with the
    // delivery's.
    reset_document();
    set_text("销售送货单编号", number);
    // The delivery's customer and salesperson; the return keeps its own date.
    load_header_boxes(common::header_table_of_form(db, sales_delivery_form), std::to_string(id),
                      {"客户编号", "客户名称", "联系人", "电话", "业务员"});
    load_lines(common::line_table_of_form(db, sales_delivery_form), "销售送货单编号", number);
    // Each line shows what is left of it after the earlier returns, the
    // till's included; a line with nothing left is not shown.
    const std::optional<std::map<std::string, double>> left = common::returnable::quantities_left(db, number);
    platform::ui::ListModel& lines = grid();
    // Without any figures of what is left, every row is dropped rather than shown at full
    // quantity.
    if (left) common::returnable::keep_what_is_left(*left, lines);
    else lines.clear_rows();
    if (lines.row_count() == 0) common::show_message("此销售送货单没有可退货的商品！");
    // Lines are marked unsaved only if something remains to return.
    set_unsaved_lines(lines.row_count() > 0);
    // Unlike lines_changed_here, the discount comes from the delivery's record in list_sk_skyh,
    // not from the grid.
    set_text("编辑框2",
             number_text(to_number(common::db_read_field_eq(db, "list_sk_skyh", "优惠金额", "货单编号", number))));
    recompute_total();
}

void SalesReturnWindow::import_lines() {
    line_panel().import_document_lines();
    // An import changes the lines, so the discount and the totals are recomputed here.
    lines_changed_here();
}

void open_sales_return_window(const SalesEntry&, platform::db::Database& db) {
    // Modal; the entry is not used.
    SalesReturnWindow window(db);
    window.exec();
}

} // namespace saleslib
