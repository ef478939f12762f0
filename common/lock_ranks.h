// The order every posting takes its row locks in, below both the posting
// runner (common/documents/posting.h, whose lock routines take a rank
// before they lock) and the stock rows' lock routines (common/stock).
//
// The ranks, lowest first: the record the posting is about (an order, a
// quotation, a maintenance record, a goods' price rows, a follow-up), the
// delivery (a return), the stock-out (a stock-in), the checkout, the owners
// of running balances (a customer, a member), then the stock rows. The
// stock rows come last as the rows every till selling the same goods
// waits for: a posting takes them after all its other rows and holds them
// for as few statements as it can. A lock of a lower rank after one of a
// higher rank in the same posting is refused as a fault of the posting
// (reported, nothing written); stock rows are locked by [ID] in [ID] order
// within their rank.
#pragma once

namespace platform::db { class Database; }

namespace common {

enum class LockRank { subject = 1, delivery, stock_out, checkout, balance_owner, stock_rows };

// Takes `rank` in this posting's lock order: false (reported) when a higher
// rank was taken already. Every lock routine calls it before it locks;
// outside a posting (no LockOrderScope) nothing is checked.
bool take_lock_rank(platform::db::Database& db, LockRank rank);

// One posting's lock order, afresh for each of its tries. A posting that
// runs inside another's transaction (an exchange's return and sale) keeps an
// order of its own, and the outer one's goes on after it: the outer posting
// locks beforehand what its inner ones would lock out of its order (the
// exchange takes the stock rows of both first).
class LockOrderScope {
public:
    LockOrderScope();
    ~LockOrderScope();
    LockOrderScope(const LockOrderScope&) = delete;
    LockOrderScope& operator=(const LockOrderScope&) = delete;

private:
    bool outer_tracking_;
    int outer_taken_;
};

} // namespace common
