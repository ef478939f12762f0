/*
 * Writes a customer checkout (客户结帐) with its goods lines and money rows, and keeps the header's
 * totals and carry-over status in step with those rows. Every table is the form's header table or
 * line table, or the header table plus a suffix. save_customer_checkout builds one column list
 * shared by insert and update, writes the header, replaces the lines, then writes the four money
 * grids. save_receivable_item and save_payable_item insert or update one item row, keyed by
 * checkout number and item name. append_checkout_money_row adds one receipt or payment, then
 * recomputes all header totals from the stored rows. carry_over_status serves both the
 * new-checkout insert and update_carry_over_status.
 */
#include "common/documents/checkout.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/grid_rows.h"
#include "common/documents/posting_mode.h"
#include "common/documents/writing.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

namespace common {

using namespace writing;
using platform::text::stored_number;

using platform::ui::ListModel;

// Returns false at the first failed step, leaving any earlier writes to the caller's transaction.
// post_mode stores the checkout as 已结帐; otherwise the record's own 状态 is used.
bool save_customer_checkout(Database& db, CustomerCheckoutRecord& checkout, const CheckoutGrids& grids,
                            PostingMode mode, bool existing, bool clerk_flag) {
    const std::string header_table = header_table_of_form(db, "客户结帐");
    const std::string line_table = line_table_of_form(db, "客户结帐");
    const std::string status = mode == post_mode ? "已结帐" : checkout.状态;
    const auto total = [](const std::string& text) { return stored_number(platform::text::to_number(text), 2); };
    const std::string date = sql_date_text(checkout.结帐日期);
    // The checkout keeps the time of day it was written at, as the till's
    // checkouts carry it; a document dated by a date box alone (no time of
    // day) takes the clock's.
    const DateTime& dated = checkout.结帐日期;
    // Only 00:00:00 counts as date-only, so a checkout dated 2009-03-07 00:00:00 gets the clock's
    // current time of day.
    const bool date_only = dated.hour == 0 && dated.minute == 0 && dated.second == 0;
    const std::string time = time_text(date_only ? now_local() : dated);
    const std::string operator_name = read_current_user();
    // 营业员 is written only when the caller passes clerk_flag and the record has a clerk.
    const bool with_clerk = clerk_flag && !checkout.营业员.empty();

    // The columns both the insert and the update write, in the header's
    // order; an unset optional one is left out.
    std::vector<std::pair<std::string, std::string>> columns;
    // An unset optional adds no column, so an update leaves that column as stored.
    const auto add = [&columns](const char* column, const std::optional<std::string>& value) {
        if (value) columns.emplace_back(column, *value);
    };
    const auto add_total = [&](const char* column, const std::optional<std::string>& value) {
        if (value) columns.emplace_back(column, total(*value));
    };
    add("状态", status);
    add("客户编号", checkout.客户编号);
    add("客户名称", checkout.客户名称);
    add("结帐日期", date);
    add("结帐时间", time);
    add_total("应收帐款", checkout.应收帐款);
    add_total("应付帐款", checkout.应付帐款);
    add_total("实收帐款", checkout.实收帐款);
    add_total("实付帐款", checkout.实付帐款);
    add("会计", checkout.会计);
    add("出纳", checkout.出纳);
    add("电话", checkout.电话);
    add("联系人", checkout.联系人);
    add("结帐方式", checkout.结帐方式);
    add("发票号码", checkout.发票号码);
    add("货单编号", checkout.货单编号);
    add("货单状态", checkout.货单状态);
    add("结帐类型", checkout.结帐类型);
    add("业务员", checkout.业务员);
    add("操作员", operator_name);
    add("备注", checkout.备注);
    add("会员编号", checkout.会员编号);
    if (with_clerk) columns.emplace_back("营业员", checkout.营业员);

    const std::pair<const ListModel*, const char*> money_tables[] = {{&grids.receivable_items, "_skxm"},
                                                                     {&grids.receipts, "_sk"},
                                                                     {&grids.payable_items, "_tkxm"},
                                                                     {&grids.payments, "_tk"}};
    // Each grid is paired with the index of its 结转状态 column, looked up once for both the insert
    // path and the later update.
    std::vector<std::pair<const ListModel*, int>> carry_columns;
    for (const auto& [grid, suffix] : money_tables)
        carry_columns.emplace_back(grid, grid_column_index(*grid, "结转状态"));

    if (!existing) {
        // A new checkout must use a number reserved beforehand; without one nothing is written.
        if (!has_reserved_number(db, "客户结帐", checkout.客户结帐单编号)) return false;
        // The number goes first, so the insert at begin()+2 lands right after 状态.
        columns.insert(columns.begin(), {{"客户结帐单编号", checkout.客户结帐单编号}});
        // 结存状态 is set once: the shift hand-over changes it later.
        columns.insert(columns.begin() + 2, {"结存状态", "未结存"});
        // A new checkout is stored with its carry-over status at once.
        columns.emplace_back("结转状态", carry_over_status(carry_columns));
        if (!db_insert(db, header_table, sql_values(db, header_table, columns))) return false;
    } else if (!update_document_header(db, header_table, sql_assign(db, header_table, columns),
                                       sql_eq(db, "客户结帐单编号", checkout.客户结帐单编号))) {
        return false;
    }

    const std::string& number = checkout.客户结帐单编号;
    // A new checkout has no lines or money rows to replace.
    if (existing && !delete_rows(db, line_table, sql_eq(db, "客户结帐单编号", number))) return false;
    const ListModel& goods = grids.goods;
    // Rows are collected through add; only the result of write is checked.
    InsertBatch lines(line_table);
    for (int row = 0; row < goods.row_count(); ++row) {
        const auto text = [&](const char* title) { return goods.cell(row, title); };
        lines.add(db, {{"商品编号", text("商品编号")},
                       {"商品名称", text("商品名称")},
                       {"数量", quantity_cell(goods, row, "数量")},
                       {"单位", text("单位")},
                       {"包装规格", text("包装规格")},
                       {"其他", line_other_amount(goods, row, grids.other_column, grids.other_per_unit)},
                       {"单价", price_cell(goods, row, "单价")},
                       {"金额", money_cell(goods, row, "金额")},
                       {"客户结帐单编号", number},
                       {"条形码", text("条形码")},
                       {"备注", text("备注")},
                       {"产品批号", text("产品批号")},
                       {"生产日期", stored_date(text("生产日期"))},
                       {"有效期至", stored_date(text("有效期至"))}});
    }
    if (!lines.write(db)) return false;

    // An existing checkout without replacement keeps its money rows and its carry-over status.
    if (existing && !grids.replace_money_rows) return true;
    // Each grid is saved into header_table plus its suffix, keyed by the checkout number.
    for (const auto& [grid, suffix] : money_tables)
        if (!save_grid_rows(db, *grid, "客户结帐单编号", number, header_table + suffix, std::nullopt, existing))
            return false;
    // A new checkout already got 结转状态 in its insert.
    if (!existing) return true;
    return update_carry_over_status(db, header_table, "客户结帐单编号", number, carry_columns);
}

// When the (checkout, item) row exists, only 应收金额 changes and its 摘要 is kept; a new row also gets
// the summary.
bool save_receivable_item(Database& db, const std::string& checkout_number, const std::string& item,
                          const std::string& amount, const std::string& summary) {
    const std::string table = header_table_of_form(db, "客户结帐") + "_skxm";
    const std::string stored = stored_number(platform::text::to_number(amount), 2);
    const std::string where = sql_eq(db, "客户结帐单编号", checkout_number) + " and " + sql_eq(db, "应收款项", item);
    if (db_exists(db, table, where)) return db_update(db, table, sql_assign(db, table, {{"应收金额", stored}}), where);
    return db_insert(
        db, table,
        sql_values(db, table,
                   {{"客户结帐单编号", checkout_number}, {"应收款项", item}, {"应收金额", stored}, {"摘要", summary}}));
}

// Works like save_receivable_item, but on the _tkxm table with 应付款项 and 应付金额.
bool save_payable_item(Database& db, const std::string& checkout_number, const std::string& item,
                       const std::string& amount, const std::string& summary) {
    const std::string table = header_table_of_form(db, "客户结帐") + "_tkxm";
    const std::string stored = stored_number(platform::text::to_number(amount), 2);
    const std::string where = sql_eq(db, "客户结帐单编号", checkout_number) + " and " + sql_eq(db, "应付款项", item);
    if (db_exists(db, table, where)) return db_update(db, table, sql_assign(db, table, {{"应付金额", stored}}), where);
    return db_insert(
        db, table,
        sql_values(db, table,
                   {{"客户结帐单编号", checkout_number}, {"应付款项", item}, {"应付金额", stored}, {"摘要", summary}}));
}

// Totals are recomputed as sums over all rows stored for the checkout, not by adding to the old
// values. For example, items of 100 and receipts of 60, plus an appended 40, give 实收帐款 100.
// `totals` is updated even if the header write then fails, and the header is always marked 已结帐.
bool append_checkout_money_row(Database& db, const std::string& checkout_number, CheckoutMoneyRows rows,
                               const CheckoutMoneyRow& row, CheckoutTotals& totals) {
    const std::string header_table = header_table_of_form(db, "客户结帐");
    const bool receipt = rows == CheckoutMoneyRows::receipts;
    const std::string row_table = header_table + (receipt ? "_sk" : "_tk");
    const std::string amount = stored_number(platform::text::to_number(row.amount), 2);
    if (!db_insert(db, row_table,
                   sql_values(db, row_table,
                              {{"客户结帐单编号", checkout_number},
                               {receipt ? "收款日期" : "付款日期", row.date},
                               {receipt ? "收款金额" : "付款金额", amount},
                               {"收付方式", row.method},
                               {"摘要", row.summary}})))
        return false;

    const std::string of_checkout = sql_eq(db, "客户结帐单编号", checkout_number);
    const auto sum = [&](const char* suffix, const char* column) {
        return db_sum_as(db, header_table + suffix, column, "合计", of_checkout);
    };
    totals.receivable = sum("_skxm", "应收金额");
    totals.received = sum("_sk", "收款金额");
    totals.payable = sum("_tkxm", "应付金额");
    totals.paid = sum("_tk", "付款金额");
    return update_document_header(db, header_table,
                                  sql_assign(db, header_table,
                                             {{"应收帐款", stored_number(totals.receivable, 2)},
                                              {"实收帐款", stored_number(totals.received, 2)},
                                              {"应付帐款", stored_number(totals.payable, 2)},
                                              {"实付帐款", stored_number(totals.paid, 2)},
                                              {"状态", "已结帐"}}),
                                  of_checkout);
}

// Returns "部分" if any row of any grid has an empty carry-over cell, and "全部" otherwise, including
// when all grids are empty. For example, grids with three filled rows and one empty row give 部分.
std::string carry_over_status(const std::vector<std::pair<const ListModel*, int>>& money_grids) {
    bool open = false;
    for (const auto& [grid, column] : money_grids) {
        for (int row = 0; row < grid->row_count() && !open; ++row)
            if (grid->cell(row, column).empty()) open = true;
        if (open) break;
    }
    return open ? "部分" : "全部";
}

// Writes only 结转状态, on the header row whose key column matches.
bool update_carry_over_status(Database& db, const std::string& header_table, const std::string& key_column,
                              const std::string& key_value,
                              const std::vector<std::pair<const ListModel*, int>>& money_grids) {
    return db_update(db, header_table, sql_assign(db, header_table, {{"结转状态", carry_over_status(money_grids)}}),
                     sql_eq(db, key_column, key_value));
}

// An amount not above zero writes nothing and counts as success; otherwise the row is stamped with
// the current date and time, type 销售商品, and the current user as 营业员.
bool save_rounding_record(Database& db, const std::string& checkout_number, const std::string& amount) {
    if (!platform::text::above_zero(platform::text::to_number(amount))) return true;
    const std::string table = header_table_of_form(db, "客户结帐") + "_ml";
    const DateTime now = now_local();
    return db_insert(db, table,
                     sql_values(db, table,
                                {{"客户结帐单编号", checkout_number},
                                 {"结帐状态", "已结帐"},
                                 {"结帐类型", "销售商品"},
                                 {"抹零金额", platform::text::stored_number(platform::text::to_number(amount), 2)},
                                 {"结帐日期", sql_date_text(now)},
                                 {"结帐时间", time_text(now)},
                                 {"营业员", read_current_user()}}));
}

} // namespace common
