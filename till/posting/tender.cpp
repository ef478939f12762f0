/*
 * Books a sale's tender as receipt rows on the sale screen and checks checkout money before a
 * posting writes it. Every amount cell must be a non-negative typed number, and receipts must
 * equal receivables and payments payables to the cent. For a sale, the header totals must match
 * the grids and the receipts by method must match the confirmed tender. A return's refund is
 * limited per method to what the sale received less what earlier returns of the same delivery paid
 * back, and card parts whose card cannot take money back count as cash. A failed check is reported
 * through the posting failure log and returns false. book_cash_out builds and saves a separate
 * checkout that pays cash out against a sale.
 */
#include "till/posting/tender.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/checkout.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/writing.h"
#include "common/posting_failure.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "till/checkout/member_account.h"
#include "till/checkout/sale_screen.h"

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::to_number;
using platform::ui::ListModel;

// Both amounts go through cents before they are compared, so sums of doubles are compared as money
// amounts.
bool same_cents(double a, double b) { return platform::text::same_number(cents(a), cents(b)); }

// Each receipt row carries the screen's sale date and a summary with the sale's number.
void add_receipt(SaleScreen& screen, const char* method, double amount) {
    ListModel& grid = screen.实收框;
    const int row = grid.add_row(std::to_string(grid.row_count() + 1));
    grid.set_cell(row, "收款日期", screen.销售日期);
    grid.set_cell(row, "收付方式", method);
    grid.set_cell(row, "收款金额", platform::text::stored_number(amount, 2));
    grid.set_cell(row, "摘要", "销售结帐单编号：" + screen.单据编号);
    // The card a receipt was taken from, for the refund of a return.
    if (method == std::string(card_method) && member_attached(screen)) grid.set_cell(row, "会员编号", screen.会员编号);
}

// The amounts of a grid's column by the rows' 收付方式.
std::map<std::string, double> by_method(const ListModel& grid, const char* amount) {
    // Rows are keyed by their method text as it stands, so rows with an empty method add up under
    // the empty key.
    std::map<std::string, double> sums;
    for (int row = 0; row < grid.row_count(); ++row)
        sums[grid.cell(row, "收付方式")] += to_number(grid.cell(row, amount));
    return sums;
}

// The sums of a statement's [n] by its [方式]; nothing when it failed.
// What the sale received, by the method a return may pay it back in, and
// what the earlier returns of its delivery paid back, by method: one read.
// A card part goes back to its card, but one whose card is not known (taken
// before receipts named their card) or whose member is gone, locked or run
// out (the account refuses the card: the caller holds its lock) can only go
// back in cash, as the return pays it.
struct SaleMoneyByMethod {
    std::map<std::string, double> received, refunded;
};
std::optional<SaleMoneyByMethod> sale_money_by_method(Database& db, const std::string& sale,
                                                      const std::string& delivery) {
    const std::string checkout = common::header_table_of_form(db, "客户结帐");
    const std::string T = common::sql_table(checkout);
    const std::string P = common::sql_table(checkout + "_tk");
    const std::string R = common::sql_table(common::header_table_of_form(db, "销售退货"));
    const std::string received_part = db.literal("收款");
    // One union holds two parts. The first is the sale's receipts grouped by method and card
    // member, tagged 收款. The second is the payments of return checkouts (结帐类型 销售退货) whose return
    // belongs to the delivery and is 已处理 or 已锁定, tagged 退款, with an empty literal filling the
    // member column.
    platform::db::RecordSet records =
        db.query("select " + received_part + " as [部分],[收付方式] as [方式],[会员编号],sum([收款金额]) as [n] from " +
                 common::sql_table(checkout + "_sk") + " where " + common::sql_eq(db, "客户结帐单编号", sale) +
                 " group by [收付方式],[会员编号] union all select " + db.literal("退款") + "," + P + ".[收付方式]," +
                 db.literal("") + ",sum(" + P + ".[付款金额]) from " + T + "," + P + "," + R + " where " + P +
                 ".[客户结帐单编号]=" + T + ".[客户结帐单编号] and " + T + ".[货单编号]=" + R +
                 ".[销售退货单编号] and " + T + ".[结帐类型]=" + db.literal("销售退货") + " and " + R +
                 ".[销售送货单编号]=" + db.literal(delivery) + " and (" + R + ".[状态]=" + db.literal("已处理") +
                 " or " + R + ".[状态]=" + db.literal("已锁定") + ") group by " + P + ".[收付方式]");
    if (!records.is_open()) return std::nullopt;
    SaleMoneyByMethod sums;
    std::vector<std::tuple<std::string, std::string, double>> receipts;
    // Receipts are only collected here. The card checks below run their own queries, and they do
    // so after this record set is closed.
    for (records.first(); !records.at_end(); records.next()) {
        const double amount = to_number(records.text("n"));
        if (records.text("部分") == "收款")
            receipts.emplace_back(records.text("方式"), records.text("会员编号"), amount);
        else sums.refunded[records.text("方式")] += amount;
    }
    records.close();
    const common::DateTime now = common::now_local();
    for (const auto& [method, member, amount] : receipts) {
        // For example, 50 on the card of a refused member plus 20 cash give 70 received in cash
        // and no card entry.
        const bool card_refused =
            method == card_method && (member.empty() || !member_spend_refusal(db, member, now).empty());
        sums.received[card_refused ? cash_method : method] += amount;
    }
    return sums;
}

// Always false, so a check can refuse in a single return statement.
bool refuse(Database& db, const std::string& what, const std::string& fault) {
    common::report_posting_failure(db, what + "：" + fault);
    return false;
}

} // namespace

double column_total(const ListModel& grid, const char* title) {
    return common::grid_column_sum(grid, common::grid_column_index(grid, title));
}

// ---- the sale's tender ---------------------------------------------------------------

void book_tender(SaleScreen& screen) {
    // A single method books one receipt row. Combined breaks out of the switch to book every part.
    const std::optional<Tender>& tender = screen.payment.tender;
    if (!tender) return;
    switch (tender->method) {
    case PaymentMethod::Cash: add_receipt(screen, cash_method, tender->cash_kept()); return;
    case PaymentMethod::Voucher: add_receipt(screen, voucher_method, tender->voucher); return;
    case PaymentMethod::Card: add_receipt(screen, card_method, tender->card); return;
    case PaymentMethod::Combined: break;
    }
    // The cash and voucher rows are added even when their part is zero. The card row is added only
    // when a member is attached.
    add_receipt(screen, cash_method, tender->cash_kept());
    add_receipt(screen, voucher_method, tender->voucher);
    if (member_attached(screen)) add_receipt(screen, card_method, tender->card);
}

// ---- the check before a posting writes its checkout ----------------------------------

std::optional<std::string> money_rows_fault(const CheckoutMoney& money) {
    struct Column {
        const ListModel& grid;
        const char* amount;
    };
    const Column columns[] = {{money.receivable_items, "应收金额"},
                              {money.receipts, "收款金额"},
                              {money.payable_items, "应付金额"},
                              {money.payments, "付款金额"}};
    // Every cell must read as a typed number and must not be below zero before any totals are
    // compared. The first bad cell is quoted as it stands.
    for (const Column& column : columns) {
        for (int row = 0; row < column.grid.row_count(); ++row) {
            const std::string text = column.grid.cell(row, column.amount);
            const std::optional<double> amount = platform::text::typed_number(text);
            if (!amount) return std::string(column.amount) + "不是数字：" + text;
            if (platform::text::below_zero(*amount)) return std::string(column.amount) + "小于零：" + text;
        }
    }
    const auto differ = [](const char* what, double sum, const char* against, double other) {
        return std::string(what) + money_text(sum) + "，" + against + money_text(other);
    };
    const double receivable = column_total(money.receivable_items, "应收金额");
    const double received = column_total(money.receipts, "收款金额");
    // Receipts are checked against receivables first, then payments against payables. Only the
    // first mismatch is reported.
    if (!same_cents(received, receivable)) return differ("实收", received, "应收", receivable);
    const double payable = column_total(money.payable_items, "应付金额");
    const double paid = column_total(money.payments, "付款金额");
    if (!same_cents(paid, payable)) return differ("实付", paid, "应付", payable);
    return std::nullopt;
}

std::optional<std::string> sale_money_fault(const SaleScreen& screen, const PaymentState& confirmed) {
    // The four screen grids, in the order CheckoutMoney takes them for the row checks.
    const CheckoutMoney money{screen.应收框, screen.实收框, screen.应付框, screen.实付框};
    if (std::optional<std::string> fault = money_rows_fault(money)) return fault;
    // The totals the checkout's header is written with.
    const PaymentState& totals = screen.payment;
    // Each header total text is compared with its grid's column sum, and the total is quoted as it
    // stands in the fault.
    const std::pair<const std::string&, double> headers[] = {
        {totals.receivable_total, column_total(screen.应收框, "应收金额")},
        {totals.received_total, column_total(screen.实收框, "收款金额")},
        {totals.payable_total, column_total(screen.应付框, "应付金额")},
        {totals.paid_total, column_total(screen.实付框, "付款金额")}};
    for (const auto& [total, sum] : headers)
        if (!same_cents(to_number(total), sum)) return "合计" + total + "与明细" + money_text(sum) + "不符";

    const std::optional<Tender>& tender = confirmed.tender;
    // Without a confirmed tender, the confirmed method text is quoted in the fault.
    if (!tender) return "付款未经确认：" + confirmed.payment_method;
    // The checkout's 结帐方式 names the tender's method.
    if (confirmed.payment_method != payment_method_name(tender->method))
        return "结帐方式" + confirmed.payment_method + "与付款的" + payment_method_name(tender->method) + "不符";
    // Any result of check_tender other than Confirmed ends the check with that result's message.
    const TenderCheck check = check_tender(*tender);
    if (check.result != PaymentCheck::Confirmed) return check.message;
    // The change the cashier was told to hand back is the change booked.
    if (!same_cents(tender->change(), to_number(confirmed.change_amount)))
        return "找零" + confirmed.change_amount + "与付款的找零" + money_text(tender->change()) + "不符";

    // The receipts by method are the tender's parts: the cash kept, with
    // the rounding received in cash on top.
    std::map<std::string, double> expected = {
        {cash_method, tender->cash_kept() + cents(to_number(confirmed.rounding_amount))},
        {voucher_method, tender->voucher},
        {card_method, tender->card}};
    // For example, 99.60 of cash kept with a rounding of 0.40 expect 100.00 of cash receipts.
    const std::map<std::string, double> received = by_method(screen.实收框, "收款金额");
    std::set<std::string> methods;
    for (const auto& [method, amount] : expected) methods.insert(method);
    for (const auto& [method, amount] : received) methods.insert(method);
    // The union of both maps' methods is checked. A booked method that is not expected compares
    // against an expected 0, and an expected part with no rows compares against a booked 0.
    for (const std::string& method : methods) {
        const auto found = received.find(method);
        const double booked = found == received.end() ? 0 : found->second;
        if (!same_cents(booked, expected[method]))
            return method + "收款" + money_text(booked) + "，付款为" + money_text(expected[method]);
    }
    const ListModel& receipts = screen.实收框;
    // A positive card receipt must name its member, because a return's card refund is counted
    // against that receipt's member.
    for (int row = 0; row < receipts.row_count(); ++row)
        if (receipts.cell(row, "收付方式") == card_method &&
            platform::text::above_zero(to_number(receipts.cell(row, "收款金额"))) &&
            receipts.cell(row, "会员编号").empty())
            return "储值卡收款没有会员编号";
    return std::nullopt;
}

bool check_sale_money(Database& db, const SaleScreen& screen, const PaymentState& confirmed) {
    if (const std::optional<std::string> fault = sale_money_fault(screen, confirmed))
        return refuse(db, "销售结帐单收付款不符（" + screen.单据编号 + "）", *fault);
    return true;
}

bool check_refund_money(Database& db, const std::string& sale, const std::string& delivery,
                        const CheckoutMoney& refund) {
    const std::string what = "退货退款不符（销售结帐单" + sale + "）";
    if (const std::optional<std::string> fault = money_rows_fault(refund)) return refuse(db, what, *fault);

    // A failed read refuses the refund with its own report instead of allowing it.
    std::optional<SaleMoneyByMethod> sums = sale_money_by_method(db, sale, delivery);
    if (!sums) {
        common::report_posting_failure(db, "无法读取销售单的收款：" + sale);
        return false;
    }
    const std::map<std::string, double>& received = sums->received;
    std::map<std::string, double>& refunded = sums->refunded;
    // A card that can take nothing back now: what earlier returns paid back
    // to it comes off what may go back in cash with the card part.
    if (!received.contains(card_method)) {
        const auto card = refunded.find(card_method);
        if (card != refunded.end()) {
            // For example, the sale received 80 on a refused card (counted as cash) plus 20 cash,
            // and an earlier return paid 30 to the card. The cash left is 100 − 30 = 70.
            refunded[cash_method] += card->second;
            refunded.erase(card_method);
        }
    }
    // Each refund method is limited to received minus refunded in cents. A method the sale never
    // received leaves 0, so any refund above zero in it is refused.
    for (const auto& [method, amount] : by_method(refund.payments, "付款金额")) {
        const auto value = [](const std::map<std::string, double>& by, const std::string& key) {
            const auto found = by.find(key);
            return found == by.end() ? 0.0 : found->second;
        };
        const double left = cents(value(received, method) - value(refunded, method));
        if (platform::text::above_zero(cents(amount) - left))
            return refuse(db, what, method + "退款" + money_text(amount) + "，可退" + money_text(left));
    }
    return true;
}

// ---- cash paid out outside a sale ----------------------------------------------------

bool book_cash_out(Database& db, const CashOut& cash_out) {
    // An amount that is not above zero in cents is a success with nothing written.
    if (!platform::text::above_zero(cents(cash_out.amount))) return true;
    // A checkout number is required only once there is an amount to pay out.
    if (cash_out.number.empty()) {
        common::report_posting_failure(db, "无法取得客户结帐单据编号");
        return false;
    }
    const common::DateTime now = common::now_local();
    const std::string amount = money_text(cash_out.amount);
    const std::string summary = "客户结帐单编号：" + cash_out.sale;
    // goods stays empty. Only the payable and payment grids get a row, one each, for the same
    // amount in cash.
    ListModel goods, receivable_items, receipts, payable_items, payments;
    const auto columns = [](ListModel& grid, std::initializer_list<const char*> titles) {
        grid.add_column(platform::ui::ListColumn{"*", platform::ui::Alignment::Left, 0, 0});
        for (const char* title : titles) grid.add_column(platform::ui::ListColumn{title});
    };
    columns(receivable_items, {"应收款项", "应收金额", "摘要"});
    columns(receipts, {"收款日期", "收款金额", "收付方式", "摘要"});
    columns(payable_items, {"应付款项", "应付金额", "摘要"});
    columns(payments, {"付款日期", "付款金额", "收付方式", "摘要"});
    int row = payable_items.add_row("1");
    payable_items.set_cell(row, "应付款项", "销售返现");
    payable_items.set_cell(row, "应付金额", amount);
    payable_items.set_cell(row, "摘要", summary);
    row = payments.add_row("1");
    payments.set_cell(row, "付款日期", common::sql_date_text(now));
    payments.set_cell(row, "付款金额", amount);
    payments.set_cell(row, "收付方式", cash_method);
    payments.set_cell(row, "摘要", summary);
    // The same row and total checks as for a sale run on the built grids before anything is
    // written.
    if (const std::optional<std::string> fault =
            money_rows_fault({receivable_items, receipts, payable_items, payments}))
        return refuse(db, "返现结帐单收付款不符（" + cash_out.sale + "）", *fault);

    const std::string checkout_table = common::header_table_of_form(db, "客户结帐");
    // The customer fields are copied from the sale's own checkout row.
    const auto of_sale = [&](const char* column) {
        return common::db_read_field_eq(db, checkout_table, column, "客户结帐单编号", cash_out.sale);
    };
    const std::string login = common::read_current_user();
    common::CustomerCheckoutRecord checkout;
    checkout.客户结帐单编号 = cash_out.number;
    checkout.货单编号 = cash_out.sale;
    checkout.客户编号 = of_sale("客户编号");
    checkout.客户名称 = of_sale("客户名称");
    checkout.结帐方式 = cash_method;
    checkout.结帐类型 = cash_out_kind;
    checkout.结帐日期 = now;
    checkout.出纳 = login;
    checkout.会计 = login;
    checkout.应收帐款 = "0";
    checkout.实收帐款 = "0";
    checkout.应付帐款 = amount;
    checkout.实付帐款 = amount;
    checkout.会员编号 = cash_out.member;
    // The save goes through the common checkout writer in posting mode, and its result is this
    // function's result.
    return common::save_customer_checkout(
        db, checkout, {goods, receivable_items, receipts, payable_items, payments, "其他", true, true},
        common::post_mode, false);
}

} // namespace till
