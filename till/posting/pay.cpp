#include "till/posting/pay.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/checkout.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/writing.h"
#include "common/grid_loader.h"
#include "common/held_messages.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/files/ini_file.h"
#include "platform/text/text.h"
#include "till/checkout/held_sales.h"
#include "till/checkout/member_account.h"
#include "till/checkout/payment.h"
#include "till/checkout/receipt.h"
#include "till/checkout/till_settings.h"
#include "till/posting/tender.h"

#include <cmath>

namespace till {

using common::save_rounding_record;

namespace {

using platform::text::money_text;
using platform::text::to_number;
using platform::text::zero_tolerance;
using platform::ui::ListModel;

constexpr const char* receivable_prefix = "销售送货单编号：";
constexpr const char* sale_prefix = "销售结帐单编号：";
constexpr const char* cashback_prefix = "客户结帐单编号：";

void add_receipt(SaleScreen& screen, const std::string& method, const std::string& amount) {
    ListModel& grid = screen.实收框;
    const int row = grid.add_row(std::to_string(grid.row_count() + 1));
    grid.set_cell(row, "收款日期", screen.销售日期);
    grid.set_cell(row, "收付方式", method);
    grid.set_cell(row, "收款金额", amount);
    grid.set_cell(row, "摘要", sale_prefix + screen.单据编号);
    // The card a receipt was taken from, for the refund of a return.
    if (method == card_method && member_attached(screen)) grid.set_cell(row, "会员编号", screen.会员编号);
}

void add_payable(SaleScreen& screen, const std::string& item, const std::string& amount, const std::string& summary) {
    ListModel& grid = screen.应付框;
    const int row = grid.add_row(std::to_string(grid.row_count() + 1));
    grid.set_cell(row, "应付款项", item);
    grid.set_cell(row, "应付金额", amount);
    grid.set_cell(row, "摘要", summary);
}

void add_cash_payment(SaleScreen& screen, const std::string& amount, const std::string& summary) {
    ListModel& grid = screen.实付框;
    const int row = grid.add_row(std::to_string(grid.row_count() + 1));
    grid.set_cell(row, "付款日期", screen.销售日期);
    grid.set_cell(row, "收付方式", "现金");
    grid.set_cell(row, "付款金额", amount);
    grid.set_cell(row, "摘要", summary);
}

} // namespace

// ---- the money grids --------------------------------------------------------------

void load_checkout_money_grids(SaleScreen& screen, Database& db) {
    ListModel* const grids[] = {&screen.实收框, &screen.应收框, &screen.实付框, &screen.应付框};
    if (screen.editing_existing_sale == 1) {
        const std::string table = common::header_table_of_form(db, checkout_form);
        const char* const suffixes[] = {"_sk", "_skxm", "_tk", "_tkxm"};
        for (int i = 0; i < 4; ++i) {
            const std::string money_table = table + suffixes[i];
            common::load_grid_from_sql(db, *grids[i],
                                       "select * from " + common::sql_table(money_table) + " where " +
                                           common::sql_eq(db, "客户结帐单编号", screen.单据编号));
        }
    } else {
        for (ListModel* grid : grids) grid->clear_rows();
    }
    refresh_checkout_totals(screen);
}

void refresh_checkout_totals(SaleScreen& screen) {
    fill_receivable_rows(screen, screen.单据编号);
    sum_money_grids(screen);
}

void fill_receivable_rows(SaleScreen& screen, const std::string& document_number) {
    const ListModel& sale = screen.销售商品列表框1;
    if (sale.row_count() == 0) return;
    const std::string total = money_text(column_total(sale, "金额"));
    const std::string summary = receivable_prefix + document_number;
    ListModel& grid = screen.应收框;
    for (int row = 0; row < grid.row_count(); ++row) {
        if (grid.cell(row, "应收款项") != "销售货款") continue;
        grid.set_cell(row, "应收金额", total);
        grid.set_cell(row, "摘要", summary);
        return;
    }
    const int row = grid.add_row(std::to_string(grid.row_count() + 1));
    grid.set_cell(row, "应收款项", "销售货款");
    grid.set_cell(row, "应收金额", total);
    grid.set_cell(row, "摘要", summary);
}

void sum_money_grids(SaleScreen& screen) {
    PaymentState& payment = screen.payment;
    payment.receivable_total = money_text(column_total(screen.应收框, "应收金额"));
    payment.received_total = money_text(column_total(screen.实收框, "收款金额"));
    payment.payable_total = money_text(column_total(screen.应付框, "应付金额"));
    payment.paid_total = money_text(column_total(screen.实付框, "付款金额"));
}

void add_member_cashback_rows(SaleScreen& screen, double amount) {
    if (screen.销售商品列表框1.row_count() == 0) return;
    if (std::fabs(amount) <= zero_tolerance) return;
    const std::string summary = cashback_prefix + screen.单据编号;
    add_payable(screen, "销售返现", money_text(amount), summary);
    add_cash_payment(screen, money_text(amount), summary);
}

void add_rounding_rows(SaleScreen& screen) {
    const double rounding = to_number(screen.payment.rounding_amount);
    if (std::fabs(rounding) <= zero_tolerance) return;
    const std::string summary = sale_prefix + screen.单据编号;
    add_receipt(screen, "现金", stored_money(rounding));
    add_payable(screen, "销售抹零", money_text(rounding), summary);
    add_cash_payment(screen, money_text(rounding), summary);
}

bool debit_member_card(const PaymentState& payment, MemberAccount& account) {
    // The card part of the tender the window checked, the very amount its
    // 储值卡 row books; nothing without one (the money check refuses that).
    if (!payment.tender) return true;
    // The account, locked for the sale, refuses a card locked or run out
    // since the member was attached, and a part the balance no longer holds:
    // the sale stays on screen with nothing written.
    return account.debit_card(payment.tender->card);
}

// ---- storing the paid sale ----------------------------------------------------------

PayScreenState PayScreenState::of(const SaleScreen& screen) {
    PayScreenState state;
    state.应收框 = screen.应收框;
    state.实收框 = screen.实收框;
    state.应付框 = screen.应付框;
    state.实付框 = screen.实付框;
    state.赠品列表框1 = screen.赠品列表框1;
    state.赠品领取列表框1 = screen.赠品领取列表框1;
    state.payment = screen.payment;
    state.单据编号 = screen.单据编号;
    state.editing_existing_sale = screen.editing_existing_sale;
    state.销售会员返现 = screen.销售会员返现;
    return state;
}

void PayScreenState::restore(SaleScreen& screen) const {
    screen.应收框 = 应收框;
    screen.实收框 = 实收框;
    screen.应付框 = 应付框;
    screen.实付框 = 实付框;
    screen.赠品列表框1 = 赠品列表框1;
    screen.赠品领取列表框1 = 赠品领取列表框1;
    screen.payment = payment;
    // A resumed sale the pay found deleted or paid elsewhere is a new sale
    // now (keep_lost_held_sale_as_new): it keeps the number it previews.
    if (screen.editing_existing_sale == editing_existing_sale) screen.单据编号 = 单据编号;
    screen.销售会员返现 = 销售会员返现;
}

namespace {

// The writes of the sale, inside the posting's transaction, in one order
// for every sale: the goods documents, the member's rewards, the checkout
// with its money rows, the rounding record and the cash-back collection,
// and the stock rows last. The stock rows are the rows other tills selling
// the same goods wait for, so they are locked after every other row the
// sale holds (the checkout's, the member's: they rank before the stock
// rows), in one statement by [ID] on every till, and held only for their
// update, the ledger rows and the commit. A sale that tries a gift locks
// the gifts' goods rows in that same statement and their gift rows in the
// next, and takes the gifts out with its lines: the gifts were picked from
// their rows read before the transaction, and their issues and the
// member's account written before the locks; under the locks the pick is
// only checked. When the rows locked pick otherwise (another till took the
// last of a gift meanwhile), `pick_again` is set and the sale fails, to be
// tried again with the gifts picked under the locks, and their issues and
// the member's account written there.
bool store_sale(SaleScreen& screen, Database& db, PaidSale& paid, const SaleGiftRules& gift_rules, bool& pick_again) {
    apply_posting_result(screen, paid.posting);
    fill_receivable_rows(screen, paid.posting.delivery_number);
    book_tender(screen);
    const bool member = member_attached(screen);
    common::InsertBatch log("list_log");
    common::StockOutRecord stock_out; // written with the goods documents, its stock taken out last
    if (!write_sale_goods_documents(screen, db, common::post_mode, paid.posting, log, stock_out)) return false;
    // The rewards decide the cash-back before the money rows are booked, so
    // that the rows paid out are the cash-back the member is recorded to
    // have collected; they count the sale's full receivable.
    const PaymentState confirmed = screen.payment;
    sum_money_grids(screen);
    const auto book_checkout = [&](double cashback) {
        if (member) add_member_cashback_rows(screen, cashback);
        add_rounding_rows(screen);
        sum_money_grids(screen);
        return check_sale_money(db, screen, confirmed) &&
               write_sale_checkout(screen, db, common::post_mode, paid.posting, log) &&
               save_rounding_record(db, paid.posting.checkout_number, screen.payment.rounding_amount) &&
               record_member_cashback(screen, db, cashback, paid.posting.delivery_number);
    };

    // The member's row first, as it ranks before every stock row: the card
    // is debited on it before the points. Then which gifts the sale tries
    // and its cash-back, from the rules and the lines alone.
    SaleRewards rewards(screen, db, gift_rules, pick_again);
    if (!rewards.lock_member()) return rewards.failed();
    if (MemberAccount* account = rewards.account(); account && !debit_member_card(confirmed, *account))
        return rewards.failed();
    rewards.earn_points();
    rewards.decide();
    const std::vector<common::StockKey> gifts = rewards.gifts_to_try();
    if (gifts.empty()) {
        // No gift to try: the member's account, the checkout, then the
        // lines' stock rows locked last.
        if (!rewards.hand_out_gifts() || !rewards.write_member() || !book_checkout(rewards.result().cashback))
            return rewards.failed();
        if (!common::take_sale_stock_out(db, stock_out, screen.销售商品列表框1)) return rewards.failed();
    } else {
        // A gift to try: picked before the locks, its issues and the
        // member's account are written now; then the checkout, and the
        // stock rows with the gifts'.
        const bool picked = rewards.pick_before_locks();
        if (picked && (!rewards.hand_out_gifts() || !rewards.write_member())) return rewards.failed();
        if (!book_checkout(rewards.result().cashback)) return rewards.failed();
        // The gifts' own rows are found before the lines' rows are locked,
        // which are then held one statement fewer.
        if (!rewards.find_gift_rows()) return rewards.failed();
        const common::FurtherStock further{gifts, [&](common::HeldStock& goods, common::InsertBatch& ledger) {
                                               return rewards.take_gifts_out(goods, ledger);
                                           }};
        if (!common::take_sale_stock_out(db, stock_out, screen.销售商品列表框1, &further)) {
            pick_again = rewards.decided_again();
            return rewards.failed();
        }
    }
    paid.rewards = rewards.result();
    paid.rewards.ok = true;
    return true;
}

} // namespace

PaidSale store_paid_sale(SaleScreen& screen, Database& db) {
    if (refuse_incomplete_sale(screen, db) || !settle_kept_park(screen, db)) return {};
    common::HeldMessages held; // shown once the transaction has ended
    // The numbers come first, so that every money row below is booked once,
    // under the number it is stored with. They are reserved and committed
    // before the sale's transaction begins, so that no other till waits for
    // this sale's posting to take its own: a sale that fails below leaves
    // its numbers unused.
    PaidSale paid;
    PayScreenState before;
    SaleGiftRules gift_rules;
    common::Posting pay;
    pay.what = "销售付款";
    pay.numbers = common::NumbersStep(
        screen.kept_numbers, {}, paid.posting,
        [&](bool kept) {
            // The gift issues the sale can hand out take their numbers with
            // the sale's, so that none is drawn inside the sale's transaction.
            gift_rules = read_sale_gift_rules(screen, db);
            if (!kept) paid.posting = reserve_sale_numbers_apart(screen, db, gift_rules.issue_forms());
            gift_rules.take_numbers(paid.posting.further_numbers);
            before = PayScreenState::of(screen);
            return paid.posting.ok;
        },
        // A commit answered with a lost link: the sale is stored when its
        // checkout is, settled, under the number the numbers step gave it (a
        // new sale's is its own; a resumed sale's was held, not settled).
        // Stored, the sale is done and goes on to its receipt and a new
        // sale, instead of being paid again under new numbers.
        [&] { return sale_stored(screen, db, paid.posting, common::post_mode); });
    // Found paid by an earlier attempt: the screen shows what it was stored as.
    pay.stored_earlier = [&] { apply_posting_result(screen, paid.posting); };
    // The locks step: a resumed sale's held checkout, which must still be
    // held (the same held sale open on two screens is paid once). The
    // stock rows are locked at the end of the writes (store_sale): on
    // purpose, as the shared-goods tills bench shows (eight tills' pays
    // waited twice as long with them locked here).
    // A resumed sale must also still be as resuming saw it (its stamp).
    HeldSaleFound found = HeldSaleFound::held;
    pay.locks = [&] { return lock_resumed_checkout(screen, db, &found); };
    // A sale whose gifts, picked before the locks, were no longer held
    // under them is tried once more, picking them under the locks; inside a
    // caller's transaction it picks them there from the start.
    bool pick_again = db.in_transaction();
    pay.writes = [&] { return store_sale(screen, db, paid, gift_rules, pick_again); };
    pay.decide_again = [&] { return pick_again; };
    // A transaction the server ended to break a deadlock is tried again with
    // the sale as it was; the cashier hears of it only when every try failed.
    pay.put_back = [&] {
        before.restore(screen);
        paid.rewards = {};
    };
    if (!common::run_posting(db, pay)) {
        // Deleted or paid at another till: the goods can still be sold.
        keep_lost_held_sale_as_new(screen, db, found);
        return {};
    }
    paid.ok = true;
    return paid;
}

// ---- after the sale is stored ------------------------------------------------------

std::string customer_display_text(const SaleScreen& screen) {
    const ListModel& sale = screen.销售商品列表框1;
    const std::string price = money_text(to_number(sale.cell(sale.row_count() - 1, "单价")));
    return price + ";" + screen.合计金额 + ";" + screen.payment.tendered_amount + ";" + screen.payment.change_amount;
}

bool stock_out_print_enabled() {
    const double setting = to_number(platform::files::ini_read(sysset_path(), "possale", "printchuku", "0"));
    return std::fabs(setting - 1) <= zero_tolerance;
}

void finish_paid_sale(SaleScreen& screen, Database& db, const PaidSale& paid, ReceiptDevices& devices) {
    send_to_customer_display(customer_display_text(screen));
    print_checkout_receipt(screen, db, devices);
    if (stock_out_print_enabled())
        devices.print_form(platform::db::publish_connection(db), "商品出库", paid.posting.stock_out_number);
    show_last_sale_summary(screen);
    start_new_sale(screen, db);
    // The cash-back just handed over stays in view with the gifts to
    // collect, as the payment-info popup shows it.
    if (paid.rewards.cashback > zero_tolerance) screen.销售会员返现 = cashback_label(paid.rewards.cashback);
}

} // namespace till
