/*
 * Writes and clears a sales order's links to the delivery, stock-out and checkout that follow it,
 * and decides whether an order may be linked. Each link or unlink is a single update of the order
 * header table, which is found through the 销售订货 form. The unlinks share clear_order_columns, which
 * blanks columns only while the link still names one of the given numbers. order_link_refusal
 * holds the linking rule. read_order_to_link feeds that rule without a lock, and
 * lock_order_to_link locks the order row first and then applies the same rule.
 */
#include "common/documents/order_links.h"

#include "common/data_access.h"
#include "common/documents/posting.h"
#include "platform/db/database.h"

namespace common::chain {

namespace { const char* const linked_columns[] = {"客户编号", "销售送货单编号", "出库状态"}; } // namespace

bool link_order_delivery(Database& db, const std::string& order_number, const std::string& delivery_number,
                         const std::string& status, const std::optional<std::string>& total) {
    // With no order there is nothing to link, and the call succeeds without touching the table.
    if (order_number.empty()) return true;
    const std::string order_table = header_table_of_form(db, "销售订货");
    std::vector<std::pair<std::string, std::string>> values = {{"销售送货单编号", delivery_number},
                                                               {"送货状态", status}};
    // The order sent what its deliveries sent together (an order delivered
    // in parts has several); the delivery's own row is written by now.
    if (total) {
        // Example: an order delivered in two parts of 300 and 200 gets [送货总额] 500. The sum covers
        // every delivery row already stored under this order's number.
        const std::string sent =
            db_read_field_sql(db,
                              "select sum([送货总额]) as [n] from " + sql_table(header_table_of_form(db, "销售送货")) +
                                  " where " + sql_eq(db, "销售订货单编号", order_number),
                              "n");
        // When the sum reads empty, the given total is written instead.
        values.emplace_back("送货总额", sent.empty() ? *total : sent);
    }
    return db_update(db, order_table, sql_assign(db, order_table, values), sql_eq(db, "销售订货单编号", order_number));
}

bool link_order_stock_out(Database& db, const std::string& order_number, const std::string& delivery_number,
                          const std::string& stock_out_number, const std::string& status) {
    const std::string order_table = header_table_of_form(db, "销售订货");
    // Without an order number, every order whose delivery link names this delivery is updated;
    // with one, only that order's row.
    const std::string where = order_number.empty() ? sql_eq(db, "销售送货单编号", delivery_number)
                                                   : sql_eq(db, "销售订货单编号", order_number);
    return db_update(db, order_table,
                     sql_assign(db, order_table, {{"出库状态", status}, {"出库单编号", stock_out_number}}), where);
}

bool link_order_checkout(Database& db, const std::string& order_number, const std::string& checkout_number) {
    if (order_number.empty()) return true;
    const std::string order_table = header_table_of_form(db, "销售订货");
    // Linking a checkout always sets [结帐状态] to 待结帐.
    return db_update(db, order_table,
                     sql_assign(db, order_table, {{"客户结帐单编号", checkout_number}, {"结帐状态", "待结帐"}}),
                     sql_eq(db, "销售订货单编号", order_number));
}

namespace {

// Clears `columns` of the order where its `link` column names one of
// `numbers`: an order delivered in parts may name another part's documents,
// which stay linked.
bool clear_order_columns(Database& db, const std::string& order_number, const std::string& link,
                         const std::vector<std::string>& numbers, const std::vector<std::string>& columns) {
    // With no order or no numbers there is nothing to clear, and the call succeeds.
    if (order_number.empty() || numbers.empty()) return true;
    const std::string order_table = header_table_of_form(db, "销售订货");
    std::vector<std::pair<std::string, std::string>> values;
    // Each cleared column is assigned an empty text.
    for (const std::string& column : columns) values.emplace_back(column, "");
    std::string named;
    // Example: numbers D1 and D2 give two sql_eq conditions joined by or. The bracket keeps the
    // and with the order number applying to both.
    for (const std::string& number : numbers) named += (named.empty() ? "" : " or ") + sql_eq(db, link, number);
    return db_update(db, order_table, sql_assign(db, order_table, values),
                     sql_eq(db, "销售订货单编号", order_number) + " and (" + named + ")");
}

} // namespace

bool unlink_order_delivery(Database& db, const std::string& order_number, const std::vector<std::string>& deliveries) {
    return clear_order_columns(db, order_number, "销售送货单编号", deliveries,
                               {"销售送货单编号", "送货状态", "送货总额"});
}

bool unlink_order_stock_out(Database& db, const std::string& order_number, const std::vector<std::string>& stock_outs) {
    return clear_order_columns(db, order_number, "出库单编号", stock_outs, {"出库状态", "出库单编号"});
}

bool unlink_order_checkout(Database& db, const std::string& order_number, const std::vector<std::string>& checkouts) {
    return clear_order_columns(db, order_number, "客户结帐单编号", checkouts, {"客户结帐单编号", "结帐状态"});
}

std::optional<std::string> order_link_refusal(const OrderToLink& order, const std::string& order_number,
                                              const std::string& customer, const std::string& own_number) {
    // A till sale or a delivery of the order keeps its own link and
    // stock-out status: only this customer's order that nothing else
    // delivers yet may be linked.
    const std::string& linked = order.销售送货单编号;
    // Refused when the order is missing, belongs to another customer, is linked to a delivery
    // other than own_number, or is already 已出库. An empty own_number matches no non-empty link, so
    // a new document may only link an order that has no delivery link.
    if (!order.found || order.客户编号 != customer || (!linked.empty() && linked != own_number) ||
        order.出库状态 == "已出库")
        return "销售订货单[" + order_number + "]不是该客户未送货的订单，不能关联！";
    return std::nullopt;
}

OrderToLink read_order_to_link(Database& db, const std::string& order_number) {
    OrderToLink order;
    platform::db::RecordSet found = db.query("select [客户编号],[销售送货单编号],[出库状态] from " +
                                             sql_table(header_table_of_form(db, "销售订货")) + " where " +
                                             sql_eq(db, "销售订货单编号", order_number));
    // An order that is not found, or a query that did not open, leaves found false with empty
    // texts, and the refusal rule rejects that.
    if (found.is_open() && found.first()) {
        order.found = true;
        order.客户编号 = found.text("客户编号");
        order.销售送货单编号 = found.text("销售送货单编号");
        order.出库状态 = found.text("出库状态");
    }
    return order;
}

bool lock_order_to_link(Database& db, const std::string& order_number, const std::string& customer,
                        const std::string& own_number) {
    const LockedRows locked =
        lock_rows(db, LockRank::subject, header_table_of_form(db, "销售订货"),
                  {std::begin(linked_columns), std::end(linked_columns)}, sql_eq(db, "销售订货单编号", order_number));
    // A row that could not be locked returns false before any check.
    if (!locked.ok) return false;
    OrderToLink order;
    // The locked row's values go through the same rule as the unlocked read, so the answer is
    // checked again under the lock.
    order.found = locked.found();
    order.客户编号 = locked.first("客户编号");
    order.销售送货单编号 = locked.first("销售送货单编号");
    order.出库状态 = locked.first("出库状态");
    if (const std::optional<std::string> refusal = order_link_refusal(order, order_number, customer, own_number))
        return refuse_posting(*refusal);
    return true;
}

} // namespace common::chain
