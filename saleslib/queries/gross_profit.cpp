/*
 * Computes a sales delivery's gross profit from its stored lines and stamps it on the delivery
 * when audited. Each line is read with the cost price of its goods, taken from the first cost_shop
 * row. Its cost, profit and margin are rounded per line and then summed into the delivery's
 * totals. audit removes repeated numbers, cuts them into batches, and runs one Posting. Its locks
 * step locks every batch, recheck refuses when a number is gone, and writes stamps batch after
 * batch. The stamp writes the header and then the lines, through a VALUES join on PostgreSQL and
 * through CASE expressions on every other engine.
 */
#include "saleslib/queries/gross_profit.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/documents/posting.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/query_lists.h"

#include <algorithm>
#include <map>
#include <set>

namespace saleslib {

using platform::db::Database;
using platform::db::RecordSet;
using platform::text::round_half_away;
using platform::text::to_number;

namespace {

// checked_form_tables is asked for the line table as well; when it refuses, its problem text is
// shown as a warning, so callers only need to return on nullopt.
std::optional<FormTables> delivery_tables(Database& db) {
    std::string problem;
    std::optional<FormTables> tables = checked_form_tables(db, audited_form, true, &problem);
    if (!tables) common::show_message(problem, common::message_warning);
    return tables;
}

// These limits bound the size of one generated statement. Each delivery adds a literal to the IN
// list and a branch to each CASE column. For example, 450 deliveries are handled as batches of
// 200, 200 and 50, and 650 lines are written as 300, 300 and 50.
constexpr std::size_t deliveries_per_statement = 200;
constexpr std::size_t lines_per_statement = 300;

// "[C] in ('a','b')" (T.[C] with a table alias).
std::string in_list(Database& db, const std::string& column, const std::vector<std::string>& values,
                    const std::string& alias = {}) {
    // Each value passes through db.literal, so quoting follows the engine; the alias only prefixes
    // the quoted column, e.g. L.[单号] in ('A','B').
    std::string text = (alias.empty() ? "" : alias + ".") + platform::db::quote_identifier(column) + " in (";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + db.literal(values[i]);
    return text + ")";
}

// The figures of the deliveries from their stored lines, each line with
// its goods' cost price (the goods' first cost_shop row), read by one
// statement per batch of deliveries.
std::map<std::string, DeliveryProfit> compute(Database& db, const FormTables& tables,
                                              const std::vector<std::string>& numbers) {
    // Every asked number is given an entry before reading. A delivery without lines therefore
    // still comes back, with zero totals and no margin, and the audit stamps it as well.
    std::map<std::string, DeliveryProfit> figures;
    for (const std::string& number : numbers) figures[number];
    // The inner min(B.[ID]) picks the goods' first cost_shop row. The ordering by key and then by
    // [ID] keeps each delivery's lines in their stored order.
    RecordSet records =
        db.query("select L.[ID],L." + platform::db::quote_identifier(tables.key) +
                 " as [单号],L.[商品编号],L.[数量],L.[金额],(select C.[商品成本] from cost_shop C where C.[ID]=(select "
                 "min(B.[ID]) from cost_shop B where B.[商品编号]=L.[商品编号])) as [单位成本] from " +
                 common::sql_table(tables.line) + " L where " + in_list(db, tables.key, numbers, "L") + " order by L." +
                 platform::db::quote_identifier(tables.key) + ",L.[ID]");
    for (bool more = records.first(); more; more = records.next()) {
        // Only rows whose key was asked for are used; anything else the join returns is skipped.
        const auto found = figures.find(records.text("单号"));
        if (found == figures.end()) continue;
        ProfitLine line;
        line.id = platform::text::to_integer(records.text("ID"));
        line.item = records.text("商品编号");
        line.quantity = to_number(records.text("数量"));
        line.amount = round_half_away(to_number(records.text("金额")), 2);
        // Worked example: a unit cost of 2.345 and a quantity of 10 give a cost of 23.45. With 金额
        // 30, the profit is 6.55 and the margin is 6.55 / 30 = 0.2183, rounded to 0.22.
        line.cost = round_half_away(to_number(records.text("单位成本")) * line.quantity, 2);
        line.profit = round_half_away(line.amount - line.cost, 2);
        // The margin stays unset for an amount of zero, which avoids a division by zero;
        // margin_text writes it as "".
        if (!platform::text::is_zero(line.amount)) line.margin = round_half_away(line.profit / line.amount, 2);
        DeliveryProfit& profit = found->second;
        profit.amount += line.amount;
        profit.cost += line.cost;
        profit.profit += line.profit;
        profit.lines.push_back(line);
    }
    // The totals add up the already rounded line figures and are rounded again to drop
    // floating-point residue. The delivery's margin comes from these totals, not from an average
    // of the line margins.
    for (auto& [number, profit] : figures) {
        profit.amount = round_half_away(profit.amount, 2);
        profit.cost = round_half_away(profit.cost, 2);
        profit.profit = round_half_away(profit.profit, 2);
        if (!platform::text::is_zero(profit.amount)) profit.margin = round_half_away(profit.profit / profit.amount, 2);
    }
    return figures;
}

// "CAST(CASE [K] WHEN 'a' THEN 'x' ... END AS DECIMAL(18,n))": one column of
// many rows set in one statement (an empty value is NULL).
std::string case_column(Database& db, const std::string& key,
                        const std::vector<std::pair<std::string, std::string>>& values, int decimals) {
    // Example: key 单号 with ("A","1.50") and ("B","") gives CAST(CASE [单号] WHEN 'A' THEN '1.50'
    // WHEN 'B' THEN NULL END AS DECIMAL(18,2)). There is no ELSE, so the caller's WHERE must
    // select exactly the keys listed here.
    std::string text = "CAST(CASE " + platform::db::quote_identifier(key);
    for (const auto& [row, value] : values)
        text += " WHEN " + db.literal(row) + " THEN " + (value.empty() ? std::string("NULL") : db.literal(value));
    return text + " END AS DECIMAL(18," + std::to_string(decimals) + "))";
}

// One figure of a stamp: the column, its decimals and its value for each
// row ("" is NULL).
struct StampColumn {
    const char* name;
    int decimals;
    // There is one entry per key, at the key's position: stamp_from_list reads values[i] for
    // keys[i].
    std::vector<std::string> values;
};

// PostgreSQL's form of a stamp of many rows: the rows joined by `key` to a
// list of their new figures (`keys` as SQL text). There a CASE of a few
// hundred branches per column, planned for every statement and searched
// branch by branch for every row, made a month's batch audit take two to
// three times as long. The keys are listed as well: the rows are then found
// by the key whatever join the planner picks, never by reading the whole
// table. `fixed`: assignments of the same value to every row, or "".
bool stamp_from_list(Database& db, const std::string& table, const std::string& key,
                     const std::vector<std::string>& keys, const std::vector<StampColumn>& columns,
                     const std::string& fixed) {
    // Each row is written as (key,v1,v2,...), so V.column1 is the key and the figures follow in
    // column order. Keys are already SQL text and are inserted as they are. Example:
    // ('A','1.50',NULL,'30.00').
    std::string rows, listed;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        rows += (i ? ",(" : "(") + keys[i];
        for (const StampColumn& column : columns)
            rows += "," + (column.values[i].empty() ? std::string("NULL") : db.literal(column.values[i]));
        rows += ")";
        listed += (i ? "," : "") + keys[i];
    }
    std::string set = fixed;
    // Column c sits at V.column(c+2) because column1 holds the key. The cast turns the text
    // literal into the decimal column's scale.
    for (std::size_t c = 0; c < columns.size(); ++c)
        set += (set.empty() ? "" : ",") + platform::db::quote_identifier(columns[c].name) + "=CAST(V.column" +
               std::to_string(c + 2) + " AS DECIMAL(18," + std::to_string(columns[c].decimals) + "))";
    const std::string matched = "S." + platform::db::quote_identifier(key);
    return common::db_update_statement(db, table,
                                       "update " + common::sql_table(table) + " S set " + set + " from (values " +
                                           rows + ") V where " + matched + "=V.column1 and " + matched + " in (" +
                                           listed + ")");
}

// Locks the deliveries (one batch) inside the caller's transaction, in the
// order of their numbers; false when the read failed. `missing` is set when
// one of them is gone.
bool lock_batch(Database& db, const FormTables& tables, const std::vector<std::string>& numbers, bool& missing) {
    // The locking read fetches only the key. Comparing the keys found with the keys asked for is
    // what detects a deleted delivery.
    RecordSet rows = common::lock_query(
        db, common::LockRank::delivery,
        "select " + platform::db::quote_identifier(tables.key) + " from " + common::sql_table(tables.header) +
            " where " + in_list(db, tables.key, numbers) + " order by " + platform::db::quote_identifier(tables.key));
    // A closed record set means the read itself failed. This is reported as false, so the
    // posting's lock step fails, which is distinct from a missing delivery.
    if (!rows.is_open()) return false;
    std::set<std::string> found;
    for (bool more = rows.first(); more; more = rows.next()) found.insert(rows.text(1));
    // missing is only ever set here and never cleared; audit clears it before locking its batches,
    // so any batch can flag the whole run.
    for (const std::string& number : numbers)
        if (!found.count(number)) missing = true;
    return true;
}

// Stamps the deliveries (one batch), locked before: the figures are those of
// the stored lines.
bool stamp(Database& db, const FormTables& tables, const std::vector<std::string>& numbers, bool with_net) {
    // The figures are read after the rows are locked, inside the same transaction, so the stamp
    // matches the lines as they stand.
    const std::map<std::string, DeliveryProfit> figures = compute(db, tables, numbers);

    // One pass over the ordered map fills all three vectors, so index i refers to the same
    // delivery in each of them.
    std::vector<std::pair<std::string, std::string>> profit, margin, amount;
    for (const auto& [number, f] : figures) {
        profit.emplace_back(number, platform::text::money_text(f.profit));
        margin.emplace_back(number, margin_text(f.margin));
        amount.emplace_back(number, platform::text::money_text(f.amount));
    }
    // Every stamped header is set to 已审核. The batch audit (with_net) also sets 总纯利 and 总纯利率 to 0.
    std::string fixed = common::sql_eq(db, "审核状态", "已审核");
    if (with_net) fixed += "," + common::sql_eq(db, "总纯利", "0") + "," + common::sql_eq(db, "总纯利率", "0");
    const bool from_list = db.engine() == platform::db::Engine::PostgreSQL;
    if (from_list) {
        std::vector<std::string> keys;
        StampColumn profits{"预算毛利", 2, {}}, margins{"毛利率", 5, {}}, amounts{"送货总额", 2, {}};
        for (std::size_t i = 0; i < profit.size(); ++i) {
            // Keys are passed as literals because stamp_from_list places them in the statement
            // unquoted.
            keys.push_back(db.literal(profit[i].first));
            profits.values.push_back(profit[i].second);
            margins.values.push_back(margin[i].second);
            amounts.values.push_back(amount[i].second);
        }
        if (!stamp_from_list(db, tables.header, tables.key, keys, {profits, margins, amounts}, fixed)) return false;
    } else {
        const std::string header = fixed + ",[预算毛利]=" + case_column(db, tables.key, profit, 2) +
                                   ",[毛利率]=" + case_column(db, tables.key, margin, 5) +
                                   ",[送货总额]=" + case_column(db, tables.key, amount, 2);
        // The WHERE lists the same numbers that the CASE branches cover, so no header falls to
        // NULL through a missing branch.
        if (!common::db_update(db, tables.header, header, in_list(db, tables.key, numbers))) return false;
    }

    // These are pointers into the figures map, which stays unchanged until the function returns.
    // Lines of all the batch's deliveries are chunked by 300 without regard to which delivery they
    // belong to.
    std::vector<const ProfitLine*> lines;
    for (const auto& [number, f] : figures)
        for (const ProfitLine& line : f.lines) lines.push_back(&line);
    for (std::size_t first = 0; first < lines.size(); first += lines_per_statement) {
        const std::size_t end = std::min(lines.size(), first + lines_per_statement);
        std::vector<std::pair<std::string, std::string>> cost, gain, rate;
        std::vector<std::string> ids;
        for (std::size_t i = first; i < end; ++i) {
            // The ID is written as a plain integer with no quotes, both in the VALUES list and in
            // the CASE branches.
            const std::string id = std::to_string(lines[i]->id);
            ids.push_back(id);
            cost.emplace_back(id, platform::text::money_text(lines[i]->cost));
            gain.emplace_back(id, platform::text::money_text(lines[i]->profit));
            rate.emplace_back(id, margin_text(lines[i]->margin));
        }
        if (from_list) {
            StampColumn costs{"成本", 2, {}}, gains{"毛利", 2, {}}, rates{"毛利率", 5, {}};
            for (std::size_t i = 0; i < ids.size(); ++i) {
                costs.values.push_back(cost[i].second);
                gains.values.push_back(gain[i].second);
                rates.values.push_back(rate[i].second);
            }
            // Lines take no fixed assignments; the audit status lives on the header only.
            if (!stamp_from_list(db, tables.line, "ID", ids, {costs, gains, rates}, "")) return false;
            continue;
        }
        // [ID] compared as a number on every engine.
        std::string where = "[ID] in (";
        for (std::size_t i = 0; i < ids.size(); ++i) where += (i ? "," : "") + ids[i];
        where += ")";
        // The three CASE texts start the same and grow in step. Only the margin can be empty,
        // because money_text always yields a value for cost and profit.
        std::string id_case_cost = "CAST(CASE [ID]", id_case_gain = id_case_cost, id_case_rate = id_case_cost;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            id_case_cost += " WHEN " + ids[i] + " THEN " + db.literal(cost[i].second);
            id_case_gain += " WHEN " + ids[i] + " THEN " + db.literal(gain[i].second);
            id_case_rate +=
                " WHEN " + ids[i] + " THEN " + (rate[i].second.empty() ? "NULL" : db.literal(rate[i].second));
        }
        // Each CASE is closed with its cast: cost and profit at 2 decimals, margin at 5, the same
        // scales as the PostgreSQL path.
        const std::string assignments = "[成本]=" + id_case_cost + " END AS DECIMAL(18,2)),[毛利]=" + id_case_gain +
                                        " END AS DECIMAL(18,2)),[毛利率]=" + id_case_rate + " END AS DECIMAL(18,5))";
        if (!common::db_update(db, tables.line, assignments, where)) return false;
    }
    return true;
}

} // namespace

// The conditions are the goods, then the spec and the barcode when not empty, then the extra
// pairs. The first row by [ID] gives the price. This narrowing is richer than compute's, which
// matches by goods only.
double item_cost_price(Database& db, const std::string& goods, const std::string& spec, const std::string& barcode,
                       const std::vector<std::pair<std::string, std::string>>& more) {
    std::string where = common::sql_eq(db, "商品编号", goods);
    if (!spec.empty()) where += " and " + common::sql_eq(db, "规格", spec);
    if (!barcode.empty()) where += " and " + common::sql_eq(db, "条形码", barcode);
    // Only the first three extra pairs are used; a pair is skipped when its column is empty or
    // quotes to nothing.
    for (std::size_t i = 0; i < more.size() && i < 3; ++i) {
        if (more[i].first.empty() || platform::db::quote_identifier(more[i].first).empty()) continue;
        where += " and " + common::sql_eq(db, more[i].first, more[i].second);
    }
    RecordSet records = db.query("select [商品成本] from cost_shop where " + where + " order by [ID]");
    // When no row matches, the price is 0.
    return records.first() ? to_number(records.text("商品成本")) : 0.0;
}

std::string margin_text(const std::optional<double>& margin) {
    return margin ? platform::text::money_text(*margin) : std::string();
}

// The existence check comes first. An unknown number gives found == false, while a delivery
// without lines gives found == true with zero figures. Nothing is locked here.
DeliveryProfit delivery_profit(Database& db, const std::string& delivery_number) {
    const std::optional<FormTables> tables = delivery_tables(db);
    if (!tables) return {};
    if (!common::db_exists(db, tables->header, common::sql_eq(db, tables->key, delivery_number))) return {};
    // compute seeds every asked number, so the subscript always finds the delivery's entry.
    DeliveryProfit profit = compute(db, *tables, {delivery_number})[delivery_number];
    profit.found = true;
    return profit;
}

namespace {

AuditResult audit(Database& db, const std::vector<std::string>& numbers, bool with_net) {
    // An empty list, or any blank number in it, is no_delivery; this is checked before the right
    // check, so no message is shown then.
    if (numbers.empty()) return AuditResult::no_delivery;
    for (const std::string& number : numbers)
        if (platform::text::trim(number).empty()) return AuditResult::no_delivery;
    if (!common::check_document_right(db, audited_form, common::right_change_status)) return AuditResult::refused;
    const std::optional<FormTables> tables = delivery_tables(db);
    if (!tables) return AuditResult::failed;
    // result stays failed unless a posting step sets it, which covers a failure in locking or in
    // the posting itself.
    AuditResult result = AuditResult::failed;
    // Each delivery once, in batches that keep a statement of bounded size.
    std::vector<std::string> unique;
    std::set<std::string> seen;
    // Repeated numbers are kept once, in their first order, so no row is locked or stamped twice.
    for (const std::string& number : numbers)
        if (seen.insert(number).second) unique.push_back(number);
    std::vector<std::vector<std::string>> batches;
    for (std::size_t first = 0; first < unique.size(); first += deliveries_per_statement)
        batches.emplace_back(
            unique.begin() + static_cast<std::ptrdiff_t>(first),
            unique.begin() + static_cast<std::ptrdiff_t>(std::min(unique.size(), first + deliveries_per_statement)));
    // missing is shared by the locks and recheck steps. It is cleared at the start of each locks
    // call, so it reflects only the latest locking pass.
    bool missing = false;
    common::Posting stamping;
    stamping.what = "销售送货审核";
    stamping.locks = [&] {
        missing = false;
        // Every batch is locked before anything is written. A missing number in the last batch
        // therefore refuses the audit with nothing stamped.
        for (const std::vector<std::string>& batch : batches)
            if (!lock_batch(db, *tables, batch, missing)) return false;
        return true;
    };
    stamping.recheck = [&] {
        if (missing) result = AuditResult::not_found;
        return !missing;
    };
    stamping.writes = [&] {
        for (const std::vector<std::string>& batch : batches)
            if (!stamp(db, *tables, batch, with_net)) return false;
        result = AuditResult::audited;
        return true;
    };
    const bool written = common::run_posting(db, stamping);
    // writes may already have set audited when the posting still fails as a whole; then nothing
    // was kept, so the result is failed.
    if (!written && result == AuditResult::audited) result = AuditResult::failed;
    return result;
}

} // namespace

AuditResult audit_delivery(Database& db, const std::string& delivery_number) {
    // A single audit leaves 总纯利 and 总纯利率 as stored.
    return audit(db, {delivery_number}, false);
}

AuditResult audit_deliveries(Database& db, const std::vector<std::string>& delivery_numbers) {
    // The batch audit always zeroes 总纯利 and 总纯利率.
    return audit(db, delivery_numbers, true);
}

} // namespace saleslib
