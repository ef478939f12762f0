/*
 * Builds the 设置商品出库仓 dialog, which shows the source number, a combo of 商品分仓 warehouses with a
 * "..." picker, and a grid copying the request's lines beside each line's stock in the chosen
 * warehouse. Choosing a warehouse, through the combo or the picker, refills the grid through
 * load_lines. 处理 requires a warehouse and, under strict delivery, rejects one that
 * find_stock_shortage finds short. 取消 clears the warehouse. Because reject does nothing and
 * closeEvent ignores closes until closing_ is set, those two buttons are the only ways out, and
 * choice_ holds the answer the caller reads.
 */
#include "saleslib/documents/ui/stockout_warehouse_dialog.h"

#include "common/choosers.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/widget_parts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace saleslib {

namespace {

// Columns copied unchanged from the request's lines, matched by title. A title the source lacks
// gives an empty cell.
const char* const copied_columns[] = {"商品编号", "商品名称", "产品批号", "生产日期",
                                      "有效期至", "单位",     "包装规格", "规格编号"};

// The lines' columns as wide as their usual contents, so that the stock
// held and the quantity going out are in sight without scrolling.
int stock_out_column_width(const std::string& title) {
    // Any title not listed here, such as "商品编号" or "库存数量", gets the default width of 72.
    if (title == "*") return 20;
    if (title == "商品名称") return 110;
    if (title == "生产日期" || title == "有效期至") return 84;
    if (title == "单位") return 44;
    return 72;
}

} // namespace

StockOutWarehouseDialog::StockOutWarehouseDialog(platform::db::Database& db, const StockOutWarehouseRequest& request,
                                                 QWidget* parent)
    : SalesWindowFrame(db, QStringLiteral("设置商品出库仓"), parent), request_(request) {
    resize(860, 402);
    closeButton()->hide();
    auto* layout = new QVBoxLayout(background());
    auto* top = new QHBoxLayout();
    top->addWidget(platform::ui::make_label(background(), QStringLiteral("编号")));
    QLineEdit* number = platform::ui::make_box(background(), "编号");
    number->setReadOnly(true);
    number->setText(platform::ui::qt_text(request_.source_number));
    top->addWidget(number);
    top->addWidget(platform::ui::make_label(background(), QStringLiteral("分仓")));
    warehouses_ = platform::ui::make_combo(background(), "分仓");
    std::vector<common::PickListItem> items;
    common::fill_pick_list_combo(db, items, "商品分仓");
    for (const common::PickListItem& item : items) warehouses_->addItem(platform::ui::qt_text(item.text), item.id);
    // The combo opens with no warehouse, so 处理 refuses until one is chosen. The signal is
    // connected only further down, so this reset does not trigger a reload.
    warehouses_->setCurrentIndex(-1);
    warehouses_->setCurrentText(QString());
    top->addWidget(warehouses_);
    QPushButton* picker = platform::ui::make_button(background(), "按钮6", QStringLiteral("..."));
    top->addWidget(picker);
    layout->addLayout(top);

    lines_ = new platform::ui::ListView(background(), platform::ui::ListView::Look::Grid);
    lines_->setObjectName(QStringLiteral("框"));
    platform::ui::ListModel& grid = lines_->list();
    // "*" holds each row's 1-based position. The last two columns are computed, not copied.
    for (const char* title : {"*", "商品编号", "商品名称", "产品批号", "生产日期", "有效期至", "单位", "包装规格",
                              "规格编号", "库存数量", "出库数量"}) {
        platform::ui::ListColumn column;
        column.title = title;
        column.width = stock_out_column_width(title);
        grid.add_column(column);
    }
    layout->addWidget(lines_, 1);

    auto* bar = new QHBoxLayout();
    bar->addStretch(1);
    QPushButton* accept = platform::ui::make_button(background(), "处理", QStringLiteral("处理"));
    QPushButton* cancel_button = platform::ui::make_button(background(), "取消", QStringLiteral("取消"));
    bar->addWidget(accept);
    bar->addWidget(cancel_button);
    layout->addLayout(bar);

    // Every change of selection reloads the lines, so the stock shown always belongs to the
    // selected warehouse.
    connect(warehouses_, &QComboBox::currentIndexChanged, this, [this] { load_lines(); });
    connect(picker, &QPushButton::clicked, this, [this] {
        std::string warehouse;
        // An empty reply, as when the picker is dismissed, leaves the current selection untouched.
        common::split_picker_reply(
            platform::ui::prompter().pick("选择分仓", {platform::db::publish_connection(database()), "商品", ""}),
            &warehouse);
        if (warehouse.empty()) return;
        warehouses_->setCurrentText(platform::ui::qt_text(warehouse));
        // The stock shown is the stock of the warehouse the check uses.
        load_lines();
    });
    connect(accept, &QPushButton::clicked, this, [this] { accept_warehouse(); });
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel(); });
    // The first fill shows the lines before any warehouse is chosen, with stock looked up for an
    // empty warehouse name.
    load_lines();
}

void StockOutWarehouseDialog::load_lines() {
    platform::ui::ListModel& grid = lines_->list();
    // Rows are cleared first so that a reload replaces the grid instead of appending to it.
    grid.clear_rows();
    if (!request_.lines) return;
    const platform::ui::ListModel& source = *request_.lines;
    const std::string warehouse = warehouses_->currentText().toStdString();
    // A column missing from the source yields an empty text rather than an invalid column index.
    const auto cell = [&](int row, const char* title) {
        const int column = source.column_index(title);
        return column < 0 ? std::string() : source.cell(row, column);
    };
    for (int row = 0; row < source.row_count(); ++row) {
        // The row label counts from one: source row 0 is labelled "1".
        const int added = grid.add_row(std::to_string(row + 1));
        for (const char* title : copied_columns) grid.set_cell(added, grid.column_index(title), cell(row, title));
        // The outgoing quantity is the source's 数量, read as a number and written back as number
        // text.
        grid.set_cell(added, grid.column_index("出库数量"),
                      platform::text::number_text(platform::text::to_number(cell(row, "数量"))));
        grid.set_cell(added, grid.column_index("库存数量"),
                      warehouse_stock_text(database(), warehouse, cell(row, "商品编号"), cell(row, "包装规格")));
    }
}

void StockOutWarehouseDialog::accept_warehouse() {
    const std::string warehouse = warehouses_->currentText().toStdString();
    if (warehouse.empty()) {
        common::show_message("没有选择分仓！");
        return;
    }
    choice_.warehouse = warehouse;
    // When delivery is not strict, the chosen warehouse is dropped and the choice is confirmed
    // without any stock check.
    if (!strict_delivery(database())) {
        // Not strict: the stock-out is completed with its warehouse later.
        choice_.warehouse.clear();
        choice_.confirmed = true;
    } else if (request_.lines && find_stock_shortage(database(), warehouse, *request_.lines)) {
        common::show_message(stock_shortage_message);
        choice_.confirmed = false;
        return;
    } else {
        choice_.confirmed = true;
    }
    // closing_ must be set before done(), otherwise closeEvent would ignore the close.
    closing_ = true;
    done(QDialog::Accepted);
}

void StockOutWarehouseDialog::cancel() {
    choice_.warehouse.clear();
    // Not strict, the stock-out is still made, without a warehouse; strict,
    // nothing is written at all, so the document keeps the status it had.
    choice_.confirmed = !strict_delivery(database());
    // Set before done() for the same reason as in accept_warehouse.
    closing_ = true;
    done(QDialog::Rejected);
}

// Window-manager closes are ignored unless one of the two buttons has started the close.
void StockOutWarehouseDialog::closeEvent(QCloseEvent* event) {
    if (closing_) event->accept();
    else event->ignore();
}

StockOutWarehouseChoice choose_stockout_warehouse(platform::db::Database& db, const StockOutWarehouseRequest& request) {
    // Not strict, the stock-out gets its warehouse later whatever is chosen
    // here: nothing is asked.
    if (!strict_delivery(db)) return StockOutWarehouseChoice{.confirmed = true, .warehouse = {}};
    // The dialog is parented to the active modal window so it stacks above it. With no modal
    // window active the owner is null.
    QWidget* owner = QApplication::activeModalWidget();
    StockOutWarehouseDialog dialog(db, request, owner);
    dialog.exec();
    // The answer comes from choice_, not from exec's return code.
    return dialog.choice();
}

} // namespace saleslib
