// The steps of the pay command that need no display: the four money grids
// of the checkout (应收框, 实收框, 应付框, 实付框) and their totals, the
// member's cash-back rows and stored-value debit, the rounding rows and the
// rounding record, the storing of a paid sale in one transaction, and what
// follows once it is stored (customer display, receipt, stock-out print,
// last-sale summary, new sale). The command itself, with the payment window
// and the payment-info popup, is in ui/pay_command.h.
//
// Summary texts of the money rows:
//   receivable row 销售货款                          "销售送货单编号：" + delivery number
//   receipts, and the payable and payment of a rounding  "销售结帐单编号：" + checkout number
//   payable and payment of the member's cash-back        "客户结帐单编号：" + checkout number
// While the payment window is open the rows show the number on the screen
// (单据编号, a preview for a new sale); the pay books them once, after the
// sale's numbers are reserved, under the numbers they are stored with.
#pragma once

#include "platform/ui/core/list_model.h"
#include "till/checkout/sale_screen.h"
#include "till/posting/member_rewards.h"
#include "till/posting/posting.h"

#include <string>

namespace till {

class ReceiptDevices;

using platform::db::Database;

// ---- the money grids --------------------------------------------------------------

// A resumed sale (editing_existing_sale 1) gets the money rows stored with
// its checkout; a new sale starts from empty grids, since the number on the
// screen is only a preview that another till may already have stored rows
// under. Then refresh_checkout_totals.
void load_checkout_money_grids(SaleScreen& screen, Database& db);

// fill_receivable_rows with 单据编号, then sum_money_grids.
void refresh_checkout_totals(SaleScreen& screen);

// Puts the sale total (column sum of 金额, 2 decimals) into the first 销售货款
// row of 应收框, or appends one; its 摘要 names `document_number`. Nothing
// for a sale without lines.
void fill_receivable_rows(SaleScreen& screen, const std::string& document_number);

// The four totals of PaymentState from the column sums of 应收金额, 收款金额,
// 应付金额 and 付款金额, 2 decimals.
void sum_money_grids(SaleScreen& screen);

// The member's cash-back, as the rewards decided it (decide_rewards), as the
// payable 销售返现 and a 现金 payment; nothing when it is zero.
void add_member_cashback_rows(SaleScreen& screen, double amount);

// A rounding above the zero tolerance: received in 现金 on top of the lowered receivable,
// and paid back as the payable 销售抹零 with its 现金 payment.
void add_rounding_rows(SaleScreen& screen);

// The stored-value part of the payment taken from the member's 帐户金额:
// the card part of the tender the payment window confirmed
// (payment.tender, the amount its 储值卡 receipt books), off the member's
// account locked for the sale. False when the card no longer pays (the
// member locked or the membership run out since it was attached: the
// cashier is told why) or the balance no longer holds the debit
// (show_card_shortfall); nothing is written then.
bool debit_member_card(const PaymentState& payment, MemberAccount& account);

// ---- storing the paid sale ----------------------------------------------------------

// The parts of the screen the pay command changes before and while it
// stores a sale: the money grids, the gift lists, the payment texts, the
// checkout number and the cash-back label.
struct PayScreenState {
    platform::ui::ListModel 应收框, 实收框, 应付框, 实付框, 赠品列表框1, 赠品领取列表框1;
    PaymentState payment;
    std::string 单据编号, 销售会员返现;
    int editing_existing_sale = 0;   // whose number 单据编号 is

    static PayScreenState of(const SaleScreen& screen);
    void restore(SaleScreen& screen) const;
};

struct PaidSale {
    bool ok = false;
    PostingResult posting;       // the numbers the sale was stored under
    MemberRewardsResult rewards;
};

// Everything a confirmed payment writes, as the steps of one posting
// (common::run_posting). The numbers: the sale's, with those of the gift
// issues its gift rules can hand out (read_sale_gift_rules), in a short
// transaction of their own (reserve_sale_numbers_apart), so that tills
// never wait on each other's postings for them. Then one transaction
// (joined when the caller already runs one). Its locks step: a resumed
// sale's held checkout, still held and as resuming saw it
// (lock_resumed_checkout; one deleted or paid at another till leaves the
// lines as a new sale, keep_lost_held_sale_as_new). Its
// writes, in one order for every sale, with or without a member: the
// receipt rows of the tender (book_tender, till/posting/tender.h) and the
// sale's documents (post_mode); the member's points with the cash-back
// they decide and the stored-value debit (SaleRewards, which
// locks the member's row); then the cash-back and rounding rows, the money
// rows checked against the tender and the totals (check_sale_money: a
// fault refuses the posting), and the checkout booked under the numbers,
// the rounding record and the cash-back collection; last the stock rows of
// the lines, locked only now (common::take_sale_stock_out: the last rank,
// locked inside the writes, which the runner allows, so that other tills
// selling the same goods wait on them for the fewest statements: the lock,
// the rows' update and the ledger rows), checked where the shop forbids
// negative stock and taken out. A sale that tries a gift picks its gifts
// from their rows read with the gift rules, before the transaction, and
// writes their issues and the member's account before any stock row is
// locked; it locks the gifts' goods rows in the lines' statement and their
// gift rows in the next, checks its pick against the rows held, and takes
// the gifts out with the lines. When the rows held pick otherwise (another
// till took the last of a gift meanwhile) the transaction is tried once
// more, the gifts picked under the locks (common::Posting::decide_again):
// the sale goes through, with fewer gifts. The first failure rolls that
// transaction back (it has been reported), leaving only the numbers unused;
// the caller then puts the screen back from the one PayScreenState it took
// before the pay. A deadlock victim is tried again (deadlock_attempts). A
// commit answered with a lost link is followed by a look-up of the checkout
// under its number: found settled, the sale was stored and the pay succeeds
// (the cashier is told), so that the same screen is never stored twice. On
// success 单据编号 is the stored checkout number.
PaidSale store_paid_sale(SaleScreen& screen, Database& db);

// ---- after the sale is stored ------------------------------------------------------

// The customer-display text: the last line's 单价 (2 decimals), 合计金额,
// the tendered amount and the change, joined by ";".
std::string customer_display_text(const SaleScreen& screen);

// [possale] printchuku of sysset.ini is 1: the stock-out note is printed.
bool stock_out_print_enabled();

// What follows a stored sale: the customer display, the receipt (with its
// drawer step), the stock-out note when printchuku asks for it, the
// last-sale summary and a new sale, whose 销售会员返现 then shows the
// cash-back handed over (cashback_label) when there was one.
void finish_paid_sale(SaleScreen& screen, Database& db, const PaidSale& paid, ReceiptDevices& devices);

} // namespace till
