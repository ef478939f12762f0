/*
 * Builds the 调拨送货 document window from a DocumentDescription: header controls, the 销售送货表 line grid
 * with the transfer line panel, and buttons bound to DocumentWindow actions. Both 保存 and 处理 go
 * through the store step, which calls save_transfer_delivery_document in save or post mode and
 * reports the outcome to stored_before_warehouse. The 分组 list of sales groups is refilled after a
 * reset while keeping its current text. Totals are recomputed whenever the lines change and when a
 * stored document opens. The constructor chains Enter across the figure boxes and then resets the
 * document.
 */
#include "saleslib/documents/ui/transfer_delivery_window.h"

#include "common/data_access.h"
#include "common/documents/posting_mode.h"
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
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/header_controls.h"
#include "saleslib/core/ui/pick_lists.h"
#include "saleslib/documents/postings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

constexpr const char* transfer_delivery_form = "调拨送货";
constexpr const char* targets = "销售组";

// The cast is unchecked. The description's callbacks rely on their window having been built as a
// TransferDeliveryWindow.
TransferDeliveryWindow& transfer(DocumentWindow& window) { return static_cast<TransferDeliveryWindow&>(window); }

// The sales groups a transfer can go to; the target chosen stays for the
// next document.
void refill_targets(DocumentWindow& w) {
    QComboBox* combo = w.list("分组");
    // The text is saved before clearing, so the target chosen before a reset is set again after
    // the refill.
    const QString kept = combo->currentText();
    std::vector<common::PickListItem> items;
    common::fill_pick_list_combo(w.database(), items, targets);
    combo->clear();
    for (const common::PickListItem& item : items)
        combo->addItem(QString::fromStdString(item.text), QVariant::fromValue(item.id));
    combo->setCurrentText(kept);
}

// Gathers the header columns, number and status from the boxes. Whether the document was already
// saved, and the stamp seen, come from library_context.
TransferDeliveryInput transfer_input(DocumentWindow& w) {
    TransferDeliveryInput input;
    read_header(w, transfer_delivery_header_columns(), input);
    input.调拨送货单编号 = w.text("调拨送货单编号");
    input.状态 = w.text("状态框");
    // Only a document_saved value of exactly 1 counts as saved.
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

DocumentDescription transfer_description() {
    DocumentDescription d;
    d.form = transfer_delivery_form;
    d.caption = "调拨送货";
    d.number_box = "调拨送货单编号";
    // No customer: prices are the goods' own.
    d.customer_box = "";
    d.status_box = "状态框";
    d.group_box = "销售组编号";
    d.total_box = "送货总额";
    d.pages = {" 送货明细  "};
    d.controls = {
        {.name = "调拨送货单编号", .label = "调拨单号", .binding = 401001, .column = "调拨送货单编号"},
        {.name = "状态框",
         .kind = ControlKind::list,
         .label = "状态",
         .binding = 501001,
         .column = "状态",
         .items = {"未处理", "待处理", "已处理"}},
        {.name = "分组", .kind = ControlKind::list},
        {.name = "送货日期框"},
        {.name = "送货总额", .read_only = true},
        {.name = "销售组编号", .area = hidden_area},
    };
    // The header columns bound to controls are the ones read_header fills in transfer_input.
    d.header_columns = header_controls(transfer_delivery_header_columns());
    d.grid_tag = "销售送货表";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::transfer;
    d.buttons = {
        {"按钮12", "调拨对象", [](DocumentWindow& w) { transfer(w).edit_targets(); }},
        {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
        {"超级按钮8", "调单", [](DocumentWindow& w) { w.open_stored(); }},
        {"保存", "保存", [](DocumentWindow& w) { w.save_draft(); }},
        {"处理", "处理", [](DocumentWindow& w) { w.post(); }},
        {"按钮6", "打印列表", [](DocumentWindow& w) { w.print_list(); }},
        {"超级按钮1", "打印单据", [](DocumentWindow& w) { w.print_form(); }},
        {"按钮16", "导入", [](DocumentWindow& w) { w.line_panel().import_document_lines(); }},
        {"按钮1", "退出", [](DocumentWindow& w) { w.close(); }},
    };
    // Runs refill_targets so the 分组 list is current for each new document.
    d.after_reset = refill_targets;
    d.after_lines_changed = [](DocumentWindow& w) { transfer(w).show_totals(); };
    // store receives post=true from 处理 and false from 保存. The other fields set the required boxes,
    // the messages and which statuses block saving.
    d.steps = {
        .store =
            [](DocumentWindow& w, bool post) {
                TransferDeliveryInput input = transfer_input(w);
                input.kept = &w.kept_numbers();
                // 处理 posts in post_mode and 保存 saves in save_mode. The result is compared with the
                // outcome each mode expects.
                const PostingResult result = save_transfer_delivery_document(
                    w.database(), input, w.grid(), post ? common::post_mode : common::save_mode);
                // A refused posting stored nothing, whatever was stored before.
                return stored_before_warehouse(post, result == (post ? posting_posted : posting_saved),
                                               result != posting_refused && input.document_saved, input.调拨送货单编号,
                                               input.状态);
            },
        .line_key = "调拨送货单编号",
        .required_boxes = {"调拨送货单编号", "分组"},
        .incomplete_message = "数据不完整，请重新核对！",
        .posted_status = "已处理",
        .print_question = "是否打印调拨送货单？",
        .not_stored_message = "送货单未进行处理，不能打印！",
        .closed_statuses = {"已处理"},
        .closed_save_message = "不能保存已处理送货单！",
        .list_date_box = "送货日期框",
        .list_date_label = "日期",
        .list_tail_label = "送货总额",
        .list_tail_box = "送货总额",
        // The total shown is the lines', whatever the header stored.
        .after_open = [](DocumentWindow& w) { transfer(w).show_totals(); },
    };
    return d;
}

} // namespace

DocumentDescription transfer_delivery_window_description() { return transfer_description(); }

TransferDeliveryWindow::TransferDeliveryWindow(platform::db::Database& db, QWidget* parent)
    : DocumentWindow(db, transfer_description(), parent) {
    // Enter walks the figures: 数量, 总重量, 单价, kg单价, 其他.
    const char* chain[] = {"数量", "总重量", "单价", "kg单价", "其他"};
    // Each box in the chain is linked to the next one: four links for five boxes. Enter in 其他 is
    // given no target here.
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        QLineEdit* next = box(chain[i + 1]);
        connect(box(chain[i]), &QLineEdit::returnPressed, this, [next] { next->setFocus(); });
    }
    // Runs last, after the Enter chain is wired, so the window opens on a new document.
    reset_document();
}

void TransferDeliveryWindow::show_totals() {
    // Number columns are normalised before summing, so the total is built from the same texts the
    // grid shows.
    normalise_number_columns(grid(), line_number_columns());
    show_grid_total();
}

// The 分组 combo and the 销售组 list are passed to the admin editor.
void TransferDeliveryWindow::edit_targets() { edit_pick_list_as_admin(database(), list("分组"), targets); }

void open_transfer_delivery_window(const SalesEntry&, platform::db::Database& db) {
    // The window runs modally until closed.
    TransferDeliveryWindow window(db);
    window.exec();
}

} // namespace saleslib
