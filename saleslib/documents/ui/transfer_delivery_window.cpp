#include "saleslib/documents/ui/transfer_delivery_window.h"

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
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/pick_lists.h"
#include "saleslib/documents/postings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

constexpr const char* form = "调拨送货";
constexpr const char* targets = "销售组";

TransferDeliveryWindow& transfer(DocumentWindow& window) { return static_cast<TransferDeliveryWindow&>(window); }

// The sales groups a transfer can go to; the target chosen stays for the
// next document.
void refill_targets(DocumentWindow& w) {
    QComboBox* combo = w.list("分组");
    const QString kept = combo->currentText();
    std::vector<common::PickListItem> items;
    common::fill_pick_list_combo(w.database(), items, targets);
    combo->clear();
    for (const common::PickListItem& item : items)
        combo->addItem(QString::fromStdString(item.text), QVariant::fromValue(item.id));
    combo->setCurrentText(kept);
}

DocumentDescription transfer_description() {
    DocumentDescription d;
    d.form = form;
    d.caption = "调拨送货";
    d.number_box = "调拨送货单编号";
    // No customer: prices are the goods' own.
    d.customer_box = "";
    d.status_box = "状态框";
    d.group_box = "销售组编号";
    d.total_box = "送货总额";
    d.pages = {" 送货明细  "};
    d.controls = {
        {"调拨送货单编号", ControlKind::text, "调拨单号", 401001, "调拨送货单编号"},
        {"状态框", ControlKind::list, "状态", 501001, "状态", header_area, {"未处理", "待处理", "已处理"}},
        {"分组", ControlKind::list, "调拨对象", 501002, "调拨对象"},
        {"送货日期框", ControlKind::date, "送货日期", 601001, "送货日期"},
        {"送货总额", ControlKind::text, "送货总额", 0, "", header_area, {}, true},
        {"销售组编号", ControlKind::text, "", 0, "", hidden_area},
    };
    d.grid_tag = "销售送货表";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::transfer;
    d.buttons = {
        {"按钮12", "调拨对象", [](DocumentWindow& w) { transfer(w).edit_targets(); }},
        {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
        {"超级按钮8", "调单", [](DocumentWindow& w) { transfer(w).open_stored_transfer_delivery(); }},
        {"保存", "保存", [](DocumentWindow& w) { transfer(w).save_draft(); }},
        {"处理", "处理", [](DocumentWindow& w) { transfer(w).confirm_transfer_delivery(); }},
        {"按钮6", "打印列表", [](DocumentWindow& w) { transfer(w).print_list(); }},
        {"超级按钮1", "打印单据", [](DocumentWindow& w) { transfer(w).print_form(); }},
        {"按钮16", "导入", [](DocumentWindow& w) { w.import_document_lines(); }},
        {"按钮1", "退出", [](DocumentWindow& w) { w.close(); }},
    };
    d.after_reset = refill_targets;
    d.after_lines_changed = [](DocumentWindow& w) { transfer(w).show_totals(); };
    return d;
}

TransferDeliveryInput transfer_input(DocumentWindow& w) {
    TransferDeliveryInput input;
    input.调拨送货单编号 = w.text("调拨送货单编号");
    input.调拨对象 = w.text("分组");
    input.送货日期 = date_of(w.date("送货日期框"));
    input.状态 = w.text("状态框");
    input.送货总额 = w.text("送货总额");
    input.组码 = w.text("销售组编号");
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

} // namespace

TransferDeliveryWindow::TransferDeliveryWindow(platform::db::Database& db, QWidget* parent)
    : DocumentWindow(db, transfer_description(), parent) {
    // Enter walks the figures: 数量, 总重量, 单价, kg单价, 其他.
    const char* chain[] = {"数量", "总重量", "单价", "kg单价", "其他"};
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        QLineEdit* next = box(chain[i + 1]);
        connect(box(chain[i]), &QLineEdit::returnPressed, this, [next] { next->setFocus(); });
    }
    reset_document();
}

void TransferDeliveryWindow::show_totals() {
    normalise_number_columns(grid(), line_number_columns());
    show_grid_total();
}

void TransferDeliveryWindow::edit_targets() { edit_pick_list_as_admin(database(), list("分组"), targets); }

std::string TransferDeliveryWindow::stored_status() {
    if (library_context().document_saved != 1) return {};
    platform::db::Database& db = database();
    return common::db_read_field_eq(db, common::header_table_of_form(db, form), "状态", "调拨送货单编号",
                                    text("调拨送货单编号"));
}

void TransferDeliveryWindow::open_stored_transfer_delivery() {
    std::string number;
    const long long id = choose_stored_document(*this, form, number);
    if (id <= 0 || number.empty()) return;
    platform::db::Database& db = database();
    set_text("调拨送货单编号", number);
    document_opened(number);
    enable_saving(true);
    const std::string header = common::header_table_of_form(db, form);
    read_record_by_id_b(header, std::to_string(id), 501001, 501002);
    read_record_by_id_c(header, std::to_string(id), 601001, 601001);
    load_lines(common::line_table_of_form(db, form), "调拨送货单编号", number);
    // The total shown is the lines', whatever the header stored.
    show_totals();
    // A confirmed transfer opens to be looked at and printed.
    const std::string stored = stored_status();
    if (stored == "已处理" || stored == locked_status) enable_saving(false);
}

void TransferDeliveryWindow::save_draft() {
    if (stored_status() == "已处理" || text("状态框") == "已处理") {
        common::show_message("不能保存已处理送货单！");
        return;
    }
    if (library_context().document_saved == 0) refresh_preview_number();
    TransferDeliveryInput input = transfer_input(*this);
    if (save_transfer_delivery_document(database(), input, grid(), save_mode) == posting_saved)
        document_stored(input.调拨送货单编号);
}

void TransferDeliveryWindow::confirm_transfer_delivery() {
    platform::db::Database& db = database();
    if (grid().row_count() == 0 || text("调拨送货单编号").empty() || text("分组").empty()) {
        common::show_message("数据不完整，请重新核对！");
        return;
    }
    platform::ui::show_busy_window(button("处理"));
    if (library_context().document_saved == 0) refresh_preview_number();
    TransferDeliveryInput input = transfer_input(*this);
    const int result = save_transfer_delivery_document(db, input, grid(), post_mode);
    platform::ui::close_busy_popup();
    if (input.document_saved) {
        document_stored(input.调拨送货单编号);
        set_text("状态框", input.状态);
    }
    // Refused, or the warehouse not chosen: the document stays to be
    // confirmed again.
    if (result <= 0) return;
    const std::string number = input.调拨送货单编号;
    set_text("状态框", "已处理");
    button("处理")->setEnabled(false);
    if (common::confirm_ok_cancel(&db, "是否打印调拨送货单？"))
        platform::print::打印表单(platform::db::publish_connection(db), form, number,
                                  platform::print::shown_columns(grid()));
    reset_document();
}

void TransferDeliveryWindow::print_form() {
    if (library_context().document_saved == 0) {
        common::show_message("送货单未进行处理，不能打印！");
        return;
    }
    platform::print::打印表单(platform::db::publish_connection(database()), form, text("调拨送货单编号"),
                              platform::print::shown_columns(grid()));
}

void TransferDeliveryWindow::print_list() {
    if (grid().row_count() == 0) return;
    common::open_print_query(windowTitle().toStdString() + "-" + text("调拨送货单编号"),
                             "日期：" + common::date_text(date_of(date("送货日期框"))) + "-送货总额：" +
                                 text("送货总额"),
                             grid(), common::PrintVariant::saleslib, this);
}

void open_transfer_delivery_window(const SalesEntry&, platform::db::Database& db) {
    TransferDeliveryWindow window(db);
    window.exec();
}

} // namespace saleslib
