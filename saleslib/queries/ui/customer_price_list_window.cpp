/*
 * Lists a customer's rows from cost_sale in the 报价 grid. A check box placed in front of the first
 * date box can limit the rows to an update-date range. The customer comes from the constructor
 * argument, the picker or the typed lookup; the picker and lookup run the query after a choice,
 * while the constructor only fills the boxes. The grid is printed through the description's prints
 * entry, under a heading that shows the customer number and name.
 */
#include "saleslib/queries/ui/customer_windows.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/ui/record_editor.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/widget_parts.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/descriptive_item_windows.h"
#include "saleslib/queries/customer_queries.h"

#include "saleslib/queries/ui/customer_window_parts.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

using namespace customer_ui;
using platform::ui::ListModel;

namespace {

// The from and to boxes are the two dates, and 超级按钮9 runs the search; 客户名称 is read-only because it
// is filled from the number.
QueryDescription price_list_description() {
    QueryDescription d;
    d.caption = "客户报价表";
    d.width = 800;
    d.height = 560;
    d.search_controls = {{.name = "客户编号", .label = "客户编号"},
                         {.name = "客户名称", .label = "客户名称", .read_only = true},
                         {.name = "日期1", .kind = ControlKind::date},
                         {.name = "日期2", .kind = ControlKind::date, .label = "至"}};
    d.search_buttons = {{"按钮1", "..."}, {"超级按钮9", "查询"}};
    d.from_box = "日期1";
    d.to_box = "日期2";
    d.keyword_box = "";
    d.search_button = "超级按钮9";
    d.list_name = "报价";
    d.footer_buttons = {{"超级按钮4", "打印"}};
    // 超级按钮4 prints the 报价 list with this title and a heading line built from the window's current
    // boxes.
    d.prints = {{"超级按钮4", "客户报价表",
                 [](QueryWindow& w) { return "客户编号：" + w.text("客户编号") + "  客户名称：" + w.text("客户名称"); },
                 "报价"}};
    d.close_button = "按钮6";
    return d;
}

// Puts a check box in front of a control of the search bar.
QCheckBox* check_before(QueryWindow& window, QWidget* control, const char* name, const char* caption) {
    // The check box gets the same parent as the control, so it can sit in the same row of the
    // search bar.
    QCheckBox* check = platform::ui::make_check(control->parentWidget(), name, QString::fromUtf8(caption));
    // Looks through the sub-layouts of the parent's layout for the box layout that holds the
    // control and inserts the check box just before it; if none is found, the check box stays
    // parented but outside any layout.
    if (QLayout* outer = control->parentWidget()->layout()) {
        for (int i = 0; i < outer->count(); ++i) {
            auto* bar = qobject_cast<QBoxLayout*>(outer->itemAt(i)->layout());
            if (!bar) continue;
            const int at = bar->indexOf(control);
            if (at >= 0) {
                bar->insertWidget(at, check);
                break;
            }
        }
    }
    (void)window;
    return check;
}

} // namespace

CustomerPriceListWindow::CustomerPriceListWindow(platform::db::Database& db, const std::string& customer,
                                                 QWidget* parent)
    : QueryWindow(db, price_list_description(), parent) {
    // period_ must be set before any query, because query reads it without a null check.
    period_ = check_before(*this, date("日期1"), "启用", "启用时段");
    // The default range runs from January 1 of this year to today, both at midnight.
    set_date("日期1", first_of_year());
    set_date("日期2", today());
    keep_kg_hidden(*this, "报价");
    // The name is looked up in the customer table; an unknown number gives whatever that read
    // returns for a missing row.
    if (!customer.empty()) {
        set_text("客户编号", customer);
        set_text("客户名称", customer_name(db, customer));
    }
    on_search([this] { query(); });
    on_button("按钮1", [this] {
        // Queries only when a customer was actually chosen.
        if (pick_object_into(*this, "客户", "客户编号", "客户名称")) query();
    });
    on_typed_lookup(*this, "客户编号", "客户", "客户编号", "客户名称", [this] { query(); });
}

void CustomerPriceListWindow::query() {
    platform::db::Database& db = database();
    const std::string customer = platform::text::trim(text("客户编号"));
    // With no customer the grid keeps its previous rows.
    if (customer.empty()) return;
    std::string statement = "select * from cost_sale where " + common::sql_eq(db, "客户编号", customer);
    // When the box is unchecked, no date condition is added, so rows of any date are listed.
    if (period_->isChecked())
        statement += " and " + whole_days_condition(db, "更新日期", date_value("日期1"), date_value("日期2"));
    load_grid("报价", statement);
    // Applied after each load because load_grid replaces the rows.
    normalise_number_columns(grid("报价"), {"单价"});
    hide_kg_price_column(grid("报价"));
}

} // namespace saleslib
