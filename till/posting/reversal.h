// What a return undoes of a sale's member rewards, from what the sale
// recorded it did (till/checkout/member_account.h): the member's spend,
// points and carried remainder under the rule the sale counted them by, the
// level, the gifts handed out on the sale (each offered back to the
// cashier), their gift and goods stock, the points that points-paid gifts
// cost, and the cash-back the lines it leaves no longer earn.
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
namespace till {
class MemberAccounts;
struct MemberPostingRecord;
} // namespace till
namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace till {

using platform::db::Database;

// A gift issue line of the sale that the cashier agreed to take back.
struct ReturnedGift {
    bool member_gift = false;        // 会员赠品 (else 商品赠品)
    long long line_id = 0;           // [ID] of the issue line
    std::string issue_number;        // 赠品领取单编号
    std::string 赠品编号, 赠品名称, 分仓, 规格, 条形码, 规格编号;
    double 数量 = 0;                 // the quantity issued
    double refund_points = 0;        // points given back: what the gift's posting recorded it deducted
    std::string member_number;       // the member they were charged to (else the one its issue names)
};

struct RewardReversalPlan {
    std::string member_number;   // empty: no member (or none on file)
    std::string sale_number;
    std::vector<ReturnedGift> gifts;
    // Every gift line issued on the sale and not taken back when the plan
    // was made (form, [ID]): a gift redeemed or taken back since then makes
    // the return's questions stale.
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

// The gift lines issued (已兑换) on the sale and not taken back by a
// return: the lines a return can offer back, by form (true: 会员赠品) and
// [ID]; nullopt when they could not be read.
std::optional<std::vector<std::pair<bool, long long>>> issued_gift_lines(Database& db, const std::string& sale_number);

// What a return takes back: the amount of its lines, whether nothing of the
// sale is left after it, and the cash-back it takes back.
struct ReturnedPart {
    double amount = 0;
    bool completes = false;
    double cashback = 0;
};

// Inside the caller's transaction, once lock_return_accounts locked the
// members: the points, spend and remainder that the part of the sale it
// keeps no longer makes, by the sale's record (`records`, read under the
// return's locks) and what its earlier returns
// took (a return that completes the sale takes the rest of what it gave),
// the level looked up again; then each accepted gift booked back into the
// gift and goods stock with the issued quantity, its issue line marked
// 已退回 (a line that another return marked meanwhile moves nothing and is
// left out of `gift_grid`), and the points it cost back to the member they
// were charged to. `gift_grid` gets the gifts taken back. The accounts
// record what the return did; the caller writes them. False after the first
// failed read or write (reported). The gifts' stock rows are the ones
// lock_reversal_gift_stock put into `gift_rows` after the members' rows
// were locked.
bool apply_reward_reversal(Database& db, const RewardReversalPlan& plan, const ReturnedPart& part,
                           const std::vector<MemberPostingRecord>& records, platform::ui::ListModel& gift_grid,
                           common::HeldStock& gift_rows, MemberAccounts& accounts);

// The members a return changes, locked in number order before any stock
// row: the sale's member, the member whose card the sale was paid from
// (`card_member`, empty when nothing goes back to a card) and the members
// whose gifts give points back. False when a lock failed (reported).
bool lock_return_accounts(MemberAccounts& accounts, const RewardReversalPlan& plan, const std::string& card_member);

// The cash-back a return takes back unless the cashier says otherwise: what
// the sale's record (`records`, read_member_records) collected less what the
// lines the return leaves still earn under the recorded terms (its minimum
// included) and what earlier returns took back (`taken_before`), within what
// is left (`left`); `left` itself for a sale with no record of its cash-back.
double cashback_due(Database& db, const std::vector<MemberPostingRecord>& records, const std::string& delivery_number,
                    const platform::ui::ListModel& return_grid, double taken_before, double left);

// The member a return undoes the sale for: the one the sale's record
// (`records`, read_member_records) says the sale was made for, whatever
// the checkout's 会员编号 says now; "" for a sale that recorded no member.
std::string recorded_sale_member(const std::vector<MemberPostingRecord>& records);

// A member sale no return can undo: its checkout names a member on file and
// no record says what the sale did (a sale stored before sales kept their
// records, which the upgrade could not record). Its return would take the
// goods back and leave the points they earned, so it is refused.
inline constexpr const char* unrecorded_member_sale_message =
    "此会员销售单没有会员记录（升级数据库时未能补记），退货会留下此单所得的积分，不能退货！";
// Whether the sale whose checkout names `checkout_member` ("" for a walk-in
// sale) and whose member records are `records` (read_member_records) is
// such a sale; nullopt when it could not be read (reported).
std::optional<bool> member_sale_unrecorded(Database& db, const std::string& checkout_member,
                                           const std::vector<MemberPostingRecord>& records);

// Inside the caller's transaction, after the members' rows (the stock rows
// rank last): the goods and gift stock rows of the gifts the
// cashier agreed to take back, locked at the stock rows' rank into
// `gift_rows`. False when they could not be locked (reported).
bool lock_reversal_gift_stock(Database& db, const RewardReversalPlan& plan, common::HeldStock& gift_rows);

} // namespace till
