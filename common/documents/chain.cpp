/*
 * Builds the records of the sales chain's links from values a caller has gathered, then writes or
 * removes them through the checkout, writing and data-access helpers. delivery_from_order,
 * stock_out_of_delivery and stock_in_of_return only fill records with the fixed types and statuses
 * of their link. save_checkout_of turns a CheckoutOf into a CustomerCheckoutRecord plus
 * CheckoutGrids, hands both to save_customer_checkout, and adds the document's one receivable or
 * payable item when there are no money grids. The remove functions delete the extra tables, then
 * lines, then headers, and then clear the order's back-link. lock_returns_of locks returns before
 * their stock-ins, which callers do before removal.
 */
#include "common/documents/chain.h"

#include "common/data_access.h"
#include "common/documents/checkout.h"
#include "common/documents/posting.h"
#include "common/documents/writing.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <utility>
#include <vector>

namespace common::chain {

SalesDeliveryRecord delivery_from_order(const std::string& delivery_number, std::optional<std::string> group_serial,
                                        const std::string& order_number, const Party& party, const DateTime& order_date,
                                        const DateTime& delivery_date, const std::string& group,
                                        const std::string& total, const std::string& operator_name) {
    SalesDeliveryRecord delivery;
    delivery.销售送货单编号 = delivery_number;
    delivery.reserved_group_serial = std::move(group_serial);
    delivery.销售订货单编号 = order_number;
    delivery.客户编号 = party.客户编号;
    delivery.客户名称 = party.客户名称;
    delivery.送货地址 = party.送货地址;
    delivery.电话 = party.电话;
    delivery.联系人 = party.联系人;
    // The delivery's invoice number is left as already stored rather than taken from the order.
    delivery.keep_stored_invoice = true;
    delivery.订货日期 = order_date;
    delivery.送货日期 = delivery_date;
    delivery.营业员 = party.营业员;
    delivery.业务员 = party.业务员;
    delivery.组码 = group;
    delivery.送货总额 = total;
    // Lines carry their whole 其他 amount, not an amount per unit.
    delivery.other_per_unit = false;
    delivery.操作员 = operator_name;
    return delivery;
}

// Fixed status 待出库 and type 销售出库; 凭证单号 holds the delivery number, which ties the stock-out back to
// its delivery.
StockOutRecord stock_out_of_delivery(const StockOutOf& of) {
    StockOutRecord stock_out;
    stock_out.出库单编号 = of.number;
    stock_out.状态 = "待出库";
    stock_out.分仓 = of.warehouse;
    stock_out.出库日期 = of.date;
    stock_out.出库类型 = "销售出库";
    stock_out.出库对象 = of.customer;
    stock_out.凭证单号 = of.delivery_number;
    stock_out.销售订货单编号 = of.order_number;
    return stock_out;
}

// Written as already posted (已入库) with type 销售退货; the one clerk fills both 仓管员 and 经办人, and the
// return number goes into 凭证单号.
StockInRecord stock_in_of_return(const StockInOf& of) {
    StockInRecord stock_in;
    stock_in.状态 = "已入库";
    stock_in.分仓 = of.warehouse;
    stock_in.入库日期 = of.date;
    stock_in.仓管员 = of.clerk;
    stock_in.入库类型 = "销售退货";
    stock_in.入库对象 = of.customer;
    stock_in.凭证单号 = of.return_number;
    stock_in.凭证类型 = "销售退货单";
    stock_in.经办人 = of.clerk;
    return stock_in;
}

// Returns false as soon as the header/lines write or the item write fails; stored_number is filled
// only after the checkout itself has been written.
bool save_checkout_of(Database& db, const CheckoutOf& of, const platform::ui::ListModel& lines,
                      std::string* stored_number) {
    // An empty model that the four money grids refer to when `money` is null; it outlives the call
    // that uses the grids.
    const platform::ui::ListModel no_rows;
    const CheckoutOf::Money* money = of.money;
    CheckoutGrids grids{lines,
                        money ? money->receivable_items : no_rows,
                        money ? money->receipts : no_rows,
                        money ? money->payable_items : no_rows,
                        money ? money->payments : no_rows,
                        of.other_column};
    grids.other_per_unit = of.other_per_unit;
    // Without money, an existing checkout keeps its stored money rows, because
    // save_customer_checkout returns right after the lines.
    grids.replace_money_rows = money != nullptr;
    CustomerCheckoutRecord checkout;
    checkout.客户结帐单编号 = of.number;
    checkout.货单编号 = of.document_number;
    checkout.货单状态 = of.document_status;
    checkout.状态 = "待结帐";
    checkout.客户编号 = of.party.客户编号;
    checkout.客户名称 = of.party.客户名称;
    checkout.结帐日期 = of.date;
    checkout.发票号码 = of.invoice;
    checkout.电话 = of.party.电话;
    checkout.联系人 = of.party.联系人;
    checkout.业务员 = of.party.业务员;
    checkout.结帐类型 = of.sale ? "销售商品" : "销售退货";
    checkout.营业员 = of.party.营业员;
    checkout.会员编号 = of.member;
    // An empty settled_by leaves 出纳 and 会计 unset on the record.
    if (!of.settled_by.empty()) {
        checkout.出纳 = of.settled_by;
        checkout.会计 = of.settled_by;
    }
    // For example, a sale of 120 sets 应收帐款 to 120 and then writes a 销售货款 item of 120; a return of
    // 120 sets 应付帐款 and writes a 退货货款 item.
    if (!money) {
        // The one money row written below, in the header's total as well.
        if (of.sale) checkout.应收帐款 = of.total;
        else checkout.应付帐款 = of.total;
    } else {
        checkout.结帐方式 = money->结帐方式;
        checkout.应收帐款 = money->应收帐款;
        checkout.实收帐款 = money->实收帐款;
        checkout.应付帐款 = money->应付帐款;
        checkout.实付帐款 = money->实付帐款;
        checkout.备注 = money->备注;
    }
    if (!save_customer_checkout(db, checkout, grids, of.mode, of.existing)) return false;
    if (stored_number) *stored_number = checkout.客户结帐单编号;
    // With money grids, the receivable item is already among the rows written from the grids.
    if (money) return true;
    // save_receivable_item updates an existing 销售货款 row, so posting the same delivery again does
    // not add a second item.
    if (of.sale)
        return save_receivable_item(db, checkout.客户结帐单编号, "销售货款", of.total,
                                    "销售送货单编号：" + of.document_number);
    return save_payable_item(db, checkout.客户结帐单编号, "退货货款", of.total,
                             "销售退货单编号：" + of.document_number);
}

namespace {

// Receipt discounts belong to deliveries; payment discounts belong to returns.
std::string discount_table(bool receipt) { return receipt ? "list_sk_skyh" : "list_fk_fkyh"; }

// The documents `numbers` of `form` (numbered in `key`): the rows of
// `tables` (beside the form's own) first, then its lines and its header.
bool remove_documents(Database& db, const std::string& form, const std::string& key,
                      const std::vector<std::string>& numbers, const std::vector<std::string>& tables) {
    // An empty list touches no table and does not build an empty IN condition.
    if (numbers.empty()) return true;
    const std::string where = sql_in(db, key, numbers);
    // The extra tables go first and the header goes last, and every table uses the same key
    // condition.
    for (const std::string& table : tables)
        if (!writing::delete_rows(db, table, where)) return false;
    return writing::delete_rows(db, line_table_of_form(db, form), where) &&
           writing::delete_rows(db, header_table_of_form(db, form), where);
}

} // namespace

// Keeps exactly one discount row per document number: it updates the row if one exists and inserts
// one otherwise, resetting the received or paid amount to 0.00 each time.
bool save_discount_row(Database& db, bool receipt, const std::string& document_number, const DateTime& date,
                       const std::string& total, const std::string& discount) {
    using platform::text::to_number;
    // A discount taken back (0 or emptied) goes, so that it no longer
    // lowers what the customer owes or is owed.
    if (!platform::text::above_zero(to_number(discount))) return remove_discount_row(db, receipt, document_number);
    const std::string table = discount_table(receipt);
    // Amounts are stored with two decimals; the date goes in its zero-padded statement form.
    std::vector<std::pair<std::string, std::string>> values = {
        {"日期", sql_date_text(date)},
        {"总金额", platform::text::stored_number(to_number(total), 2)},
        {"优惠金额", platform::text::stored_number(to_number(discount), 2)},
        {receipt ? "已收金额" : "已付金额", "0.00"}};
    const std::string where = sql_eq(db, "货单编号", document_number);
    // 货单编号 is added only for the insert, because the update's condition already fixes it.
    if (db_exists(db, table, where)) return db_update(db, table, sql_assign(db, table, values), where);
    values.insert(values.begin(), {"货单编号", document_number});
    return db_insert(db, table, sql_values(db, table, values));
}

// The documents are removed first; the order's delivery link is cleared only if that succeeds.
bool remove_deliveries(Database& db, const std::vector<std::string>& numbers, const std::string& order_number) {
    return remove_documents(db, "销售送货", "销售送货单编号", numbers, {}) &&
           unlink_order_delivery(db, order_number, numbers);
}

bool remove_stock_outs(Database& db, const std::vector<std::string>& numbers, const std::string& order_number) {
    return remove_documents(db, "商品出库", "出库单编号", numbers, {}) &&
           unlink_order_stock_out(db, order_number, numbers);
}

// The six money tables are named from the checkout header table: _skxm and _tkxm hold receivable
// and payable items, _sk and _tk hold receipts and payments, _ml holds rounding rows, and _fx is
// the remaining one.
bool remove_checkouts(Database& db, const std::vector<std::string>& numbers, const std::string& order_number) {
    const std::string header = header_table_of_form(db, "客户结帐");
    std::vector<std::string> money;
    for (const char* suffix : {"_skxm", "_sk", "_tkxm", "_tk", "_ml", "_fx"}) money.push_back(header + suffix);
    return remove_documents(db, "客户结帐", "客户结帐单编号", numbers, money) &&
           unlink_order_checkout(db, order_number, numbers);
}

bool remove_discount_row(Database& db, bool receipt, const std::string& document_number) {
    return writing::delete_rows(db, discount_table(receipt), sql_eq(db, "货单编号", document_number));
}

bool remove_discount_rows(Database& db, bool receipt, const std::vector<std::string>& numbers) {
    if (numbers.empty()) return true;
    return writing::delete_rows(db, discount_table(receipt), sql_in(db, "货单编号", numbers));
}

// With no deliveries there is nothing to lock, so the result is ok and empty. Otherwise, returns
// whose 销售送货单编号 is among `deliveries` are locked at the delivery rank, then stock-ins whose 凭证单号
// names one of those returns are locked at the stock-out rank.
ReturnsOf lock_returns_of(Database& db, const std::vector<std::string>& deliveries) {
    ReturnsOf returns;
    if (deliveries.empty()) {
        returns.ok = true;
        return returns;
    }
    const LockedRows found = lock_rows(db, LockRank::delivery, header_table_of_form(db, "销售退货"), {"销售退货单编号"},
                                       sql_in(db, "销售送货单编号", deliveries));
    // A failed lock leaves ok false, and callers must check ok before using the lists.
    if (!found.ok) return returns;
    for (const auto& row : found.rows) returns.numbers.push_back(row.at("销售退货单编号"));
    if (!returns.numbers.empty()) {
        const LockedRows stock_ins = lock_rows(db, LockRank::stock_out, header_table_of_form(db, "商品入库"),
                                               {"入库单编号"}, sql_in(db, "凭证单号", returns.numbers));
        // Here the return numbers are already filled but ok stays false.
        if (!stock_ins.ok) return returns;
        for (const auto& row : stock_ins.rows) returns.stock_ins.push_back(row.at("入库单编号"));
    }
    returns.ok = true;
    return returns;
}

// Payment discount rows (receipt false) go first, then the returns' lines and headers.
bool remove_returns(Database& db, const std::vector<std::string>& numbers) {
    if (numbers.empty()) return true;
    return remove_discount_rows(db, false, numbers) && remove_documents(db, "销售退货", "销售退货单编号", numbers, {});
}

} // namespace common::chain
