#include "saleslib/documents/ui/product_sales_window.h"

#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/documents/postings.h"
#include "saleslib/documents/product_sale_posting.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace saleslib {

namespace {

constexpr const char* form = "销售订货";

// The boxes whose figures follow when the focus leaves them, and where
// Enter in each sends the focus.
const std::pair<const char*, const char*> figure_boxes[] = {
    {"数量", "总重量"}, {"总重量", "单价"}, {"单价", "kg单价"}, {"kg单价", "其他"}};

ProductSalesWindow& wizard(DocumentWindow& window) { return static_cast<ProductSalesWindow&>(window); }

// The order window's layout without drafts or stored documents: 处理 posts
// the whole sale, 选择框2 opens the receipt afterwards, 编辑框3 holds the
// document's discount.
DocumentDescription product_sales_description() {
    DocumentDescription d = sales_order_description();
    d.caption = "商品销售";
    d.pages = {" 单据明细  ", " 单据条款 ", " 单据备注 ", " 报价记录"};
    std::erase_if(d.controls, [](const ControlSpec& spec) {
        const std::string name = spec.name;
        return name == "送货状态" || name == "出库状态";
    });
    for (ControlSpec& spec : d.controls)
        if (std::string(spec.name) == "选择框2") spec.label = "转收款单收款";
    d.controls.push_back({"编辑框3", ControlKind::text, "优惠金额"});
    std::erase_if(d.buttons, [](const ButtonSpec& spec) {
        const std::string name = spec.name;
        return name == "保存" || name == "超级按钮8";
    });
    for (ButtonSpec& spec : d.buttons)
        if (std::string(spec.name) == "处理")
            spec.on_click = [](DocumentWindow& w) { wizard(w).post_product_sale_on_screen(); };
    d.panel = LinePanelKind::wizard;
    // Nothing of the last document rides into the next.
    d.emptied_on_reset.push_back("传真");
    d.emptied_on_reset.push_back("编辑框3");
    return d;
}

ProductSaleInput sale_input(DocumentWindow& w) {
    ProductSaleInput input;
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
    input.优惠金额 = w.text("编辑框3");
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

} // namespace

ProductSalesWindow::ProductSalesWindow(platform::db::Database& db, QWidget* parent)
    : SalesOrderWindow(db, product_sales_description(), parent) {
    for (const auto& [name, next] : figure_boxes) {
        QLineEdit* edit = box(name);
        edit->installEventFilter(this);
        const char* following = next;
        connect(edit, &QLineEdit::returnPressed, this, [this, following] {
            if (QLineEdit* target = box(following)) target->setFocus();
        });
    }
}

ProductSalesWindow::~ProductSalesWindow() {
    for (const auto& [name, next] : figure_boxes)
        if (QLineEdit* edit = box(name)) edit->removeEventFilter(this);
}

bool ProductSalesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        for (const auto& [name, next] : figure_boxes)
            if (watched == box(name)) figure_left(QString::fromUtf8(name));
    }
    return SalesOrderWindow::eventFilter(watched, event);
}

void ProductSalesWindow::figure_left(const QString& name) {
    LineFigures values = figures();
    const double f = factor();
    if (name == QStringLiteral("数量")) quantity_left(values, f);
    else if (name == QStringLiteral("单价")) unit_price_typed(values, f);
    else if (name == QStringLiteral("kg单价")) kg_price_left(values, f);
    else total_weight_typed(values, f);
    show_figures(values);
    recompute_total();
}

void ProductSalesWindow::post_product_sale_on_screen() {
    platform::db::Database& db = database();
    if (text("客户编号").empty() || text("销售订货单编号").empty() || grid().row_count() == 0) {
        common::show_message("数据不完整！");
        return;
    }
    button("处理")->setEnabled(false);
    if (library_context().document_saved == 0) refresh_preview_number();
    recompute_total();
    ProductSaleInput input = sale_input(*this);
    // Every question is asked before the posting's transaction opens.
    const ProductSalePlan plan = plan_product_sale(db, input, grid(), post_mode);
    platform::ui::show_busy_window(button("处理"));
    const int result = post_product_sale(db, input, grid(), post_mode, plan);
    platform::ui::close_busy_popup();
    if (result != posting_posted) {
        // Nothing was written: the sale stays on screen as it was typed.
        button("处理")->setEnabled(true);
        return;
    }
    const std::string number = input.销售订货单编号;
    document_stored(number);
    const std::string handle = platform::db::publish_connection(db);
    if (check("选择框2")->isChecked())
        platform::ui::prompter().pick("销售送货收款", {handle, input.delivery_number, ""});
    set_text("状态", "已确认");
    button("处理")->setEnabled(true);
    if (common::confirm_ok_cancel(&db, "是否打印销售订货单？")) platform::print::打印表单(handle, form, number);
    reset_document();
}

void open_product_sales_window(const SalesEntry&, platform::db::Database& db) {
    ProductSalesWindow window(db);
    window.exec();
}

} // namespace saleslib
