/*
 * Builds the sample delivery window from the description assembled here: it has no total box and
 * three statuses. Its store step hands the save result to stored_before_warehouse. Choosing a
 * customer and opening a stored document both fill the address, phone, contact and salesperson
 * through fill_contact from the customer's record. After opening, the stored amounts are also
 * rewritten as money text.
 */
#include "saleslib/documents/ui/sample_delivery_window.h"

#include "common/data_access.h"
#include "common/documents/posting_mode.h"
#include "common/messages.h"
#include "common/report_print.h"
#include "common/ui/print_query_window.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/lookups.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/header_controls.h"
#include "saleslib/documents/postings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

constexpr const char* sample_delivery_form = "样品送货";

// Unchecked cast: the handlers using it rely on the window being a SampleDeliveryWindow.
SampleDeliveryWindow& sample(DocumentWindow& window) { return static_cast<SampleDeliveryWindow&>(window); }

// document_saved is true only when the library context's flag is exactly 1; the stamp is passed
// along unchanged.
SampleDeliveryInput sample_input(DocumentWindow& w) {
    SampleDeliveryInput input;
    read_header(w, sample_delivery_header_columns(), input);
    input.样品送货单编号 = w.text("样品送货单编号");
    input.状态 = w.text("状态框");
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

DocumentDescription sample_description() {
    DocumentDescription d;
    d.form = sample_delivery_form;
    d.caption = "样品送货";
    d.number_box = "样品送货单编号";
    d.customer_box = "客户编号框";
    d.status_box = "状态框";
    // A sample delivery has no total.
    d.total_box = "";
    d.pages = {" 送货明细  "};
    d.controls = {
        {.name = "样品送货单编号", .label = "送货单号", .binding = 401001, .column = "样品送货单编号"},
        {.name = "客户编号框", .area = hidden_area},
        {.name = "客户名称框"},
        {.name = "送货地址框"},
        {.name = "联系人框"},
        {.name = "电话框"},
        {.name = "销售订货单编号"},
        {.name = "状态框",
         .kind = ControlKind::list,
         .label = "状态",
         .binding = 501001,
         .column = "状态",
         .items = {"未处理", "待处理", "已处理"}},
        {.name = "业务员框", .kind = ControlKind::list},
        {.name = "订货日期框"},
        {.name = "送货日期框"},
        {.name = "销售组", .area = hidden_area},
        {.name = "编辑框1", .area = hidden_area},
    };
    d.header_columns = header_controls(sample_delivery_header_columns());
    d.grid_tag = "样品送货表";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::sample;
    d.buttons = {
        {"按钮1", "选客户", [](DocumentWindow& w) { sample(w).customer_chosen(false); }},
        {"按钮6", "联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人框", false); }},
        {"按钮7", "业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员框", false); }},
        {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
        {"超级按钮8", "调单", [](DocumentWindow& w) { w.open_stored(); }},
        {"保存", "保存", [](DocumentWindow& w) { w.save_draft(); }},
        {"处理", "处理", [](DocumentWindow& w) { w.post(); }},
        {"按钮9", "打印列表", [](DocumentWindow& w) { w.print_list(); }},
        {"超级按钮1", "打印单据", [](DocumentWindow& w) { w.print_form(); }},
        {"按钮16", "导入", [](DocumentWindow& w) { w.line_panel().import_document_lines(); }},
        {"按钮8", "退出", [](DocumentWindow& w) { w.close(); }},
    };
    d.enter_handlers = {
        {"客户名称框", [](DocumentWindow& w) { sample(w).customer_chosen(true); }},
        {"联系人框", [](DocumentWindow& w) { look_up_contact(w, "联系人框", true); }},
        {"业务员框", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员框", true); }},
    };
    // A new delivery forgets the order number and the customer's address and contact along with
    // the customer.
    d.emptied_on_reset = {"销售订货单编号", "客户编号框", "客户名称框", "送货地址框", "电话框", "联系人框"};
    d.pick_lists = {{"业务员框", "业务员"}};
    d.steps = {
        .store =
            [](DocumentWindow& w, bool post) {
                SampleDeliveryInput input = sample_input(w);
                input.kept = &w.kept_numbers();
                // The mode follows the flag: post_mode for posting, save_mode otherwise.
                const PostingResult result = save_sample_delivery_document(
                    w.database(), input, w.grid(), post ? common::post_mode : common::save_mode);
                // A refused posting stored nothing, whatever was stored before.
                return stored_before_warehouse(post, result == (post ? posting_posted : posting_saved),
                                               result != posting_refused && input.document_saved, input.样品送货单编号,
                                               input.状态);
            },
        .line_key = "样品送货单编号",
        .posted_status = "已处理",
        .print_question = "是否打印样品送货单？",
        // An unsaved document shows a preview number, which may be another
        // user's stored document by now.
        .not_stored_message = "送货单未保存，不能打印！",
        .closed_statuses = {"已处理"},
        .closed_save_message = "不能保存已处理送货单！",
        .list_date_box = "送货日期框",
        .list_date_label = "送货日期",
        .list_tail_label = "订货单号",
        .list_tail_box = "销售订货单编号",
        .after_open =
            [](DocumentWindow& w) {
                // Only with a customer number are the contact boxes refilled, so they show the
                // customer's current record.
                if (!w.text("客户编号框").empty()) sample(w).fill_contact();
                // The stored amounts as a typed line shows them, with their two decimals.
                platform::ui::ListModel& lines = w.grid();
                // A negative index means the grid has no 金额 column, and the loop is skipped.
                const int amount = lines.column_index("金额");
                for (int row = 0; amount >= 0 && row < lines.row_count(); ++row)
                    lines.set_cell(row, amount,
                                   platform::text::money_text(platform::text::to_number(lines.cell(row, amount))));
            },
    };
    return d;
}

} // namespace

DocumentDescription sample_delivery_window_description() { return sample_description(); }

SampleDeliveryWindow::SampleDeliveryWindow(platform::db::Database& db, QWidget* parent)
    : DocumentWindow(db, sample_description(), parent) {
    reset_document();
}

void SampleDeliveryWindow::fill_contact() {
    // Reads by the number in 客户编号框; unlike the quotation window, it fills the address and no fax.
    const CustomerContact contact = read_customer_contact(database(), text("客户编号框"));
    set_text("送货地址框", contact.address);
    set_text("电话框", contact.telephone);
    set_text("联系人框", contact.contact);
    set_text("业务员框", contact.salesperson);
}

void SampleDeliveryWindow::customer_chosen(bool typed) {
    // A failed or cancelled lookup fills nothing.
    if (look_up_customer(*this, "客户编号框", "客户名称框", typed, {"送货地址框", "电话框", "联系人框", "业务员框"}))
        fill_contact();
}

void open_sample_delivery_window(const SalesEntry&, platform::db::Database& db) {
    // Modal; the entry is not used.
    SampleDeliveryWindow window(db);
    window.exec();
}

} // namespace saleslib
