// The posting of a gift redemption at the till, through the posting
// runner: the member-gift and goods-gift documents the collector found
// (posted at once, their stock moved out), the member's points deducted, the
// cash-back recorded and what of it is paid out booked, in one transaction.
//
// The redemption window's operations (till/returns/gift_redemption.h) sign
// the member in, collect the gifts into a GiftPlan and call post_redemption.
#pragma once

#include "common/documents/posting.h"
#include "platform/ui/core/list_model.h"
#include "till/checkout/member_account.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }

namespace till {

using platform::db::Database;

// One gift document the redemption will post.
struct PlannedIssue {
    bool member = false;
    std::string goods_number, goods_name;   // the purchased line of a goods-gift document
    std::string category;                   // the member's 分类码 for a member-gift document
    platform::ui::ListModel lines;
    std::string number;                     // reserved in the redemption's numbers step
};

// What the gift collector found for a redemption: the gift documents to
// post, the points they need and the cash-back the purchased lines earn.
struct GiftPlan {
    std::string delivery;
    bool member_part = false;        // the member's gifts were evaluated (M given, not yet redeemed)
    double points_deducted = 0;      // points of points-paid gifts that deduct them
    // Every points gift added, in the order the preview checked it: the
    // points it needs, whether it deducts them and its row of the member's
    // gift document. The points are checked again in that order under the
    // member's lock, also for a gift that deducts none (it still needs the
    // member to hold them).
    struct PointsGift {
        double needed = 0;
        bool deducts = false;
        int row = 0;   // from 1
    };
    std::vector<PointsGift> points_checks;
    std::vector<PlannedIssue> issues;
    // The cash-back the redemption hands over, booked as cash paid out
    // under a checkout number of its own (reserved when the preview finds
    // cash-back to pay).
    std::string cash_out_number;
    double cash_paid = 0;
    // The cash-back of each purchased line, with the minimum it needed.
    std::vector<MemberRecordLine> cashback_lines;
    double cashback_minimum = 0;
};

// Who redeems what: the sale, the member who signed in (empty: none) and
// the sale's warehouse, with what the collector found of the cash-back.
struct RedemptionInput {
    std::string sale;
    std::string member;
    std::string member_name;
    std::string warehouse;
    bool has_lines = false;    // purchased goods are on screen
    double rebate_total = 0;   // the cash-back the purchased lines earn
    bool pays_out = false;     // cash-back is left to pay out: a checkout books it
    // Where the screen keeps the numbers of a redemption of this sale whose
    // outcome is unknown (none: nothing is kept between attempts).
    common::KeptNumbers* kept = nullptr;
};

// What a redemption adds to the cash-back a sale collected. The sale's
// terms (the lines its records say collected it, with their minimum) are
// kept: each line the redemption decided raises the terms' line of the
// same goods, spec and price to what it decided, never lowers it, and a
// line the terms lack joins them. What those lines come to beyond what the
// sale collected is what the redemption adds; a redemption that decides
// less adds nothing and changes nothing.
struct CashbackTopUp {
    std::vector<MemberRecordLine> lines;   // the sale's terms after the redemption
    double minimum = 0;                    // the sale total they need (the sale's, once it has terms)
    double collected = 0;                  // what the sale collected before
    double added = 0;                      // what the redemption adds to it (at least 0)
    double total() const { return collected + added; }
};

// The top-up of `decided` (decide_rewards in the redemption window) on the
// sale's records and collection as they stand; nullopt when the records
// could not be read (reported).
std::optional<CashbackTopUp> cashback_top_up(Database& db, const std::string& sale,
                                             const std::vector<MemberRecordLine>& decided, double decided_minimum);

// The redemption through the posting runner: each gift document's number,
// and the cash-out checkout's, reserved apart; the sale and its gifts'
// stock locked and what the collector found checked again under the locks
// (a shortage in `shortage`, for the caller to show after the rollback);
// then everything written. True when it was stored; `plan.cash_paid` is then
// the cash-back booked as paid out. A commit answered with a lost link is
// settled by looking up the documents under the reserved numbers; while
// that cannot be read, `input.kept` keeps them and the next attempt for the
// same sale looks them up before it posts.
bool post_redemption(Database& db, const RedemptionInput& input, GiftPlan& plan, std::string& shortage);

} // namespace till
