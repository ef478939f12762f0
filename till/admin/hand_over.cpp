#include "till/admin/hand_over.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/posting.h"
#include "common/held_messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "till/checkout/receipt.h"
#include "till/posting/tender.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace till {

namespace {

using platform::db::RecordSet;
using platform::text::money_text;
using platform::text::to_number;

double round_money(double amount) { return platform::text::round_half_away(amount, 2); }

// The customer a new sale starts with (the sale screen's default).
constexpr const char* walk_in_customer_number = "LL000000";

// Not carried: anything but the mark, NULL and '' included.
std::string not_marked(Database& db, const std::string& qualified_column, const std::string& mark) {
    return "(" + qualified_column + " is null or " + qualified_column + "<>" + db.literal(mark) + ")";
}

// The operator's settled checkouts not yet carried; `t` qualifies the
// columns when given. Not carried is anything but the mark, written as the
// ranges below and above it: each is a range of the index on [状态],
// [操作员], [结存状态], so a hand-over reads the shift's few checkouts,
// where "<>" would read every checkout the operator ever settled. The
// column is never NULL (an absent text is stored as '').
std::string not_carried_checkouts(Database& db, const std::string& login, const std::string& t = {}) {
    const std::string column = t.empty() ? std::string() : t + ".";
    const std::string settled = column + common::sql_eq(db, "状态", "已结帐") + " and " + column +
                                common::sql_eq(db, "操作员", login) + " and " + column + "[结存状态]";
    const std::string mark = db.literal("已结存");
    return "((" + settled + "<" + mark + ") or (" + settled + ">" + mark + "))";
}

// The operator's settled, not carried checkouts of one kind, joined to one
// of their money tables; the sum of `amount` there. The checkouts come
// first, through their index, and their money rows by theirs: SQLite keeps
// the order a cross join names (the other engines take it as any join),
// where with a long history it would read a money table whole and look
// each row's checkout up.
double shift_sum(Database& db, const std::string& table, const std::string& login, const std::string& kind,
                 const std::string& suffix, const std::string& amount, const std::string& method = {}) {
    const std::string t = common::sql_table(table);
    const std::string m = common::sql_table(table + suffix);
    std::string statement = "select sum(" + m + ".[" + amount + "]) as [total] from " + t + " cross join " + m +
                            " where " + not_carried_checkouts(db, login, t) + " and " + t + "." +
                            common::sql_eq(db, "结帐类型", kind) + " and " + m + ".[客户结帐单编号]=" + t +
                            ".[客户结帐单编号]";
    if (!method.empty()) statement += " and " + m + "." + common::sql_eq(db, "收付方式", method);
    return to_number(money_text(to_number(common::db_read_field_sql(db, statement, "total"))));
}

struct MoneyTable {
    const char* suffix;
    const char* order;        // empty: record-set order
    const char* kind_column;  // the ledger's [结帐类型]: this column of the row, or "" for the checkout's kind
    const char* date_column;  // the ledger's [结帐日期]: this column of the row, or "" for the checkout's date
    const char* amount;
    int ledger_column;        // 0 应收帐款, 1 实收帐款, 2 应付帐款, 3 实付帐款
};

const MoneyTable money_tables[] = {
    {"_skxm", "", "应收款项", "", "应收金额", 0},
    {"_sk", " order by [收款日期],[ID]", "", "收款日期", "收款金额", 1},
    {"_tkxm", "", "应付款项", "", "应付金额", 2},
    {"_tk", " order by [付款日期],[ID]", "", "付款日期", "付款金额", 3},
};

// A stored date as the ledger keeps it (zero-padded, no time); "" stays "".
std::string ledger_date(const std::string& stored) {
    const std::optional<common::DateTime> value = common::parse_datetime(stored);
    return value ? common::sql_date_text(*value) : std::string();
}

// The running balance of each customer the transaction has carried so far:
// read once per customer, under the lock on the customer, then carried on.
using Balances = std::map<std::string, double>;

double running_balance(Database& db, Balances& balances, const std::string& customer) {
    auto at = balances.find(customer);
    if (at == balances.end()) at = balances.emplace(customer, customer_ledger_balance(db, customer)).first;
    return at->second;
}

bool carry_rows(Database& db, const std::string& checkout_table, const CheckoutToCarry& checkout, Balances& balances,
                int* rows) {
    for (const MoneyTable& money : money_tables) {
        const std::string table = checkout_table + money.suffix;
        RecordSet records = db.query("select * from " + common::sql_table(table) + " where " +
                                     common::sql_eq(db, "客户结帐单编号", checkout.number) + " and " +
                                     not_marked(db, "[结转状态]", "已结转") + money.order);
        if (!records.is_open()) return false;
        for (records.first(); !records.at_end(); records.next()) {
            // Money keeps two decimals: each figure is rounded once, here where
            // it is written, and the balance carried on is the one written.
            const double previous = running_balance(db, balances, checkout.customer_number);
            const double amount = round_money(to_number(records.text(money.amount)));
            std::string figures[4] = {"0", "0", "0", "0"};
            figures[money.ledger_column] = stored_money(amount);
            const double balance = round_money(
                money.ledger_column == 0 || money.ledger_column == 3 ? previous + amount : previous - amount);
            const std::string date =
                *money.date_column ? ledger_date(records.text(money.date_column)) : ledger_date(checkout.date);
            const std::string kind = *money.kind_column ? records.text(money.kind_column) : checkout.kind;
            const std::vector<std::pair<std::string, std::string>> ledger = {
                {"客户编号", checkout.customer_number},
                {"客户名称", checkout.customer_name},
                {"结帐日期", date},
                {"结帐单编号", checkout.number},
                {"货单编号", checkout.delivery_number},
                {"发票号码", checkout.invoice_number},
                {"结帐类型", kind},
                {"结帐方式", checkout.method},
                {"上期余款", stored_money(previous)},
                {"应收帐款", figures[0]},
                {"实收帐款", figures[1]},
                {"应付帐款", figures[2]},
                {"实付帐款", figures[3]},
                {"结存余款", stored_money(balance)},
                {"摘要", records.text("摘要")},
            };
            if (!common::db_insert(db, "jcb_sk", common::sql_values(db, "jcb_sk", ledger))) return false;
            balances[checkout.customer_number] = balance;
            if (!common::db_update(db, table, common::sql_assign(db, table, {{"结转状态", "已结转"}}),
                                   "[ID]=" + std::to_string(platform::text::to_integer(records.text("ID")))))
                return false;
            if (rows) ++*rows;
        }
    }
    // Every money row of the checkout is carried now: its header says so.
    return common::db_update(db, checkout_table,
                             common::sql_assign(db, checkout_table, {{"结存状态", "已结存"}, {"结转状态", "全部"}}),
                             common::sql_eq(db, "客户结帐单编号", checkout.number));
}

} // namespace

ShiftTotals read_shift_totals(Database& db, const std::string& login) {
    const std::string t = common::header_table_of_form(db, "客户结帐");
    const auto money = [](double amount) { return to_number(money_text(amount)); };
    ShiftTotals totals;
    totals.现金金额 = shift_sum(db, t, login, "销售商品", "_sk", "收款金额", "现金");
    totals.储值卡额 = shift_sum(db, t, login, "销售商品", "_sk", "收款金额", "储值卡");
    totals.代金券额 = shift_sum(db, t, login, "销售商品", "_sk", "收款金额", "代金券");
    totals.销售金额 = shift_sum(db, t, login, "销售商品", "_sk", "收款金额");
    // Only a refund paid in cash leaves the drawer: one paid back to a
    // member's card or given back as vouchers does not.
    totals.退货金额 = shift_sum(db, t, login, "销售退货", "_tk", "付款金额");
    totals.储值卡退额 = shift_sum(db, t, login, "销售退货", "_tk", "付款金额", "储值卡");
    totals.代金券退额 = shift_sum(db, t, login, "销售退货", "_tk", "付款金额", "代金券");
    totals.已出款额 = shift_sum(db, t, login, "销售退货", "_tk", "付款金额", "现金");
    totals.应出款额 = shift_sum(db, t, login, "销售退货", "_tkxm", "应付金额");
    // The cash-back a sale paid out and its rounding (received in full and
    // paid back) leave the drawer, as does the cash-back handed over later
    // (a gift redemption's cash-out); the returns take the cash-back and the
    // rounding back in.
    totals.返现抹零额 = money(shift_sum(db, t, login, "销售商品", "_tk", "付款金额") +
                              shift_sum(db, t, login, cash_out_kind, "_tk", "付款金额") -
                              shift_sum(db, t, login, "销售退货", "_sk", "收款金额"));
    totals.入款金额 = money(totals.销售金额 - totals.退货金额 - totals.返现抹零额);
    totals.应交现金 = money(totals.现金金额 - totals.已出款额 - totals.返现抹零额);
    return totals;
}

std::string hand_over_text(const ShiftTotals& totals, const std::string& login, const common::DateTime& now) {
    const auto line = [](const char* label, double amount) {
        return std::string(label) + money_text(amount) + "元\r\n";
    };
    return "操作员(收银员)：" + login + "\r\n" + line("现金金额: ", totals.现金金额) +
           line("退货金额: ", totals.退货金额) + line("储值卡额: ", totals.储值卡额) +
           line("入款金额: ", totals.入款金额) + line("代金券额: ", totals.代金券额) +
           line("已出款额: ", totals.已出款额) + line("销售金额: ", totals.销售金额) +
           line("应出款额: ", totals.应出款额) + line("储值卡退额: ", totals.储值卡退额) +
           line("代金券退额: ", totals.代金券退额) + line("返现抹零额: ", totals.返现抹零额) +
           line("应交现金: ", totals.应交现金) + "当班时间: " + common::date_text(now) + " " + common::time_text(now);
}

double customer_ledger_balance(Database& db, const std::string& customer_number) {
    // Every ledger row carries the balance after it, and a customer's rows
    // are written one after the other under the lock on the customer: the
    // latest row holds the balance, however long the history.
    const std::string statement = "select [结存余款] from [jcb_sk] where [ID]=(select max([ID]) from [jcb_sk] where " +
                                  common::sql_eq(db, "客户编号", customer_number) + ")";
    RecordSet records = db.query(statement);
    if (!records.is_open() || !records.first()) return 0;
    return to_number(money_text(records.number("结存余款")));
}

namespace {

// Locks the customers of the checkouts in the order of their numbers, so
// that two tills handing over at once carry one customer's balance one
// after the other. The customer row is the lock. A customer that is free
// text has none: the walk-in customer's row, locked by every hand-over in
// the same statement, stands in for it, so such a customer is carried by
// one hand-over at a time all the same. On SQLite the transaction holds
// the database already.
bool lock_customers(Database& db, const std::vector<CheckoutToCarry>& checkouts) {
    if (db.engine() == platform::db::Engine::SQLite) return true;
    std::set<std::string> customers = {walk_in_customer_number};
    for (const CheckoutToCarry& checkout : checkouts) customers.insert(checkout.customer_number);
    RecordSet locked = common::lock_query(
        db, common::LockRank::balance_owner,
        "select [ID] from " + common::sql_table(common::object_table_name(db, "客户")) + " where " +
            common::sql_in(db, "客户编号", {customers.begin(), customers.end()}) + " order by [客户编号],[ID]");
    return locked.is_open();
}

// Carries the checkouts in one transaction; `rows` gets the ledger rows.
bool carry_together(Database& db, const std::string& checkout_table, const std::vector<CheckoutToCarry>& checkouts,
                    int* rows) {
    int written = 0;
    Balances balances;
    common::Posting carry;
    carry.what = "交班结存";
    carry.locks = [&] { return lock_customers(db, checkouts); };
    carry.writes = [&] {
        for (const CheckoutToCarry& checkout : checkouts)
            if (!carry_rows(db, checkout_table, checkout, balances, &written)) return false;
        return true;
    };
    carry.put_back = [&] {
        balances.clear();
        written = 0;
    };
    // A commit answered with a lost link: the carry is stored when every
    // checkout of it is marked carried, which only a carry writes, so that
    // the checkouts are counted carried, not failed.
    carry.stored_already = [&] {
        std::vector<std::string> numbers;
        for (const CheckoutToCarry& checkout : checkouts) numbers.push_back(checkout.number);
        const std::string of_these = common::sql_in(db, "客户结帐单编号", numbers);
        const common::CommitLookup left =
            common::stored_where(db, checkout_table, of_these + " and " + not_marked(db, "[结存状态]", "已结存"));
        if (left == common::CommitLookup::unknown) return left;
        return left == common::CommitLookup::absent ? common::CommitLookup::stored : common::CommitLookup::absent;
    };
    const bool carried = common::run_posting(db, carry);
    if (carried && rows) *rows += written;
    return carried;
}

} // namespace

bool carry_forward_checkout(Database& db, const std::string& checkout_table, const CheckoutToCarry& checkout,
                            int* rows) {
    return carry_together(db, checkout_table, {checkout}, rows);
}

CarryResult carry_forward_checkouts(Database& db, const std::string& checkout_table, const std::string& login) {
    CarryResult result;
    std::vector<CheckoutToCarry> checkouts;
    {
        // Carried in the order they were stored ([ID]), sorted here: an
        // "order by [ID]" lets SQLite walk the whole table in [ID] order
        // instead of the shift's few checkouts through their index.
        std::vector<std::pair<long long, CheckoutToCarry>> read;
        RecordSet records = db.query("select * from " + common::sql_table(checkout_table) + " where " +
                                     not_carried_checkouts(db, login));
        for (records.first(); !records.at_end(); records.next())
            read.emplace_back(platform::text::to_integer(records.text("ID")),
                              CheckoutToCarry{records.text("客户结帐单编号"), records.text("客户编号"),
                                              records.text("客户名称"), records.text("结帐日期"),
                                              records.text("货单编号"), records.text("发票号码"),
                                              records.text("结帐类型"), records.text("结帐方式")});
        std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [id, checkout] : read) checkouts.push_back(std::move(checkout));
    }
    // A batch of checkouts per transaction (one commit, one disk sync, for
    // many); a batch that fails is carried again one checkout at a time, so
    // that only the checkout that cannot be carried is left for next time.
    for (std::size_t first = 0; first < checkouts.size(); first += checkouts_per_transaction) {
        const std::vector<CheckoutToCarry> batch(
            checkouts.begin() + static_cast<std::ptrdiff_t>(first),
            checkouts.begin() +
                static_cast<std::ptrdiff_t>(std::min(checkouts.size(), first + checkouts_per_transaction)));
        if (batch.size() > 1) {
            // The failure of the batch is no news: each checkout is tried again.
            common::HeldMessages held;
            if (carry_together(db, checkout_table, batch, &result.ledger_rows)) {
                result.checkouts += static_cast<int>(batch.size());
                continue;
            }
            held.discard();
        }
        for (const CheckoutToCarry& checkout : batch) {
            if (carry_forward_checkout(db, checkout_table, checkout, &result.ledger_rows)) ++result.checkouts;
            else ++result.failed;
        }
    }
    return result;
}

CarryResult carry_forward_shift(Database& db) {
    return carry_forward_checkouts(db, common::header_table_of_form(db, "客户结帐"), common::read_current_user());
}

platform::print::TextDocument hand_over_slip(const HandOverSlip& slip) {
    platform::print::TextDocument document;
    document.document_name = "打印 - " + slip.operator_number + " - 交班小票";
    document.title = slip.title;
    document.title_font = {slip.font_name, static_cast<double>(slip.font_size), true};
    document.width = slip.width;
    document.lines.push_back((slip.subheading.empty() ? std::string() : slip.subheading + " ") + slip.operator_number +
                             " - 交班小票");
    document.lines.push_back(common::date_text(slip.printed_at) + " " + common::time_text(slip.printed_at));
    const std::string left = "收银机: " + slip.till_number;
    const std::string right = "收银员: " + (slip.cashier_name.empty() ? slip.operator_number : slip.cashier_name);
    const int gap = slip.width - receipt_columns(left) - receipt_columns(right);
    document.lines.push_back(left + std::string(gap > 0 ? static_cast<std::size_t>(gap) : 0, ' ') + right);
    document.lines.push_back(std::string(static_cast<std::size_t>(slip.width > 0 ? slip.width : 0), '-'));
    std::size_t start = 0;
    while (start <= slip.text.size()) {
        const std::size_t end = slip.text.find("\r\n", start);
        document.lines.push_back(slip.text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return document;
}

} // namespace till
