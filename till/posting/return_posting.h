// The posting of a sales return at the till, through the posting runner:
// the return document, the stock-in with its stock movements (or, for goods
// still waiting on the sale's stock-out, that stock-out's lines taken down),
// the refund checkout, the lock and the reversal of the member's rewards, in
// one transaction.
//
// The return window's operations (till/returns/returns.h) check what the
// cashier typed, call post_return and show what it stored.
#pragma once

#include "common/datetime.h"
#include "common/documents/posting.h"
#include "till/posting/sale_lookup.h"

#include <map>
#include <optional>
#include <string>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace till {

using platform::db::Database;

inline constexpr const char* already_returned_message = "此销售单已经退货，不能重复退货！";
inline constexpr const char* no_stock_out_message = "找不到此销售单的出库单，不能退货！";

struct ReturnPosting {
    bool ok = false;
    std::string return_number;     // 销售退货单编号 stored
    std::string stock_in_number;   // 入库单编号 ("" when the goods came off a pending stock-out)
    std::string checkout_number;   // 客户结帐单编号 of the refund
    double net_refund = 0;         // paid back less taken back
    // What of the refund went back to the member's stored-value card the
    // sale was paid by (whose number is card_member), and the rest of the
    // net refund, in cash (negative: the customer pays the difference).
    std::string card_member;
    double card_refund = 0;
    // Why the card part went back in cash instead (its member locked or run
    // out since the sale), for the cashier; empty otherwise.
    std::string card_refused;
    // What went back as vouchers (the sale's voucher part).
    double voucher_refund = 0;
    double cash_refund = 0;
    // The cash-back the sale's record says the return takes back.
    double cashback_due = 0;
    // The member the return undid the sale for: the one the sale's record
    // names ("" for a sale that recorded none).
    std::string member;
};

// What a return posts: the sale it takes back, its lines as the cashier
// trimmed them, the gifts of the sale on screen and where the goods go. The
// member whose rewards it undoes is the one the sale's record names, read
// by the posting.
struct ReturnInput {
    std::string sale, delivery;
    common::DateTime date;                  // the day the return is stored under
    double total = 0;                       // the lines' amount
    std::string warehouse;                  // empty while the sale's stock-out is pending
    const platform::ui::ListModel& lines;   // 数量, 单价, 折扣 (the other amount per unit), ...
    // The gifts of the sale; after a posting those taken back, after a
    // failed one what they were.
    platform::ui::ListModel& gifts;
    // Where the screen keeps the numbers of a return of this sale whose
    // outcome is unknown (none: nothing is kept between attempts).
    common::KeptNumbers* kept = nullptr;
    // The sale's checkout row as the window read it (read_sale_row), whose
    // party the return and its refund checkout name.
    sale_lookup::SaleRow sale_row;
};

// The lines of a return checked against the delivery: every quantity a
// number above zero, every delivery line (goods, spec, batch, price) within
// what is left of it in quantity and in money (its 其他 included). The
// refusal's message, or nothing; an empty message when the delivery could
// not be read (reported already). With `left`, what was left of each line
// key before these lines goes there.
std::optional<std::string> check_return_lines(Database& db, const std::string& delivery,
                                              const platform::ui::ListModel& lines,
                                              std::map<std::string, common::returnable::LineLeft>* left = nullptr);

// Posts the return through the posting runner: its plan asks the cash-back
// and rounding take-back and offers each gift of the sale back; its numbers
// (the return's, the stock-in's and the refund checkout's) are reserved
// apart; then everything is written in one transaction, the checks run again
// under its locks. A sale paid by a member's stored-value card is paid back
// to that card first (the balance restored in the same transaction), never
// more than the card paid less what earlier returns paid back to it, unless
// the member's account refuses the card (locked or run out: that part is
// paid in cash, card_refused says why); then
// the sale's voucher part goes back as vouchers (as far as earlier returns
// left it), and the rest by the sale's method, in cash for a card, voucher
// or combined sale: each part its own refund row with its own method. The
// first failed write rolls it all back (reported); a refusal found under the
// locks comes back in `refusal`, for the caller to show. A commit answered
// with a lost link is settled by looking the return up under its reserved
// number; while that cannot be read, `input.kept` keeps the numbers and the
// next attempt for the same sale looks them up before it posts.
ReturnPosting post_return(Database& db, ReturnInput& input, std::string& refusal);

} // namespace till
