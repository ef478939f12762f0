/*
 * Runs the gift-redemption window's steps against a GiftScreen: loading a settled sale's delivered
 * lines, signing in a member, adding or removing purchased lines, and evaluate_gifts, which every
 * change calls in preview mode and F5 calls in process mode. Collector reads the gift rules once,
 * lets decide_rewards choose the gifts and cash-back, and checks each gift against a per-run stock
 * book and the member's points before planning it in a GiftPlan. In process mode, evaluate_gifts
 * adds the cash-back top-up, hands the plan to post_redemption and resets the window. The warned
 * set, cleared when a sale loads or the window resets, makes each preview warning appear once.
 */
#include "till/returns/gift_redemption.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/messages.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/member_account.h"
#include "till/checkout/members.h"
#include "till/checkout/till_settings.h"
#include "till/posting/gift_stock.h"
#include "till/posting/member_rewards.h"
#include "till/posting/redemption_posting.h"
#include "till/posting/sale_lookup.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::number_text;
using platform::text::to_number;
using platform::text::zero_tolerance;
using platform::ui::ListModel;

// A message of the previews, shown once per loaded sale: the window
// evaluates again after every change and would repeat it each time.
void show_once(GiftScreen& screen, const std::string& text, int type = common::message_warning) {
    // std::set::insert reports in .second whether the text was new, so a warning shows only the
    // first time since warned was last cleared (load_sale_for_gifts, reset_gift_window).
    if (screen.warned.insert(text).second) common::show_message(text, type, true);
}

using StockKey = std::tuple<std::string, std::string, std::string, std::string>;   // warehouse, item, spec, barcode

// What the gift stock still holds for this run: the stock as read, less the
// gifts this run already gave, so two rules never hand out the same units.
// A gift leaves the goods stock too: where the shop forbids negative stock,
// what its goods row holds limits it as well.
class GiftStockBook {
public:
    explicit GiftStockBook(Database& db) : db_(db) {}
    // Reads a key's stock only on first use and caches it; later calls return what is left after
    // take. Example: gift stock 5, goods row 3, negative stock forbidden: available gives 3; after
    // take(key, 2) it gives 1, so a second rule asking for 2 is refused.
    double available(const StockKey& key) {
        auto found = left_.find(key);
        if (found == left_.end()) {
            const auto& [warehouse, item, spec, barcode] = key;
            double left = common::gift_stock_quantity(db_, warehouse, item, spec, barcode);
            if (allow_negative_stock() == 0)
                left = std::min(left, gift_stock::gift_goods_row_now(db_, warehouse, item, spec, barcode));
            found = left_.emplace(key, left).first;
        }
        return found->second;
    }
    // Calls available first so an unread key is loaded from the database before the subtraction;
    // left_[key] alone would start from 0.
    void take(const StockKey& key, double quantity) { left_[key] = available(key) - quantity; }

private:
    Database& db_;
    // Remaining quantity per key for this Collector's run only; nothing is written back to the
    // database.
    std::map<StockKey, double> left_;
};

// The signed-in member as the rewards see it, with the points the preview
// checks points gifts against; an empty number without one.
struct RedeemingMember {
    RewardsMember terms;
    double points = 0;
};

// An empty number returns without a query. A number with no member row keeps the number and name
// but leaves the other terms at their defaults and points at 0; with several rows, order by [ID]
// and first() take the lowest ID.
RedeemingMember read_redeeming_member(Database& db, const std::string& number, const std::string& name) {
    RedeemingMember member;
    if (number.empty()) return member;
    platform::db::RecordSet row = db.query("select * from " + common::sql_table(member_table(db)) + " where " +
                                           common::sql_eq(db, "会员编号", number) + " order by [ID]");
    member.terms.number = number;
    member.terms.name = name;
    if (row.is_open() && row.first()) {
        member.terms.分类码 = row.text("分类码");
        member.terms.分类名称 = row.text("分类名称");
        member.terms.会员等级 = row.text("会员等级");
        member.terms.限品种 = row.text("限品种");
        member.terms.返 = to_number(row.text("返"));
        member.terms.信用额度 = to_number(row.text("信用额度"));
        member.points = to_number(row.text("会员积分"));
    }
    return member;
}

// The window's side of the one decision (decide_rewards in the redemption
// window): which gifts the purchased lines and the signed-in member give,
// tried against the gift stock and the member's points as the preview
// reads them, and the cash-back of the lines.
class Collector {
public:
    // gift_member returns empty for a number that has not signed in, so such a number reads no
    // member and decide_rewards sees no member. rules_ and decision_ are filled in the body
    // because both need member_, which the initializer list has already built.
    Collector(GiftScreen& screen, Database& db, GiftPlan& plan)
        : screen_(screen), plan_(plan), stock_(db),
          member_(read_redeeming_member(db, gift_member(screen), screen.会员名称)) {
        rules_ = read_gift_rules(db, screen.分仓, screen.所购商品框1, member_.terms.number);
        decision_ =
            decide_rewards(db, RewardsPlace::redemption, screen.分仓, screen.所购商品框1, member_.terms, rules_);
    }

    // 赠品列表框1 is a scratch grid: cleared, filled by add, copied whole into one PlannedIssue, then
    // cleared again, so it never keeps lines between calls.
    void member_gifts() {
        screen_.赠品列表框1.clear_rows();
        if (member_.terms.number.empty()) return;
        // Set before the rules check, so the plan marks the member part even when the rules could
        // not be read and no gift is planned.
        plan_.member_part = true;
        if (!rules_.member.is_open()) {
            show_once(screen_, "当前会员赠品兑换信息取出失败，请稍后再试，谢谢！", common::message_error);
            return;
        }
        // A running balance: deducting gifts lower it, so later gifts are checked against what
        // remains. Example: 100 points, gift A needs 60 and deducts, gift B needs 50: B is refused
        // because 40 − 50 is below −zero_tolerance.
        double points = member_.points;
        for (const RuleGift& gift : decision_.member_gifts) {
            // A gift refused for points or (in add) for stock is skipped before anything about it
            // is recorded in the plan.
            if (gift.needs_points && points - gift.points < -zero_tolerance) {
                show_once(screen_, "当前会员积分不足，不能兑换当前赠品[" + gift.number + "]。");
                continue;
            }
            if (!add(gift)) continue;
            const bool deducts = gift.needs_points && gift.deducts;
            if (gift.needs_points)
                plan_.points_checks.push_back({gift.points, deducts, screen_.赠品列表框1.row_count()});
            if (deducts) {
                points -= gift.points;
                plan_.points_deducted += gift.points;
            }
        }
        // All of the member's gifts go into one issue, filed under the member's 分类码.
        if (screen_.赠品列表框1.row_count() > 0) {
            PlannedIssue issue;
            issue.member = true;
            issue.category = member_.terms.分类码;
            issue.lines = screen_.赠品列表框1;
            plan_.issues.push_back(std::move(issue));
        }
        screen_.赠品列表框1.clear_rows();
    }

    // The goods gifts of the purchased lines from `first` on, and their
    // cash-back; with `preview_only` they are only shown.
    void goods_gifts(int first = 0, bool preview_only = false) {
        screen_.赠品列表框1.clear_rows();
        // Visits decision_.lines from index first on; append_purchased_lines passes the grid's row
        // count from before its append, so only the newly added lines are looked at.
        for (std::size_t row = static_cast<std::size_t>(first); row < decision_.lines.size(); ++row) {
            const LineRewards& line = decision_.lines[row];
            // A failed rules read is only informational in a preview_only run and an error
            // otherwise; either way show_once limits it to one showing per sale.
            if (!rules_.goods.is_open()) {
                show_once(screen_, "当前商品[" + line.name + "]赠品兑换信息取出失败，请稍后再试，谢谢！",
                          preview_only ? common::message_info : common::message_error);
            } else {
                for (const RuleGift& gift : line.gifts) add(gift);
            }
            // One issue per purchased line that earned gifts, named by that line's goods. In
            // preview_only runs the gifts still pass add, and so the stock check, but no issue is
            // planned.
            if (!preview_only && screen_.赠品列表框1.row_count() > 0) {
                PlannedIssue issue;
                issue.goods_number = line.item;
                issue.goods_name = line.name;
                issue.lines = screen_.赠品列表框1;
                plan_.issues.push_back(std::move(issue));
            }
            screen_.赠品列表框1.clear_rows();
        }
        add_cashback(first);
    }

private:
    // Adds the gift when the stock left for this run holds it.
    bool add(const RuleGift& gift) {
        const StockKey key{gift.warehouse, gift.number, gift.spec, gift.barcode};
        // Refused only when the gift needs more than zero_tolerance above what is left. Example: 2
        // left, gift of 3 is refused; a shortfall within the tolerance still passes.
        if (gift.quantity - stock_.available(key) > zero_tolerance) {
            show_once(screen_, "当前赠品[" + gift.number + "]数量不足，不能兑换！");
            return false;
        }
        // Taken before the line is appended, so the next rule in this run sees the reduced stock.
        stock_.take(key, gift.quantity);
        append_gift_line(screen_.赠品列表框1, screen_.赠品框, gift.number, gift.name, number_text(gift.quantity),
                         gift.spec, gift.spec_number, gift.barcode, gift.warehouse);
        return true;
    }

    // The cash-back the lines from `first` on earn, for the sale on screen.
    void add_cashback(int first) {
        // There is no cash-back without a sale number and a signed-in member.
        if (screen_.销售单编号.empty() || member_.terms.number.empty()) return;
        for (const MemberRecordLine& line : decision_.cashback_lines) {
            // Lines whose line_number is not above first were counted in an earlier run. With
            // first = 0, every line whose number is above 0 counts.
            if (line.line_number <= first) continue;
            // Accumulates onto the screen total; evaluate_gifts zeroes it before each of its runs.
            screen_.gift_rebate_total += line.cashback;
            plan_.cashback_lines.push_back(line);
            plan_.cashback_minimum = decision_.cashback_minimum;
        }
        // The label appears only for a total above zero_tolerance; otherwise it keeps whatever
        // state it had.
        if (screen_.gift_rebate_total <= zero_tolerance) return;
        screen_.返现_visible = true;
        screen_.销售会员返现 = "应返现额：" + money_text(screen_.gift_rebate_total);
    }

    GiftScreen& screen_;
    GiftPlan& plan_;
    GiftStockBook stock_;
    RedeemingMember member_;
    SaleGiftRules rules_;
    RewardsDecision decision_;
};

} // namespace

GiftScreen::GiftScreen() {
    sale_lookup::set_columns(所购商品框1,
                             {"商品编号", "商品名称", "数量", "单位", "包装规格", "单价", "折扣", "金额", "规格编号"});
    sale_lookup::set_columns(赠品框,
                             {"商品编号", "商品名称", "数量", "备注", "条形码", "分仓", "包装规格", "规格编号"});
    sale_lookup::set_columns(赠品列表框1, {"商品编号", "商品名称", "包装规格", "规格编号", "分仓", "数量", "条形码"});
    日期 = common::now_local();
}

// Clears the sale, member and grids back to an empty window. The 会员 box and kept_numbers keep
// their values, and the redemption date is taken from 日期 as set when the screen was built.
void reset_gift_window(GiftScreen& screen) {
    screen.gift_rebate_total = 0;
    screen.赠品框.clear_rows();
    screen.所购商品框1.clear_rows();
    screen.赠品列表框1.clear_rows();
    screen.返现_visible = false;
    screen.赠品兑换日期 = common::date_text(screen.日期);
    screen.分仓.clear();
    screen.会员编号.clear();
    screen.会员名称.clear();
    screen.销售单编号.clear();
    screen.商品赠品编号.clear();
    screen.赠品兑换标签6.clear();
    screen.销售会员返现.clear();
    screen.loaded_sale.clear();
    screen.signed_in_member.clear();
    screen.warned.clear();
    screen.focus = "销售单编号";
}

// All three conditions must hold. Example: box checked and 会员编号 typed, but signed_in_member empty,
// gives no member.
std::string gift_member(const GiftScreen& screen) {
    if (!screen.会员 || screen.会员编号.empty() || screen.会员编号 != screen.signed_in_member) return {};
    return screen.会员编号;
}

// Checking the box only moves focus to the number. Unchecking it drops the member and previews
// again when purchased lines exist, so member gifts and the cash-back leave the preview.
void set_gift_member_box(GiftScreen& screen, Database& db, bool checked) {
    screen.会员 = checked;
    if (checked) {
        screen.focus = "会员编号";
        return;
    }
    screen.会员编号.clear();
    screen.会员名称.clear();
    screen.signed_in_member.clear();
    screen.赠品兑换标签6.clear();
    screen.返现_visible = false;
    screen.赠品框.clear_rows();
    if (screen.所购商品框1.row_count() > 0) evaluate_gifts(screen, db, gift_preview);
    screen.focus = "销售单编号";
}

void load_sale_for_gifts(GiftScreen& screen, Database& db, const ReplyChooser& chooser) {
    screen.赠品框.clear_rows();
    screen.返现_visible = false;
    screen.销售会员返现.clear();
    if (chooser) {
        std::string number;
        // A nonzero picker result means a sale was chosen; otherwise the typed number stays.
        if (common::apply_picker_reply(chooser(), &number) != 0) screen.销售单编号 = number;
    } else if (!screen.销售单编号.empty() && !common::check_document_right(db, "客户结帐", common::right_open)) {
        screen.focus = "销售单编号";
        return;
    }
    screen.focus = "销售单编号";
    // With no sale number, the purchased lines and loaded_sale from before stay as they are.
    if (screen.销售单编号.empty()) return;
    // Cleared before the lookup, so a sale that is not found leaves no sale loaded.
    // add_purchased_goods and process mode both refuse that state.
    screen.loaded_sale.clear();
    screen.warned.clear();
    screen.所购商品框1.clear_rows();
    const std::string delivery = sale_lookup::sale_delivery_number(db, screen.销售单编号);
    if (delivery.empty()) {
        common::show_message("此销售单不存在，请重新选择！", common::message_warning);
        return;
    }
    // The warehouse comes from the delivery header that is shipped (已出库) as a sale delivery
    // (销售出库).
    screen.分仓 = common::db_read_field_where(db, common::header_table_of_form(db, "商品出库"), "分仓",
                                              common::sql_eq(db, "凭证单号", delivery) + " and " +
                                                  common::sql_eq(db, "状态", "已出库") + " and " +
                                                  common::sql_eq(db, "出库类型", "销售出库"));
    // The empty item filter loads every line of the delivery.
    sale_lookup::append_delivery_lines(db, screen.所购商品框1, delivery, {});
    // Set only after the lines are in, so loaded_sale always names the sale the grid came from.
    screen.loaded_sale = screen.销售单编号;
    evaluate_gifts(screen, db, gift_preview);
    screen.focus = "销售单编号";
}

void clear_gift_member(GiftScreen& screen) {
    screen.会员编号.clear();
    screen.会员名称.clear();
    screen.signed_in_member.clear();
    screen.focus = "会员编号";
}

void sign_in_gift_member(GiftScreen& screen, Database& db, const ReplyChooser& picker) {
    if (!screen.会员) return;
    // Sign-in is cleared first, so a failed check below leaves no member signed in.
    screen.signed_in_member.clear();
    screen.赠品框.clear_rows();
    screen.返现_visible = false;
    screen.销售会员返现.clear();
    if (picker) {
        screen.会员编号.clear();
        screen.会员名称.clear();
        // The picker replaces both number and name; an empty reply falls to clear_gift_member
        // below.
        common::apply_picker_reply(picker(), &screen.会员编号, &screen.会员名称);
    }
    if (screen.会员编号.empty()) {
        clear_gift_member(screen);
        return;
    }
    // The till's one sign-in check: the state through the member's account
    // (a membership run out is locked there), then the password.
    const MemberRecord member = read_member(db, screen.会员编号);
    if (!member.会员编号.empty()) {
        screen.会员名称 = member.会员名称;
        screen.赠品兑换标签6 = member.会员积分;
    }
    // A nonempty text from check_member_for_sale is a refusal. The member is cleared and no
    // preview runs.
    if (!check_member_for_sale(db, member, screen.会员编号).empty()) {
        clear_gift_member(screen);
        return;
    }
    // Only from here does gift_member return this number, and only this sign-in starts a preview
    // with the member.
    screen.signed_in_member = screen.会员编号;
    evaluate_gifts(screen, db, gift_preview);
    screen.focus = "会员编号";
}

void add_purchased_goods(GiftScreen& screen, Database& db, const ReplyChooser& picker) {
    if (!picker && screen.商品赠品编号.empty()) return;
    if (screen.销售单编号.empty()) {
        common::show_message("请输入购买商品的销售单编号！", common::message_info, true);
        return;
    }
    if (picker) {
        std::string code;
        if (common::apply_picker_reply(picker(), &code) != 0) screen.商品赠品编号 = code;
        if (screen.商品赠品编号.empty()) return;
    }
    const std::string delivery = sale_lookup::sale_delivery_number(db, screen.销售单编号);
    // The typed number must match the sale whose lines are loaded, not just exist.
    if (delivery.empty() || screen.销售单编号 != screen.loaded_sale) {
        common::show_message("此销售单不存在，请重新选择！", common::message_warning);
        screen.focus = "销售单编号";
        return;
    }
    if (sale_lookup::delivery_has_return(db, delivery)) {
        common::show_message("此销售单已经退货，不能进行赠品兑换！", common::message_warning);
        // A returned sale is dropped from the window so it cannot be redeemed.
        screen.销售单编号.clear();
        screen.focus = "销售单编号";
        return;
    }
    const std::string code = screen.商品赠品编号;
    // The code is matched as a goods number or a barcode within the sale's warehouse, giving the
    // goods number.
    const std::string item = common::db_read_field_where(db, "shop_num_hp", "商品编号",
                                                         common::sql_eq(db, "分仓", screen.分仓) + " and (" +
                                                             common::sql_eq(db, "商品编号", code) + " or " +
                                                             common::sql_eq(db, "条形码", code) + ")");
    const double bought = to_number(common::db_read_field_where(
        db, common::line_table_of_form(db, "客户结帐"), "数量",
        common::sql_eq(db, "客户结帐单编号", screen.销售单编号) + " and " + common::sql_eq(db, "商品编号", item)));
    // Refused when no goods were found or the sale's lines show a zero quantity for them.
    if (item.empty() || platform::text::is_zero(bought)) {
        common::show_message("当前商品不在此销售单购买中，不能进行赠品兑换！", common::message_warning);
        screen.商品赠品编号.clear();
        screen.focus = "商品赠品编号";
        return;
    }
    append_purchased_lines(screen, db, item, delivery);
}

void append_purchased_lines(GiftScreen& screen, Database& db, const std::string& item,
                            const std::string& delivery_number) {
    if (!sale_lookup::sold_item(db, screen.销售单编号, delivery_number, item)) {
        common::show_message("没有当前商品的销售记录！", common::message_warning);
        return;
    }
    ListModel& bought = screen.所购商品框1;
    // Row count before the append: goods_gifts uses it to look only at the new lines.
    const int first = bought.row_count();
    sale_lookup::append_delivery_lines(db, bought, delivery_number, item);
    // A throwaway plan: this call only warns about the new lines' gifts and writes nothing. The
    // Collector still reads the rules and decides over the whole grid.
    GiftPlan ignored;
    Collector(screen, db, ignored).goods_gifts(first, true);
    bought.set_current_row(bought.row_count() - 1);
}

void delete_purchased_line(GiftScreen& screen, Database& db) {
    ListModel& bought = screen.所购商品框1;
    const int row = bought.current_row();
    // Does nothing when no row is current or the index is outside the grid.
    if (row < 0 || row >= bought.row_count()) return;
    screen.赠品框.clear_rows();
    bought.remove_row(row);
    bought.set_current_row(bought.row_count() - 1);
    evaluate_gifts(screen, db, gift_preview);
}

void clear_purchased_goods(GiftScreen& screen, Database& db) {
    if (screen.所购商品框1.row_count() == 0) return;
    screen.所购商品框1.clear_rows();
    evaluate_gifts(screen, db, gift_preview);
}

// Already redeemed means a settled 会员赠品 header with status 已兑换 for this sale; the warning then
// shows once.
bool member_gifts_redeemed(GiftScreen& screen, Database& db) {
    const std::string found = common::db_read_field_where(
        db, common::header_table_of_form(db, "会员赠品"), "会员赠品领取单编号",
        common::sql_eq(db, "客户结帐单编号", screen.销售单编号) + " and " + common::sql_eq(db, "结帐状态", "已结帐") +
            " and " + common::sql_eq(db, "状态", "已兑换"));
    if (found.empty()) return false;
    show_once(screen, "此销售单的会员赠品已经兑换，不能重复兑换！");
    return true;
}

// Same test for 商品赠品 headers; either part can be redeemed while the other is already done.
bool goods_gifts_redeemed(GiftScreen& screen, Database& db) {
    const std::string found = common::db_read_field_where(
        db, common::header_table_of_form(db, "商品赠品"), "商品赠品领取单编号",
        common::sql_eq(db, "客户结帐单编号", screen.销售单编号) + " and " + common::sql_eq(db, "结帐状态", "已结帐") +
            " and " + common::sql_eq(db, "状态", "已兑换"));
    if (found.empty()) return false;
    show_once(screen, "此销售单的商品赠品已经兑换，不能重复兑换！");
    return true;
}

bool evaluate_gifts(GiftScreen& screen, Database& db, int mode) {
    // A member number typed without Enter or F2 never redeems: neither as
    // nobody (the customer named a member) nor as the number typed.
    if (mode == gift_process && !screen.会员编号.empty() && gift_member(screen).empty()) {
        common::show_message(member_not_signed_in_message, common::message_warning);
        screen.focus = "会员编号";
        return false;
    }
    // Zeroed before the collection, because add_cashback adds onto it.
    screen.gift_rebate_total = 0;
    screen.赠品框.clear_rows();
    GiftPlan plan;
    plan.delivery = sale_lookup::sale_delivery_number(db, screen.销售单编号);
    // Checked in both modes, so even a preview drops a sale that has since been returned.
    if (sale_lookup::delivery_has_return(db, plan.delivery)) {
        common::show_message("此销售单已经退货，不能进行赠品兑换！", common::message_warning);
        screen.销售单编号.clear();
        screen.focus = "销售单编号";
        return false;
    }
    const std::string& sale = screen.销售单编号;
    const bool has_lines = !sale.empty() && screen.所购商品框1.row_count() > 0;
    // Each part runs only when it is not yet redeemed and purchased lines are on screen.
    const bool member_part = !member_gifts_redeemed(screen, db) && has_lines;
    const bool goods_part = !goods_gifts_redeemed(screen, db) && has_lines;
    // The Collector, with its rule reads and decision, is built only when at least one part
    // remains.
    if (member_part || goods_part) {
        Collector collector(screen, db, plan);
        if (member_part) collector.member_gifts();
        if (goods_part) collector.goods_gifts();
    }

    // What the redemption adds to the cash-back the sale collected: never
    // less than that, whatever lines are on screen or the member's terms
    // say now.
    const std::string member = gift_member(screen);
    double to_pay = 0;
    if (!sale.empty() && !member.empty() && screen.gift_rebate_total > zero_tolerance) {
        const std::optional<CashbackTopUp> top_up =
            cashback_top_up(db, sale, plan.cashback_lines, plan.cashback_minimum);
        // A failed top-up read stops both modes with false.
        if (!top_up) return false;
        to_pay = top_up->added;
        screen.销售会员返现 = "应返现额：" + money_text(to_pay);
    }
    // Preview ends here, after the grids and labels were filled, with nothing written.
    if (mode != gift_process) return true;

    // The redemption writes only for the sale its goods were loaded from.
    if (sale.empty() || sale != screen.loaded_sale || plan.delivery.empty()) {
        common::show_message("此销售单不存在，请重新选择！", common::message_warning);
        screen.focus = "销售单编号";
        return false;
    }
    // pays_out only when the top-up is above zero_tolerance. kept points at the screen's numbers
    // so a redemption whose outcome was unknown can be matched by post_redemption.
    const RedemptionInput input{.sale = sale,
                                .member = member,
                                .member_name = screen.会员名称,
                                .warehouse = screen.分仓,
                                .has_lines = screen.所购商品框1.row_count() > 0,
                                .rebate_total = screen.gift_rebate_total,
                                .pays_out = to_pay > zero_tolerance,
                                .kept = &screen.kept_numbers};
    std::string shortage;
    const bool ok = post_redemption(db, input, plan, shortage);
    if (!ok) {
        // Only a nonempty shortage is shown here; any other failure was reported inside
        // post_redemption.
        if (!shortage.empty()) common::show_message(shortage, common::message_warning);
        return false;
    }
    // What the cashier hands over now: the gifts posted and the cash-back
    // the sale has not yet paid out.
    std::string done = "赠品兑换处理完毕！";
    bool first_gift = true;
    for (const PlannedIssue& issue : plan.issues) {
        for (int row = 0; row < issue.lines.row_count(); ++row) {
            const auto cell = [&](const char* title) { return issue.lines.cell(row, title); };
            // The first gift line carries the label; the later lines are indented with full-width
            // spaces so they line up below it.
            done += first_gift ? "\r\n应发赠品：" : "\r\n　　　　　";
            first_gift = false;
            done += cell("商品名称") + "[" + cell("商品编号") + "]";
            if (!cell("包装规格").empty()) done += " " + cell("包装规格");
            done += " ×" + cell("数量");
        }
    }
    // The cash-back as the redemption booked it, paid out now.
    if (plan.cash_paid > zero_tolerance) done += "\r\n应付返现额：" + money_text(plan.cash_paid) + "元";
    // The window is reset before the message, so the cashier sees an empty window behind the
    // summary.
    reset_gift_window(screen);
    platform::ui::prompter().message(done, "赠品兑换", platform::ui::MessageIcon::Information);
    return true;
}

bool redeem_gifts(GiftScreen& screen, Database& db) {
    screen.赠品框.clear_rows();
    // Without a sale number or purchased lines nothing runs and false returns with no message.
    if (screen.销售单编号.empty() || screen.所购商品框1.row_count() == 0) return false;
    return evaluate_gifts(screen, db, gift_process);
}

} // namespace till
