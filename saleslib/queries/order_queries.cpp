/*
 * Answers order-side questions and runs the order's state changes. allocate_delivered and
 * count_completion work out how much of each order line is still open once processed or locked
 * deliveries are counted against it; order_completion feeds them and show_open_quantities rewrites
 * the window's lines. load_order_check lists the orders of a period with their order and delivery
 * sums and adds a totals row. approve_sales_order and delete_order_chain each run a
 * common::Posting. Its locks step reads the rows under lock, recheck decides whether to go on and
 * sets the result, and writes changes the rows. A result reached in writes becomes failed when the
 * posting is not written.
 */
#include "saleslib/queries/order_queries.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/documents/chain.h"
#include "common/documents/posting.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/query_lists.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

namespace saleslib {

using platform::db::Database;
using platform::db::RecordSet;
using platform::text::to_number;
using platform::ui::ListModel;

namespace {

// The tables of the forms, or nullopt with the message shown.
std::optional<FormTables> tables_of(Database& db, const std::string& form, bool with_lines = true) {
    // Same as in gross_profit.cpp: on failure the problem is shown as a warning. with_lines false
    // is used where only the header is read or changed.
    std::string problem;
    std::optional<FormTables> tables = checked_form_tables(db, form, with_lines, &problem);
    if (!tables) common::show_message(problem, common::message_warning);
    return tables;
}

} // namespace

// ---- what is still open -------------------------------------------------------

void allocate_delivered(std::vector<OpenOrderLine>& lines,
                        const std::vector<std::pair<std::string, double>>& delivered) {
    // Each delivered quantity fills the open lines of its goods in list order. Example: two lines
    // of goods A open 5 and 3 with 7 delivered become 0 and 1. With 10 delivered they become 0 and
    // -2, through the step below. Goods that are not on the order leave last null and are ignored.
    for (const auto& [item, quantity] : delivered) {
        double left = quantity;
        OpenOrderLine* last = nullptr;
        for (OpenOrderLine& line : lines) {
            if (line.item != item) continue;
            last = &line;
            // last is set before this break. When the break happens, nothing is left, so the
            // overrun step below does nothing; when the loop runs out instead, last is the goods'
            // final line.
            if (!platform::text::above_zero(left)) break;
            // Lines already at or below zero take nothing more.
            if (!platform::text::above_zero(line.open)) continue;
            const double taken = std::min(line.open, left);
            line.open -= taken;
            left -= taken;
        }
        // Delivered beyond the order: the goods' last line goes below zero.
        if (last && !platform::text::is_zero(left)) last->open -= left;
    }
}

void count_completion(OrderCompletion& completion) {
    // Counts are reset first. A line with nothing open, including an over-delivered one, counts as
    // finished.
    completion.finished = completion.unfinished = 0;
    for (const OpenOrderLine& line : completion.lines) {
        if (platform::text::above_zero(line.open)) ++completion.unfinished;
        else ++completion.finished;
    }
}

OrderCompletion order_completion(Database& db, const std::string& order_number) {
    OrderCompletion completion;
    const std::optional<FormTables> orders = tables_of(db, "销售订货");
    // The delivery tables are only looked up after the order tables succeed, so at most one
    // message is shown; failure gives an empty completion.
    const std::optional<FormTables> deliveries = orders ? tables_of(db, "销售送货") : std::nullopt;
    if (!orders || !deliveries) return completion;

    RecordSet lines = db.query("select [ID],[商品编号],[数量] from " + common::sql_table(orders->line) + " where " +
                               common::sql_eq(db, orders->key, order_number) + " order by [ID]");
    for (bool more = lines.first(); more; more = lines.next()) {
        OpenOrderLine line;
        line.id = platform::text::to_integer(lines.text("ID"));
        line.item = lines.text("商品编号");
        line.ordered = line.open = to_number(lines.text("数量"));
        completion.lines.push_back(line);
    }
    lines.close();

    const std::string h = common::sql_table(deliveries->header), l = common::sql_table(deliveries->line);
    const std::string key = platform::db::quote_identifier(deliveries->key);
    // Only deliveries of this order whose header is 已处理 or 已锁定 count. Their lines are joined by
    // the delivery key and read in [ID] order, which sets the order of allocation.
    RecordSet delivered =
        db.query("select " + l + ".[商品编号]," + l + ".[数量] from " + h + "," + l + " where " + h +
                 ".[销售订货单编号]=" + db.literal(order_number) + " and " + l + "." + key + "=" + h + "." + key +
                 " and (" + h + ".[状态]='已处理' or " + h + ".[状态]='已锁定') order by " + l + ".[ID]");
    std::vector<std::pair<std::string, double>> quantities;
    for (bool more = delivered.first(); more; more = delivered.next())
        quantities.emplace_back(delivered.text("商品编号"), to_number(delivered.text("数量")));
    allocate_delivered(completion.lines, quantities);
    count_completion(completion);
    return completion;
}

void show_open_quantities(ListModel& lines, const OrderCompletion& completion) {
    const int column = lines.column_index("数量");
    if (column < 0) return;
    // Rows are walked from last to first, so removing a row does not shift rows not yet visited. A
    // row is matched to an order line by its item id, which is the line's [ID].
    for (int row = lines.row_count() - 1; row >= 0; --row) {
        const std::int64_t id = lines.item(row);
        for (const OpenOrderLine& line : completion.lines) {
            if (line.id != id) continue;
            // A line with nothing left to deliver is finished: it is not
            // listed among the unfinished ones.
            if (platform::text::at_most_zero(line.open)) lines.remove_row(row);
            else lines.set_cell(row, column, platform::text::stored_number(line.open, 5));
            break;
        }
    }
}

// ---- the order check ------------------------------------------------------------

int load_order_check(Database& db, ListModel& list, const common::DateTime& from, const common::DateTime& to) {
    {
        // The column setup runs inside its own block, so the batch ends before the database is
        // read. Column 0 ("*") holds the row's running number.
        ListModel::Batch batch(list);
        list.clear();
        platform::ui::ListColumn marker;
        marker.title = "*";
        marker.width = 40;
        list.add_column(marker);
        for (const char* title :
             {"订货日期", "销售订货单编号", "客户编号", "客户名称", "订货金额", "送货次数", "送货金额", "差额"}) {
            platform::ui::ListColumn column;
            column.title = title;
            column.width = 100;
            if (std::string(title).find("金额") != std::string::npos || std::string(title) == "送货次数" ||
                std::string(title) == "差额") {
                column.alignment = platform::ui::Alignment::Right;
                column.kind = platform::ui::numeric_kind;
            }
            list.add_column(column);
        }
    }
    const std::optional<FormTables> orders = tables_of(db, "销售订货");
    const std::optional<FormTables> deliveries = orders ? tables_of(db, "销售送货") : std::nullopt;
    // When the tables are missing, the list keeps its new columns with no rows and -1 is returned.
    if (!orders || !deliveries) return -1;

    // One statement: each order with its sums beside it, not one query per order.
    const std::string oh = common::sql_table(orders->header), ol = common::sql_table(orders->line);
    const std::string dh = common::sql_table(deliveries->header), dl = common::sql_table(deliveries->line);
    const std::string okey = platform::db::quote_identifier(orders->key);
    const std::string dkey = platform::db::quote_identifier(deliveries->key);
    // The period filter uses the form's date column, or 订货日期 when none is set; the ordering always
    // uses [订货日期].
    const std::string date_column = orders->date_column.empty() ? std::string("订货日期") : orders->date_column;
    // Three correlated subqueries give, per order, the sum of its line amounts, the count of its
    // delivery headers and the sum of those deliveries' line amounts. Unlike order_completion, no
    // delivery status is filtered here.
    const std::string statement =
        "select " + oh + ".[ID]," + oh + ".[订货日期]," + oh + "." + okey + " as [单号]," + oh + ".[客户编号]," + oh +
        ".[客户名称],(select sum(L.[金额]) from " + ol + " L where L." + okey + "=" + oh + "." + okey +
        ") as [订货金额],(select count(D.[ID]) from " + dh + " D where D.[销售订货单编号]=" + oh + "." + okey +
        ") as [送货次数],(select sum(E.[金额]) from " + dl + " E," + dh + " F where F.[销售订货单编号]=" + oh + "." +
        okey + " and E." + dkey + "=F." + dkey + ") as [送货金额] from " + oh + " where " +
        whole_days_condition(db, date_column, from, to, orders->header) + " order by " + oh + ".[订货日期]," + oh +
        ".[ID]";
    RecordSet records = db.query(statement);
    std::vector<platform::ui::ListRow> rows;
    for (bool more = records.first(); more; more = records.next()) {
        platform::ui::ListRow row;
        const double ordered = to_number(records.text("订货金额"));
        const double delivered = to_number(records.text("送货金额"));
        std::string date = records.text("订货日期");
        // A stored date that parses is rewritten as sql_date_text; otherwise it is shown as
        // stored.
        if (const std::optional<common::DateTime> parsed = common::parse_datetime(date))
            date = common::sql_date_text(*parsed);
        // 差额 is ordered minus delivered, rounded to 5 decimals: 100 ordered and 60.5 delivered
        // give 39.5.
        row.cells = {std::to_string(rows.size() + 1),
                     date,
                     records.text("单号"),
                     records.text("客户编号"),
                     records.text("客户名称"),
                     platform::text::fixed_text(ordered, 5),
                     std::to_string(platform::text::to_integer(records.text("送货次数"))),
                     platform::text::fixed_text(delivered, 5),
                     platform::text::number_text(platform::text::round_half_away(ordered - delivered, 5))};
        row.item = platform::text::to_integer(records.text("ID"));
        rows.push_back(std::move(row));
    }
    const int count = static_cast<int>(rows.size());
    list.replace_rows(std::move(rows));
    // Counting the marker column as 0, columns 5, 7 and 8 are 订货金额, 送货金额 and 差额; 送货次数 is not
    // totalled.
    append_totals_row(list, "5;7;8");
    return count;
}

void append_totals_row(ListModel& grid, const std::string& column_list) {
    if (column_list.empty()) return;
    std::vector<int> columns;
    std::stringstream parts(column_list);
    // The list is split on ';' with blank parts skipped, so "5;;7" totals columns 5 and 7.
    for (std::string part; std::getline(parts, part, ';');) {
        part = platform::text::trim(part);
        if (!part.empty()) columns.push_back(static_cast<int>(platform::text::to_integer(part)));
    }
    if (columns.empty()) return;
    std::vector<double> sums(columns.size(), 0.0);
    // Every existing row is summed, so a totals row already present would be counted again; each
    // call appends another row labelled 合计 in column 1.
    for (int row = 0; row < grid.row_count(); ++row)
        for (std::size_t i = 0; i < columns.size(); ++i) sums[i] += to_number(grid.cell(row, columns[i]));
    const int row = grid.add_row();
    grid.set_cell(row, 1, "合计");
    for (std::size_t i = 0; i < columns.size(); ++i)
        grid.set_cell(row, columns[i], platform::text::number_text(platform::text::round_half_away(sums[i], 5)));
}

// ---- delivery postponement ---------------------------------------------------

std::string postponement_days(const std::string& delivery_date, const common::DateTime& reference) {
    const std::string text = platform::text::trim(delivery_date);
    // An empty text, a text that does not parse, or one without '-' gives "". Only dates written
    // with dashes are counted.
    if (text.empty()) return {};
    const std::optional<common::DateTime> date = common::parse_datetime(text);
    if (!date || text.find('-') == std::string::npos) return {};
    // Times of day are dropped on both sides, so the difference is a whole number of days; the
    // integer division truncates toward zero.
    common::DateTime a = reference, b = *date;
    a.hour = a.minute = a.second = 0;
    b.hour = b.minute = b.second = 0;
    return std::to_string(common::seconds_between(a, b) / 86400);
}

void fill_postponement(ListModel& list, const common::DateTime& reference) {
    const int date = list.column_index("送货日期");
    const int days = list.column_index("延期");
    // Both 送货日期 and 延期 must be present; otherwise the list is left as it is.
    if (date < 0 || days < 0) return;
    for (int row = 0; row < list.row_count(); ++row)
        list.set_cell(row, days, postponement_days(list.cell(row, date), reference));
}

// ---- approval --------------------------------------------------------------------

ApprovalResult approve_sales_order(Database& db, const std::string& order_number) {
    // The blank number is checked first, then the right; only the header table is resolved because
    // only the header changes.
    if (platform::text::trim(order_number).empty()) return ApprovalResult::no_order;
    if (!common::check_document_right(db, "销售订货", common::right_change_status)) return ApprovalResult::refused;
    const std::optional<FormTables> orders = tables_of(db, "销售订货", false);
    if (!orders) return ApprovalResult::failed;
    const std::string where = common::sql_eq(db, orders->key, order_number);
    ApprovalResult result = ApprovalResult::failed;
    bool found = false;
    std::string state;
    common::Posting approval;
    approval.what = "销售订货审核";
    // The state read under the row's lock: a clerk approving at the same
    // moment waits here and then finds it approved.
    approval.locks = [&] {
        RecordSet stored =
            common::lock_query(db, common::LockRank::subject,
                               "select [审核状态] from " + common::sql_table(orders->header) + " where " + where);
        if (!stored.is_open()) return false;
        // When no row is found, found is false and the state stays empty; recheck turns that into
        // not_found.
        found = stored.first();
        state = found ? stored.text("审核状态") : std::string();
        return true;
    };
    // A missing order or one already 已审核 stops the posting with nothing written, and the result
    // says why.
    approval.recheck = [&] {
        if (!found) {
            result = ApprovalResult::not_found;
            return false;
        }
        if (state == "已审核") {
            result = ApprovalResult::already_approved;
            return false;
        }
        return true;
    };
    approval.writes = [&] {
        // Only 审核状态 is changed, and only on the row locked above.
        if (!common::db_update(db, orders->header, common::sql_eq(db, "审核状态", "已审核"), where)) return false;
        result = ApprovalResult::approved;
        return true;
    };
    const bool written = common::run_posting(db, approval);
    // approved was set in writes, but the posting failed as a whole, so the result is failed.
    if (!written && result == ApprovalResult::approved) result = ApprovalResult::failed;
    return result;
}

// ---- the order's chain -----------------------------------------------------------

ChainDeleteResult delete_order_chain(Database& db, const std::string& order_number, std::string* settled_refund) {
    if (platform::text::trim(order_number).empty()) return ChainDeleteResult::no_order;
    if (!common::check_document_right(db, "销售订货", common::right_delete)) return ChainDeleteResult::refused;
    const std::optional<FormTables> orders = tables_of(db, "销售订货");
    const std::optional<FormTables> deliveries = orders ? tables_of(db, "销售送货") : std::nullopt;
    const std::optional<FormTables> stockouts = deliveries ? tables_of(db, "商品出库") : std::nullopt;
    // Each form's tables are looked up only when the previous form's were found; any missing form
    // gives failed, with one message.
    const std::optional<FormTables> checkouts = stockouts ? tables_of(db, "客户结帐") : std::nullopt;
    if (!checkouts) return ChainDeleteResult::failed;

    ChainDeleteResult result = ChainDeleteResult::failed;
    // Reads the key and the status of the rows, locked at the form's rank.
    const auto locked = [&](common::LockRank rank, const FormTables& form, const std::string& where,
                            std::vector<std::pair<std::string, std::string>>& found) {
        // Rows found are appended to found, not replacing it; the locks step clears every vector
        // before calling this.
        const common::LockedRows rows = common::lock_rows(db, rank, form.header, {form.key, "状态"}, where);
        if (!rows.ok) return false;
        for (const auto& row : rows.rows) found.emplace_back(row.at(form.key), row.at("状态"));
        return true;
    };
    const auto numbers = [](const std::vector<std::pair<std::string, std::string>>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row.first);
        return out;
    };
    // Whether any of the checkouts has received or paid money: the amounts
    // on its header, or a receipt or payment row of an amount.
    const auto money_moved = [&](const FormTables& form, const std::vector<std::string>& keys, bool& moved) {
        // Header amounts beyond zero_tolerance count as moved money. Then, for each of the
        // checkout header's _sk and _tk tables that exists, any row of a nonzero amount does too.
        // A failed read returns false.
        const std::string where = common::sql_in(db, form.key, keys);
        RecordSet amounts =
            db.query("select [实收帐款],[实付帐款] from " + common::sql_table(form.header) + " where " + where);
        if (!amounts.is_open()) return false;
        for (bool more = amounts.first(); more; more = amounts.next())
            for (const char* column : {"实收帐款", "实付帐款"})
                if (std::fabs(platform::text::to_number(amounts.text(column))) > platform::text::zero_tolerance)
                    moved = true;
        for (const auto& [suffix, amount] : {std::pair{"_sk", "收款金额"}, std::pair{"_tk", "付款金额"}}) {
            const std::string table = form.header + suffix;
            if (!table_exists(db, table)) continue;
            RecordSet rows = db.query("select count(*) from " + common::sql_table(table) + " where " + where +
                                      " and [" + amount + "]<>0");
            if (!rows.is_open()) return false;
            if (rows.first() && platform::text::to_integer(rows.text(1)) > 0) moved = true;
        }
        return true;
    };

    // Locked in the chain's order: the order, its deliveries, their
    // stock-outs, their checkouts.
    std::vector<std::pair<std::string, std::string>> order, delivery, stockout, checkout;
    std::vector<std::string> delivery_numbers;
    std::map<std::string, std::string> billed_by;  // checkout -> the delivery or return it settles
    common::chain::ReturnsOf returns;
    common::Posting removal;
    removal.what = "销售订货删除";
    removal.locks = [&] {
        // All locked state is cleared first, so nothing from an earlier locks call survives into
        // this one.
        order.clear();
        delivery.clear();
        stockout.clear();
        checkout.clear();
        delivery_numbers.clear();
        billed_by.clear();
        returns = {};
        if (!locked(common::LockRank::subject, *orders, common::sql_eq(db, orders->key, order_number), order))
            return false;
        // Without the order row nothing further is locked; recheck reports no_order.
        if (order.empty()) return true;
        if (!locked(common::LockRank::delivery, *deliveries, common::sql_eq(db, "销售订货单编号", order_number),
                    delivery))
            return false;
        // Rows are locked in rank order: order, deliveries, the returns of those deliveries,
        // stock-outs by 凭证单号, then checkouts.
        delivery_numbers = numbers(delivery);
        if (!delivery_numbers.empty()) {
            // The returns of the deliveries go with them, their refunds too.
            returns = common::chain::lock_returns_of(db, delivery_numbers);
            if (!returns.ok) return false;
            if (!locked(common::LockRank::stock_out, *stockouts, common::sql_in(db, "凭证单号", delivery_numbers),
                        stockout))
                return false;
            // Checkouts are looked up for both the deliveries and their returns. billed_by records
            // each checkout's 货单编号, so recheck can tell a sale's checkout from a refund.
            std::vector<std::string> billed = delivery_numbers;
            billed.insert(billed.end(), returns.numbers.begin(), returns.numbers.end());
            const common::LockedRows found =
                common::lock_rows(db, common::LockRank::checkout, checkouts->header,
                                  {checkouts->key, "货单编号", "状态"}, common::sql_in(db, "货单编号", billed));
            if (!found.ok) return false;
            for (const auto& row : found.rows) {
                checkout.emplace_back(row.at(checkouts->key), row.at("状态"));
                billed_by[row.at(checkouts->key)] = row.at("货单编号");
            }
        }
        return true;
    };
    removal.recheck = [&] {
        if (order.empty()) {
            result = ChainDeleteResult::no_order;
            return false;
        }
        // Any stock-out already 已出库 refuses the deletion.
        for (const auto& [number, state] : stockout)
            if (state == "已出库") {
                result = ChainDeleteResult::stocked_out;
                return false;
            }
        // A return that booked its goods back into stock cannot be undone
        // without moving that stock again.
        if (!returns.stock_ins.empty()) {
            result = ChainDeleteResult::returned_into_stock;
            return false;
        }
        // The sale's own settled checkout first; a settled refund is named,
        // so the clerk knows which return holds the chain.
        const auto is_return = [&](const std::string& number) {
            // Every checkout key was put into billed_by in the same loop that filled checkout, so
            // the subscript never adds a new entry here.
            return std::ranges::find(returns.numbers, billed_by[number]) != returns.numbers.end();
        };
        // The first pass looks only at sale checkouts and the second only at refunds, so settled
        // is reported before refund_settled. settled_refund is filled only for a refund, and only
        // when the caller passed one.
        for (const bool refunds : {false, true})
            for (const auto& [number, state] : checkout)
                if (state == "已结帐" && is_return(number) == refunds) {
                    result = refunds ? ChainDeleteResult::refund_settled : ChainDeleteResult::settled;
                    if (refunds && settled_refund) *settled_refund = number;
                    return false;
                }
        // Money is checked only when there are checkouts. A failed read of the amounts stops the
        // posting and leaves the result as failed.
        if (!checkout.empty()) {
            bool moved = false;
            if (!money_moved(*checkouts, numbers(checkout), moved)) return false;
            if (moved) {
                result = ChainDeleteResult::money_received;
                return false;
            }
        }
        return true;
    };
    removal.writes = [&] {
        // The order goes with its chain: no back-link is left to clear.
        const std::string where = common::sql_eq(db, orders->key, order_number);
        // Removal runs from the chain's end back to the order: checkouts, returns, the deliveries'
        // discount rows, stock-outs, deliveries, then the order's lines and header. The first
        // failing step stops the chain.
        if (!common::chain::remove_checkouts(db, numbers(checkout), {}) ||
            !common::chain::remove_returns(db, returns.numbers) ||
            !common::chain::remove_discount_rows(db, true, delivery_numbers) ||
            !common::chain::remove_stock_outs(db, numbers(stockout), {}) ||
            !common::chain::remove_deliveries(db, delivery_numbers, {}) ||
            !common::db_delete(db, orders->line, where) || !common::db_delete(db, orders->header, where))
            return false;
        result = ChainDeleteResult::deleted;
        return true;
    };
    const bool written = common::run_posting(db, removal);
    // deleted was set in writes but the posting failed, so the result is failed.
    if (!written && result == ChainDeleteResult::deleted) result = ChainDeleteResult::failed;
    return result;
}

// Only rows with an empty 销售送货单编号 are filled, each from the first delivery header by [ID] carrying
// its order number, with one query per row. The 送货状态 column is optional. The return value counts
// the filled rows; 0 also stands for missing columns, no open right or no tables.
int fill_delivery_links(Database& db, ListModel& list) {
    const int number = list.column_index("销售订货单编号");
    const int link = list.column_index("销售送货单编号");
    const int state = list.column_index("送货状态");
    if (number < 0 || link < 0) return 0;
    if (!common::check_document_right(db, "销售送货", common::right_open)) return 0;
    const std::optional<FormTables> deliveries = tables_of(db, "销售送货", false);
    if (!deliveries) return 0;
    int filled = 0;
    for (int row = 0; row < list.row_count(); ++row) {
        if (!platform::text::trim(list.cell(row, link)).empty()) continue;
        RecordSet records = db.query("select " + platform::db::quote_identifier(deliveries->key) + ",[状态] from " +
                                     common::sql_table(deliveries->header) + " where " +
                                     common::sql_eq(db, "销售订货单编号", list.cell(row, number)) + " order by [ID]");
        if (!records.first()) continue;
        list.set_cell(row, link, records.text(deliveries->key));
        if (state >= 0) list.set_cell(row, state, records.text("状态"));
        ++filled;
    }
    return filled;
}

} // namespace saleslib
