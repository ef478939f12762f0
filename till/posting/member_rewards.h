// What a posted sale means for the member and for gifts: points, level and
// counters of the attached member; the member gifts and goods gifts handed
// out at the till (rules with 销售前台兑换 "Y"), posted as gift issues; and
// the member's cash-back recorded as collected.
#pragma once

#include "common/stock/stock.h"
#include "platform/db/database.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui { class ListModel; }

namespace till {

struct SaleScreen;
class MemberAccount;

using platform::db::Database;

// Told after a sale whose member the office locked, or whose membership ran
// out, since the sale was signed in, after why: the sale was stored as a
// walk-in sale.
inline constexpr const char* walk_in_sale_note = "本单已按非会员销售，不计积分，不发会员赠品和返现。";

// The height the collection list is shown with once a gift was added.
inline constexpr int gift_collection_list_height = 100;

struct MemberRewardsResult {
    // False when a read under lock or a write failed: the failure has been
    // reported, and the transaction must be rolled back (it already was when
    // the routine ran its own). The gift lists are then empty and the
    // cash-back label is as it was.
    bool ok = false;
    std::string member_gift_issue;                // number of the posted 会员赠品 issue, empty when none
    std::vector<std::string> goods_gift_issues;   // numbers of the posted 商品赠品 issues, one per earning line
    // gift_collection_list_height once a gift was added: the window shows
    // 赠品领取列表框1 with it.
    std::optional<int> gift_collection_height;
    // The cash-back handed over with the sale (line_cashback summed over
    // its lines); 0 when none.
    double cashback = 0;
};

// The member's terms that decide the cash-back at the till.
struct CashbackTerms {
    bool attached = false;      // member_selected with a 会员编号
    std::string 限品种;          // empty: every category
    double 返 = 0;              // per qualifying line
    double 信用额度 = 0;         // the sale must reach it
};

// The one rule for the cash-back a member is handed with a sale: the money
// rows booked as paid out (销售返现), the label 销售会员返现, the payment-info
// popup, the receipt and the collection row "_fx" all show what it decides.
// A line earns the member's 返 only when a gift rule handed out at the till
// has been met (front_desk_flag "Y", the 销售前台兑换 of the last gift rule
// row read), the line's goods category is the member's 限品种 (any category
// when that is empty), 返 is above zero and the sale's total reaches the
// member's 信用额度. Cash-back that is not handed out at the till is left to
// the gift-redemption window. Returns the line's cash-back, 0 when it earns
// none; the quantity of a line does not matter.
double line_cashback(const CashbackTerms& member, const std::string& front_desk_flag, const std::string& line_category,
                     double sale_total);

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

    // The forms to reserve a number of, one per issue the rules can hand out.
    std::vector<std::string> issue_forms() const;
    // Takes the numbers reserved for issue_forms(), in that order.
    void take_numbers(const std::vector<std::string>& numbers);
};

// Reads the gift rules of the sale's lines and of its member (with
// member_selected and 会员编号), and counts the issues they can hand out.
// A rule set that could not be read stays not open: the rewards then tell
// the cashier, as they do for any rules they cannot read.
SaleGiftRules read_sale_gift_rules(const SaleScreen& screen, Database& db);

// Runs in the pay command's transaction, after the posting; the pay books
// the money rows and stores the checkout in `before_stock` (单据编号 is the
// number the checkout is stored under). With a member attached (member_selected
// and 会员编号): locks the member's account (till/checkout/member_account.h),
// adds the sale amount (payment.receivable_total) to the points by the
// points rule of the member's category and level, moves the member to the
// level band that holds the new lifetime points, hands out the member gifts
// at the till, counts the sale and records what the sale did to the member
// (the points and their rule, the remainder, each points gift line, each
// line's cash-back, the card). For every sale line, member or not: hands out the goods
// gifts at the till; with a member, decides the cash-back of qualifying
// lines (result.cashback), which the pay pays out and records as collected
// once the checkout is stored (record_member_cashback), and shows its
// running total in 销售会员返现. A member the locked row shows locked or
// run out since the sign-in (MemberAccount::spend_refusal) gets none of
// the member's part: the sale goes on as a walk-in sale in the member's
// name, recorded as giving nothing, and the cashier is told why
// (walk_in_sale_note); a card part is refused before (the card's debit).
//
// The rules are `rules`, read before the transaction; each gift issue is
// stored under a number they hold (read_sale_gift_rules). A gift is handed
// out only when the gift stock still holds its quantity after what this run
// already gave, and a points gift only when the balance
// holds its points; otherwise the cashier is told and the sale goes on
// without that gift.
//
// The order, for the fewest statements with stock rows held: the member's
// row is locked first, as it ranks before every stock row, and
// `with_member` runs once it is: the pay's own work on the account (the
// card's debit) goes there, before the points; false from it ends the
// rewards as a failure. Then the points, the level, and which gifts the
// rules give with this sale and its cash-back are decided from the rules
// and the lines alone. A sale that tries no gift writes the member's
// account, then runs `before_stock` (the pay books its checkout there,
// with the cash-back decided in the result) and `take_stock` with no keys.
// A sale that tries a gift runs `before_stock`, then `take_stock` with the
// gifts' keys, locks the gifts' own stock rows, picks the gifts from the
// rows held, posts their issues and writes the member's account.
//
// `take_stock` locks the sale lines' stock rows and the goods rows of the
// keys it is handed in one statement, takes the lines out of stock and
// hands every row it holds back.
//
// Runs inside the pay's transaction (the caller's): a failure leaves the
// rollback to it.
using SaleStockTaker = std::function<bool(const std::vector<common::StockKey>&, common::HeldStock&)>;
[[nodiscard]] MemberRewardsResult
hand_out_member_rewards(SaleScreen& screen, Database& db, const SaleGiftRules& rules,
                        const std::function<bool(MemberAccount&)>& with_member,
                        const std::function<bool(const MemberRewardsResult&)>& before_stock,
                        const SaleStockTaker& take_stock);

// Records the sale's cash-back (result.cashback, when above zero) as
// collected in the checkout's "_fx" table under 单据编号, with the delivery
// number as voucher. Joins the caller's transaction; false after a failed
// write (reported).
[[nodiscard]] bool record_member_cashback(const SaleScreen& screen, Database& db, const MemberRewardsResult& result,
                                          const std::string& delivery_number);

// Adds one gift to a gift grid (商品编号, 商品名称, 数量, 包装规格, 规格编号,
// 条形码, 分仓) and to a collection grid, whose 备注 numbers its rows "赠品1",
// "赠品2", ... A given collection height above 0 shows the collection grid,
// 0 hides it; without one its visibility stays.
void append_gift_line(platform::ui::ListModel& gift_grid, platform::ui::ListModel& collection_grid,
                      const std::string& goods_number, const std::string& goods_name, const std::string& quantity,
                      const std::string& package_spec, const std::string& spec_number, const std::string& barcode,
                      const std::string& warehouse, std::optional<int> collection_height = std::nullopt);

// The member's cash-back for the lines of a grid (columns 商品名称, 商品编号,
// 包装规格, 规格编号): the member's 返 once per line whose goods category is
// the member's 限品种, or per line when 限品种 is empty. The quantity of a line
// does not matter. 0 for an unknown member.
double member_cashback_amount(Database& db, const std::string& member_number, const platform::ui::ListModel& grid);

} // namespace till
