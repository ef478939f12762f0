/*
 * Shows a customer's quoted prices for one item and hands the chosen row's prices back through
 * library_context().quote. The constructor fills the customer box and the read-only item boxes
 * from that shared selection, then loads the grid with the cost_sale rows for that customer and
 * item. Enter in 客户 or a pick through 按钮1 changes the customer and reloads the grid. Choosing a
 * row writes three prices into the selection and accepts the dialog. open_quote_selection_dialog
 * connects a database of its own for the dialog's life and shows it modally.
 */
#include "saleslib/core/ui/quote_selection_dialog.h"

#include "common/connection.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_text.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

using platform::ui::qt_text;

// The grid's columns after the mark column "*". reload's statement aliases [单价/kg] and [更新日期] so
// its records also carry the 单价/规格 and 报价日期 titles.
const char* const history_columns[] = {"单价",     "单位",     "单价/规格", "包装规格",
                                       "产品批号", "生产日期", "有效期至",  "报价日期"};

} // namespace

QuoteSelectionDialog::QuoteSelectionDialog(platform::db::Database& db, QWidget* parent)
    : SalesWindowFrame(db, QStringLiteral("报价选择"), parent) {
    resize(design_width, design_height);
    QWidget* panel = background();
    const QuoteSelection& quote = library_context().quote;

    标签1 = new QLabel(QStringLiteral("客户"), panel);
    标签1->setObjectName(QStringLiteral("标签1"));
    客户 = new QLineEdit(qt_text(quote.customer_number), panel);
    客户->setObjectName(QStringLiteral("客户"));
    按钮1 = new QPushButton(QStringLiteral("…"), panel);
    按钮1->setObjectName(QStringLiteral("按钮1"));
    // A customer can be picked only when the opener gave none; 客户 stays editable either way, so
    // Enter can still look one up.
    按钮1->setEnabled(quote.customer_number.empty());
    标签2 = new QLabel(QStringLiteral("商品"), panel);
    标签2->setObjectName(QStringLiteral("标签2"));
    编号 = new QLineEdit(qt_text(quote.item_number), panel);
    编号->setObjectName(QStringLiteral("编号"));
    编号->setReadOnly(true);
    名称 = new QLineEdit(qt_text(quote.item_name), panel);
    名称->setObjectName(QStringLiteral("名称"));
    名称->setReadOnly(true);

    框 = new platform::ui::ListView(panel, platform::ui::ListView::Look::Grid);
    框->setObjectName(QStringLiteral("框"));
    框->list().add_column({"*", platform::ui::Alignment::Left, 20});
    for (const char* title : history_columns) 框->list().add_column({title, platform::ui::Alignment::Left, 70});
    超级按钮9 = new QPushButton(QStringLiteral("选择"), panel);
    超级按钮9->setObjectName(QStringLiteral("超级按钮9"));

    connect(客户, &QLineEdit::returnPressed, this, &QuoteSelectionDialog::enterCustomer);
    connect(按钮1, &QPushButton::clicked, this, &QuoteSelectionDialog::pickCustomer);
    connect(超级按钮9, &QPushButton::clicked, this, &QuoteSelectionDialog::chooseQuoteRow);
    // The activated row is made current first, because chooseQuoteRow reads the current row, not
    // the row the signal names.
    connect(框, &platform::ui::ListView::rowActivated, this, [this](int row) {
        框->list().set_current_row(row);
        chooseQuoteRow();
    });
    // Enter belongs to the box it is typed in (客户 looks the customer up),
    // never to a button that would pick or take a row besides.
    for (QPushButton* button : {按钮1, 超级按钮9}) button->setAutoDefault(false);

    // Runs after every box exists, since the statement reads 客户 and 编号.
    reload();
    layoutSkin();
}

void QuoteSelectionDialog::skinLaidOut(const platform::ui::SkinGeometry& geometry) {
    // Nothing can be placed before the constructor has created the controls.
    if (!框) return;
    const int width = geometry.background.width;
    const int height = geometry.background.height;
    标签1->setGeometry(8, 8, 30, 22);
    客户->setGeometry(40, 8, 110, 22);
    按钮1->setGeometry(152, 8, 24, 22);
    标签2->setGeometry(184, 8, 30, 22);
    编号->setGeometry(216, 8, 80, 22);
    // 名称 takes what is left of the top row: for a background 600 wide it is 294 wide and ends 8
    // pixels from the edge.
    名称->setGeometry(298, 8, width - 306, 22);
    // The grid fills from y 36 down to 36 pixels above the bottom, and the 选择 button sits in that
    // strip.
    框->setGeometry(8, 36, width - 16, height - 36 - 36);
    超级按钮9->setGeometry(width - 88, height - 30, 80, 24);
}

void QuoteSelectionDialog::reload() {
    platform::db::Database& db = database();
    load_grid_from_sql_basic(
        db, 框->list(),
        "select *,[单价/kg] as [单价/规格],[更新日期] as [报价日期] from cost_sale where [客户编号]=" +
            db.literal(客户->text().toStdString()) + " and [商品编号]=" + db.literal(编号->text().toStdString()) +
            " order by [更新日期] desc ");
}

void QuoteSelectionDialog::takeCustomer(const std::string& reply) {
    std::string number;
    // A reply that yields no number leaves the customer and the grid as they were.
    if (common::split_picker_reply(reply, &number) == 0) return;
    客户->setText(qt_text(number));
    reload();
}

void QuoteSelectionDialog::enterCustomer() {
    const std::string typed = 客户->text().toStdString();
    if (typed.empty()) return;
    takeCustomer(
        platform::ui::prompter().pick("智能对象输入", {platform::db::publish_connection(database()), "客户", typed}));
}

void QuoteSelectionDialog::pickCustomer() { takeCustomer(common::pick_object(database(), "客户", "", "")); }

// Without a valid current row it returns and the dialog stays open. A column missing from the
// loaded grid gives an empty string. Only unit_price, unit_price_spec and package_spec are written
// back; the other history columns are for reading only.
void QuoteSelectionDialog::chooseQuoteRow() {
    const platform::ui::ListModel& grid = 框->list();
    const int row = grid.current_row();
    if (row < 0 || row >= grid.row_count()) return;
    const auto cell = [&](const char* title) {
        const int column = grid.column_index(title);
        return column < 0 ? std::string() : grid.cell(row, column);
    };
    QuoteSelection& quote = library_context().quote;
    quote.unit_price = cell("单价");
    quote.unit_price_spec = cell("单价/规格");
    quote.package_spec = cell("包装规格");
    accept();
}

void open_quote_selection_dialog(QWidget* parent) {
    platform::db::Database db;
    // When the connection fails, the message is shown and the dialog never opens, so the quote's
    // out-fields stay as the opener left them.
    if (!common::connect_database(db)) {
        common::show_message(connection_failed_text, common::message_error);
        return;
    }
    QuoteSelectionDialog dialog(db, parent);
    platform::ui::centre_on_screen(&dialog);
    platform::ui::show_modal(dialog);
}

} // namespace saleslib
