#include "till/returns/reversal.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "common/documents/posting.h"
#include "common/documents/writing.h"
#include "common/messages.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "till/posting/member_rewards.h"
#include "till/returns/gift_stock.h"
#include "till/returns/sale_lookup.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace till {

namespace {

using platform::text::number_text;
using platform::text::to_number;
using platform::ui::ListModel;

constexpr double tolerance = platform::text::zero_tolerance;
using sale_lookup::gift_taken_back;

std::string stored(double value, int decimals) { return platform::text::stored_number(value, decimals); }

struct MemberRow {
    bool found = false;
    std::string 分类码, 分类名称, 会员等级, 备注;
    double 总积分 = 0, 会员积分 = 0, 总消费额 = 0, 最新积分后余额 = 0;

    // The level the sale's rules were read with: the one the sale stored in
    // [备注] before it may have moved the member up, else the current level.
    std::string level() const {
        const std::string remark = platform::text::trim(备注);
        return remark.empty() ? 会员等级 : remark;
    }
};

MemberRow read_member(platform::db::RecordSet& records) {
    MemberRow member;
    if (!records.is_open() || !records.first()) return member;
    member.found = true;
    member.分类码 = records.text("分类码");
    member.分类名称 = records.text("分类名称");
    member.会员等级 = records.text("会员等级");
    member.备注 = records.text("备注");
    member.总积分 = to_number(records.text("总积分"));
    member.会员积分 = to_number(records.text("会员积分"));
    member.总消费额 = to_number(records.text("总消费额"));
    member.最新积分后余额 = to_number(records.text("最新积分后余额"));
    return member;
}

std::string member_statement(Database& db, const std::string& member_number) {
    return "select * from " + common::sql_table(common::object_table_name(db, "会员")) + " where " +
           common::sql_eq(db, "会员编号", member_number);
}

using sale_lookup::gift_not_taken_back;

// The issued gift lines of a form on the sale joined with their rules;
// lines already taken back are left out. Each rule table is read with its
// own columns: only member gifts cost points. `rule_conditions` gets the
// quoted names of the line table and the rule table. False when the lines
// could not be read (reported): that is never "no gifts".
bool offer_gifts(Database& db, const std::string& form_name, bool member_gift, const std::string& sale_number,
                 const std::string& rule_table,
                 const std::function<std::string(const std::string& lines, const std::string& rules)>& rule_conditions,
                 std::set<std::pair<bool, long long>>& offered, std::vector<ReturnedGift>& candidates) {
    const std::string key = member_gift ? "会员赠品领取单编号" : "商品赠品领取单编号";
    const std::string H = common::sql_table(common::header_table_of_form(db, form_name));
    const std::string L = common::sql_table(common::line_table_of_form(db, form_name));
    const std::string R = common::sql_table(rule_table);
    const std::string conditions = rule_conditions(L, R);
    std::string columns = R + ".[赠品名称]," + L + ".[ID] as [明细ID]," + L + ".[" + key + "] as [赠品领取单编号]," +
                          L + ".[商品编号]," + L + ".[分仓]," + L + ".[条形码]," + L + ".[规格编号]," + L +
                          ".[包装规格]," + L + ".[数量]";
    if (member_gift) columns += "," + R + ".[积分兑换]," + R + ".[需要积分]," + R + ".[扣除积分]";
    const std::string statement =
        "select " + columns + " from " + H + "," + L + "," + R + " where " + L + ".[" + key + "]=" + H + ".[" + key +
        "] and " + H + ".[客户结帐单编号]=" + db.literal(sale_number) + " and " + H +
        ".[结帐状态]=" + db.literal("已结帐") + " and " + H + ".[状态]=" + db.literal("已兑换") + " and " + L +
        ".[商品编号]=" + R + ".[赠品编号] and " + L + ".[规格编号]=" + R + ".[规格编号] and " + L + ".[条形码]=" + R +
        ".[条形码] and " + L + ".[分仓]=" + R + ".[分仓] and " + gift_not_taken_back(db, L) + " and " + conditions +
        " order by " + L + ".[ID]";
    platform::db::RecordSet records = db.query(statement);
    if (!records.is_open()) {
        common::writing::report_posting_failure(db, "无法读取销售单的赠品：" + sale_number);
        return false;
    }
    for (bool more = records.first(); more; more = records.next()) {
        ReturnedGift gift;
        gift.member_gift = member_gift;
        gift.line_id = platform::text::to_integer(records.text("明细ID"));
        // One issue line is offered once, however many rules or return lines
        // lead to it; the two gift forms number their lines apart.
        if (!offered.insert({member_gift, gift.line_id}).second) continue;
        gift.issue_number = records.text("赠品领取单编号");
        gift.赠品编号 = records.text("商品编号");
        gift.赠品名称 = records.text("赠品名称");
        gift.分仓 = records.text("分仓");
        gift.规格 = records.text("包装规格");
        gift.条形码 = records.text("条形码");
        gift.规格编号 = records.text("规格编号");
        gift.数量 = to_number(records.text("数量"));
        if (member_gift && records.text("积分兑换") == "Y" && records.text("扣除积分") == "Y")
            gift.refund_points = to_number(records.text("需要积分"));
        candidates.push_back(gift);
    }
    return true;
}

// What the sale's points were earned on (its receivable total, as the pay
// counted it) and what its stored returns, this one included, have taken
// back of it; nullopt for a sale that is not on file.
struct SaleAmounts {
    double sold = 0, returned = 0;
};
std::optional<SaleAmounts> sale_amounts(Database& db, const std::string& sale_number) {
    const std::string T = common::sql_table(common::header_table_of_form(db, "客户结帐"));
    const std::string R = common::sql_table(common::header_table_of_form(db, "销售退货"));
    platform::db::RecordSet sums = db.query(
        "select (select max([应收帐款]) from " + T + " where " + common::sql_eq(db, "客户结帐单编号", sale_number) +
        " and " + common::sql_eq(db, "结帐类型", "销售商品") + ") as [销售额],(select sum(" + R + ".[退货总额]) from " +
        T + "," + R + " where " + T + ".[客户结帐单编号]=" + db.literal(sale_number) + " and " + R +
        ".[销售送货单编号]=" + T + ".[货单编号] and (" + R + ".[状态]=" + db.literal("已处理") + " or " + R +
        ".[状态]=" + db.literal("已锁定") + ")) as [已退额]");
    if (!sums.is_open() || !sums.first() || sums.field("销售额").is_null) return std::nullopt;
    return SaleAmounts{to_number(sums.text("销售额")), to_number(sums.text("已退额"))};
}

// The whole points steps an amount makes, where an exact multiple of the
// step that lands a hair below it in binary still makes the full step.
double whole_steps(double amount, double step) {
    return amount > tolerance ? std::floor(amount / step + tolerance) : 0;
}

// The member gift lines the sale's own issue records handed out and no
// return took back yet, whatever rule chose them and whoever the member
// was then: the record, not today's rules or level, says what the customer
// holds. A points-paid gift gives its points back to the member its issue
// names, by the rule that gift was handed out under: the member's own, else
// the one of the level the member holds now (the level a sale lifted the
// member to), else the one of the level before the member's last sale.
// False when the lines could not be read (reported).
bool offer_member_gifts(Database& db, const std::string& sale_number, std::set<std::pair<bool, long long>>& offered,
                        std::vector<ReturnedGift>& candidates) {
    const std::string H = common::sql_table(common::header_table_of_form(db, "会员赠品"));
    const std::string L = common::sql_table(common::line_table_of_form(db, "会员赠品"));
    platform::db::RecordSet records = db.query(
        "select " + L + ".[ID] as [明细ID]," + L + ".[会员赠品领取单编号] as [赠品领取单编号]," + L + ".[商品编号]," +
        L + ".[商品名称]," + L + ".[分仓]," + L + ".[条形码]," + L + ".[规格编号]," + L + ".[包装规格]," + L +
        ".[数量]," + H + ".[会员编号] as [领取会员]," + H + ".[分类码] as [领取分类码] from " + H + "," + L +
        " where " + L + ".[会员赠品领取单编号]=" + H + ".[会员赠品领取单编号] and " + H +
        ".[客户结帐单编号]=" + db.literal(sale_number) + " and " + H + ".[结帐状态]=" + db.literal("已结帐") + " and " +
        H + ".[状态]=" + db.literal("已兑换") + " and " + gift_not_taken_back(db, L) + " order by " + L + ".[ID]");
    if (!records.is_open()) {
        common::writing::report_posting_failure(db, "无法读取销售单的赠品：" + sale_number);
        return false;
    }
    std::vector<std::pair<ReturnedGift, std::string>> found;   // with the issue's member category
    for (bool more = records.first(); more; more = records.next()) {
        ReturnedGift gift;
        gift.member_gift = true;
        gift.line_id = platform::text::to_integer(records.text("明细ID"));
        if (!offered.insert({true, gift.line_id}).second) continue;
        gift.issue_number = records.text("赠品领取单编号");
        gift.赠品编号 = records.text("商品编号");
        gift.赠品名称 = records.text("商品名称");
        gift.分仓 = records.text("分仓");
        gift.规格 = records.text("包装规格");
        gift.条形码 = records.text("条形码");
        gift.规格编号 = records.text("规格编号");
        gift.数量 = to_number(records.text("数量"));
        gift.member_number = platform::text::trim(records.text("领取会员"));
        found.emplace_back(std::move(gift), records.text("领取分类码"));
    }
    records.close();
    for (auto& [gift, category] : found) {
        if (!gift.member_number.empty()) {
            platform::db::RecordSet member_records = db.query(member_statement(db, gift.member_number));
            const MemberRow member = read_member(member_records);
            member_records.close();
            platform::db::RecordSet rules = db.query(
                "select [会员编号],[会员等级],[积分兑换],[需要积分],[扣除积分] from member_gift where " +
                common::sql_eq(db, "分类码", category) + " and " + common::sql_eq(db, "赠品编号", gift.赠品编号) +
                " and " + common::sql_eq(db, "规格编号", gift.规格编号) + " and " +
                common::sql_eq(db, "条形码", gift.条形码) + " and " + common::sql_eq(db, "分仓", gift.分仓) +
                " order by [ID]");
            if (!rules.is_open()) {
                common::writing::report_posting_failure(db, "无法读取销售单的赠品：" + sale_number);
                return false;
            }
            int best = 4;   // 1 the member's own rule, 2 the level now, 3 the level before
            for (bool more = rules.first(); more; more = rules.next()) {
                int rank = 4;
                if (rules.text("会员编号") == gift.member_number) rank = 1;
                else if (member.found && rules.text("会员等级") == member.会员等级) rank = 2;
                else if (member.found && rules.text("会员等级") == member.level()) rank = 3;
                if (rank >= best) continue;
                best = rank;
                gift.refund_points = rules.text("积分兑换") == "Y" && rules.text("扣除积分") == "Y"
                                         ? to_number(rules.text("需要积分"))
                                         : 0;
            }
        }
        candidates.push_back(std::move(gift));
    }
    return true;
}

} // namespace

PointsReversal points_reversal(double step, double balance, double amount) {
    PointsReversal out;
    if (!(step > tolerance)) {
        out.rest = balance;
        return out;
    }
    out.steps = std::floor(amount / step + tolerance);
    double x = amount - step * out.steps;
    if (x < 0) x = 0;
    const double v = (step + balance) - x;
    double rest = v - step * std::floor(v / step + tolerance);
    if (std::fabs(rest) <= tolerance || rest < 0) rest = 0;
    out.rest = rest;
    out.borrow = std::floor((rest + x) / step + tolerance);
    return out;
}

RewardReversalPlan plan_reward_reversal(Database& db, const std::string& member_number, const std::string& sale_number,
                                        const ListModel& return_grid) {
    RewardReversalPlan plan;
    plan.sale_number = sale_number;
    // Read before the offers: a gift redeemed at another till while they are
    // read then differs from these lines under the return's locks, and the
    // return is refused instead of going on without offering that gift back.
    plan.issued_lines = issued_gift_lines(db, sale_number);
    if (!plan.issued_lines) {
        common::writing::report_posting_failure(db, "无法读取销售单的赠品：" + sale_number);
        plan.failed = true;
        return plan;
    }
    std::set<std::pair<bool, long long>> offered;
    std::vector<ReturnedGift> candidates;
    if (!member_number.empty()) {
        platform::db::RecordSet records = db.query(member_statement(db, member_number));
        if (read_member(records).found) plan.member_number = member_number;
    }
    if (!offer_member_gifts(db, sale_number, offered, candidates)) {
        plan.failed = true;
        return plan;
    }
    // The goods gifts of every return line, in one read.
    struct SoldGoods {
        std::string item, spec_number, barcode;
    };
    std::vector<SoldGoods> lines;
    for (int row = 0; row < return_grid.row_count(); ++row) {
        const std::string item = return_grid.cell(row, "商品编号");
        const std::string spec = return_grid.cell(row, "包装规格");
        std::string barcode = platform::text::trim(return_grid.cell(row, "条形码"));
        if (barcode.empty())
            barcode = common::db_read_field_where(db, "shop_num_hp", "条形码",
                                                  common::sql_eq(db, "商品编号", item) + " and " +
                                                      common::sql_eq(db, "规格", spec) + " order by [ID]");
        lines.push_back({item, return_grid.cell(row, "规格编号"), barcode});
    }
    if (!lines.empty()) {
        const auto conditions = [&](const std::string&, const std::string& R) {
            std::string any;
            for (const SoldGoods& line : lines)
                any += (any.empty() ? "(" : " or (") + R + ".[商品编号]=" + db.literal(line.item) + " and " + R +
                       ".[商品规格编号]=" + db.literal(line.spec_number) + " and " + R +
                       ".[商品条码]=" + db.literal(line.barcode) + ")";
            return "(" + any + ")";
        };
        if (!offer_gifts(db, "商品赠品", false, sale_number, "shop_gift", conditions, offered, candidates)) {
            plan.failed = true;
            return plan;
        }
    }
    // The questions come once every gift is known, so a failed read asks nothing.
    for (ReturnedGift& gift : candidates)
        if (common::confirm_ok_cancel(&db, "是否退回赠品[" + gift.赠品名称 + "]")) plan.gifts.push_back(gift);
    return plan;
}

std::optional<std::vector<std::pair<bool, long long>>> issued_gift_lines(Database& db, const std::string& sale_number) {
    std::vector<std::pair<bool, long long>> found;
    for (const bool member_gift : {true, false}) {
        const std::string form = member_gift ? "会员赠品" : "商品赠品";
        const std::string key = member_gift ? "会员赠品领取单编号" : "商品赠品领取单编号";
        const std::string H = common::sql_table(common::header_table_of_form(db, form));
        const std::string L = common::sql_table(common::line_table_of_form(db, form));
        platform::db::RecordSet records =
            db.query("select " + L + ".[ID] as [明细ID] from " + H + "," + L + " where " + L + ".[" + key + "]=" + H +
                     ".[" + key + "] and " + H + ".[客户结帐单编号]=" + db.literal(sale_number) + " and " + H +
                     ".[状态]=" + db.literal("已兑换") + " order by " + L + ".[ID]");
        if (!records.is_open()) return std::nullopt;
        for (bool more = records.first(); more; more = records.next())
            found.emplace_back(member_gift, platform::text::to_integer(records.text("明细ID")));
    }
    return found;
}

namespace {

gift_stock::StockLine gift_stock_line(const ReturnedGift& gift) {
    return {gift.赠品编号, gift.分仓, gift.规格, gift.条形码, {}, gift.数量};
}

} // namespace

bool lock_reversal_gift_stock(Database& db, const RewardReversalPlan& plan, common::HeldStock& gift_rows) {
    std::vector<gift_stock::StockLine> lines;
    for (const ReturnedGift& gift : plan.gifts) lines.push_back(gift_stock_line(gift));
    return gift_stock::lock_gift_and_goods_stock(db, lines, gift_rows);
}

bool apply_reward_reversal(Database& db, const RewardReversalPlan& plan, double returned_amount,
                           const ListModel& return_grid, ListModel& gift_grid, std::string& cashback,
                           common::HeldStock& gift_rows) {
    gift_grid.clear_rows();
    cashback = "0";
    const std::string member_table = common::object_table_name(db, "会员");
    const std::string member_where = common::sql_eq(db, "会员编号", plan.member_number);
    MemberRow member;
    if (!plan.member_number.empty()) {
        // Read under a lock that holds to the end of the return, so that a
        // sale at another till never adds to points this return lowers.
        platform::db::RecordSet records =
            common::lock_query(db, common::LockRank::balance_owner, member_statement(db, plan.member_number));
        if (!records.is_open()) {
            common::writing::report_posting_failure(db, "无法锁定会员：" + plan.member_number);
            return false;
        }
        member = read_member(records);
        records.close();
    }
    if (member.found) {
        const std::string level = member.level();
        const std::string category =
            common::sql_eq(db, "分类码", member.分类码) + " and " + common::sql_eq(db, "分类名称", member.分类名称);
        double step = 0, points = 0, bottom = 0, top = 0;
        std::string carries;
        platform::db::RecordSet rule = db.query("select * from member_jffs where " + category + " and " +
                                                common::sql_eq(db, "会员等级", level) + " order by [ID]");
        if (rule.is_open() && rule.first()) {
            step = to_number(rule.text("消费"));
            points = to_number(rule.text("积分"));
            bottom = to_number(rule.text("最低积分"));
            top = to_number(rule.text("最高积分"));
            carries = rule.text("积分后余额累加");
        }
        rule.close();
        // The sale raised the consumption and the points only under a points
        // rule; without one the return lowers neither.
        if (step > tolerance) {
            double steps = 0;
            if (carries == "Y") {
                // The sale's remainder went into the carried balance: the
                // return takes it out of the balance again, borrowing a step
                // where the balance holds less than the odd amount.
                const PointsReversal back = points_reversal(step, member.最新积分后余额, returned_amount);
                steps = back.steps + back.borrow;
                member.最新积分后余额 = back.rest;
            } else {
                // Without a carried balance the sale earned the whole steps
                // of its own amount: a return takes back the steps that
                // what the customer keeps no longer makes, so that the
                // returns of a sale together take exactly what it gave.
                const std::optional<SaleAmounts> sale = sale_amounts(db, plan.sale_number);
                if (sale) {
                    const double kept_after = std::max(0.0, sale->sold - sale->returned);
                    const double kept_before =
                        std::clamp(sale->sold - sale->returned + returned_amount, kept_after, sale->sold);
                    steps = whole_steps(kept_before, step) - whole_steps(kept_after, step);
                } else {
                    steps = whole_steps(returned_amount, step);
                }
            }
            member.总消费额 -= returned_amount;
            member.总积分 -= steps * points;
            member.会员积分 -= steps * points;
        }
        std::string new_level = level;
        if (member.总积分 - top > tolerance) {
            const std::string total = stored(member.总积分, 2);
            const std::string found = common::db_read_field_where(
                db, "member_jffs", "会员等级",
                category + " and ((" + common::sql_eq(db, "会员等级", level, "<>") + " and " +
                    common::sql_eq(db, "最低积分", total, "<=") + " and " +
                    common::sql_eq(db, "最高积分", total, ">=") + ") or " + common::sql_eq(db, "最高积分", total, "<") +
                    ") order by [最高积分] desc");
            if (!found.empty()) new_level = found;
        } else if (bottom - member.总积分 > tolerance) {
            // Points taken back below the band of the level: the member goes
            // back to the level whose band holds them, as a sale moved it up.
            const std::string total = stored(member.总积分, 2);
            const std::string found = common::db_read_field_where(
                db, "member_jffs", "会员等级",
                category + " and " + common::sql_eq(db, "最低积分", total, "<=") + " and " +
                    common::sql_eq(db, "最高积分", total, ">=") + " order by [最低积分] desc");
            if (!found.empty()) new_level = found;
        }
        if (!common::db_update(db, member_table,
                               common::sql_assign(db, member_table,
                                                  {{"总积分", stored(member.总积分, 2)},
                                                   {"会员积分", stored(member.会员积分, 2)},
                                                   {"总消费额", stored(member.总消费额, 2)},
                                                   {"最新积分后余额", stored(member.最新积分后余额, 2)},
                                                   {"会员等级", new_level},
                                                   {"备注", new_level}}),
                               member_where))
            return false;
    }

    const common::DateTime now = common::now_local();
    for (const ReturnedGift& gift : plan.gifts) {
        const int row = gift_grid.add_row(std::to_string(gift_grid.row_count() + 1));
        gift_grid.set_cell(row, "赠品领取单编号", gift.issue_number);
        gift_grid.set_cell(row, "赠品编号", gift.赠品编号);
        gift_grid.set_cell(row, "赠品名称", gift.赠品名称);
        gift_grid.set_cell(row, "条形码", gift.条形码);
        gift_grid.set_cell(row, "分仓", gift.分仓);
        gift_grid.set_cell(row, "数量", number_text(gift.数量));
        gift_grid.set_cell(row, "包装规格", gift.规格);
        gift_grid.set_cell(row, "规格编号", gift.规格编号);

        // The mark first, on the condition that it is not set yet: a return
        // at another till that took the gift back meanwhile has set it, and
        // then neither stock nor points move a second time.
        const std::string lines = common::line_table_of_form(db, gift.member_gift ? "会员赠品" : "商品赠品");
        if (!common::db_update(db, lines, common::sql_assign(db, lines, {{"退回状态", gift_taken_back}}),
                               common::sql_eq(db, "ID", std::to_string(gift.line_id)) + " and " +
                                   gift_not_taken_back(db, common::sql_table(lines))))
            return false;
        if (db.affected_rows() == 0) {
            gift_grid.remove_row(row);
            continue;
        }
        // Back into both stocks with the quantity that was issued, on the
        // rows locked before the member's.
        const gift_stock::StockLine line = gift_stock_line(gift);
        const std::string summary = "销售退货-赠品退还：" + gift.issue_number;
        if (!gift_stock::move_gift_stock(db, line, true, plan.sale_number, now, summary, &gift_rows)) return false;
        if (!gift_stock::move_goods_stock(db, line, true, plan.sale_number, now, summary, &gift_rows)) return false;
        if (gift.refund_points > tolerance && member.found && gift.member_number == plan.member_number) {
            member.会员积分 += gift.refund_points;
            if (!common::db_update(db, member_table,
                                   common::sql_assign(db, member_table, {{"会员积分", stored(member.会员积分, 2)}}),
                                   member_where))
                return false;
        } else if (gift.refund_points > tolerance && !gift.member_number.empty()) {
            // A gift redeemed on the sale by another member than the sale's:
            // its points go back to that member, in one statement that adds
            // them to whatever the row holds.
            if (!common::db_update(db, member_table,
                                   "[会员积分]=coalesce([会员积分],0)+" + stored(gift.refund_points, 2),
                                   common::sql_eq(db, "会员编号", gift.member_number)))
                return false;
        }
    }

    if (member.found) cashback = number_text(member_cashback_amount(db, plan.member_number, return_grid));
    return true;
}

std::string reverse_member_rewards(Database& db, const std::string& member_number, const std::string& sale_number,
                                   double returned_amount, int decimals, const ListModel& return_grid,
                                   ListModel& gift_grid) {
    (void)decimals;   // amounts are stored with the decimals of their columns
    const RewardReversalPlan plan = plan_reward_reversal(db, member_number, sale_number, return_grid);
    if (plan.failed) return {};
    std::string cashback;
    const ListModel gifts_before = gift_grid;
    common::Posting reversal;
    reversal.what = "退货会员处理";
    // The gifts' stock rows first, then the member's row, which the reversal
    // locks itself, as the return's writes take them.
    common::HeldStock gift_rows;
    reversal.writes = [&] {
        return lock_reversal_gift_stock(db, plan, gift_rows) &&
               apply_reward_reversal(db, plan, returned_amount, return_grid, gift_grid, cashback, gift_rows);
    };
    reversal.put_back = [&] {
        gift_rows = {};
        gift_grid = gifts_before;
        cashback.clear();
    };
    if (!common::run_posting(db, reversal)) return {};
    return cashback;
}

} // namespace till
