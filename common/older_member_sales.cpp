/*
 * Writes the missing member records for till sales that were checked out to a member but have no
 * record, inside the caller's transaction. record_older_member_sales walks the sales in checkout
 * order and reads each member. It picks the points rule through sale_rule and hands the sale to
 * record_sale. record_sale gathers the card, cash-back and gift amounts, writes the sale record
 * through write_record, and then writes one record for each locked return that has none. Every
 * read and write signals failure as false or nullopt, and the first one ends the whole run. Each
 * query skips rows a record already names, so a sale, return or gift line recorded once is not
 * picked up again.
 */
#include "common/older_member_sales.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "common/member_points.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

#include <algorithm>
#include <map>
#include <optional>

namespace common {

namespace {

using platform::db::Database;
using platform::text::stored_number;
using platform::text::to_number;

// The record's words, as the till's member account writes them.
constexpr const char* record_table = "会员记录";
// Besides naming the table for gift lines, record_line_table is where gift_lines looks for lines
// already recorded, so it can skip them.
constexpr const char* record_line_table = "会员记录明细";
constexpr const char* sale_kind = "销售";
constexpr const char* return_kind = "退货";
constexpr const char* gift_line_kind = "赠品";
constexpr const char* member_gift_form = "会员赠品";
// Who wrote a record the upgrade made.
constexpr const char* upgrade_operator = "数据库升级";

// The reason put in `left` once, together with the count of sales skipped because read_member
// found no row for their member.
const char* const member_gone = "their member is no longer on file, so there is no category or level to read the "
                                "points rule by (a return of such a sale finds no member whose points to take back)";

// Points are stored with 5 decimals and money with 2.
std::string points_text(double value) { return stored_number(value, 5); }
std::string money_text(double value) { return stored_number(value, 2); }

// One checkout. number is its 客户结帐单编号. delivery is its 货单编号, which record_sale uses to find the
// sale's returns. amount is the 应收帐款 that the points are counted on.
struct OlderSale {
    std::string number, member, delivery;
    double amount = 0;
};

// found stays false when no member row exists. remark_level is the trimmed [备注], which both
// sale_rule and the gift ranking read as a level.
struct Member {
    bool found = false;
    std::string 分类码, 分类名称, 会员等级, remark_level;
};

// One member_jffs row. found is false when the level was empty or no row matched; step then stays
// 0, so record_sale counts no points. earned passes carries as true only for "Y", and 0 as the
// last argument.
struct Rule {
    bool found = false;
    std::string level;
    double step = 0, points = 0;
    std::string carries;
    PointsEarned earned(double amount) const { return points_earned(step, points, carries == "Y", amount, 0); }
};

// One issued gift line and the points its rule charged; deducted marks the points taken off the
// sale's own points.
struct GiftLine {
    long long id = 0;
    double points = 0;
    bool deducted = false;
};

// The till's member sales that have no sale record for their member.
std::optional<std::vector<OlderSale>> older_member_sales(Database& db) {
    // The NOT EXISTS keeps only checkouts with no sale record for this member, so a rerun skips
    // sales already recorded. ORDER BY [ID] records them in the order they were stored.
    platform::db::RecordSet rows = db.query(
        "SELECT c.[客户结帐单编号],c.[会员编号],c.[货单编号],c.[应收帐款] FROM [客户结帐] c WHERE c.[结帐类型]=" +
        db.literal("销售商品") + " AND c.[状态]=" + db.literal("已结帐") +
        " AND c.[会员编号]<>'' AND NOT EXISTS (SELECT 1 FROM [" + std::string(record_table) +
        "] r WHERE r.[销售单编号]=c.[客户结帐单编号] AND r.[会员编号]=c.[会员编号] AND r.[记录类型]=" +
        db.literal(sale_kind) + ") ORDER BY c.[ID]");
    if (!rows.is_open()) return std::nullopt;
    std::vector<OlderSale> sales;
    for (bool more = rows.first(); more; more = rows.next())
        sales.push_back({rows.text("客户结帐单编号"), rows.text("会员编号"), rows.text("货单编号"),
                         to_number(rows.text("应收帐款"))});
    return sales;
}

// The member's row (several rows of one number: the last one counts, as
// every reader of the member row has it).
std::optional<Member> read_member(Database& db, const std::string& number) {
    platform::db::RecordSet rows = db.query("SELECT [分类码],[分类名称],[会员等级],[备注] FROM [会员] WHERE " +
                                            sql_eq(db, "会员编号", number) + " ORDER BY [ID]");
    if (!rows.is_open()) return std::nullopt;
    Member member;
    for (bool more = rows.first(); more; more = rows.next()) {
        member.found = true;
        member.分类码 = rows.text("分类码");
        member.分类名称 = rows.text("分类名称");
        member.会员等级 = rows.text("会员等级");
        // The text is trimmed, so a [备注] holding only blanks reads as no level, and sale_rule goes
        // straight to the level the member holds.
        member.remark_level = platform::text::trim(rows.text("备注"));
    }
    return member;
}

// The points rule of the member's category at a level (the last row read
// counts, as the till reads it).
std::optional<Rule> read_rule(Database& db, const Member& member, const std::string& level) {
    Rule rule;
    rule.level = level;
    // An empty level queries nothing and returns a rule that is not found, which sale_rule takes
    // as its cue to try the level held.
    if (level.empty()) return rule;
    platform::db::RecordSet rows = db.query(
        "SELECT [消费],[积分],[积分后余额累加] FROM [member_jffs] WHERE " + sql_eq(db, "分类码", member.分类码) +
        " AND " + sql_eq(db, "分类名称", member.分类名称) + " AND " + sql_eq(db, "会员等级", level) + " ORDER BY [ID]");
    if (!rows.is_open()) return std::nullopt;
    for (bool more = rows.first(); more; more = rows.next()) {
        rule.found = true;
        rule.step = to_number(rows.text("消费"));
        rule.points = to_number(rows.text("积分"));
        rule.carries = rows.text("积分后余额累加");
    }
    return rule;
}

// The rule the sale's points were counted by: the level before the
// member's last sale, which the till keeps in [备注], else the level the
// member holds.
std::optional<Rule> sale_rule(Database& db, const Member& member) {
    const std::optional<Rule> before = read_rule(db, member, member.remark_level);
    // A failed read is passed up as nullopt. Only a read that succeeded but matched no row falls
    // back to the level held. Example: [备注] names level A and member_jffs has no row for A, so the
    // rule of the member's current level is used.
    if (!before || before->found) return before;
    return read_rule(db, member, member.会员等级);
}

std::optional<double> read_sum(Database& db, const std::string& statement) {
    platform::db::RecordSet rows = db.query(statement);
    if (!rows.is_open()) return std::nullopt;
    // No row gives 0. The value is read by the alias n, so every statement passed in must name its
    // value [n].
    return rows.first() ? to_number(rows.text("n")) : 0.0;
}

// The member gift lines issued on the sale to its member that no record
// names yet, each with what its rule charged in points.
std::optional<std::vector<GiftLine>> gift_lines(Database& db, const OlderSale& sale, const Member& member) {
    // Only lines of issues exchanged (已兑换) and checked out on this sale, for its member, qualify.
    // Lines already named by a record line of form 会员赠品 are excluded, so a gift is never recorded
    // twice.
    platform::db::RecordSet rows = db.query(
        "SELECT l.[ID] AS [明细ID],h.[分类码] AS [领取分类码],l.[商品编号],l.[规格编号],l.[条形码],l.[分仓] FROM "
        "[会员赠品] h,[会员赠品明细] l WHERE l.[会员赠品领取单编号]=h.[会员赠品领取单编号] AND h.[客户结帐单编号]=" +
        db.literal(sale.number) + " AND h.[结帐状态]=" + db.literal("已结帐") +
        " AND h.[状态]=" + db.literal("已兑换") + " AND h.[会员编号]=" + db.literal(sale.member) +
        " AND NOT EXISTS (SELECT 1 FROM [" + record_line_table +
        "] d WHERE d.[赠品表单]=" + db.literal(member_gift_form) + " AND d.[赠品明细ID]=l.[ID]) ORDER BY l.[ID]");
    if (!rows.is_open()) return std::nullopt;
    struct Issued {
        long long id;
        std::string category, item, spec_number, barcode, warehouse;
    };
    std::vector<Issued> issued;
    for (bool more = rows.first(); more; more = rows.next())
        issued.push_back({platform::text::to_integer(rows.text("明细ID")), rows.text("领取分类码"),
                          rows.text("商品编号"), rows.text("规格编号"), rows.text("条形码"), rows.text("分仓")});
    // The issue rows are closed before the rule queries below, so each rule query runs with no
    // other record set open.
    rows.close();
    std::vector<GiftLine> lines;
    for (const Issued& gift : issued) {
        platform::db::RecordSet rules =
            db.query("SELECT [会员编号],[会员等级],[积分兑换],[需要积分],[扣除积分] FROM [member_gift] WHERE " +
                     sql_eq(db, "分类码", gift.category) + " AND " + sql_eq(db, "赠品编号", gift.item) + " AND " +
                     sql_eq(db, "规格编号", gift.spec_number) + " AND " + sql_eq(db, "条形码", gift.barcode) + " AND " +
                     sql_eq(db, "分仓", gift.warehouse) + " ORDER BY [ID]");
        if (!rules.is_open()) return std::nullopt;
        // The member's own rule, else the level held now, else the level
        // before the member's last sale; a gift whose rule is gone cost none.
        int best = 4;
        GiftLine line{gift.id, 0, false};
        for (bool more = rules.first(); more; more = rules.next()) {
            int rank = 4;
            if (rules.text("会员编号") == sale.member) rank = 1;
            else if (rules.text("会员等级") == member.会员等级) rank = 2;
            else if (!member.remark_level.empty() && rules.text("会员等级") == member.remark_level) rank = 3;
            if (rank >= best) continue;
            best = rank;
            const bool paid_with_points = rules.text("积分兑换") == "Y";
            // A rule that is not paid with points charges 0, and such a line is dropped below.
            line.points = paid_with_points ? to_number(rules.text("需要积分")) : 0;
            line.deducted = paid_with_points && rules.text("扣除积分") == "Y";
        }
        // Lines costing no points, including those with no matching rule, are left out of the
        // record altogether.
        if (platform::text::above_zero(line.points)) lines.push_back(line);
    }
    return lines;
}

// The values one record row writes. Only the sale record carries gifts; a return record carries
// its negative amount and points.
struct Record {
    std::string kind, document_number;
    double amount = 0, points = 0, lifetime = 0, deducted = 0, spend = 0, remainder = 0, cashback = 0, card = 0;
    std::vector<GiftLine> gifts;
};

bool write_record(Database& db, const OlderSale& sale, const Member& member, const Rule& rule, const Record& r) {
    const std::string now = datetime_text(now_local());
    // 原等级 is the level the rule was read at, or the level held when no rule was found. 新等级 is the
    // level held for a sale, and that same 原等级 for a return.
    const std::string level_before = rule.found ? rule.level : member.会员等级;
    if (!db.execute("INSERT INTO [" + std::string(record_table) + "] " +
                    sql_values(db, record_table,
                               {{"记录类型", r.kind},
                                {"单据编号", r.document_number},
                                {"销售单编号", sale.number},
                                {"会员编号", sale.member},
                                {"分类码", member.分类码},
                                {"分类名称", member.分类名称},
                                {"规则等级", rule.found ? rule.level : std::string()},
                                {"消费", money_text(rule.step)},
                                {"每步积分", points_text(rule.points)},
                                {"积分后余额累加", rule.carries},
                                {"原等级", level_before},
                                {"新等级", r.kind == sale_kind ? member.会员等级 : level_before},
                                {"计分金额", money_text(r.amount)},
                                {"会员积分", points_text(r.points)},
                                {"总积分", points_text(r.lifetime)},
                                {"减积分", points_text(r.deducted)},
                                {"总消费额", money_text(r.spend)},
                                {"原积分后余额", money_text(0)},
                                {"积分后余额", money_text(r.remainder)},
                                {"返现额", money_text(r.cashback)},
                                {"信用额度", money_text(0)},
                                {"帐户金额", money_text(r.card)},
                                {"记录时间", now},
                                {"操作员", upgrade_operator}})))
        return false;
    if (r.gifts.empty()) return true;
    // The record just inserted is found again as the highest ID with its document number, member
    // and kind, so its gift lines can name it.
    platform::db::RecordSet id =
        db.query("SELECT MAX([ID]) AS [n] FROM [" + std::string(record_table) + "] WHERE " +
                 sql_eq(db, "单据编号", r.document_number) + " AND " + sql_eq(db, "会员编号", sale.member) + " AND " +
                 sql_eq(db, "记录类型", r.kind));
    if (!id.is_open() || !id.first()) return false;
    const std::string record_id = id.text("n");
    id.close();
    // Gift lines are numbered from 1, in the order gift_lines returned them.
    int line_number = 0;
    for (const GiftLine& gift : r.gifts)
        if (!db.execute("INSERT INTO [" + std::string(record_line_table) + "] " +
                        sql_values(db, record_line_table,
                                   {{"记录ID", record_id},
                                    {"明细类型", gift_line_kind},
                                    {"行号", std::to_string(++line_number)},
                                    {"数量", points_text(0)},
                                    {"单价", stored_number(0, 3)},
                                    {"返现额", money_text(0)},
                                    {"赠品表单", member_gift_form},
                                    {"赠品明细ID", std::to_string(gift.id)},
                                    {"积分", points_text(gift.points)},
                                    {"扣除积分", gift.deducted ? "Y" : "N"}})))
            return false;
    return true;
}

// The sale's record, then one for each of its till returns stored without
// one, in the order they were stored: what each took back of the amount
// the sale's points were counted on, as the till's return reckons it.
bool record_sale(Database& db, const OlderSale& sale, const Member& member, const Rule& rule) {
    const std::string of_sale = sql_eq(db, "客户结帐单编号", sale.number);
    // The sale's stored-value card receipts paid by this member or by no member; the sum is stored
    // negated in 帐户金额.
    const std::optional<double> card =
        read_sum(db, "SELECT SUM([收款金额]) AS [n] FROM [客户结帐_sk] WHERE " + of_sale + " AND " +
                         sql_eq(db, "收付方式", "储值卡") + " AND (" + sql_eq(db, "会员编号", sale.member) +
                         " OR [会员编号]='')");
    const std::optional<double> collected = read_sum(db, "SELECT SUM([总返现额]) AS [n] FROM [客户结帐_fx] WHERE " +
                                                             of_sale + " AND " + sql_eq(db, "状态", "已领取"));
    // Counts later records of this sale, other than returns, that carry a cash-back. Any such
    // record means the collection was recorded there, so the sale record's cash-back is then 0.
    const std::optional<double> collected_later =
        read_sum(db, "SELECT COUNT(*) AS [n] FROM [" + std::string(record_table) + "] WHERE " +
                         sql_eq(db, "销售单编号", sale.number) + " AND " + sql_eq(db, "记录类型", return_kind, "<>") +
                         " AND [返现额]<>0");
    const std::optional<std::vector<GiftLine>> gifts = gift_lines(db, sale, member);
    // All four reads must succeed before anything is written.
    if (!card || !collected || !collected_later || !gifts) return false;

    Record record;
    record.kind = sale_kind;
    record.document_number = sale.number;
    record.amount = sale.amount;
    // With no rule step (rule not found, or step 0), the record carries the amount but no points,
    // spend or remainder.
    if (platform::text::above_zero(rule.step)) {
        const PointsEarned earned = rule.earned(sale.amount);
        record.points = record.lifetime = earned.points;
        record.remainder = earned.remainder;
        record.spend = sale.amount;
    }
    record.gifts = *gifts;
    // Deducted gifts lower the sale's points. Example: 50 points earned and a deducted gift of 20
    // give 会员积分 30 and 减积分 20, while 总积分 keeps 50.
    for (const GiftLine& gift : record.gifts) {
        if (!gift.deducted) continue;
        record.points -= gift.points;
        record.deducted += gift.points;
    }
    record.cashback = platform::text::above_zero(*collected_later) ? 0 : *collected;
    record.card = -*card;
    if (!write_record(db, sale, member, rule, record)) return false;

    // Without a delivery number there is nothing to look returns up by.
    if (sale.delivery.empty()) return true;
    // Locked returns of the sale's delivery that have no record for this member, in stored order.
    platform::db::RecordSet rows = db.query(
        "SELECT t.[销售退货单编号],t.[退货总额] FROM [销售退货] t WHERE " +
        sql_eq(db, "销售送货单编号", sale.delivery) + " AND t.[状态]=" + db.literal("已锁定") +
        " AND NOT EXISTS (SELECT 1 FROM [" + record_table +
        "] r WHERE r.[单据编号]=t.[销售退货单编号] AND r.[会员编号]=" + db.literal(sale.member) + ") ORDER BY t.[ID]");
    if (!rows.is_open()) return false;
    std::vector<std::pair<std::string, double>> returns;
    for (bool more = rows.first(); more; more = rows.next())
        returns.emplace_back(rows.text("销售退货单编号"), to_number(rows.text("退货总额")));
    rows.close();
    // kept is the amount the points still stand on. Each return takes back the points earned
    // between kept and what remains after it.
    double kept = sale.amount;
    for (const auto& [number, returned] : returns) {
        Record back;
        back.kind = return_kind;
        back.document_number = number;
        if (platform::text::above_zero(rule.step)) {
            // Clamped to the range 0 to kept. With kept 100 and returned 30 this gives 70, so
            // back.amount is -30. With returned 150 it gives 0, so at most 100 is taken back. A
            // negative return gives kept, so nothing is taken.
            const double kept_after = std::clamp(kept - returned, 0.0, kept);
            const double points = rule.earned(kept).points - rule.earned(kept_after).points;
            back.amount = back.spend = -(kept - kept_after);
            back.points = back.lifetime = -points;
            kept = kept_after;
        }
        // With no step, a return record of zero amounts is still written, so the return counts as
        // recorded.
        if (!write_record(db, sale, member, rule, back)) return false;
    }
    return true;
}

} // namespace

// Sales whose member has no row are counted, not written, and reported once in `left`. Any other
// failure returns false at once, with `written` holding the sales recorded up to then and `left`
// still empty.
bool record_older_member_sales(Database& db, long long& written, std::vector<std::pair<long long, std::string>>& left) {
    written = 0;
    left.clear();
    const std::optional<std::vector<OlderSale>> sales = older_member_sales(db);
    if (!sales) return false;
    long long without_member = 0;
    for (const OlderSale& sale : *sales) {
        const std::optional<Member> member = read_member(db, sale.member);
        if (!member) return false;
        if (!member->found) {
            ++without_member;
            continue;
        }
        const std::optional<Rule> rule = sale_rule(db, *member);
        if (!rule || !record_sale(db, sale, *member, *rule)) return false;
        ++written;
    }
    if (without_member > 0) left.emplace_back(without_member, member_gone);
    return true;
}

} // namespace common
