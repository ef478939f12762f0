/*
 * Shows what is left of one sales order and, when asked, copies the undelivered lines into the
 * delivery window that opened the dialog. Two grids with the same columns show the remaining lines
 * and the delivered lines. saleslib::fill_order_continuation fills both grids from the database,
 * and the refresh button runs it again. Editing a remaining row recomputes weights and amounts
 * over the whole grid. Continuing clears the delivery grid, copies the rows that have a positive
 * quantity into it by column title, and then has the delivery window take the order header and
 * recompute its totals.
 */
#include "saleslib/documents/ui/order_continuation_dialog.h"

#include "common/data_access.h"
#include "common/messages.h"
#include "common/ui/record_editor.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "platform/ui/widget_parts.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/line_panel.h"
#include "saleslib/core/lookups.h"
#include "saleslib/documents/continuation.h"
#include "saleslib/documents/ui/sales_delivery_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace saleslib {

namespace {

// Builds one grid: a narrow marker column first, then one 80-wide column for each title in
// continuation_columns, so grid column 0 never holds order data.
platform::ui::ListView* continuation_grid(QWidget* parent, const char* name) {
    auto* view = new platform::ui::ListView(parent, platform::ui::ListView::Look::Grid);
    view->setObjectName(QString::fromUtf8(name));
    platform::ui::ListModel& grid = view->list();
    grid.set_tag("销售送货表");
    platform::ui::ListColumn marker;
    marker.title = "*";
    marker.width = 20;
    grid.add_column(marker);
    for (const char* title : continuation_columns) {
        platform::ui::ListColumn column;
        column.title = title;
        column.width = 80;
        grid.add_column(column);
    }
    // 单价/kg and 总重量 stay hidden whatever the view is told.
    const auto hide = [view] {
        for (const char* title : {"单价/kg", "总重量"}) {
            const int column = view->list().column_index(title);
            if (column >= 0 && view->list().column_width(column) != 0) view->list().set_column_width(column, 0);
        }
    };
    hide();
    QObject::connect(view, &platform::ui::ListView::columnLayoutChanged, view, hide);
    return view;
}

} // namespace

OrderContinuationDialog::OrderContinuationDialog(platform::db::Database& db, const std::string& order_number,
                                                 SalesDeliveryWindow* delivery)
    : SalesWindowFrame(db, QStringLiteral("销售订单延续"), delivery), order_number_(order_number), delivery_(delivery) {
    resize(710, 450);
    auto* layout = new QVBoxLayout(background());
    auto* top = new QHBoxLayout();
    top->addWidget(platform::ui::make_label(background(), QStringLiteral("销售订货单")));
    QLineEdit* number = platform::ui::make_box(background(), "销售订货单");
    number->setReadOnly(true);
    number->setText(platform::ui::qt_text(order_number));
    top->addWidget(number);
    const std::pair<const char*, const char*> buttons[] = {
        {"按钮1", "刷新"}, {"按钮2", "删除"}, {"超级按钮9", "延续"}, {"按钮3", "关闭"}};
    for (const auto& [name, caption] : buttons)
        top->addWidget(platform::ui::make_button(background(), name, platform::ui::qt_text(caption)));
    layout->addLayout(top);
    layout->addWidget(platform::ui::make_label(background(), QStringLiteral("未完成")));
    remaining_ = continuation_grid(background(), "未完成");
    layout->addWidget(remaining_, 1);
    layout->addWidget(platform::ui::make_label(background(), QStringLiteral("完成")));
    delivered_ = continuation_grid(background(), "完成");
    layout->addWidget(delivered_, 1);

    const auto button = [this](const char* name) { return findChild<QPushButton*>(QString::fromUtf8(name)); };
    connect(button("按钮1"), &QPushButton::clicked, this, [this] { fill_order_continuation(); });
    // Deleting removes the current row only from the remaining grid on screen. A row index out of
    // range, such as -1 when nothing is selected, is ignored.
    connect(button("按钮2"), &QPushButton::clicked, this, [this] {
        platform::ui::ListModel& grid = remaining_->list();
        const int row = grid.current_row();
        if (row >= 0 && row < grid.row_count()) grid.remove_row(row);
    });
    connect(button("按钮3"), &QPushButton::clicked, this, [this] { close(); });
    connect(button("超级按钮9"), &QPushButton::clicked, this, [this] { continue_into_delivery(); });
    // After the row editor closes, weight and amounts are recomputed for every row, not just the
    // edited one, with other charges included.
    connect(remaining_, &platform::ui::ListView::rowActivated, this, [this](int row) {
        common::open_row_editor(remaining_->list(), row);
        weigh_and_price(true);
    });

    // With an empty order number the grids stay empty; fill_order_continuation would also return
    // at once.
    if (order_number_.empty()) common::show_message("空的订单编号，延续失败！");
    else fill_order_continuation();
}

// Each row's 总重量 is its 数量 times the units per package looked up from item, package spec and spec
// number. For example, 4 packages with a factor of 2.5 give 10. The amounts are recomputed after
// that.
void OrderContinuationDialog::weigh_and_price(bool with_other) {
    platform::ui::ListModel& grid = remaining_->list();
    const int weight = grid.column_index("总重量");
    const auto cell = [&](int row, const char* title) { return grid.cell(row, grid.column_index(title)); };
    for (int row = 0; row < grid.row_count(); ++row) {
        const double f =
            units_per_package(database(), cell(row, "商品编号"), cell(row, "包装规格"), cell(row, "规格编号"));
        grid.set_cell(row, weight, platform::text::number_text(platform::text::to_number(cell(row, "数量")) * f));
    }
    recompute_grid_amounts(grid, with_other);
}

void OrderContinuationDialog::fill_order_continuation() {
    if (order_number_.empty()) return;
    saleslib::fill_order_continuation(database(), order_number_, remaining_->list(), delivered_->list());
    // The amounts as every sales grid shows them, 2 decimals.
    recompute_grid_amounts(remaining_->list(), false);
}

void OrderContinuationDialog::continue_into_delivery() {
    platform::ui::ListModel& left = remaining_->list();
    // Nothing is asked or copied when no line is left to deliver.
    if (!anything_left_to_deliver(left)) {
        common::show_message("该订单不需延续！");
        return;
    }
    if (!common::confirm_ok_cancel(&database(), "是否延续该订单未完成记录？")) return;
    // Without a delivery window nothing is copied, yet the closing message is still shown.
    if (delivery_) {
        platform::ui::ListModel& target = delivery_->grid();
        target.clear_rows();
        const int quantity = left.column_index("数量");
        for (int row = 0; row < left.row_count(); ++row) {
            // Rows whose quantity is zero or less are skipped. For example, quantities 3, 0 and 2
            // give two target rows numbered "1" and "2".
            if (!platform::text::above_zero(platform::text::to_number(left.cell(row, quantity)))) continue;
            const int added = target.add_row(std::to_string(target.row_count() + 1));
            for (int column = 1; column < left.column_count(); ++column) {
                // Columns are matched by title. A title missing from the target gives -1, and a
                // match on column 0 would overwrite the row number, so only indexes above zero are
                // written.
                const int into = target.column_index(left.column_title(column));
                if (into > 0) target.set_cell(added, into, left.cell(row, column));
            }
        }
        delivery_->set_unsaved_lines(target.row_count() > 0);
        delivery_->fill_header_from_order(order_number_);
        delivery_->recompute_delivery_totals();
    }
    common::show_message("未完成记录已自动填加！");
}

} // namespace saleslib
