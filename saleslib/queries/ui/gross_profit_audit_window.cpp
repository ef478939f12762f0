/*
 * Audits the budget gross profit of 销售送货 deliveries. The list is searched by delivery date and
 * keyword. The current row or the picker shows one delivery, whose lines get cost, profit and
 * margin from delivery_profit. The audit button audits the shown delivery, and the batch button
 * audits every delivery in the list. may_audit_, read once in the constructor, enables the two
 * buttons; without it, hide_costs runs again after each load because loading brings the cost
 * columns back. shown_ holds the delivery on the page and is the one a single audit acts on.
 */
#include "saleslib/queries/ui/gross_profit_audit_window.h"

#include "common/data_access.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/grids.h"
#include "saleslib/queries/gross_profit.h"

#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

// The list reads 销售送货 with these columns, filtered on 送货日期 by the two date boxes and by the
// keyword; the page shows the chosen delivery's lines in 框.
QueryDescription audit_description() {
    QueryDescription d;
    d.caption = "销售毛利润审核";
    d.width = 800;
    d.height = 576;
    d.search_controls = {{.name = "日期1", .kind = ControlKind::date, .label = "送货日期"},
                         {.name = "日期2", .kind = ControlKind::date, .label = "至"},
                         {.name = "编辑框", .label = "关键字"}};
    d.search_buttons = {{"超级按钮5", "查询"}};
    d.from_box = "日期1";
    d.to_box = "日期2";
    d.keyword_box = "编辑框";
    d.search_button = "超级按钮5";
    d.list_name = "销售框";
    d.list.form = "销售送货";
    d.list.columns = {"销售送货单编号", "状态", "送货日期", "客户编号", "客户名称", "审核状态", "预算毛利", "毛利率"};
    d.list.date_column = "送货日期";
    d.list.sort_column = "销售送货单编号";
    d.list.number_columns = {"预算毛利", "毛利率"};
    d.pages = {{"送货明细",
                {{.name = "送货单编号", .label = "送货单编号", .read_only = true},
                 {.name = "审核状态", .label = "审核状态", .read_only = true},
                 {.name = "销售组", .area = hidden_area, .read_only = true}},
                {{"框",
                  {"商品编号", "商品名称", "产品批号", "生产日期", "有效期至", "金额", "成本", "毛利", "毛利率",
                   "包装规格", "数量", "单位", "单价", "其他", "规格编号", "备注"},
                  {"规格编号"}}},
                {{"按钮1", "选择送货单"}}}};
    // The two 总纯利 boxes are hidden; hide_costs clears and hides three of the others.
    d.footer_controls = {{.name = "总金额", .label = "总金额", .read_only = true},
                         {.name = "分组成本", .label = "成本", .read_only = true},
                         {.name = "总毛利", .label = "毛利", .read_only = true},
                         {.name = "毛利率", .label = "毛利率", .read_only = true},
                         {.name = "总纯利", .area = hidden_area, .read_only = true},
                         {.name = "总纯利率", .area = hidden_area, .read_only = true}};
    d.footer_buttons = {{"审核", "审核"}, {"批量审核", "批量审核"}};
    d.close_button = "按钮6";
    return d;
}

// Columns of the 框 grid normalised as numbers after each load.
const std::vector<std::string> line_numbers{"单价", "数量", "其他", "金额"};

} // namespace

GrossProfitAuditWindow::GrossProfitAuditWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, audit_description(), parent) {
    // Read once, so a permission change takes effect only in a newly opened window.
    may_audit_ = may_audit(db);
    set_text("销售组", common::role_group_number(db, "客户结帐"));
    on_search([this] { list_deliveries(); });
    // Rows without a delivery number leave the page as it is.
    on_current_row([this] {
        const std::string number = current("销售送货单编号");
        if (!number.empty()) show_delivery(number);
    });
    on_button("按钮1", [this] { pick_delivery(); });
    on_button("审核", [this] { audit(); });
    on_button("批量审核", [this] { batch_audit(); });
    // Both audit buttons stay disabled without the permission.
    for (const char* name : {"审核", "批量审核"})
        if (QPushButton* b = button(name)) b->setEnabled(may_audit_);
    if (!may_audit_) hide_costs();
}

void GrossProfitAuditWindow::hide_costs() {
    // The profit columns are hidden in both the line grid and the main list; 总金额 stays visible.
    hide_profit_columns(grid("框"));
    hide_profit_columns(main_list());
    for (const char* name : {"分组成本", "总毛利", "毛利率"}) {
        if (QLineEdit* edit = box(name)) {
            edit->clear();
            edit->setVisible(false);
        }
    }
}

void GrossProfitAuditWindow::list_deliveries() {
    load_main_list();
    // Loading the list shows all of its columns again, so the costs are hidden once more.
    if (!may_audit_) hide_costs();
}

void GrossProfitAuditWindow::show_delivery(const std::string& number) {
    platform::db::Database& db = database();
    const std::optional<FormTables> tables = form_tables("销售送货");
    // Missing form tables or an empty number leave the page and shown_ unchanged.
    if (!tables || number.empty()) return;
    // Set before loading, so audit acts on this delivery even if the later reads find nothing.
    shown_ = number;
    set_text("送货单编号", number);
    set_text("审核状态", common::db_read_field_eq(db, tables->header, "审核状态", tables->key, number));
    load_grid("框", "select * from " + common::sql_table(tables->line) + " where " +
                        common::sql_eq(db, tables->key, number) + " order by [ID]");
    platform::ui::ListModel& lines = grid("框");
    normalise_number_columns(lines, line_numbers);

    // Each grid row is matched to a profit line by its row id; for example, a row whose item is 17
    // takes the cost and profit of the line with id 17. Rows with no matching line keep their
    // loaded values.
    const DeliveryProfit profit = delivery_profit(db, number);
    for (int row = 0; row < lines.row_count(); ++row) {
        for (const ProfitLine& line : profit.lines) {
            if (line.id != lines.item(row)) continue;
            lines.set_cell(row, "成本", platform::text::money_text(line.cost));
            lines.set_cell(row, "毛利", platform::text::money_text(line.profit));
            lines.set_cell(row, "毛利率", margin_text(line.margin));
        }
    }
    set_text("总金额", platform::text::money_text(profit.amount));
    set_text("分组成本", platform::text::money_text(profit.cost));
    set_text("总毛利", platform::text::money_text(profit.profit));
    set_text("毛利率", margin_text(profit.margin));
    // Turned on again for auditors after each show.
    if (QPushButton* b = button("审核")) b->setEnabled(may_audit_);
    if (!may_audit_) hide_costs();
}

void GrossProfitAuditWindow::pick_delivery() {
    const std::string reply =
        platform::ui::prompter().pick("选择业务", {platform::db::publish_connection(database()), "销售送货", ""});
    std::string number;
    // No choice or an empty number leaves the page unchanged.
    if (common::split_picker_reply(reply, &number) <= 0 || number.empty()) return;
    show_delivery(number);
}

void GrossProfitAuditWindow::audit() {
    // Nothing has been shown yet, since neither a row nor the picker chose a delivery.
    if (shown_.empty()) {
        common::show_message("请先选择要审核的送货单！", common::message_warning);
        return;
    }
    switch (audit_delivery(database(), shown_)) {
    case AuditResult::audited:
        // Both views are reloaded so the audit status and budget profit show the values just
        // written.
        show_delivery(shown_);
        list_deliveries();
        common::show_message("预算毛利已更新！");
        break;
    case AuditResult::not_found: common::show_message("该送货单已不存在！", common::message_warning); break;
    case AuditResult::no_delivery: common::show_message("请先选择要审核的送货单！", common::message_warning); break;
    // A refusal shows no message here.
    case AuditResult::refused: break;
    case AuditResult::failed: common::show_message("审核失败，没有写入任何数据！", common::message_error); break;
    }
}

void GrossProfitAuditWindow::batch_audit() {
    std::vector<std::string> numbers;
    const platform::ui::ListModel& list = main_list();
    // Takes the trimmed number of every list row and skips empty ones; all of them go to one
    // audit_deliveries call.
    for (int row = 0; row < list.row_count(); ++row) {
        const std::string number = platform::text::trim(list.cell(row, "销售送货单编号"));
        if (!number.empty()) numbers.push_back(number);
    }
    if (numbers.empty()) {
        common::show_message("列表中没有可审核的送货单！", common::message_warning);
        return;
    }
    switch (audit_deliveries(database(), numbers)) {
    case AuditResult::audited:
        list_deliveries();
        // The page is reloaded only when a delivery is on it.
        if (!shown_.empty()) show_delivery(shown_);
        common::show_message("预算毛利已更新！");
        break;
    case AuditResult::not_found:
        common::show_message("列表中有送货单已不存在，请重新查询！", common::message_warning);
        break;
    case AuditResult::no_delivery:
    case AuditResult::refused: break;
    case AuditResult::failed: common::show_message("审核失败，没有写入任何数据！", common::message_error); break;
    }
}

void open_gross_profit_audit_window(const SalesEntry&, platform::db::Database& db) {
    // Blocks until the window closes.
    GrossProfitAuditWindow window(db);
    window.exec();
}

} // namespace saleslib
