/*
 * Works out how much of a sales delivery can still be returned, and books the goods a return takes
 * back. Delivered and returned lines are read and summed into maps by line key; the checks sum a
 * grid's rows by the same key and compare them with those maps, and keep_what_is_left trims a grid
 * down to them. The lock functions take rows in the caller's transaction in rank order: the order,
 * then the delivery, then its stock-out. book_returned_goods then uses the locked PendingStockOut
 * either to reduce the pending stock-out's lines or to post a stock-in.
 */
#include "common/documents/returnable.h"

#include "common/data_access.h"
#include "common/documents/chain.h"
#include "common/documents/posting.h"
#include "common/documents/writing.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <algorithm>

namespace common::returnable {

namespace {

using platform::text::to_number;

// The unit separator never occurs in a code, so no two keys run together.
constexpr char separator = '\x1f';

// One part of a read of the lines of the delivery's documents: the lines
// of `form` (numbered in `key`) whose header is 已处理 or 已锁定, with
// `sign` (1 or -1) as [方向].
std::string lines_of(Database& db, const std::string& form, const std::string& key, const std::string& delivery,
                     int sign) {
    const std::string header = sql_table(header_table_of_form(db, form));
    const std::string lines = sql_table(line_table_of_form(db, form));
    // The sign is a literal column, so one union can carry delivery lines as +1 and return lines
    // as -1. Only headers in 已处理 or 已锁定 are read, so draft documents add nothing.
    return "select " + std::to_string(sign) + " as [方向]," + lines + ".[商品编号]," + lines + ".[规格编号]," + lines +
           ".[包装规格]," + lines + ".[产品批号]," + lines + ".[单价]," + lines + ".[数量]," + lines + ".[金额] from " +
           header + "," + lines + " where " + header + ".[" + key + "]=" + lines + ".[" + key + "] and " + header +
           ".[销售送货单编号]=" + db.literal(delivery) + " and (" + header + ".[状态]=" + db.literal("已处理") +
           " or " + header + ".[状态]=" + db.literal("已锁定") + ")";
}

// Adds L.[数量] and L.[金额] of every line the statement (of lines_of
// parts) reads to its line key, times its [方向]. False when the lines
// could not be read.
bool add_lines(Database& db, const std::string& statement, std::map<std::string, LineLeft>& amounts) {
    platform::db::RecordSet records = db.query(statement);
    // A failed read adds nothing to the map before returning false.
    if (!records.is_open()) return false;
    for (bool more = records.first(); more; more = records.next()) {
        const double sign = to_number(records.text("方向"));
        // operator[] starts a new key at zero. The price is parsed and then formatted again, so
        // "12.5" in one table and "12.500" in another give the same key.
        LineLeft& line = amounts[line_key(records.text("商品编号"), records.text("规格编号"), records.text("包装规格"),
                                          records.text("产品批号"), to_number(records.text("单价")))];
        // For example, a delivery line of 10 units and 100.00 plus a return of 3 units and 30.00
        // under one key leaves 7 units and 70.00.
        line.quantity += sign * to_number(records.text("数量"));
        line.money += sign * to_number(records.text("金额"));
    }
    return true;
}

// Money is written with 2 decimals, and a line returned in parts rounds
// each part: half a cent more than what is left is still within it.
bool money_beyond(double wanted, double left) { return wanted - left > 0.005 + platform::text::zero_tolerance; }

// The lines' quantities and amounts summed by line key.
std::map<std::string, LineLeft> sum_by_key(const platform::ui::ListModel& lines, const std::string& amount_column) {
    std::map<std::string, LineLeft> sums;
    for (int row = 0; row < lines.row_count(); ++row) {
        // Rows with the same key add up. Two grid rows of 2 and 3 units of one item at one price
        // give a single entry of 5.
        LineLeft& sum = sums[line_key(lines, row)];
        sum.quantity += to_number(lines.cell(row, "数量"));
        sum.money += to_number(lines.cell(row, amount_column));
    }
    return sums;
}

} // namespace

std::string line_key(const std::string& item, const std::string& spec_number, const std::string& spec,
                     const std::string& batch, double price) {
    // The price is formatted to 3 decimals, so prices that differ only beyond the third decimal
    // share a key.
    return item + separator + spec_number + separator + spec + separator + batch + separator +
           platform::text::stored_number(price, 3);
}

std::string line_key(const platform::ui::ListModel& grid, int row) {
    return line_key(grid.cell(row, "商品编号"), grid.cell(row, "规格编号"), grid.cell(row, "包装规格"),
                    grid.cell(row, "产品批号"), to_number(grid.cell(row, "单价")));
}

// With no separator in the text, find gives npos and the whole string comes back.
std::string item_of_key(const std::string& key) { return key.substr(0, key.find(separator)); }

std::optional<std::map<std::string, LineLeft>> lines_left(Database& db, const std::string& delivery_number) {
    std::map<std::string, LineLeft> left;
    // An empty delivery number makes no query and gives an empty map, not nullopt.
    if (delivery_number.empty()) return left;
    // The delivery's lines and its returns' in one read.
    if (!add_lines(db,
                   lines_of(db, "销售送货", "销售送货单编号", delivery_number, 1) + " union all " +
                       lines_of(db, "销售退货", "销售退货单编号", delivery_number, -1),
                   left))
        return std::nullopt;
    return left;
}

std::optional<std::map<std::string, double>> quantities_left(Database& db, const std::string& delivery_number) {
    const std::optional<std::map<std::string, LineLeft>> left = lines_left(db, delivery_number);
    if (!left) return std::nullopt;
    std::map<std::string, double> quantities;
    // The money of each key is dropped; only the quantities are kept.
    for (const auto& [key, line] : *left) quantities[key] = line.quantity;
    return quantities;
}

std::optional<std::map<std::string, LineLeft>> returned_lines(Database& db, const std::string& delivery_number) {
    std::map<std::string, LineLeft> returned;
    if (delivery_number.empty()) return returned;
    // The sign here is 1, so what the returns took back counts as positive.
    if (!add_lines(db, lines_of(db, "销售退货", "销售退货单编号", delivery_number, 1), returned)) return std::nullopt;
    return returned;
}

std::optional<OverReturn> first_over_refund(const std::map<std::string, LineLeft>& left,
                                            const platform::ui::ListModel& lines, const std::string& amount_column) {
    // The std::map is walked in sorted key order, so "first" means the smallest key that goes
    // over, not the first grid row.
    for (const auto& [key, wanted] : sum_by_key(lines, amount_column)) {
        const auto found = left.find(key);
        // A key the delivery never had gets a zero limit, so any positive quantity on it goes
        // over.
        const LineLeft rest = found == left.end() ? LineLeft{} : found->second;
        if (platform::text::above_zero(wanted.quantity - rest.quantity))
            return OverReturn{key, wanted.quantity, rest.quantity, false};
        // Money is checked only when the quantity fits. With 33.33 left, 33.334 is within the
        // tolerance and 33.34 is not.
        if (money_beyond(wanted.money, rest.money)) return OverReturn{key, wanted.money, rest.money, true};
    }
    return std::nullopt;
}

std::optional<OverReturn> first_below_returned(const std::map<std::string, LineLeft>& returned,
                                               const platform::ui::ListModel& lines) {
    // The grid's [金额] column is always used here, and the loop walks the returned keys, not the
    // grid's.
    const std::map<std::string, LineLeft> delivered = sum_by_key(lines, "金额");
    for (const auto& [key, taken] : returned) {
        const auto found = delivered.find(key);
        const LineLeft kept = found == delivered.end() ? LineLeft{} : found->second;
        // The roles are the reverse of first_over_refund: `wanted` holds what the grid keeps and
        // `left` holds what was taken back.
        if (platform::text::above_zero(taken.quantity - kept.quantity))
            return OverReturn{key, kept.quantity, taken.quantity, false};
        if (money_beyond(taken.money, kept.money)) return OverReturn{key, kept.money, taken.money, true};
    }
    return std::nullopt;
}

void keep_what_is_left(std::map<std::string, double> left, platform::ui::ListModel& lines) {
    // The row index moves on only when a row stays, because remove_row shifts the later rows up.
    for (int row = 0; row < lines.row_count();) {
        const double quantity = to_number(lines.cell(row, "数量"));
        // `left` is a copy, so using it as a running balance leaves the caller's map alone. A key
        // it lacks reads as 0, and the row is removed.
        double& rest = left[line_key(lines, row)];
        const double shown = std::min(quantity, rest);
        if (!platform::text::above_zero(shown)) {
            lines.remove_row(row);
            continue;
        }
        // What is left is shared out in row order. With 5 left and two rows of 3, the first row
        // keeps 3 and the second is cut to 2.
        rest -= shown;
        if (!platform::text::is_zero(shown - quantity)) {
            // The second row in that example has share 2/3, so its 其他 and 总重量 are scaled by 2/3.
            const double share = shown / quantity;
            lines.set_cell(row, "数量", platform::text::number_text(shown));
            for (const char* scaled : {"其他", "总重量"})
                if (lines.column_index(scaled) >= 0)
                    lines.set_cell(row, scaled,
                                   platform::text::number_text(to_number(lines.cell(row, scaled)) * share));
        }
        ++row;
    }
}

std::optional<bool> sold_at_till(Database& db, const std::string& delivery_number) {
    // An empty delivery number is "not a till sale" (false), not a read failure.
    if (delivery_number.empty()) return false;
    const auto till_lock = [&](const std::string& column) {
        return "(" + sql_eq(db, column, "已锁定") + " or " + sql_eq(db, column, "已解锁") + ")";
    };
    const std::string delivery = sql_table(header_table_of_form(db, "销售送货"));
    const std::string checkout = sql_table(header_table_of_form(db, "客户结帐"));
    // One statement with two count subqueries, so a single read answers both marks.
    platform::db::RecordSet marks =
        db.query("select (select count(*) from " + delivery + " where " +
                 sql_eq(db, "销售送货单编号", delivery_number) + " and " + till_lock("状态") +
                 ") as [送货],(select count(*) from " + checkout + " where " + sql_eq(db, "货单编号", delivery_number) +
                 " and " + sql_eq(db, "结帐类型", "销售商品") + " and " + till_lock("货单状态") + ") as [结帐]");
    // nullopt means the read failed or gave no row. The caller cannot tell that apart from "not a
    // till sale" unless it checks for nullopt.
    if (!marks.is_open() || !marks.first()) return std::nullopt;
    return to_number(marks.text("送货")) > 0 || to_number(marks.text("结帐")) > 0;
}

bool lock_delivery(Database& db, const std::string& delivery_number) {
    // No delivery means nothing to lock, which counts as success.
    if (delivery_number.empty()) return true;
    platform::db::RecordSet locked =
        lock_query(db, LockRank::delivery,
                   "select [状态] from " + sql_table(header_table_of_form(db, "销售送货")) + " where " +
                       sql_eq(db, "销售送货单编号", delivery_number));
    return locked.is_open();
}

bool lock_order_and_delivery(Database& db, const std::string& delivery_number) {
    if (delivery_number.empty()) return true;
    // The order number is read without a lock, and then the order row it names is locked before
    // the delivery, following the rank order.
    const std::string order =
        db_read_field_eq(db, header_table_of_form(db, "销售送货"), "销售订货单编号", "销售送货单编号", delivery_number);
    // A delivery that names no order skips the order lock.
    if (!order.empty() && !lock_rows(db, LockRank::subject, header_table_of_form(db, "销售订货"), {"状态"},
                                     sql_eq(db, "销售订货单编号", order))
                               .ok)
        return false;
    return lock_delivery(db, delivery_number);
}

bool stock_out_pending(Database& db, const std::string& delivery_number) {
    if (delivery_number.empty()) return false;
    // Only the first stock-out by [ID] counts, and only the status 待出库 counts as pending.
    return db_read_field_where(db, header_table_of_form(db, "商品出库"), "状态",
                               sql_eq(db, "凭证单号", delivery_number) + " order by [ID]") == "待出库";
}

PendingStockOut lock_pending_stock_out(Database& db, const std::string& delivery_number) {
    PendingStockOut pending;
    // An empty delivery number gives ok with no number, so pending() is false.
    if (delivery_number.empty()) {
        pending.ok = true;
        return pending;
    }
    const LockedRows stock_out = lock_rows(db, LockRank::stock_out, header_table_of_form(db, "商品出库"),
                                           {"出库单编号", "状态"}, sql_eq(db, "凭证单号", delivery_number));
    // A failed lock returns with ok still false.
    if (!stock_out.ok) return pending;
    // If there is no stock-out, or it has already left, ok becomes true with an empty number.
    if (stock_out.found() && stock_out.first("状态") == "待出库") {
        const LockedRows lines = lock_rows(db, LockRank::stock_out, line_table_of_form(db, "商品出库"),
                                           {"ID", "商品编号", "包装规格", "规格编号", "产品批号", "数量", "总重量"},
                                           sql_eq(db, "出库单编号", stock_out.first("出库单编号")));
        if (!lines.ok) return pending;
        // The number is set only once the lines are locked as well, so pending() never holds
        // without its lines.
        pending.number = stock_out.first("出库单编号");
        pending.lines = lines.rows;
        pending.order_number = db_read_field_eq(db, header_table_of_form(db, "销售送货"), "销售订货单编号",
                                                "销售送货单编号", delivery_number);
    }
    pending.ok = true;
    return pending;
}

namespace {

// Takes the returned lines off the pending stock-out's lines and writes
// the lines it changed.
bool take_off_stock_out(Database& db, const PendingStockOut& pending, const std::vector<StockInLine>& returned) {
    std::vector<double> quantities;
    // A working copy of each line's quantity. The locked rows stay as they were read, to compare
    // against below.
    for (const auto& line : pending.lines) quantities.push_back(to_number(line.at("数量")));
    const auto same_goods = [&](std::size_t at, const StockInLine& line) {
        return pending.lines[at].at("商品编号") == line.商品编号;
    };
    // The stock-out line the delivery line became: spec and batch as the
    // return has them (a spec number only where both know one).
    const auto same_line = [&](std::size_t at, const StockInLine& line) {
        const auto& out = pending.lines[at];
        return same_goods(at, line) && out.at("包装规格") == line.包装规格 && out.at("产品批号") == line.产品批号 &&
               (line.规格编号.empty() || out.at("规格编号").empty() || out.at("规格编号") == line.规格编号);
    };
    for (const StockInLine& line : returned) {
        double rest = line.数量;
        // Two passes: first only lines of the same goods, spec and batch, then any line of the
        // same goods. For example, returning 5 where the exact line holds 3 and another line of
        // the goods holds 4 takes 3 and then 2. A quantity beyond every line is dropped.
        for (const bool exact : {true, false})
            for (std::size_t at = 0; at < quantities.size() && platform::text::above_zero(rest); ++at) {
                if (!(exact ? same_line(at, line) : same_goods(at, line))) continue;
                const double taken = std::min(rest, quantities[at]);
                if (!platform::text::above_zero(taken)) continue;
                quantities[at] -= taken;
                rest -= taken;
            }
    }

    // Nothing left to ship: the stock-out goes with its lines, so that the
    // warehouse never waits for it, and the order stops naming it.
    if (std::ranges::none_of(quantities, [](double rest) { return platform::text::above_zero(rest); }))
        return chain::remove_stock_outs(db, {pending.number}, pending.order_number);
    const std::string table = line_table_of_form(db, "商品出库");
    for (std::size_t at = 0; at < quantities.size(); ++at) {
        const auto& out = pending.lines[at];
        const double before = to_number(out.at("数量"));
        // Lines whose quantity did not change are not written.
        if (platform::text::is_zero(before - quantities[at])) continue;
        // [ID] passes through to_integer before it goes into the condition.
        const std::string of_line = sql_eq(db, "ID", std::to_string(platform::text::to_integer(out.at("ID"))));
        // A line taken down to zero is deleted, not kept with quantity 0.
        if (!platform::text::above_zero(quantities[at])) {
            if (!writing::delete_rows(db, table, of_line)) return false;
            continue;
        }
        std::vector<std::pair<std::string, std::string>> values = {
            {"数量", platform::text::stored_number(quantities[at], 5)}};
        // 总重量 keeps its ratio to 数量. For example, 4 units weighing 10 cut to 2 units gives a
        // weight of 5.
        if (!out.at("总重量").empty())
            values.emplace_back(
                "总重量", platform::text::stored_number(to_number(out.at("总重量")) * quantities[at] / before, 5));
        if (!db_update(db, table, sql_assign(db, table, values), of_line)) return false;
    }
    return true;
}

} // namespace

bool book_returned_goods(Database& db, const PendingStockOut& pending, StockInRecord& header,
                         std::vector<StockInLine> lines, const std::string& summary) {
    // Goods that have already left the stock go back in through a normal stock-in.
    if (!pending.pending()) return post_stock_in(db, header, std::move(lines), summary);
    // The number is cleared so that the caller sees no stock-in was written.
    header.入库单编号.clear();
    return take_off_stock_out(db, pending, lines);
}

} // namespace common::returnable
