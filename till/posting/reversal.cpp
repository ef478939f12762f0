#include "till/posting/reversal.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "common/documents/posting.h"
#include "common/documents/writing.h"
#include "common/messages.h"
#include "common/posting_failure.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "till/checkout/member_account.h"
#include "till/posting/gift_stock.h"
#include "till/posting/sale_lookup.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace till {

namespace {

using platform::text::number_text;
using platform::text::to_number;
using platform::text::zero_tolerance;
using platform::ui::ListModel;
using sale_lookup::gift_taken_back;

using sale_lookup::gift_not_taken_back;

// An issue line as read by the two gift queries below: its [ID] as 明细ID,
// its issue as 赠品领取单编号 and the gift's name in `name_column`.
ReturnedGift issued_gift(const platform::db::RecordSet& records, bool member_gift, const char* name_column) {
    ReturnedGift gift;
    gift.member_gift = member_gift;
    gift.line_id = platform::text::to_integer(records.text("明细ID"));
    gift.issue_number = records.text("赠品领取单编号");
    gift.赠品编号 = records.text("商品编号");
    gift.赠品名称 = records.text(name_column);
    gift.分仓 = records.text("分仓");
    gift.规格 = records.text("包装规格");
    gift.条形码 = records.text("条形码");
    gift.规格编号 = records.text("规格编号");
    gift.数量 = to_number(records.text("数量"));
    return gift;
}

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
        common::report_posting_failure(db, "无法读取销售单的赠品：" + sale_number);
        return false;
    }
    for (bool more = records.first(); more; more = records.next()) {
        ReturnedGift gift = issued_gift(records, member_gift, "赠品名称");
        // One issue line is offered once, however many rules or return lines
        // lead to it; the two gift forms number their lines apart.
        if (!offered.insert({member_gift, gift.line_id}).second) continue;
        if (member_gift && records.text("积分兑换") == "Y" && records.text("扣除积分") == "Y")
            gift.refund_points = to_number(records.text("需要积分"));
        candidates.push_back(gift);
    }
    return true;
}

// The member gift lines the sale's own issue records handed out and no
// return took back yet, whatever rule chose them and whoever the member
// was then: the record, not today's rules or level, says what the customer
// holds. A points-paid gift gives back the points its posting recorded it
// cost, to the member it charged them to. False when the lines could not be
// read (reported).
bool offer_member_gifts(Database& db, const std::string& sale_number, std::set<std::pair<bool, long long>>& offered,
                        std::vector<ReturnedGift>& candidates) {
    const std::string H = common::sql_table(common::header_table_of_form(db, "会员赠品"));
    const std::string L = common::sql_table(common::line_table_of_form(db, "会员赠品"));
    platform::db::RecordSet records =
        db.query("select " + L + ".[ID] as [明细ID]," + L + ".[会员赠品领取单编号] as [赠品领取单编号]," + L +
                 ".[商品编号]," + L + ".[商品名称]," + L + ".[分仓]," + L + ".[条形码]," + L + ".[规格编号]," + L +
                 ".[包装规格]," + L + ".[数量]," + H + ".[会员编号] as [领取会员] from " + H + "," + L + " where " + L +
                 ".[会员赠品领取单编号]=" + H + ".[会员赠品领取单编号] and " + H + ".[客户结帐单编号]=" +
                 db.literal(sale_number) + " and " + H + ".[结帐状态]=" + db.literal("已结帐") + " and " + H +
                 ".[状态]=" + db.literal("已兑换") + " and " + gift_not_taken_back(db, L) + " order by " + L + ".[ID]");
    if (!records.is_open()) {
        common::report_posting_failure(db, "无法读取销售单的赠品：" + sale_number);
        return false;
    }
    std::vector<ReturnedGift> found;
    for (bool more = records.first(); more; more = records.next()) {
        ReturnedGift gift = issued_gift(records, true, "商品名称");
        if (!offered.insert({true, gift.line_id}).second) continue;
        gift.member_number = platform::text::trim(records.text("领取会员"));
        found.push_back(std::move(gift));
    }
    records.close();
    // What a points gift cost is what the posting that handed it out
    // recorded, charged to the member it recorded: the rules and the
    // member's level as they stand now say nothing of it.
    for (ReturnedGift& gift : found) {
        if (const std::optional<GiftPointsCharged> charged = gift_points_charged(db, "会员赠品", gift.line_id)) {
            gift.member_number = charged->member_number;
            gift.refund_points = charged->points;
        }
        candidates.push_back(std::move(gift));
    }
    return true;
}

} // namespace

RewardReversalPlan plan_reward_reversal(Database& db, const std::string& member_number, const std::string& sale_number,
                                        const ListModel& return_grid) {
    RewardReversalPlan plan;
    plan.sale_number = sale_number;
    // Read before the offers: a gift redeemed at another till while they are
    // read, or taken back by another return, then differs from these lines
    // under the return's locks, and the return is refused instead of going
    // on with offers the cashier no longer saw.
    plan.issued_lines = issued_gift_lines(db, sale_number);
    if (!plan.issued_lines) {
        common::report_posting_failure(db, "无法读取销售单的赠品：" + sale_number);
        plan.failed = true;
        return plan;
    }
    std::set<std::pair<bool, long long>> offered;
    std::vector<ReturnedGift> candidates;
    if (!member_number.empty() &&
        common::db_exists(db, common::object_table_name(db, "会员"), common::sql_eq(db, "会员编号", member_number)))
        plan.member_number = member_number;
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
    // Both gift forms' lines in one read, the member gifts' first.
    std::string statement;
    for (const bool member_gift : {true, false}) {
        const std::string form = member_gift ? "会员赠品" : "商品赠品";
        const std::string key = member_gift ? "会员赠品领取单编号" : "商品赠品领取单编号";
        const std::string H = common::sql_table(common::header_table_of_form(db, form));
        const std::string L = common::sql_table(common::line_table_of_form(db, form));
        statement += (statement.empty() ? "select " : " union all select ") + std::string(member_gift ? "1" : "0") +
                     " as [会员赠品]," + L + ".[ID] as [明细ID] from " + H + "," + L + " where " + L + ".[" + key +
                     "]=" + H + ".[" + key + "] and " + H + ".[客户结帐单编号]=" + db.literal(sale_number) + " and " +
                     H + ".[状态]=" + db.literal("已兑换") + " and " + gift_not_taken_back(db, L);
    }
    platform::db::RecordSet records = db.query(statement);
    if (!records.is_open()) return std::nullopt;
    std::vector<std::pair<bool, long long>> found;
    for (bool more = records.first(); more; more = records.next())
        found.emplace_back(platform::text::to_integer(records.text("会员赠品")) == 1,
                           platform::text::to_integer(records.text("明细ID")));
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first : a.second < b.second; });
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

bool lock_return_accounts(MemberAccounts& accounts, const RewardReversalPlan& plan, const std::string& card_member) {
    std::set<std::string> members{plan.member_number, card_member};
    for (const ReturnedGift& gift : plan.gifts)
        if (gift.refund_points > zero_tolerance) members.insert(gift.member_number);
    return accounts.lock(members);
}

double cashback_due(Database& db, const std::vector<MemberPostingRecord>& records, const std::string& delivery_number,
                    const ListModel& return_grid, double taken_before, double left) {
    const std::optional<CashbackStillEarned> still = cashback_still_earned(db, records, delivery_number, return_grid);
    // A sale with no record of its cash-back (none collected at the till or
    // at a redemption, or one stored before sales kept their records):
    // whatever is left of what was collected is proposed.
    if (!still) return left;
    return std::clamp(still->collected - still->kept - taken_before, 0.0, std::max(0.0, left));
}

std::string recorded_sale_member(const std::vector<MemberPostingRecord>& records) {
    for (const MemberPostingRecord& record : records)
        if (record.kind == member_record_sale) return record.member_number;
    return {};
}

std::optional<bool> member_sale_unrecorded(Database& db, const std::string& checkout_member,
                                           const std::vector<MemberPostingRecord>& records) {
    if (checkout_member.empty()) return false;
    // A recorded sale is undone from its record, on the member it names.
    for (const MemberPostingRecord& record : records)
        if (record.kind == member_record_sale) return false;
    // A member no longer on file has no points to keep.
    const std::string members = common::sql_table(common::object_table_name(db, "会员"));
    platform::db::RecordSet found = db.query("select count(*) as [n] from " + members + " where " +
                                             common::sql_eq(db, "会员编号", checkout_member));
    if (!found.is_open() || !found.first()) {
        common::report_posting_failure(db, "无法读取会员：" + checkout_member);
        return std::nullopt;
    }
    return to_number(found.text("n")) > 0;
}

bool apply_reward_reversal(Database& db, const RewardReversalPlan& plan, const ReturnedPart& part,
                           const std::vector<MemberPostingRecord>& records, ListModel& gift_grid,
                           common::HeldStock& gift_rows, MemberAccounts& accounts) {
    gift_grid.clear_rows();
    if (MemberAccount* member = accounts.find(plan.member_number)) {
        // What the sale did to this member, as it recorded it, and what the
        // sale's earlier returns took back of it.
        const MemberPostingRecord* sale = nullptr;
        double returned_before = 0;
        for (const MemberPostingRecord& record : records) {
            if (record.member_number != plan.member_number) continue;
            if (record.kind == member_record_sale && !sale) sale = &record;
            else if (record.kind == member_record_return) returned_before -= record.amount;
        }
        // A sale stored before sales kept their records leaves the points
        // as they are: nothing says what it gave.
        if (sale) member->reverse_sale(*sale, returned_before, part.amount, part.completes);
        member->record().cashback = -part.cashback;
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
        const std::string form = gift.member_gift ? "会员赠品" : "商品赠品";
        const std::string lines = common::line_table_of_form(db, form);
        if (!common::db_update(db, lines, common::sql_assign(db, lines, {{"退回状态", gift_taken_back}}),
                               common::sql_eq(db, "ID", std::to_string(gift.line_id)) + " and " +
                                   gift_not_taken_back(db, common::sql_table(lines))))
            return false;
        if (db.affected_rows() == 0) {
            gift_grid.remove_row(row);
            continue;
        }
        // Back into both stocks with the quantity that was issued, on the
        // rows locked after the members'.
        const gift_stock::StockLine line = gift_stock_line(gift);
        const std::string summary = "销售退货-赠品退还：" + gift.issue_number;
        if (!gift_stock::move_gift_stock(db, line, true, plan.sale_number, now, summary, &gift_rows)) return false;
        if (!gift_stock::move_goods_stock(db, line, true, plan.sale_number, now, summary, &gift_rows)) return false;
        // The points it cost, back to the member it was charged to (the
        // sale's or the one who redeemed it), off the points deducted.
        MemberAccount* owner = gift.refund_points > zero_tolerance ? accounts.find(gift.member_number) : nullptr;
        if (!owner) continue;
        owner->return_gift_points(gift.refund_points);
        MemberRecordLine returned;
        returned.kind = member_line_gift;
        returned.gift_form = form;
        returned.gift_line_id = gift.line_id;
        returned.points = -gift.refund_points;
        returned.deducted = true;
        owner->record().lines.push_back(returned);
    }
    return true;
}

} // namespace till
