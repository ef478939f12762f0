/*
 * A window for changing one customer's sale prices in cost_sale in bulk. Choosing a customer, by
 * the chooser or by typing into 编号, lists that customer's prices in 框. The update button builds a
 * PriceUpdate from a chain of questions and passes it to update_customer_prices. The customer is
 * remembered in listed_customer_ when the list loads, and both deleting a row and updating act on
 * that customer, not on whatever the 编号 box holds later. After an update the list is loaded again
 * and the result becomes a message.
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
#include "saleslib/core/typed_figures.h"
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

// The query window has no date or keyword boxes and no search button, so only choosing a customer
// fills the list, and clicking a header does not sort it.
QueryDescription bulk_update_description() {
    QueryDescription d;
    d.caption = "报价批量更新";
    d.width = 800;
    d.height = 560;
    d.search_controls = {{.name = "编号", .label = "客户编号"},
                         {.name = "名称", .label = "客户名称", .read_only = true}};
    d.search_buttons = {{"按钮1", "..."}};
    d.from_box = "";
    d.to_box = "";
    d.keyword_box = "";
    d.search_button = "";
    d.sort_on_header_click = false;
    d.footer_controls = {{.name = "比例", .label = "调价比例(%)"}};
    d.footer_buttons = {{"超级按钮3", "更新"}, {"超级按钮1", "删除"}};
    d.close_button = "按钮6";
    return d;
}

} // namespace

BulkQuoteUpdateWindow::BulkQuoteUpdateWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, bulk_update_description(), parent) {
    // The percentage box starts at 100, so a bulk run has a value unless the clerk clears it; a
    // cleared box is what the manual scope works with.
    set_text("比例", "100");
    keep_kg_hidden(*this, "框");
    on_button("按钮1", [this] {
        // The list loads only when the chooser reports a pick; a cancelled pick leaves it
        // unchanged.
        if (pick_object_into(*this, "客户", "编号", "名称")) load_prices();
    });
    on_typed_lookup(*this, "编号", "客户", "编号", "名称", [this] { load_prices(); });
    on_button("超级按钮3", [this] { update(); });
    on_button("超级按钮1", [this] { delete_price(); });
    connect(main_view(), &platform::ui::ListView::rowActivated, this,
            [this](int row) { common::open_row_editor(main_list(), row); });
}

void BulkQuoteUpdateWindow::load_prices() {
    const std::string customer = platform::text::trim(text("编号"));
    // An empty or blank 编号 leaves both the list and the remembered customer as they were.
    if (customer.empty()) return;
    load_grid("框", "select * from cost_sale where " + common::sql_eq(database(), "客户编号", customer) +
                        " order by [商品编号]");
    // The customer is remembered only after the grid has loaded, so later deletes and updates go
    // to the customer the rows belong to.
    listed_customer_ = customer;
    normalise_number_columns(main_list(), {"单价", "单价/kg"});
    hide_kg_price_column(main_list());
}

void BulkQuoteUpdateWindow::delete_price() {
    ListModel& list = main_list();
    const int row = list.current_row();
    if (row < 0) return;
    // The delete matches both the row's [ID] and the listed customer. The row leaves the grid only
    // when that delete reports success; a failed delete keeps it.
    if (common::db_delete(database(), "cost_sale",
                          "[ID]=" + std::to_string(list.item(row)) + " and " +
                              common::sql_eq(database(), "客户编号", listed_customer_)))
        list.remove_row(row); // a deleted price is no longer offered for the manual update
}

void BulkQuoteUpdateWindow::update() {
    QPushButton* run = button("超级按钮3");
    if (run) run->setEnabled(false);
    // The update button is disabled for the run, and this guard's destructor enables it again on
    // every return path, including each early refusal below.
    struct Enable {
        QPushButton* b;
        ~Enable() {
            if (b) b->setEnabled(true);
        }
    } enable{run};

    platform::db::Database& db = database();
    PriceUpdate plan;
    // The customer whose prices the list shows, whatever the box says by now.
    plan.customer = listed_customer_;
    if (plan.customer.empty()) {
        common::show_message("请先选择客户！", common::message_warning);
        return;
    }
    plan.today = today();
    plan.percentage = platform::text::trim(text("比例"));
    // A percentage no price could be scaled by, or no number above 0, is
    // refused in its box, before any question (an empty one is for the
    // prices typed into the list).
    const auto refuse_percentage = [this](const std::string& message) {
        common::show_message(message, common::message_warning);
        if (QLineEdit* box = this->box("比例")) {
            box->setFocus();
            box->selectAll();
        }
    };
    // The range check comes first, against the 单价 column of cost_sale, and its message is shown as
    // it is given; the box then takes focus with its text selected.
    if (const std::optional<std::string> beyond =
            number_range_problem(db, "cost_sale", "单价", plan.percentage, "调价比例")) {
        refuse_percentage(*beyond);
        return;
    }
    // An empty percentage passes both checks here, because the manual scope does not use it.
    if (!plan.percentage.empty() && !percentage_factor(plan.percentage)) {
        refuse_percentage("调价比例必须是大于0的数字！");
        return;
    }
    const ListModel& list = main_list();
    // Every answer is gathered before anything is written.
    if (common::confirm_ok_cancel(&db, "是否对当前客户的所有商品报价进行智能更新?")) {
        plan.prices = PriceScope::all_of_customer;
    } else if (common::confirm_ok_cancel(&db, "是否对当前客户的列表中显示商品报价进行智能更新?")) {
        plan.prices = PriceScope::listed;
        for (int row = 0; row < list.row_count(); ++row) plan.ids.push_back(list.item(row));
    } else if (common::confirm_ok_cancel(&db, "手动修改当前客户要进行报价更新的商品?")) {
        plan.prices = PriceScope::manual;
        // The manual scope takes each row's [ID] with its 单价 and 单价/kg texts as they now stand in
        // the grid, so values typed into the list are what is passed on.
        for (int row = 0; row < list.row_count(); ++row)
            plan.manual.push_back({list.item(row), list.cell(row, "单价"), list.cell(row, "单价/kg")});
    }
    // Only the two percentage scopes need a percentage, and here an empty one is refused, which
    // the checks above let through.
    if (plan.prices == PriceScope::all_of_customer || plan.prices == PriceScope::listed) {
        if (plan.percentage.empty()) {
            common::show_message("请输入调价比例");
            return;
        }
        const std::optional<double> factor = percentage_factor(plan.percentage);
        if (!factor) {
            common::show_message("调价比例必须是大于0的数字！", common::message_warning);
            return;
        }
    }
    // The quote scope is asked separately; declining this first question leaves plan.quotes at its
    // default.
    if (common::confirm_ok_cancel(&db, "是否对当前客户的销售报价单进行智能更新?")) {
        if (common::confirm_ok_cancel(&db, "是否更新当前客户的所有销售报价单?")) plan.quotes = QuoteScope::all;
        else if (common::confirm_ok_cancel(&db, "只更新当前客户的已确认销售报价单?"))
            plan.quotes = QuoteScope::confirmed;
        else if (common::confirm_ok_cancel(&db, "只更新当前客户的未确认销售报价单?"))
            plan.quotes = QuoteScope::unconfirmed;
    }
    const PriceUpdateResult result = update_customer_prices(db, plan);
    // The list is loaded again whatever the result, from the customer now in the 编号 box.
    load_prices();
    switch (result) {
    case PriceUpdateResult::updated: common::show_message("报价已处理完毕！"); break;
    case PriceUpdateResult::nothing: break;
    case PriceUpdateResult::nothing_changed:
        common::show_message("当前客户没有符合的报价，没有更新任何报价！", common::message_warning);
        break;
    case PriceUpdateResult::no_customer: common::show_message("请先选择客户！", common::message_warning); break;
    case PriceUpdateResult::empty_percentage: common::show_message("请输入调价比例"); break;
    case PriceUpdateResult::bad_percentage:
        common::show_message("调价比例必须是大于0的数字！", common::message_warning);
        break;
    case PriceUpdateResult::bad_price:
        common::show_message("单价必须是数字，没有更新任何报价！", common::message_warning);
        break;
    case PriceUpdateResult::negative_price:
    // These results have already shown their own message, so none is added here.
    case PriceUpdateResult::price_too_large: break; // refused with its own message
    case PriceUpdateResult::failed:
        common::show_message("报价更新失败，没有更新任何报价！", common::message_error);
        break;
    }
}

} // namespace saleslib
