// What a posted sale means for the member and for gifts: points, level and
// counters of the attached member; the member gifts and goods gifts handed
// out at the till (rules with 销售前台兑换 "Y"), posted as gift issues; and
// the member's cash-back recorded as collected.
#pragma once

#include "common/documents/gift_issues.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "till/checkout/member_account.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::ui { class ListModel; }

namespace till {

struct SaleScreen;

using platform::db::Database;

// Told after a sale whose member the office locked, or whose membership ran
// out, since the sale was signed in, after why: the sale was stored as a
// walk-in sale.
inline constexpr const char* walk_in_sale_note = "本单已按非会员销售，不计积分，不发会员赠品和返现。";

// The height the collection list is shown with once a gift was added.
inline constexpr int gift_collection_list_height = 100;

struct MemberRewardsResult {
    // False until the pay stored the sale with them; the gift lists are then
    // empty and the cash-back label is as it was.
    bool ok = false;
    std::string member_gift_issue;                // number of the posted 会员赠品 issue, empty when none
    std::vector<std::string> goods_gift_issues;   // numbers of the posted 商品赠品 issues, one per earning line
    // gift_collection_list_height once a gift was added: the window shows
    // 赠品领取列表框1 with it.
    std::optional<int> gift_collection_height;
    // The cash-back handed over with the sale (decide_rewards); 0 when none.
    double cashback = 0;
};

// "总返现额：" + the amount with 2 decimals: what 销售会员返现 shows once
// the sale's cash-back has been decided.
std::string cashback_label(double amount);

// The gift rules a sale's rewards go by, and the gift issues they can hand
// out with it. They are read in the pay's numbers step, before its
// transaction (they are the shop's settings, read as they stand), so that
// the issues' numbers are reserved with the sale's and no serial is drawn
// while the sale holds its rows: each issue is stored under a number
// reserved for it, and one the sale does not hand out leaves its number
// unused (a gap in the serial, as a failed posting does).
struct SaleGiftRules {
    platform::db::RecordSet goods;    // shop_gift rows of the sale's goods in its warehouse
    platform::db::RecordSet member;   // member_gift rows of the attached member's category
    // A member rule hands out a gift at the till (one 会员赠品 issue at most).
    bool member_issue = false;
    // The sale lines a goods rule hands out a gift for at the till (one
    // 商品赠品 issue each at most).
    int goods_issues = 0;
    // The numbers reserved for them (take_numbers).
    std::string member_issue_number;
    std::vector<std::string> goods_issue_numbers;
    // The stock rows of the gifts those rules name, read with them, without
    // a lock (read_sale_gift_rules): the gift stock's and, where the shop
    // forbids negative stock, the goods stock's. The pay decides its gifts
    // from them before it locks a stock row, and checks that decision under
    // the locks. False when none were read: the pay then decides under the
    // locks.
    bool stock_read = false;
    common::HeldStock gift_rows_read, goods_rows_read;

    // The forms to reserve a number of, one per issue the rules can hand out.
    std::vector<std::string> issue_forms() const;
    // Takes the numbers reserved for issue_forms(), in that order.
    void take_numbers(const std::vector<std::string>& numbers);
};

// The gift rules of the goods of `lines` (column 商品编号) in the warehouse
// and, with a member number, of that member's category. A rule set that
// could not be read stays not open: the callers tell the cashier.
SaleGiftRules read_gift_rules(Database& db, const std::string& warehouse, const platform::ui::ListModel& lines,
                              const std::string& member_number);

// read_gift_rules of the sale's lines and of its member (with
// member_selected and 会员编号), with the issues they can hand out at the
// till counted and the stock rows of their gifts read.
SaleGiftRules read_sale_gift_rules(const SaleScreen& screen, Database& db);

// ---- the one decision ----------------------------------------------------------------

// Where the rewards are decided. With the sale at the till, only the rules
// handed out there count (销售前台兑换 "Y"), and a line earns cash-back only
// once such a rule was met (the 销售前台兑换 of the last rule row with a gift
// read before it: the member's rules first, then each line's own). In the
// gift-redemption window every rule with a gift counts and the cash-back
// needs no rule: what is not handed out at the till is left to it.
enum class RewardsPlace { till, redemption };

// A gift as a rule names it, with what a member rule's gift costs in points.
struct RuleGift {
    std::string number, name, warehouse, spec, spec_number, barcode;
    double quantity = 0;
    bool needs_points = false;   // 积分兑换 "Y"
    double points = 0;           // 需要积分
    bool deducts = false;        // 扣除积分 "Y"
};

// The member as the rewards see it: empty number for none. The level is the
// one the member's rules are chosen by (at the till: the level the sale
// leaves the member at).
struct RewardsMember {
    std::string number, name, 分类码, 分类名称, 会员等级, 限品种;
    double 返 = 0, 信用额度 = 0;
};

// One line of the sale: its goods gifts and its cash-back.
struct LineRewards {
    std::string item, name;
    std::vector<RuleGift> gifts;
    double cashback = 0;
};

struct RewardsDecision {
    std::vector<RuleGift> member_gifts;   // in rule order
    std::vector<LineRewards> lines;       // one per line, in line order
    // Each earning line's cash-back, with its key, for the member's record.
    std::vector<MemberRecordLine> cashback_lines;
    double cashback = 0;           // their sum
    double cashback_minimum = 0;   // the sale total it needed (信用额度)
};

// The one rule of the gifts and the cash-back a sale's lines (columns
// 商品编号, 商品名称, 包装规格, 规格编号, 金额, and where the grid has them
// 条形码, 产品批号, 单价, 数量) give: the member rules of the member's category
// given to the member by number and name or to the level; each line's goods
// rules of its category, goods, spec, spec number and barcode (the line's,
// else its stock row's); and, for a member, 返 per line whose goods category
// is the member's 限品种 (any category when that is empty) when 返 is above
// zero and the lines' total reaches 信用额度, the quantity of a line not
// mattering. Whether a gift's stock or the member's points hold it is the
// caller's to test. Reads the lines' goods rows (and a line's barcode where
// it has none); `rules` as read_gift_rules read them.
RewardsDecision decide_rewards(Database& db, RewardsPlace place, const std::string& warehouse,
                               const platform::ui::ListModel& lines, const RewardsMember& member,
                               const SaleGiftRules& rules);

// ---- the pay's steps ----------------------------------------------------------------

// The rewards of one paid sale, in the steps the pay runs inside its
// transaction, in the order it sets (store_sale, till/posting/pay.cpp). With
// a member attached (member_selected and 会员编号): the member's account is
// locked (till/checkout/member_account.h), the sale amount
// (payment.receivable_total) adds the points by the member's rule and moves
// the level, the member gifts are handed out at the till, the sale is
// counted and recorded on the member (the points and their rule, the
// remainder, each points gift line, each line's cash-back, the card). For
// every sale line, member or not, the goods gifts are handed out at the
// till; with a member the lines' cash-back is decided (result().cashback)
// and its running total shown in 销售会员返现.
//
// A gift is handed out only when the gift stock still holds its quantity
// after what this sale already gave (and, where the shop forbids negative
// stock, the goods row it leaves), and a points gift only when the
// balance holds its points; otherwise the cashier is told and the sale goes
// on without that gift. Which gifts that is, is picked in one place (pick),
// from the gifts' rows read before the transaction (the rules' rows read,
// SaleGiftRules) or from the rows the sale holds locked; a pick made before
// the locks is checked against the locked rows, and when they pick
// otherwise the sale's transaction is tried again, picking under the locks
// (decided_again). Each gift issue is stored under a number the rules hold
// (read_sale_gift_rules); its stock is taken out with the sale's own, last
// (take_gifts_out). A failed read under lock or write has been reported, and
// the caller rolls back.
class SaleRewards {
public:
    // Empties the gift lists; the label is kept for failed(). With
    // `under_locks` the gifts are picked from the locked rows only.
    SaleRewards(SaleScreen& screen, Database& db, const SaleGiftRules& rules, bool under_locks);

    // With a member attached, locks the member's row (it ranks before every
    // stock row). False when the lock failed.
    [[nodiscard]] bool lock_member();
    // The member's locked account; nullptr without a member.
    MemberAccount* account() { return account_ ? &*account_ : nullptr; }
    // The sale's points and level on the account. A member the locked row
    // shows locked or run out since the sign-in (MemberAccount::spend_refusal)
    // earns and spends nothing: the sale goes on as a walk-in sale in the
    // member's name, recorded as giving nothing, and the cashier is told why
    // (walk_in_sale_note) once it is stored; its card part was refused
    // before, by the card's debit.
    void earn_points();
    // Which gifts the sale tries and its cash-back (decide_rewards at the
    // till), from the rules and the lines alone.
    void decide();
    // The stock keys of every gift the sale tries; empty when none.
    std::vector<common::StockKey> gifts_to_try() const;
    // Picks the gifts from the rows read before the transaction, telling
    // the cashier of each one left out; false (nothing picked) when the
    // gifts are picked under the locks instead.
    bool pick_before_locks();
    // Hands out the gifts picked: posts their issues, their stock movements
    // kept for take_gifts_out; counts the sale and records the cash-back
    // lines.
    [[nodiscard]] bool hand_out_gifts();
    // Writes the member's account and its record.
    [[nodiscard]] bool write_member();
    // Finds the gifts' own rows without a lock (common::find_stock_rows),
    // before the sale locks its goods rows. False when they could not be
    // read (reported).
    [[nodiscard]] bool find_gift_rows();
    // Inside the sale's stock-out (common::FurtherStock::moves), with the
    // goods rows it locked with its lines (the gifts' among them): locks the
    // gifts' own rows (those find_gift_rows found, when it ran); checks a pick made before the locks against them
    // (false, with decided_again(), when they pick otherwise), or picks from
    // them, hands the gifts out and writes the member's account; then takes
    // the gifts out of the rows held, their ledger rows with the goods
    // ledger's `ledger`.
    [[nodiscard]] bool take_gifts_out(common::HeldStock& goods, common::InsertBatch& ledger);
    // The rows locked no longer picked the gifts picked before the locks.
    bool decided_again() const { return decided_again_; }

    const MemberRewardsResult& result() const { return result_; }
    // Puts the lists and the label back as they were: nothing was handed
    // out. Returns false, for the pay's failure paths.
    bool failed();

private:
    // The one rule of which decided gifts (the member's, then each line's,
    // in order) the sale gets: those the member's points and the stock rows
    // of `goods` and `gifts` hold, each after what the gifts before it took.
    // What the cashier is to be told of each one left out is added to
    // `told`. nullopt when a gift's row is not among those given. Sends
    // nothing.
    std::optional<std::vector<bool>> pick(const common::HeldStock& goods, const common::HeldStock& gifts,
                                          std::vector<std::string>* told);
    bool member_gifts(MemberAccount& account, std::size_t& next);
    bool goods_gifts(const LineRewards& line, std::size_t& next);
    void add_gift(const RuleGift& gift);
    // A member who takes the sale's rewards: found and free to spend.
    bool member_takes() const { return account_ && account_->found() && !walk_in_; }

    SaleScreen& screen_;
    Database& db_;
    const SaleGiftRules& rules_;
    MemberRewardsResult result_;
    std::string label_before_;
    RewardsDecision decision_;
    std::size_t goods_issues_taken_ = 0;
    bool under_locks_ = false;
    std::vector<bool> picked_;                 // pick's answer for each decided gift
    bool picked_before_locks_ = false;
    bool decided_again_ = false;
    std::vector<common::StockMove> moves_;    // the issues' stock movements, made last
    common::IssueBatch goods_issues_;         // the lines' gift issues, written together
    common::HeldStock gift_rows_;             // the gifts' stock rows, locked
    common::FoundStock gift_rows_found_;      // and found before the goods rows' lock
    bool goods_checked_ = false;              // the shop forbids negative stock
    std::optional<MemberAccount> account_;
    bool walk_in_ = false;   // the member may not spend: a walk-in sale
};

// Records the sale's cash-back (when above zero) as
// collected in the checkout's "_fx" table under 单据编号, with the delivery
// number as voucher. Joins the caller's transaction; false after a failed
// write (reported).
[[nodiscard]] bool record_member_cashback(const SaleScreen& screen, Database& db, double cashback,
                                          const std::string& delivery_number);

// Adds one gift to a gift grid (商品编号, 商品名称, 数量, 包装规格, 规格编号,
// 条形码, 分仓) and to a collection grid, whose 备注 numbers its rows "赠品1",
// "赠品2", ... A given collection height above 0 shows the collection grid,
// 0 hides it; without one its visibility stays.
void append_gift_line(platform::ui::ListModel& gift_grid, platform::ui::ListModel& collection_grid,
                      const std::string& goods_number, const std::string& goods_name, const std::string& quantity,
                      const std::string& package_spec, const std::string& spec_number, const std::string& barcode,
                      const std::string& warehouse, std::optional<int> collection_height = std::nullopt);

} // namespace till
