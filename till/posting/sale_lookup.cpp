/*
 * Reads a settled till sale for the return and gift windows and fills list grids from it. Most
 * functions start from the sale number. settled_sale_condition finds the checkout header row, and
 * its 货单编号 gives the delivery number that the quantity, line and warehouse readers take. Delivered
 * and returned quantities come from one joined sum query that takes the form's header and line
 * tables. append_delivery_lines can share a map of quantities left per line key with the caller,
 * using it up row by row, and anything_left reports whether any of it remains. An empty sale or
 * delivery number gives zero, false, empty text or no rows, without a query.
 */
#include "till/posting/sale_lookup.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace till::sale_lookup {

namespace {

using platform::text::number_text;
using platform::text::to_number;
using platform::ui::ListModel;

// The brackets keep the alternative as one term when it is and-ed with other conditions, because
// an unbracketed 'or' binds looser than the surrounding 'and'.
std::string or_status(Database& db, const std::string& column, const char* a, const char* b) {
    return "(" + common::sql_eq(db, column, a) + " or " + common::sql_eq(db, column, b) + ")";
}

// Shows a stored datetime as a date only. Text that does not parse becomes an empty cell, not the
// raw stored value.
std::string date_cell(const std::string& stored) {
    const std::optional<common::DateTime> date = common::parse_datetime(stored);
    return date ? common::date_text(*date) : std::string();
}

// Sum of L.[数量] over header H joined with its lines L on `key`, where
// H.[销售送货单编号] is the delivery, H.[状态] 已处理 or 已锁定 (and the item).
double joined_quantity(Database& db, const std::string& form, const std::string& key, const std::string& delivery,
                       const std::string& item) {
    // No delivery means no query and a total of zero.
    if (delivery.empty()) return 0;
    const std::string header = common::sql_table(common::header_table_of_form(db, form));
    const std::string lines = common::sql_table(common::line_table_of_form(db, form));
    // The tables come from the form, so one statement serves both the delivery form and the return
    // form. `key` is the column that joins a header to its lines and differs per form, while the
    // filter always stays on the header's 销售送货单编号.
    std::string statement =
        "select sum(" + lines + ".[数量]) as [合计] from " + header + "," + lines + " where " + header + ".[" + key +
        "]=" + lines + ".[" + key + "] and " + header + ".[销售送货单编号]=" + db.literal(delivery) + " and (" +
        header + ".[状态]=" + db.literal("已处理") + " or " + header + ".[状态]=" + db.literal("已锁定") + ")";
    if (!item.empty()) statement += " and " + lines + ".[商品编号]=" + db.literal(item);
    platform::db::RecordSet records = db.query(statement);
    double total = 0;
    // A failed query or no first row leaves the total at zero.
    if (records.is_open() && records.first()) total = to_number(records.text("合计"));
    return total;
}

} // namespace

// Column 0 is "*". The append functions fill it with the running row number and skip it when they
// copy fields, which is why their loops start at column 1.
void set_columns(ListModel& grid, std::initializer_list<const char*> titles) {
    grid.clear();
    grid.add_column(platform::ui::ListColumn{"*", platform::ui::Alignment::Left, 0, 0});
    for (const char* title : titles) grid.add_column(platform::ui::ListColumn{title});
}

std::optional<double> strict_number(const std::string& text) { return platform::text::typed_number(text); }

// Shared by the header-row reader and the single-field readers, so each of them sees a sale only
// when it is settled and its delivery status is 已处理 or 已锁定.
std::string settled_sale_condition(Database& db, const std::string& sale_number) {
    return common::sql_eq(db, "客户结帐单编号", sale_number) + " and " + common::sql_eq(db, "状态", "已结帐") +
           " and " + or_status(db, "货单状态", "已处理", "已锁定");
}

// Empty when the sale number is empty or no settled header matches it.
std::string sale_delivery_number(Database& db, const std::string& sale_number) {
    if (sale_number.empty()) return {};
    return common::db_read_field_where(db, common::header_table_of_form(db, "客户结帐"), "货单编号",
                                       settled_sale_condition(db, sale_number));
}

// Only returns of the delivery in 已锁定 or 已处理 count; returns in other states do not make this true.
bool delivery_has_return(Database& db, const std::string& delivery_number) {
    if (delivery_number.empty()) return false;
    return common::db_exists(db, common::header_table_of_form(db, "销售退货"),
                             common::sql_eq(db, "销售送货单编号", delivery_number) + " and " +
                                 or_status(db, "状态", "已锁定", "已处理"));
}

double delivered_quantity(Database& db, const std::string& delivery_number, const std::string& item) {
    return joined_quantity(db, "销售送货", "销售送货单编号", delivery_number, item);
}

// Return lines join their header by the return's own number, while the filter is on the delivery
// number, so every processed or locked return of the delivery adds to the sum.
double returned_quantity(Database& db, const std::string& delivery_number, const std::string& item) {
    return joined_quantity(db, "销售退货", "销售退货单编号", delivery_number, item);
}

void append_delivery_lines(Database& db, ListModel& grid, const std::string& delivery_number, const std::string& item,
                           std::map<std::string, double>* left) {
    if (delivery_number.empty()) return;
    std::string where = common::sql_eq(db, "销售送货单编号", delivery_number);
    if (!item.empty()) where += " and " + common::sql_eq(db, "商品编号", item);
    // The lines are read in [ID] order. That order decides which lines use up `left` first when
    // several lines share a key.
    platform::db::RecordSet records =
        db.query("select * from " + common::sql_table(common::line_table_of_form(db, "销售送货")) + " where " + where +
                 " order by [ID]");
    if (!records.is_open()) return;
    for (bool more = records.first(); more; more = records.next()) {
        // The label is the row count plus one. A removed row is gone before the next one is added,
        // so the numbers stay consecutive.
        const int row = grid.add_row(std::to_string(grid.row_count() + 1));
        for (int column = 1; column < grid.column_count(); ++column) {
            const std::string title = grid.column_title(column);
            // 折扣 is skipped here because it is set below from [其他], not from a field of that
            // title.
            if (title == "折扣") continue;
            const std::string value = records.text(title);
            // Quantity and price keep an empty field empty instead of showing a number. Amount
            // always goes through money formatting.
            if (title == "数量" || title == "单价")
                grid.set_cell(row, column, value.empty() ? value : number_text(to_number(value)));
            else if (title == "金额") grid.set_cell(row, column, platform::text::money_text(to_number(value)));
            else if (title == "生产日期" || title == "有效期至") grid.set_cell(row, column, date_cell(value));
            else grid.set_cell(row, column, value);
        }
        // The line stores the other amount of the whole line; the grid
        // shows it per unit (a line of quantity 0 keeps it as stored).
        double other = to_number(records.text("其他"));
        const double quantity = to_number(records.text("数量"));
        // For example, [其他] 6 on a quantity of 3 shows 2 per unit.
        if (platform::text::above_zero(quantity)) other /= quantity;
        grid.set_cell(row, "折扣", number_text(other));
        if (!left) continue;
        // What is left of the line, the earlier lines of its key served first.
        double& rest = (*left)[line_key(grid, row)];
        // With 5 left for a key and three lines of 3: the first shows 3 (2 left), the second is
        // cut to 2 (0 left), and the third is removed.
        const double shown = std::min(quantity, rest);
        if (!platform::text::above_zero(shown)) {
            grid.remove_row(row);
            continue;
        }
        rest -= shown;
        // Only a cut line is rewritten. Its amount becomes (price + per-unit other) × shown
        // quantity, so price 10, other 2 and 2 shown give 24.
        if (!platform::text::is_zero(shown - quantity)) {
            grid.set_cell(row, "数量", number_text(shown));
            grid.set_cell(row, "金额", platform::text::money_text((to_number(grid.cell(row, "单价")) + other) * shown));
        }
    }
}

std::optional<std::string> sold_item(Database& db, const std::string& sale_number, const std::string& delivery_number,
                                     const std::string& code) {
    // The sale's settle date limits the stock-out to that day. Without a date that parses, or
    // without a delivery, nothing can match.
    const std::string day_text = common::db_read_field_where(db, common::header_table_of_form(db, "客户结帐"),
                                                             "结帐日期", settled_sale_condition(db, sale_number));
    const std::optional<common::DateTime> day = common::parse_datetime(day_text);
    if (!day || delivery_number.empty()) return std::nullopt;
    const std::string stock_out = common::header_table_of_form(db, "商品出库");
    const std::string where = common::sql_eq(db, "凭证单号", delivery_number) + " and " +
                              common::sql_eq(db, "状态", "已出库") + " and " +
                              common::sql_date_condition(db, "出库日期", *day);
    // The number and the warehouse are read with the same condition on the stock-out header.
    const std::string number = common::db_read_field_where(db, stock_out, "出库单编号", where);
    const std::string warehouse = common::db_read_field_where(db, stock_out, "分仓", where);
    // The code may be the goods number or the barcode. It is looked up in shop_num_hp only within
    // the stock-out's warehouse.
    const std::string item = common::db_read_field_where(db, "shop_num_hp", "商品编号",
                                                         common::sql_eq(db, "分仓", warehouse) + " and (" +
                                                             common::sql_eq(db, "商品编号", code) + " or " +
                                                             common::sql_eq(db, "条形码", code) + ")");
    if (item.empty()) return std::nullopt;
    // The item counts as sold only when the jcb_shop_hp rows of that warehouse, item, stock-out
    // number and day sum above zero.
    const double out = common::db_sum(
        db, "jcb_shop_hp", "出库数量",
        common::sql_eq(db, "分仓", warehouse) + " and " + common::sql_eq(db, "商品编号", item) + " and " +
            common::sql_eq(db, "流水号", number) + " and " + common::sql_date_condition(db, "流水日期", *day));
    if (!platform::text::above_zero(out)) return std::nullopt;
    return item;
}

// A line issued before the mark existed holds NULL.
std::string gift_not_taken_back(Database& db, const std::string& lines) {
    // Null is tested on its own because a comparison with NULL is never true, so a plain <> would
    // drop the unmarked lines.
    return "(" + lines + ".[退回状态] is null or " + lines + ".[退回状态]<>" + db.literal(gift_taken_back) + ")";
}

void append_issued_gifts(Database& db, ListModel& grid, const std::string& form_name, const std::string& sale_number) {
    // Any form name other than 会员赠品 uses the 商品赠品 key column.
    const std::string key = form_name == "会员赠品" ? "会员赠品领取单编号" : "商品赠品领取单编号";
    const std::string header = common::sql_table(common::header_table_of_form(db, form_name));
    const std::string lines = common::sql_table(common::line_table_of_form(db, form_name));
    // The aliases give both gift forms the same field names, so one grid layout matches the rows
    // of either form.
    const std::string statement =
        "select " + lines + ".[分仓]," + lines + ".[" + key + "] as [赠品领取单编号]," + lines +
        ".[商品编号] as [赠品编号]," + lines + ".[商品名称] as [赠品名称]," + lines + ".[条形码]," + lines +
        ".[数量]," + lines + ".[规格编号]," + lines + ".[包装规格] from " + header + "," + lines + " where " + lines +
        ".[" + key + "]=" + header + ".[" + key + "] and " + header + ".[客户结帐单编号]=" + db.literal(sale_number) +
        " and " + header + ".[结帐状态]=" + db.literal("已结帐") + " and " + header +
        ".[状态]=" + db.literal("已兑换") + " and " + gift_not_taken_back(db, lines) + " order by " + lines + ".[ID]";
    platform::db::RecordSet records = db.query(statement);
    if (!records.is_open()) return;
    for (bool more = records.first(); more; more = records.next()) {
        const int row = grid.add_row(std::to_string(grid.row_count() + 1));
        for (int column = 1; column < grid.column_count(); ++column) {
            const std::string title = grid.column_title(column);
            const std::string value = records.text(title);
            // Each grid column takes the field of its title. Only 数量 is reformatted as a number.
            grid.set_cell(row, column, title == "数量" ? number_text(to_number(value)) : value);
        }
    }
}

SaleRow read_sale_row(Database& db, const std::string& sale_number) {
    SaleRow row;
    // An empty number returns the all-empty row without a query.
    if (sale_number.empty()) return row;
    platform::db::RecordSet records =
        db.query("select * from " + common::sql_table(common::header_table_of_form(db, "客户结帐")) + " where " +
                 settled_sale_condition(db, sale_number) + " order by [ID]");
    // Only the first settled row in [ID] order is taken.
    if (records.is_open() && records.first()) {
        row.客户编号 = records.text("客户编号");
        row.客户名称 = records.text("客户名称");
        row.电话 = records.text("电话");
        row.联系人 = records.text("联系人");
        row.业务员 = records.text("业务员");
        row.营业员 = records.text("营业员");
        row.组码 = records.text("组码");
        row.结帐日期 = records.text("结帐日期");
        row.结帐方式 = records.text("结帐方式");
        row.会员编号 = platform::text::trim(records.text("会员编号"));
        row.货单编号 = records.text("货单编号");
    }
    return row;
}

std::string sale_warehouse(Database& db, const std::string& delivery_number) {
    if (delivery_number.empty()) return {};
    // The order by is part of the condition text, so the read sees the delivery's stock-outs in
    // [ID] order.
    return common::db_read_field_where(db, common::header_table_of_form(db, "商品出库"), "分仓",
                                       common::sql_eq(db, "凭证单号", delivery_number) + " and " +
                                           common::sql_eq(db, "状态", "已出库") + " order by [ID]");
}

// An empty map gives false. Entries at zero or below, such as keys that append_delivery_lines used
// up, do not count.
bool anything_left(const std::map<std::string, double>& left) {
    return std::any_of(left.begin(), left.end(),
                       [](const auto& key) { return platform::text::above_zero(key.second); });
}

} // namespace till::sale_lookup
