#include "till/posting/return_posting.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/chain.h"
#include "common/documents/posting.h"
#include "common/documents/returnable.h"
#include "common/documents/sales_return.h"
#include "common/documents/stock_in.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/posting_failure.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/member_account.h"
#include "till/posting/posting.h"
#include "till/posting/reversal.h"
#include "till/posting/sale_lookup.h"
#include "till/posting/tender.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::to_number;
using platform::text::zero_tolerance;
using platform::ui::ListModel;

const char* const taken_back_meanwhile = "此销售单的返现或抹零刚刚已被其他退货退回，请在销售单号中按回车重新读取！";
const char* const gifts_changed = "此销售单的赠品刚刚有了变动，请在销售单号中按回车重新读取！";

// What the sale granted of cash-back (collected) and rounding, and what the
// earlier returns of its delivery took back of each; what the sale took from
// a member's stored-value card, whose card, and what the earlier returns
// paid back to it.
struct TakeBackLimits {
    double cashback_granted = 0, rounding_granted = 0;
    double cashback_taken = 0, rounding_taken = 0;
    std::string card_member;
    double card_paid = 0, card_refunded = 0;
    double voucher_paid = 0, voucher_refunded = 0;
    double cashback_left() const { return std::max(0.0, cashback_granted - cashback_taken); }
    double rounding_left() const { return std::max(0.0, rounding_granted - rounding_taken); }
    double card_left() const { return card_member.empty() ? 0.0 : std::max(0.0, card_paid - card_refunded); }
    double voucher_left() const { return std::max(0.0, voucher_paid - voucher_refunded); }
};

const char* const cashback_item = "退销售已返现款";
const char* const rounding_item = "退销售已抹零款";

// One statement (a select of sums, which every engine takes without a
// table): the sale's collected cash-back, settled rounding and receipts from
// a named card, and the take-back rows and card refunds of the refund
// checkouts of its delivery's returns.
std::optional<TakeBackLimits> take_back_limits(Database& db, const std::string& sale, const std::string& delivery) {
    const std::string checkout = common::header_table_of_form(db, "客户结帐");
    const std::string T = common::sql_table(checkout);
    const std::string M = common::sql_table(checkout + "_skxm");
    const std::string R = common::sql_table(common::header_table_of_form(db, "销售退货"));
    const auto of_sale = [&](const std::string& suffix, const char* column, const char* state_column,
                             const char* state) {
        return "(select sum([" + std::string(column) + "]) from " + common::sql_table(checkout + suffix) + " where " +
               common::sql_eq(db, "客户结帐单编号", sale) + " and " + common::sql_eq(db, state_column, state) + ")";
    };
    // The refund checkouts' rows of a money table (M: receivable items, P:
    // payments) meeting `condition`, summed over `amount`.
    const auto of_returns = [&](const std::string& money, const char* amount, const std::string& condition) {
        return "(select sum(" + money + ".[" + amount + "]) from " + T + "," + money + "," + R + " where " + money +
               ".[客户结帐单编号]=" + T + ".[客户结帐单编号] and " + T + ".[货单编号]=" + R + ".[销售退货单编号] and " +
               T + ".[结帐类型]=" + db.literal("销售退货") + " and " + R + ".[销售送货单编号]=" + db.literal(delivery) +
               " and (" + R + ".[状态]=" + db.literal("已处理") + " or " + R + ".[状态]=" + db.literal("已锁定") +
               ") and " + money + "." + condition + ")";
    };
    const auto taken = [&](const char* item) {
        return of_returns(M, "应收金额", common::sql_eq(db, "应收款项", item));
    };
    const std::string P = common::sql_table(checkout + "_tk");
    const std::string receipts = common::sql_table(checkout + "_sk");
    const std::string from_card = " from " + receipts + " where " + common::sql_eq(db, "客户结帐单编号", sale) +
                                  " and " + common::sql_eq(db, "收付方式", card_method) + " and [会员编号]<>" +
                                  db.literal("");
    const std::string from_vouchers = " from " + receipts + " where " + common::sql_eq(db, "客户结帐单编号", sale) +
                                      " and " + common::sql_eq(db, "收付方式", voucher_method);
    platform::db::RecordSet sums =
        db.query("select " + of_sale("_fx", "总返现额", "状态", "已领取") + " as [返现]," +
                 of_sale("_ml", "抹零金额", "结帐状态", "已结帐") + " as [抹零]," + taken(cashback_item) +
                 " as [已退返现]," + taken(rounding_item) + " as [已退抹零],(select sum([收款金额])" + from_card +
                 ") as [储值卡额]," + "(select max([会员编号])" + from_card + ") as [储值卡会员]," +
                 of_returns(P, "付款金额", common::sql_eq(db, "收付方式", card_method)) + " as [已退储值卡]," +
                 "(select sum([收款金额])" + from_vouchers + ") as [代金券额]," +
                 of_returns(P, "付款金额", common::sql_eq(db, "收付方式", voucher_method)) + " as [已退代金券]");
    if (!sums.is_open() || !sums.first()) return std::nullopt;
    TakeBackLimits limits;
    limits.cashback_granted = to_number(sums.text("返现"));
    limits.rounding_granted = to_number(sums.text("抹零"));
    limits.cashback_taken = to_number(sums.text("已退返现"));
    limits.rounding_taken = to_number(sums.text("已退抹零"));
    limits.card_member = sums.text("储值卡会员");
    limits.card_paid = to_number(sums.text("储值卡额"));
    limits.card_refunded = to_number(sums.text("已退储值卡"));
    limits.voucher_paid = to_number(sums.text("代金券额"));
    limits.voucher_refunded = to_number(sums.text("已退代金券"));
    return limits;
}

// 0 <= amount <= most, within the zero tolerance.
bool within(double amount, double most) {
    return platform::text::at_least_zero(amount) && platform::text::at_least_zero(most - amount);
}

bool above_zero(double amount) { return platform::text::above_zero(amount); }

void add_money_row(ListModel& grid, const std::vector<std::pair<const char*, std::string>>& cells) {
    const int row = grid.add_row(std::to_string(grid.row_count() + 1));
    for (const auto& [title, value] : cells) grid.set_cell(row, title, value);
}

// ---- the steps of a return's posting ----------------------------------------------

// What a return proposes to take back of what the sale granted, worked out
// from the sale's record and what is left of its delivery, cash-back and
// rounding: shown to the cashier in the plan, and worked out again under
// the return's locks.
struct Proposal {
    bool asks_cashback = false;   // the cash-back question is asked
    double cashback = 0;          // the cash-back the record says the return takes back
    double rounding = 0;          // the rounding left to take back
    bool operator==(const Proposal& other) const {
        return asks_cashback == other.asks_cashback && money_text(cashback) == money_text(other.cashback) &&
               money_text(rounding) == money_text(other.rounding);
    }
};

// The sale's member records; nullopt when they could not be read (reported).
std::optional<std::vector<MemberPostingRecord>> sale_records(Database& db, const std::string& sale) {
    std::optional<std::vector<MemberPostingRecord>> records = read_member_records(db, sale);
    if (!records) common::report_posting_failure(db, "无法读取会员记录：" + sale);
    return records;
}

// The proposal of a return of `input` under `limits` and the sale's records.
Proposal propose(Database& db, const ReturnInput& input, const TakeBackLimits& limits,
                 const std::vector<MemberPostingRecord>& records) {
    Proposal proposal;
    proposal.asks_cashback = !recorded_sale_member(records).empty() || above_zero(limits.cashback_left());
    if (proposal.asks_cashback)
        proposal.cashback =
            cashback_due(db, records, input.delivery, input.lines, limits.cashback_taken, limits.cashback_left());
    proposal.rounding = limits.rounding_left();
    return proposal;
}

// The answers a return needs before it writes: what of the cash-back and
// the rounding the sale granted is taken back, and the gifts of the sale the
// cashier agreed to take back.
struct ReturnPlan {
    std::string member;   // the member the sale's record names
    double cashback = 0, rounding = 0;
    Proposal shown;   // what the cashier was proposed
    RewardReversalPlan reversal;
};

// Asks the return's questions, before anything opens: the cash-back to take
// back (what the returned lines earned under the member's rules, never more
// than the sale granted less what earlier returns took), the rounding to
// take back, then each gift of the sale offered back. nullopt when the
// return ends there (shown or reported). `checkout_member` is the member
// the sale's checkout names; the rewards undone are those of the member
// the sale's record names.
std::optional<ReturnPlan> ask_return_questions(Database& db, const ReturnInput& input,
                                               const std::string& checkout_member) {
    const std::string& sale = input.sale;
    const std::string& delivery = input.delivery;
    const std::optional<std::vector<MemberPostingRecord>> records = sale_records(db, sale);
    if (!records) return std::nullopt;
    // Nothing is asked of a return that would keep the points its goods earned.
    if (const std::optional<bool> unrecorded = member_sale_unrecorded(db, checkout_member, *records);
        !unrecorded || *unrecorded) {
        if (unrecorded) common::show_message(unrecorded_member_sale_message, common::message_warning);
        return std::nullopt;
    }
    const std::optional<TakeBackLimits> limits = take_back_limits(db, sale, delivery);
    if (!limits) {
        common::report_posting_failure(db, "无法读取销售单的返现和抹零：" + sale);
        return std::nullopt;
    }
    ReturnPlan plan;
    plan.member = recorded_sale_member(*records);
    plan.shown = propose(db, input, *limits, *records);
    if (plan.shown.asks_cashback) {
        const double due = plan.shown.cashback;
        const std::optional<double> typed = platform::ui::prompter().input_number(
            "销售单已返现：" + money_text(limits->cashback_granted) + "\r\n退货单应返现：" + money_text(due) +
                "\r\n请输入实际应退回返现额：",
            "当前销售单返现额信息：", money_text(due));
        plan.cashback = typed ? *typed : due;
        if (!within(plan.cashback, limits->cashback_left())) {
            common::show_message("实际应退回返现额必须在0到" + money_text(limits->cashback_left()) +
                                     "之间，请重新输入！",
                                 common::message_warning);
            return std::nullopt;
        }
    }
    if (above_zero(plan.shown.rounding)) {
        const double left = plan.shown.rounding;
        const std::optional<double> typed = platform::ui::prompter().input_number(
            "销售单已抹零：" + money_text(limits->rounding_granted) + "\r\n退货单应抹零：" + money_text(left) +
                "\r\n请输入实际应退回抹零额：",
            "当前销售单抹零额信息：", money_text(left));
        plan.rounding = typed ? *typed : left;
        if (!within(plan.rounding, left)) {
            common::show_message("实际应退回抹零额必须在0到" + money_text(left) + "之间，请重新输入！",
                                 common::message_warning);
            return std::nullopt;
        }
    }
    plan.reversal = plan_reward_reversal(db, plan.member, sale, input.lines);
    if (plan.reversal.failed) return std::nullopt;
    return plan;
}

// What the writes of a return share: the sale it takes back, where its
// goods go, who posts it, its total and its reserved numbers.
struct ReturnDocuments {
    const sale_lookup::SaleRow& sale_row;
    const std::string& delivery;
    const std::string& member;
    const std::string& warehouse;
    const std::string& login;
    double total;
    const common::ReservedNumbers& reserved;
};

// The return with its lines, its log row (added to `log`), and its goods
// back: into stock by a stock-in, or off the sale's stock-out still pending.
bool write_return_documents(Database& db, const ReturnInput& input, const ReturnDocuments& documents,
                            const common::returnable::PendingStockOut& pending, common::InsertBatch& log,
                            ReturnPosting& stored) {
    const sale_lookup::SaleRow& sale_row = documents.sale_row;
    common::SalesReturnRecord header;
    header.销售退货单编号 = documents.reserved.numbers.at("销售退货");
    header.reserved_group_serial = documents.reserved.group_serials.at("销售退货");
    header.状态 = locked_status;
    header.客户编号 = sale_row.客户编号;
    header.客户名称 = sale_row.客户名称;
    header.电话 = sale_row.电话;
    header.联系人 = sale_row.联系人;
    header.业务员 = sale_row.业务员;
    header.退货日期 = input.date;
    header.备注 = documents.member;
    header.销售送货单编号 = documents.delivery;
    header.组码 = sale_row.组码;
    header.退货总额 = documents.total;
    header.操作员 = documents.login;
    if (!common::save_sales_return(db, header, input.lines, false, "折扣", true)) return false;
    stored.return_number = header.销售退货单编号;
    common::add_operation_log(db, log, sale_row.客户编号, "销售退货", "销售退货单编号：" + stored.return_number);

    common::StockInRecord stock_in = common::chain::stock_in_of_return({.return_number = stored.return_number,
                                                                        .customer = sale_row.客户编号,
                                                                        .warehouse = documents.warehouse,
                                                                        .date = input.date,
                                                                        .clerk = documents.login});
    stock_in.入库单编号 = documents.reserved.numbers.at("商品入库");
    std::vector<common::StockInLine> lines;
    const ListModel& grid = input.lines;
    for (int row = 0; row < grid.row_count(); ++row) {
        const auto cell = [&](const char* title) { return grid.cell(row, title); };
        common::StockInLine& line = lines.emplace_back();
        line.商品编号 = cell("商品编号");
        line.商品名称 = cell("商品名称");
        line.数量 = to_number(cell("数量"));
        line.单位 = cell("单位");
        line.包装规格 = cell("包装规格");
        line.规格编号 = cell("规格编号");
        line.产品批号 = cell("产品批号");
        line.生产日期 = cell("生产日期");
        line.有效期至 = cell("有效期至");
        line.条形码 = cell("条形码");
    }
    if (!common::returnable::book_returned_goods(db, pending, stock_in, std::move(lines),
                                                 "销售退货 " + sale_row.客户编号))
        return false;
    stored.stock_in_number = stock_in.入库单编号;
    return true;
}

// What the sale took from a member's card goes back to that card first, as
// far as earlier returns have not paid it back already (read under the
// locks on the delivery and the checkout), onto the member's account
// locked before the stock rows, as the pay locks it. A member gone
// meanwhile, or one the account refuses the card to (locked or run out),
// is paid back in cash, the cashier told why.
double card_refund_due(const TakeBackLimits& now, double total) {
    const double due = std::min(total, now.card_left());
    return above_zero(due) ? to_number(money_text(due)) : 0.0;
}

void refund_to_card(MemberAccounts& accounts, const TakeBackLimits& now, double total, ReturnPosting& stored) {
    const double card_refund = card_refund_due(now, total);
    if (!above_zero(card_refund)) return;
    MemberAccount* account = accounts.find(now.card_member);
    if (!account) return;
    if (!account->credit_card(card_refund)) {
        stored.card_refused = account->spend_refusal(common::now_local()) + "储值卡(" + now.card_member + ")应退的" +
                              money_text(card_refund) + "元以现金退回。";
        return;
    }
    stored.card_member = now.card_member;
    stored.card_refund = card_refund;
}

// The refund checkout's four money grids.
struct RefundMoney {
    ListModel 应收框, 实收框, 应付框, 实付框;
    RefundMoney() {
        sale_lookup::set_columns(应收框, {"应收款项", "应收金额", "摘要", "结转状态"});
        sale_lookup::set_columns(实收框, {"收款日期", "收款金额", "收付方式", "摘要", "结转状态"});
        sale_lookup::set_columns(应付框, {"应付款项", "应付金额", "摘要", "结转状态"});
        sale_lookup::set_columns(实付框, {"付款日期", "付款金额", "收付方式", "摘要", "结转状态", "会员编号"});
    }
    void clear() {
        for (ListModel* grid : {&应收框, &实收框, &应付框, &实付框}) grid->clear_rows();
    }
};

// The refund: the goods paid back (to the card, as vouchers, and the rest);
// the cash-back and the rounding the sale granted taken back in cash. After
// the card, the sale's voucher part goes back as vouchers, as far as
// earlier returns have not paid it back already; the rest by the sale's own
// method, in cash where that was the card, vouchers or a combined payment.
// Each part is its own refund row, so that the hand-over counts as cash
// only what leaves the drawer.
void fill_refund_money(RefundMoney& money, const TakeBackLimits& now, const ReturnDocuments& documents,
                       const common::DateTime& date, const std::string& sale, const ReturnPlan& plan,
                       ReturnPosting& stored) {
    const double total = documents.total;
    const double after_card = total - stored.card_refund;
    const double voucher_refund = std::min(after_card, now.voucher_left());
    if (above_zero(voucher_refund)) stored.voucher_refund = to_number(money_text(voucher_refund));
    const double rest = after_card - stored.voucher_refund;
    const std::string& sale_method = documents.sale_row.结帐方式;
    const bool by_parts = sale_method == card_method || sale_method == voucher_method || sale_method == "联合结帐" ||
                          above_zero(now.card_paid) || above_zero(now.voucher_paid);
    const std::string rest_method = by_parts ? cash_method : sale_method;

    const std::string return_summary = "销售退货单编号：" + stored.return_number;
    const std::string sale_summary = "销售结帐单编号：" + sale;
    const std::string day = common::sql_date_text(date);
    add_money_row(money.应付框, {{"应付款项", "退货货款"}, {"应付金额", money_text(total)}, {"摘要", return_summary}});
    if (stored.card_refund > 0)
        add_money_row(money.实付框, {{"付款日期", day},
                                     {"付款金额", money_text(stored.card_refund)},
                                     {"收付方式", card_method},
                                     {"摘要", return_summary},
                                     {"会员编号", stored.card_member}});
    if (stored.voucher_refund > 0)
        add_money_row(money.实付框, {{"付款日期", day},
                                     {"付款金额", money_text(stored.voucher_refund)},
                                     {"收付方式", voucher_method},
                                     {"摘要", return_summary}});
    if ((stored.card_refund <= 0 && stored.voucher_refund <= 0) || above_zero(rest))
        add_money_row(
            money.实付框,
            {{"付款日期", day}, {"付款金额", money_text(rest)}, {"收付方式", rest_method}, {"摘要", return_summary}});
    for (const auto& [item, amount] : {std::pair<const char*, double>{cashback_item, plan.cashback},
                                       std::pair<const char*, double>{rounding_item, plan.rounding}}) {
        if (std::fabs(amount) <= zero_tolerance) continue;
        add_money_row(money.应收框, {{"应收款项", item}, {"应收金额", money_text(amount)}, {"摘要", sale_summary}});
        add_money_row(
            money.实收框,
            {{"收款日期", day}, {"收款金额", money_text(amount)}, {"收付方式", "现金"}, {"摘要", sale_summary}});
    }
}

// The refund checkout under its reserved number, settled and locked with
// the return at once, and its log row: the log rows of the return and of
// the checkout go in together.
bool write_refund_checkout(Database& db, const ReturnInput& input, const ReturnDocuments& documents,
                           const RefundMoney& money, common::InsertBatch& log, ReturnPosting& stored) {
    const sale_lookup::SaleRow& sale_row = documents.sale_row;
    common::chain::CheckoutOf checkout;
    checkout.number = documents.reserved.numbers.at("客户结帐");
    checkout.document_number = stored.return_number;
    checkout.sale = false;
    checkout.party = common::chain::party_of(sale_row);
    checkout.date = input.date;
    checkout.settled_by = documents.login;
    // The returned lines carry their per-unit other amount under 折扣.
    checkout.other_column = "折扣";
    checkout.other_per_unit = true;
    checkout.mode = common::post_mode;
    checkout.document_status = locked_status;
    const common::chain::CheckoutOf::Money rows{money.应收框,
                                                money.实收框,
                                                money.应付框,
                                                money.实付框,
                                                sale_row.结帐方式,
                                                money_text(column_total(money.应收框, "应收金额")),
                                                money_text(column_total(money.实收框, "收款金额")),
                                                money_text(column_total(money.应付框, "应付金额")),
                                                money_text(column_total(money.实付框, "付款金额")),
                                                {}};
    checkout.money = &rows;
    if (!common::chain::save_checkout_of(db, checkout, input.lines, &stored.checkout_number)) return false;
    common::add_operation_log(db, log, sale_row.客户编号, "修改客户结帐", "客户结帐单编号：" + stored.checkout_number);
    return log.write(db);
}

} // namespace

std::optional<std::string> check_return_lines(Database& db, const std::string& delivery, const ListModel& grid,
                                              std::map<std::string, common::returnable::LineLeft>* left_before) {
    for (int row = 0; row < grid.row_count(); ++row) {
        const std::optional<double> quantity = sale_lookup::strict_number(grid.cell(row, "数量"));
        if (!quantity || *quantity <= zero_tolerance)
            return "商品[" + grid.cell(row, "商品编号") + "]的退货数量必须是大于零的数字！";
    }
    const std::optional<std::map<std::string, common::returnable::LineLeft>> left =
        common::returnable::lines_left(db, delivery);
    if (!left) {
        common::report_posting_failure(db, "无法读取销售送货单：" + delivery);
        return std::string();
    }
    if (left_before) *left_before = *left;
    const std::optional<common::returnable::OverReturn> over = common::returnable::first_over_refund(*left, grid);
    if (!over) return std::nullopt;
    const std::string item = common::returnable::item_of_key(over->key);
    if (over->money) return "商品[" + item + "]的退货金额超过了销售金额，请重新核对！";
    if (sale_lookup::delivery_has_return(db, delivery)) return std::string(already_returned_message);
    return "商品[" + item + "]的退货数量超过了销售数量，请重新核对！";
}

ReturnPosting post_return(Database& db, ReturnInput& input, std::string& refusal) {
    const std::string& sale = input.sale;
    const std::string& delivery = input.delivery;
    const double total = input.total;
    // Empty while the sale's stock-out is pending: one that leaves meanwhile
    // took the goods from its warehouse (looked up under the locks).
    std::string warehouse = input.warehouse;
    const sale_lookup::SaleRow& sale_row = input.sale_row;
    const std::string login = common::read_current_user();
    const std::string checkout_table = common::header_table_of_form(db, "客户结帐");

    common::Posting posting;
    posting.what = "销售退货";
    // The questions, all before anything opens.
    common::PlanStep<ReturnPlan> plan;
    plan.ask_in(posting, [&] { return ask_return_questions(db, input, sale_row.会员编号); });
    // The return's, its stock-in's and its refund checkout's numbers, with
    // the return's group serial, reserved apart before the transaction: no
    // other till's pay waits on these serial rows while the return writes.
    // The stock-in's is reserved whatever the goods come off (a stock-out
    // still pending may leave meanwhile); it goes unused when none is
    // written.
    common::ReservedNumbers reserved;
    common::KeptNumbers no_screen;
    common::KeptNumbers& kept = input.kept != nullptr ? *input.kept : no_screen;
    if (kept.about() != sale) kept.forget(); // another sale's return is no business of this one
    const auto return_number = [&] {
        const auto found = reserved.numbers.find("销售退货");
        return found == reserved.numbers.end() ? std::string() : found->second;
    };
    posting.numbers = common::NumbersStep(
        kept, sale, reserved,
        [&](bool kept_in_place) {
            if (!kept_in_place)
                reserved = common::reserve_numbers_apart(db, {"销售退货", "商品入库", "客户结帐"},
                                                         {{"销售退货", sale_row.组码}});
            return reserved.ok;
        },
        // A commit answered with a lost link: the return is stored when a
        // return is under the number its numbers step reserved, which no
        // other posting can store. Stored, it is done, and is not posted again.
        [&] { return common::stored_document(db, "销售退货", "销售退货单编号", return_number()); });

    // ---- everything written, in one transaction
    const ListModel gifts_before = input.gifts;
    ReturnPosting stored;
    RefundMoney money;
    std::optional<TakeBackLimits> now;
    // The sale's member records as read under the locks: the proposal is
    // checked and the reversal made from the same.
    std::optional<std::vector<MemberPostingRecord>> records;
    common::returnable::PendingStockOut pending;
    common::HeldStock gift_rows;
    MemberAccounts accounts(db);
    // What was left of the delivery's lines before this return, as read
    // under the locks.
    std::map<std::string, common::returnable::LineLeft> left_before;
    common::InsertBatch log("list_log");
    posting.locks = [&] {
        // Every return of the delivery, the back office's too, waits here
        // first (after the delivery's order, whose stock-out link a return
        // that empties the pending stock-out clears); then returns and gift
        // redemptions of one sale wait for each other, so two clerks never
        // both take what is left of it: the checks run again under the locks.
        if (!common::returnable::lock_order_and_delivery(db, delivery)) {
            common::report_posting_failure(db, "无法锁定销售送货单：" + delivery);
            return false;
        }
        pending = common::returnable::lock_pending_stock_out(db, delivery);
        if (!pending.ok) return false;
        platform::db::RecordSet locked = common::lock_query(db, common::LockRank::checkout,
                                                            "select [状态] from " + common::sql_table(checkout_table) +
                                                                " where " + common::sql_eq(db, "客户结帐单编号", sale));
        if (!locked.is_open()) {
            common::report_posting_failure(db, "无法锁定客户结帐单：" + sale);
            return false;
        }
        return true;
    };
    posting.recheck = [&] {
        if (const std::optional<std::string> refused = check_return_lines(db, delivery, input.lines, &left_before)) {
            refusal = *refused;
            return false;
        }
        // A stock-out that left meanwhile took the goods from its warehouse.
        if (!pending.pending() && warehouse.empty()) warehouse = sale_lookup::sale_warehouse(db, delivery);
        if (!pending.pending() && warehouse.empty()) {
            refusal = no_stock_out_message;
            return false;
        }
        const auto issued = issued_gift_lines(db, sale);
        if (!issued) {
            common::report_posting_failure(db, "无法读取销售单的赠品：" + sale);
            return false;
        }
        if (*issued != *plan->reversal.issued_lines) {
            refusal = gifts_changed;
            return false;
        }
        // A return of the same sale posted meanwhile may have taken the
        // cash-back or the rounding back already, or left lines that no
        // longer earn the cash-back: what the cashier was proposed is worked
        // out again from the record and what is left now, and must still be
        // what it was.
        now = take_back_limits(db, sale, delivery);
        if (!now) {
            common::report_posting_failure(db, "无法读取销售单的返现和抹零：" + sale);
            return false;
        }
        records = sale_records(db, sale);
        if (!records) return false;
        if (!(propose(db, input, *now, *records) == plan->shown) || !within(plan->cashback, now->cashback_left()) ||
            !within(plan->rounding, now->rounding_left())) {
            refusal = taken_back_meanwhile;
            return false;
        }
        return true;
    };
    posting.writes = [&] {
        // The members' accounts, the card's among them, each locked once,
        // rank before every stock row: locked first. Then the documents,
        // which take the returned goods back into stock, and the stock rows
        // of the gifts taken back, moved by the reversal below.
        if (!lock_return_accounts(accounts, plan->reversal,
                                  above_zero(card_refund_due(*now, total)) ? now->card_member : std::string()))
            return false;
        const ReturnDocuments documents{sale_row, delivery, plan->member, warehouse, login, total, reserved};
        if (!write_return_documents(db, input, documents, pending, log, stored)) return false;
        if (!lock_reversal_gift_stock(db, plan->reversal, gift_rows)) return false;
        accounts.set_record(member_record_return, stored.return_number, sale);
        refund_to_card(accounts, *now, total, stored);
        fill_refund_money(money, *now, documents, input.date, sale, *plan, stored);
        if (!check_refund_money(db, sale, delivery, {money.应收框, money.实收框, money.应付框, money.实付框}))
            return false;
        if (!write_refund_checkout(db, input, documents, money, log, stored)) return false;
        // Whether the sale is returned in full with this return: what was
        // left under the locks less its lines.
        std::map<std::string, double> left;
        for (const auto& [key, line] : left_before) left[key] = line.quantity;
        for (int row = 0; row < input.lines.row_count(); ++row)
            left[common::returnable::line_key(input.lines, row)] -= to_number(input.lines.cell(row, "数量"));
        const ReturnedPart part{total, !sale_lookup::anything_left(left), plan->cashback};
        return apply_reward_reversal(db, plan->reversal, part, *records, input.gifts, gift_rows, accounts) &&
               accounts.write();
    };
    // Found stored by an earlier attempt: its numbers are what is known of it.
    posting.stored_earlier = [&] {
        stored.return_number = return_number();
        stored.checkout_number = reserved.numbers.count("客户结帐") ? reserved.numbers.at("客户结帐") : std::string();
    };
    // A try the server ended as a deadlock victim starts again from here.
    posting.put_back = [&] {
        stored = {};
        pending = {};
        gift_rows = {};
        accounts.clear();
        money.clear();
        left_before.clear();
        log = common::InsertBatch("list_log");
        input.gifts = gifts_before;
        refusal.clear();
    };
    const bool ok = common::run_posting(db, posting);

    if (!ok) {
        input.gifts = gifts_before;
        return {};
    }
    stored.ok = true;
    stored.net_refund = column_total(money.实付框, "付款金额") - column_total(money.实收框, "收款金额");
    stored.cash_refund = to_number(money_text(stored.net_refund - stored.card_refund - stored.voucher_refund));
    stored.cashback_due = plan->shown.cashback;
    stored.member = plan->member;
    return stored;
}

} // namespace till
