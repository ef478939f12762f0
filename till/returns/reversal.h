// What a return undoes of a sale's member rewards: the member's
// consumption total and points under the points rule, the level, the gifts
// handed out on the sale (each offered back to the cashier), their gift and
// goods stock, the points that points-paid gifts cost, and the cash-back
// figure of the returned lines.
//
// The questions come first (plan_reward_reversal, outside any
// transaction); the writes follow inside the return's transaction
// (apply_reward_reversal), so nothing waits for a person while rows are
// locked.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace common { struct HeldStock; }
namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace till {

using platform::db::Database;

// The carry/borrow rule of the points: for a points step U, a carried
// balance B and a returned amount A, the whole steps of A, the step borrowed
// from the balance and the balance left afterwards.
struct PointsReversal {
    double steps = 0;
    double borrow = 0;
    double rest = 0;
};
PointsReversal points_reversal(double step, double balance, double amount);

// A gift issue line of the sale that the cashier agreed to take back.
struct ReturnedGift {
    bool member_gift = false;        // 会员赠品 (else 商品赠品)
    long long line_id = 0;           // [ID] of the issue line
    std::string issue_number;        // 赠品领取单编号
    std::string 赠品编号, 赠品名称, 分仓, 规格, 条形码, 规格编号;
    double 数量 = 0;                 // the quantity issued
    double refund_points = 0;        // points given back (points-paid member gift that deducted them)
    std::string member_number;       // the member its issue names (a member gift)
};

struct RewardReversalPlan {
    std::string member_number;   // empty: no member (or none on file)
    std::string sale_number;
    std::vector<ReturnedGift> gifts;
    // Every gift line issued on the sale when the plan was made (form, [ID]):
    // a gift redeemed since then makes the return's questions stale.
    std::optional<std::vector<std::pair<bool, long long>>> issued_lines;
    // The gifts could not be read (reported): the return must not go on.
    bool failed = false;
};

// Reads the gifts of the sale that were issued and not yet taken back and
// asks "是否退回赠品[...]" for each (member gifts, then the goods gifts of the
// return lines; a gift line is offered once however many return lines name
// its goods). A failed read is reported and marks the plan failed, with
// nothing asked.
RewardReversalPlan plan_reward_reversal(Database& db, const std::string& member_number, const std::string& sale_number,
                                        const platform::ui::ListModel& return_grid);

// The gift lines issued (已兑换) on the sale, by form (true: 会员赠品) and
// [ID]; nullopt when they could not be read.
std::optional<std::vector<std::pair<bool, long long>>> issued_gift_lines(Database& db, const std::string& sale_number);

// Inside the caller's transaction: lowers the member's [总消费额] (only
// under a points rule, as the sale raised it), points and balance by the
// returned amount, looks the level up again. Under a rule that carries the
// remainder the points follow the carried balance (points_reversal);
// otherwise the return takes the whole steps that the sale's amount, less
// its stored returns (this one, stored before its reversal, included), no
// longer makes, so that a sale's returns together take what it gave. Then
// it books each accepted gift back into the gift and goods stock with the
// issued quantity, marks its issue line 已退回 (a line that another return
// marked meanwhile moves nothing and is left out of `gift_grid`), refunds
// points, and fills `gift_grid` with the gifts taken back. `cashback` receives the cash-back figure of the returned lines.
// False after the first failed write (reported).
// The gifts' stock rows are the ones lock_reversal_gift_stock put into
// `gift_rows` before the member's row was locked.
bool apply_reward_reversal(Database& db, const RewardReversalPlan& plan, double returned_amount,
                           const platform::ui::ListModel& return_grid, platform::ui::ListModel& gift_grid,
                           std::string& cashback, common::HeldStock& gift_rows);

// Inside the caller's transaction, before the member's row (or any row of a
// later rank) is locked: the goods and gift stock rows of the gifts the
// cashier agreed to take back, locked at the stock rows' rank into
// `gift_rows`. False when they could not be locked (reported).
bool lock_reversal_gift_stock(Database& db, const RewardReversalPlan& plan, common::HeldStock& gift_rows);

// Both steps in one go (in the caller's transaction, else in one of its
// own): the cash-back figure as number text ("0" when there is none); the
// empty text when a write failed and everything was rolled back.
std::string reverse_member_rewards(Database& db, const std::string& member_number, const std::string& sale_number,
                                   double returned_amount, int decimals, const platform::ui::ListModel& return_grid,
                                   platform::ui::ListModel& gift_grid);

} // namespace till
