/*
 * Works out a sales delivery's gross profit from its lines and the goods' cost prices, and audits
 * deliveries by writing those figures and the 已审核 status back. delivery_tables resolves the
 * delivery form's header and line tables and warns the user when it cannot. compute confirms the
 * header exists and reads every line with its cost price in one query. stamp locks the header row,
 * computes, and updates the header and then each line. audit checks its input and the user's
 * right, then stamps all the numbers inside one transaction, so a failure part way through rolls
 * every stamp back.
 */
#include "saleslib/core/gross_profit.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "saleslib/core/query_lists.h"

namespace saleslib {

using platform::db::Database;
using platform::db::RecordSet;
using platform::text::round_half_away;
using platform::text::to_number;

namespace {

// The same form text as sales_delivery_form; rights, tables and audits all refer to this form.
constexpr const char* audited_form = "销售送货";

std::optional<FormTables> delivery_tables(Database& db) {
    std::string problem;
    std::optional<FormTables> tables = checked_form_tables(db, audited_form, true, &problem);
    // The problem is shown as a warning and no tables come back, so callers stop without touching
    // the database.
    if (!tables) common::show_message(problem, common::message_warning);
    return tables;
}

DeliveryProfit compute(Database& db, const FormTables& tables, const std::string& number) {
    DeliveryProfit profit;
    profit.found = common::db_exists(db, tables.header, common::sql_eq(db, tables.key, number));
    // A delivery that is not stored gives figures that are all zero, no lines and found false.
    if (!profit.found) return profit;
    // Each line with its goods' cost price (the goods' first cost_shop row)
    // in one statement.
    const std::string l = common::sql_table(tables.line);
    // Each line's cost price is the 商品成本 of the cost_shop row with the lowest ID for its 商品编号,
    // looked up in the same statement as the line.
    RecordSet records = db.query(
        "select L.[ID],L.[商品编号],L.[数量],L.[金额],(select C.[商品成本] from cost_shop C where C.[ID]=(select "
        "min(B.[ID]) from cost_shop B where B.[商品编号]=L.[商品编号])) as [单位成本] from " +
        l + " L where L." + platform::db::quote_identifier(tables.key) + "=" + db.literal(number) + " order by L.[ID]");
    for (bool more = records.first(); more; more = records.next()) {
        ProfitLine line;
        line.id = platform::text::to_integer(records.text("ID"));
        line.item = records.text("商品编号");
        line.quantity = to_number(records.text("数量"));
        line.amount = round_half_away(to_number(records.text("金额")), 2);
        // Traced: 单位成本 2.5, 数量 4 and 金额 12 give a cost of 10.00, a profit of 2.00 and a margin of
        // 2/12, rounded to 0.17.
        line.cost = round_half_away(to_number(records.text("单位成本")) * line.quantity, 2);
        line.profit = round_half_away(line.amount - line.cost, 2);
        // With a zero amount the margin stays unset, so margin_text writes it as an empty text.
        if (!platform::text::is_zero(line.amount)) line.margin = round_half_away(line.profit / line.amount, 2);
        profit.amount += line.amount;
        profit.cost += line.cost;
        profit.profit += line.profit;
        profit.lines.push_back(line);
    }
    // The totals are sums of the already rounded line figures, rounded again; the delivery's
    // margin comes from those totals, not from the lines' margins.
    profit.amount = round_half_away(profit.amount, 2);
    profit.cost = round_half_away(profit.cost, 2);
    profit.profit = round_half_away(profit.profit, 2);
    if (!platform::text::is_zero(profit.amount)) profit.margin = round_half_away(profit.profit / profit.amount, 2);
    return profit;
}

// Stamps one delivery inside the caller's transaction; false when a write
// failed or the delivery is gone (`found` tells which).
bool stamp(Database& db, const FormTables& tables, const std::string& number, bool with_net, bool& found) {
    const std::string where = common::sql_eq(db, tables.key, number);
    RecordSet row = db.query_for_update("select [ID] from " + common::sql_table(tables.header) + " where " + where);
    // found is preset to true so that a query that could not open reports failed rather than
    // not_found.
    found = true;  // a failed read is a failure, not a missing delivery
    if (!row.is_open()) return false;
    found = row.first();
    if (!found) return false;
    // The locking record set is closed before compute runs its own queries on the same connection.
    row.close();
    const DeliveryProfit figures = compute(db, tables, number);
    std::vector<std::pair<std::string, std::string>> header{{"审核状态", "已审核"},
                                                            {"预算毛利", platform::text::money_text(figures.profit)},
                                                            {"毛利率", margin_text(figures.margin)},
                                                            {"送货总额", platform::text::money_text(figures.amount)}};
    if (with_net) {
        header.emplace_back("总纯利", "0");
        header.emplace_back("总纯利率", "0");
    }
    // The header is written first; a failed write here or on any line returns false, and the
    // caller's transaction decides what is kept.
    if (!common::db_update(db, tables.header, common::sql_assign(db, tables.header, header), where)) return false;
    for (const ProfitLine& line : figures.lines) {
        const std::string assignments = common::sql_assign(db, tables.line,
                                                           {{"成本", platform::text::money_text(line.cost)},
                                                            {"毛利", platform::text::money_text(line.profit)},
                                                            {"毛利率", margin_text(line.margin)}});
        // Each line is updated by its own [ID], as read in compute.
        if (!common::db_update(db, tables.line, assignments, "[ID]=" + std::to_string(line.id))) return false;
    }
    return true;
}

} // namespace

// The conditions are the goods number, then spec and barcode only when non-empty, then at most the
// first three extra pairs, each skipped when its name is empty or quotes to an empty identifier.
// The cost of the first matching row by ID is returned, and 0 when no row matches.
double item_cost_price(Database& db, const std::string& goods, const std::string& spec, const std::string& barcode,
                       const std::vector<std::pair<std::string, std::string>>& more) {
    std::string where = common::sql_eq(db, "商品编号", goods);
    if (!spec.empty()) where += " and " + common::sql_eq(db, "规格", spec);
    if (!barcode.empty()) where += " and " + common::sql_eq(db, "条形码", barcode);
    for (std::size_t i = 0; i < more.size() && i < 3; ++i) {
        if (more[i].first.empty() || platform::db::quote_identifier(more[i].first).empty()) continue;
        where += " and " + common::sql_eq(db, more[i].first, more[i].second);
    }
    RecordSet records = db.query("select [商品成本] from cost_shop where " + where + " order by [ID]");
    return records.first() ? to_number(records.text("商品成本")) : 0.0;
}

std::string margin_text(const std::optional<double>& margin) {
    return margin ? platform::text::money_text(*margin) : std::string();
}

DeliveryProfit delivery_profit(Database& db, const std::string& delivery_number) {
    const std::optional<FormTables> tables = delivery_tables(db);
    // Without the delivery tables a default DeliveryProfit comes back, after delivery_tables has
    // warned.
    if (!tables) return {};
    return compute(db, *tables, delivery_number);
}

bool may_audit(Database& db) { return common::has_document_right(db, audited_form, common::right_change_status); }

namespace {

AuditResult audit(Database& db, const std::vector<std::string>& numbers, bool with_net) {
    // An empty list, or any number that is blank after trimming, ends the audit before any right
    // is checked.
    if (numbers.empty()) return AuditResult::no_delivery;
    for (const std::string& number : numbers)
        if (platform::text::trim(number).empty()) return AuditResult::no_delivery;
    if (!common::check_document_right(db, audited_form, common::right_change_status)) return AuditResult::refused;
    const std::optional<FormTables> tables = delivery_tables(db);
    if (!tables) return AuditResult::failed;
    AuditResult result = AuditResult::failed;
    // The first delivery that cannot be stamped ends the loop; its found flag tells a missing
    // delivery apart from a failed write.
    const bool written = run_in_one_transaction(db, [&] {
        for (const std::string& number : numbers) {
            bool found = false;
            if (!stamp(db, *tables, number, with_net, found)) {
                result = found ? AuditResult::failed : AuditResult::not_found;
                return false;
            }
        }
        result = AuditResult::audited;
        return true;
    });
    // The stamps all succeeded but the transaction did not commit, so nothing was audited.
    if (!written && result == AuditResult::audited) result = AuditResult::failed;
    return result;
}

} // namespace

AuditResult audit_delivery(Database& db, const std::string& delivery_number) {
    // A single audit writes no 总纯利 or 总纯利率; the batch audit below sets both to 0 on each delivery.
    return audit(db, {delivery_number}, false);
}

AuditResult audit_deliveries(Database& db, const std::vector<std::string>& delivery_numbers) {
    return audit(db, delivery_numbers, true);
}

} // namespace saleslib
