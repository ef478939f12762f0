/*
 * Builds the 商品销售 window by reshaping the sales order window's description. It drops the 送货状态 and
 * 出库状态 controls and the 保存 and 超级按钮8 buttons, adds the 编辑框3 discount box, and replaces the store
 * step so that only a post does any work. The constructor watches four figure boxes. Enter moves
 * the focus along 数量, 总重量, 单价, kg单价 and 其他, and leaving one of the first four recomputes the line
 * panel's figures and the document total. The event filter installed in the constructor is removed
 * again in the destructor.
 */
#include "saleslib/documents/ui/product_sales_window.h"

#include "common/documents/posting_mode.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/header_controls.h"
#include "saleslib/documents/postings.h"
#include "saleslib/documents/product_sale_posting.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace saleslib {

namespace {

// The boxes whose figures follow when the focus leaves them, and where
// Enter in each sends the focus.
const std::pair<const char*, const char*> figure_boxes[] = {
    {"数量", "总重量"}, {"总重量", "单价"}, {"单价", "kg单价"}, {"kg单价", "其他"}};

// Reads the sales order header columns through read_header, then the boxes it doesn't cover by
// name. document_saved is true only when the library context's flag is exactly 1.
ProductSaleInput sale_input(DocumentWindow& w) {
    ProductSaleInput input;
    read_header(w, common::sales_order_header_columns(), input);
    input.销售订货单编号 = w.text("销售订货单编号");
    input.状态 = w.text("状态");
    input.优惠金额 = w.text("编辑框3");
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

// The order window's layout without drafts or stored documents: 处理 posts
// the whole sale, 选择框2 opens the receipt afterwards, 编辑框3 holds the
// document's discount.
DocumentDescription product_sales_description() {
    DocumentDescription d = sales_order_description();
    d.caption = "商品销售";
    d.pages = {" 单据明细  ", " 单据条款 ", " 单据备注 ", " 报价记录"};
    // The status controls are matched by name, so a spec whose name differs by even one character
    // stays in the layout.
    std::erase_if(d.controls, [](const ControlSpec& spec) {
        const std::string name = spec.name;
        return name == "送货状态" || name == "出库状态";
    });
    for (ControlSpec& spec : d.controls)
        if (std::string(spec.name) == "选择框2") spec.label = "转收款单收款";
    d.controls.push_back({.name = "编辑框3", .label = "优惠金额"});
    std::erase_if(d.buttons, [](const ButtonSpec& spec) {
        const std::string name = spec.name;
        return name == "保存" || name == "超级按钮8";
    });
    d.panel = LinePanelKind::wizard;
    d.receipt_discount_box = "编辑框3";
    // Nothing of the last document rides into the next.
    d.emptied_on_reset.push_back("传真");
    d.emptied_on_reset.push_back("编辑框3");
    // A draft save (post false) returns a default outcome and stores nothing. A post sends the
    // input, with the window's kept numbers, to post_product_sale in post mode. done holds only
    // for posting_posted, and stored also holds for posting_saved.
    d.steps.store = [](DocumentWindow& w, bool post) {
        if (!post) return StoreOutcome{};
        ProductSaleInput input = sale_input(w);
        input.kept = &w.kept_numbers();
        const PostingResult result = post_product_sale(w.database(), input, w.grid(), common::post_mode);
        const bool done = result == posting_posted;
        // An order found stored as an earlier save's draft is stored, not sold.
        StoreOutcome outcome{.done = done, .stored = done || result == posting_saved, .number = input.销售订货单编号};
        // Captures the window by reference and the delivery number by value. When run, it opens
        // the 销售送货收款 picker on that delivery only if 选择框2 is ticked.
        outcome.after_posting = [&w, delivery = input.delivery_number] {
            if (w.check("选择框2")->isChecked())
                platform::ui::prompter().pick("销售送货收款",
                                              {platform::db::publish_connection(w.database()), delivery, ""});
        };
        return outcome;
    };
    // 选择框2 opens the receipt here, not the reminder.
    d.steps.reminder_box = "";
    return d;
}

} // namespace

DocumentDescription product_sales_window_description() { return product_sales_description(); }

ProductSalesWindow::ProductSalesWindow(platform::db::Database& db, QWidget* parent)
    : SalesOrderWindow(db, product_sales_description(), parent) {
    // following copies the next box's name from the static table, so the lambda holds a pointer
    // that stays valid.
    for (const auto& [name, next] : figure_boxes) {
        QLineEdit* edit = box(name);
        edit->installEventFilter(this);
        const char* following = next;
        // The target is looked up by name when Enter is pressed. If no box has that name, the
        // focus stays where it is.
        connect(edit, &QLineEdit::returnPressed, this, [this, following] {
            if (QLineEdit* target = box(following)) target->setFocus();
        });
    }
}

ProductSalesWindow::~ProductSalesWindow() {
    for (const auto& [name, next] : figure_boxes)
        if (QLineEdit* edit = box(name)) edit->removeEventFilter(this);
}

// Only a FocusOut on one of the four figure boxes calls figure_left. Every event is still passed
// on to the base filter, so nothing is swallowed here.
bool ProductSalesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        for (const auto& [name, next] : figure_boxes)
            if (watched == box(name)) figure_left(QString::fromUtf8(name));
    }
    return SalesOrderWindow::eventFilter(watched, event);
}

// Takes the panel's current figures and factor, lets the helper for the box that was left rewrite
// them, shows them again and recomputes the total. 总重量 is the else branch, so any name other than
// the three compared lands there.
void ProductSalesWindow::figure_left(const QString& name) {
    LineFigures values = line_panel().figures();
    const double f = line_panel().factor();
    if (name == QStringLiteral("数量")) quantity_left(values, f);
    else if (name == QStringLiteral("单价")) unit_price_typed(values, f);
    else if (name == QStringLiteral("kg单价")) kg_price_left(values, f);
    else total_weight_typed(values, f);
    line_panel().show_figures(values);
    recompute_total();
}

// The window runs modally and is destroyed on return. The entry is not used.
void open_product_sales_window(const SalesEntry&, platform::db::Database& db) {
    ProductSalesWindow window(db);
    window.exec();
}

} // namespace saleslib
