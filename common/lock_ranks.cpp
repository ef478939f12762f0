#include "common/lock_ranks.h"

#include "common/posting_failure.h"

#include <string>

namespace common {

namespace {

// The highest lock rank the posting running on this thread has taken; 0
// outside a posting, where nothing is checked.
struct LockOrder {
    bool tracking = false;
    int taken = 0;
};

thread_local LockOrder lock_order;

// The rank named in the fault: the lowest is whatever record the posting is
// about (an order, a quotation, a follow-up...), not an order alone.
const char* rank_name(LockRank rank) {
    switch (rank) {
    case LockRank::subject: return "主记录";
    case LockRank::delivery: return "送货单";
    case LockRank::stock_out: return "出入库单";
    case LockRank::checkout: return "结帐单";
    case LockRank::balance_owner: return "往来帐户";
    case LockRank::stock_rows: return "库存";
    }
    return "";
}

} // namespace

LockOrderScope::LockOrderScope() : outer_tracking_(lock_order.tracking), outer_taken_(lock_order.taken) {
    lock_order = {true, 0};
}

LockOrderScope::~LockOrderScope() { lock_order = {outer_tracking_, outer_taken_}; }

bool take_lock_rank(platform::db::Database& db, LockRank rank) {
    if (!lock_order.tracking) return true;
    const int wanted = static_cast<int>(rank);
    if (wanted < lock_order.taken) {
        // A posting written against the order: it could deadlock with every
        // posting that keeps it, so it is stopped before it locks.
        report_posting_failure(db, std::string("加锁顺序错误：") + rank_name(rank));
        return false;
    }
    lock_order.taken = wanted;
    return true;
}

} // namespace common
