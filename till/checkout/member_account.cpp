#include "till/checkout/member_account.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/posting.h"
#include "common/documents/returnable.h"
#include "common/documents/writing.h"
#include "common/member_points.h"
#include "common/messages.h"
#include "common/posting_failure.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "till/checkout/members.h"
#include "till/checkout/payment.h"

#include <algorithm>
#include <cmath>

namespace till {

namespace {

using platform::text::stored_number;
using platform::text::to_number;
using platform::text::zero_tolerance;

constexpr const char* record_table = "会员记录";
constexpr const char* record_line_table = "会员记录明细";

// Points, rates and factors keep the five decimals their columns hold;
// money and the carried remainder two.
std::string points_text(double value) { return stored_number(value, 5); }

// What a sale under `rule` earns on `amount` with the remainder `carried`
// brought in (only where the rule carries it): its points and the
// remainder it leaves.
struct Earned {
    double points = 0, remainder = 0;
};
Earned earned_on(const MemberPointsRule& rule, double amount, double carried) {
    const common::PointsEarned earned = common::points_earned(rule.消费, rule.积分, rule.carries(), amount, carried);
    return {earned.points, earned.remainder};
}

// A delivery line's key without its batch: a line recorded where the batch
// was not known (the redemption's purchased goods) matches every batch.
std::string key_without_batch(const std::string& key) {
    const char separator = common::returnable::line_key("a", "", "", "", 0)[1];
    std::size_t at = 0;
    for (int field = 0; field < 3 && at != std::string::npos; ++field) at = key.find(separator, at + (field ? 1 : 0));
    const std::size_t next = at == std::string::npos ? at : key.find(separator, at + 1);
    return next == std::string::npos ? key : key.substr(0, at) + key.substr(next);
}

// The one state rule of a member who spends: locked (or gone), or run out.
std::string state_refusal(bool found, const std::string& status, const std::string& limited,
                          const std::string& last_day, const common::DateTime& now) {
    if (!found || status != "正常") return member_locked_message;
    if (membership_expired(limited, last_day, now)) return member_expired_message;
    return {};
}

MemberRecordLine line_of(const platform::db::RecordSet& rows) {
    MemberRecordLine line;
    line.kind = rows.text("明细类型");
    line.line_number = static_cast<int>(platform::text::to_integer(rows.text("行号")));
    line.商品编号 = rows.text("商品编号");
    line.规格编号 = rows.text("规格编号");
    line.包装规格 = rows.text("包装规格");
    line.产品批号 = rows.text("产品批号");
    line.单价 = to_number(rows.text("单价"));
    line.数量 = to_number(rows.text("数量"));
    line.cashback = to_number(rows.text("返现额"));
    line.gift_form = rows.text("赠品表单");
    line.gift_line_id = platform::text::to_integer(rows.text("赠品明细ID"));
    line.points = to_number(rows.text("积分"));
    line.deducted = rows.text("扣除积分") == "Y";
    return line;
}

} // namespace

std::string member_table(Database& db) { return common::object_table_name(db, "会员"); }

MemberPointsRule read_points_rule(Database& db, const std::string& category, const std::string& category_name,
                                  const std::string& level) {
    MemberPointsRule rule;
    rule.level = level;
    platform::db::RecordSet records =
        db.query("select * from member_jffs where " + common::sql_eq(db, "分类码", category) + " and " +
                 common::sql_eq(db, "分类名称", category_name) + " and " + common::sql_eq(db, "会员等级", level) +
                 " order by [ID]");
    // Several rows of one level: the last one read counts, as it always has.
    for (bool more = records.is_open() && records.first(); more; more = records.next()) {
        rule.found = true;
        rule.消费 = to_number(records.text("消费"));
        rule.积分 = to_number(records.text("积分"));
        rule.最低积分 = to_number(records.text("最低积分"));
        rule.最高积分 = to_number(records.text("最高积分"));
        rule.积分后余额累加 = records.text("积分后余额累加");
    }
    return rule;
}

std::optional<std::vector<MemberPostingRecord>> read_member_records(Database& db, const std::string& sale_number) {
    std::vector<MemberPostingRecord> records;
    platform::db::RecordSet rows = db.query("select * from " + common::sql_table(record_table) + " where " +
                                            common::sql_eq(db, "销售单编号", sale_number) + " order by [ID]");
    if (!rows.is_open()) return std::nullopt;
    for (bool more = rows.first(); more; more = rows.next()) {
        MemberPostingRecord& r = records.emplace_back();
        r.id = platform::text::to_integer(rows.text("ID"));
        r.kind = rows.text("记录类型");
        r.document_number = rows.text("单据编号");
        r.sale_number = rows.text("销售单编号");
        r.member_number = rows.text("会员编号");
        r.分类码 = rows.text("分类码");
        r.分类名称 = rows.text("分类名称");
        r.rule.level = rows.text("规则等级");
        r.rule.found = !r.rule.level.empty() || to_number(rows.text("消费")) > zero_tolerance;
        r.rule.消费 = to_number(rows.text("消费"));
        r.rule.积分 = to_number(rows.text("每步积分"));
        r.rule.积分后余额累加 = rows.text("积分后余额累加");
        r.level_before = rows.text("原等级");
        r.level_after = rows.text("新等级");
        r.amount = to_number(rows.text("计分金额"));
        r.points = to_number(rows.text("会员积分"));
        r.lifetime = to_number(rows.text("总积分"));
        r.deducted = to_number(rows.text("减积分"));
        r.spend = to_number(rows.text("总消费额"));
        r.remainder_before = to_number(rows.text("原积分后余额"));
        r.remainder_after = to_number(rows.text("积分后余额"));
        r.cashback = to_number(rows.text("返现额"));
        r.cashback_minimum = to_number(rows.text("信用额度"));
        r.card = to_number(rows.text("帐户金额"));
    }
    rows.close();
    for (MemberPostingRecord& r : records) {
        platform::db::RecordSet lines = db.query("select * from " + common::sql_table(record_line_table) + " where " +
                                                 common::sql_eq(db, "记录ID", std::to_string(r.id)) + " order by [ID]");
        if (!lines.is_open()) return std::nullopt;
        for (bool more = lines.first(); more; more = lines.next()) r.lines.push_back(line_of(lines));
    }
    return records;
}

std::optional<GiftPointsCharged> gift_points_charged(Database& db, const std::string& gift_form, long long line_id) {
    const std::string R = common::sql_table(record_table);
    const std::string L = common::sql_table(record_line_table);
    platform::db::RecordSet rows = db.query(
        "select " + R + ".[会员编号]," + L + ".[积分]," + L + ".[扣除积分] from " + R + "," + L + " where " + L +
        ".[记录ID]=" + R + ".[ID] and " + L + ".[明细类型]=" + db.literal(member_line_gift) + " and " + L +
        ".[赠品表单]=" + db.literal(gift_form) + " and " + L + ".[赠品明细ID]=" + db.literal(std::to_string(line_id)) +
        " and " + L + ".[积分]>0 order by " + L + ".[ID]");
    if (!rows.is_open() || !rows.first()) return std::nullopt;
    GiftPointsCharged charged;
    charged.member_number = rows.text("会员编号");
    charged.points = rows.text("扣除积分") == "Y" ? to_number(rows.text("积分")) : 0;
    return charged;
}

bool record_gift_lines(Database& db, const std::string& gift_form, const std::string& issue_number,
                       std::vector<MemberRecordLine> lines, MemberPostingRecord& record) {
    if (lines.empty()) return true;
    const std::string key = gift_form == "会员赠品" ? "会员赠品领取单编号" : "商品赠品领取单编号";
    platform::db::RecordSet rows =
        db.query("select [ID] from " + common::sql_table(common::line_table_of_form(db, gift_form)) + " where " +
                 common::sql_eq(db, key, issue_number) + " order by [ID]");
    if (!rows.is_open()) {
        common::report_posting_failure(db, "无法读取赠品领取单：" + issue_number);
        return false;
    }
    // The issue writes its lines in the order of its grid.
    std::vector<long long> ids;
    for (bool more = rows.first(); more; more = rows.next()) ids.push_back(platform::text::to_integer(rows.text("ID")));
    for (MemberRecordLine& line : lines) {
        if (line.line_number < 1 || line.line_number > static_cast<int>(ids.size())) continue;
        line.gift_line_id = ids[static_cast<std::size_t>(line.line_number - 1)];
        line.gift_form = gift_form;
        record.lines.push_back(std::move(line));
    }
    return true;
}

// ---- the member's state ------------------------------------------------------------

std::string member_spend_refusal(Database& db, const std::string& member_number, const common::DateTime& now) {
    platform::db::RecordSet row =
        db.query("select [会员状态],[使用期限],[截止日期] from " + common::sql_table(member_table(db)) + " where " +
                 common::sql_eq(db, "会员编号", member_number) + " order by [ID]");
    bool found = false;
    std::string status, limited, last_day;
    // Several rows of one number: the last one read counts, as the lock
    // reads it.
    for (bool more = row.is_open() && row.first(); more; more = row.next()) {
        found = true;
        status = row.text("会员状态");
        limited = row.text("使用期限");
        last_day = row.text("截止日期");
    }
    return state_refusal(found, status, limited, last_day, now);
}

std::optional<std::string> sign_in_refusal(Database& db, const std::string& member_number) {
    const common::DateTime now = common::now_local();
    std::string refusal = member_spend_refusal(db, member_number, now);
    if (refusal != member_expired_message) return refusal;
    // Run out: locked on the member's row, so that every till and the
    // office see it so from now on. Checked again under the lock: another
    // till may have locked it already.
    std::optional<MemberAccount> account;
    common::Posting sign_in;
    sign_in.what = "会员登录";
    sign_in.locks = [&] {
        account.emplace(db, member_number);
        return account->lock();
    };
    sign_in.writes = [&] {
        refusal = account->spend_refusal(now);
        if (refusal == member_expired_message) account->lock_expired(now);
        return account->write();
    };
    if (!common::run_posting(db, sign_in)) return std::nullopt;
    return refusal;
}

// ---- the account ------------------------------------------------------------------

MemberAccount::MemberAccount(Database& db, std::string member_number) : db_(db), number_(std::move(member_number)) {
    record_.member_number = number_;
}

bool MemberAccount::lock() {
    const std::string table = member_table(db_);
    platform::db::RecordSet records =
        common::lock_query(db_, common::LockRank::balance_owner,
                           "select * from " + common::sql_table(table) + " where " +
                               common::sql_eq(db_, "会员编号", number_) + " order by [ID]");
    if (!records.is_open()) {
        common::report_posting_failure(db_, "无法锁定会员：" + number_);
        return false;
    }
    locked_ = true;
    found_ = false;
    // Several rows of one number: the last one read counts, as every reader
    // of the member row has it.
    for (bool more = records.first(); more; more = records.next()) {
        found_ = true;
        分类码_ = records.text("分类码");
        分类名称_ = records.text("分类名称");
        会员等级_ = records.text("会员等级");
        会员状态_ = records.text("会员状态");
        使用期限_ = records.text("使用期限");
        截止日期_ = records.text("截止日期");
        限品种_ = records.text("限品种");
        备注_ = records.text("备注");
        会员积分_ = to_number(records.text("会员积分"));
        总积分_ = to_number(records.text("总积分"));
        减积分_ = to_number(records.text("减积分"));
        总消费额_ = to_number(records.text("总消费额"));
        最新积分后余额_ = to_number(records.text("最新积分后余额"));
        返_ = to_number(records.text("返"));
        信用额度_ = to_number(records.text("信用额度"));
        帐户金额_ = to_number(records.text("帐户金额"));
        消费次数_ = platform::text::to_integer(records.text("消费次数"));
        兑换次数_ = platform::text::to_integer(records.text("兑换次数"));
    }
    record_.分类码 = 分类码_;
    record_.分类名称 = 分类名称_;
    record_.level_before = record_.level_after = 会员等级_;
    record_.remainder_before = record_.remainder_after = 最新积分后余额_;
    return true;
}

std::string MemberAccount::spend_refusal(const common::DateTime& now) const {
    return state_refusal(found_, 会员状态_, 使用期限_, 截止日期_, now);
}

bool MemberAccount::debit_card(double amount) {
    if (!platform::text::above_zero(amount)) return true;
    // The till checked the member when it was attached and the balance when
    // the payment window closed; the office may have locked the card, the
    // membership may have run out and another till may have paid from it
    // since. Under the lock the row is the one every till sees.
    if (const std::string refusal = spend_refusal(common::now_local()); !refusal.empty())
        return common::refuse_posting(refusal);
    if (platform::text::above_zero(amount - 帐户金额_)) {
        show_card_shortfall();
        return false;
    }
    帐户金额_ -= amount;
    record_.card -= amount;
    changed_.insert("帐户金额");
    return true;
}

bool MemberAccount::credit_card(double amount) {
    if (!platform::text::above_zero(amount)) return true;
    // A card the office locked, or whose membership ran out, takes nothing
    // back either: the refund leaves the drawer in cash instead.
    if (!spend_refusal(common::now_local()).empty()) return false;
    帐户金额_ += amount;
    record_.card += amount;
    changed_.insert("帐户金额");
    return true;
}

void MemberAccount::lock_expired(const common::DateTime& now) {
    会员状态_ = "锁定";
    修改日期_ = common::sql_date_text(now);
    changed_.insert({"会员状态", "修改日期"});
}

void MemberAccount::earn_sale(double amount) {
    const MemberPointsRule rule = read_points_rule(db_, 分类码_, 分类名称_, 会员等级_);
    record_.rule = rule;
    record_.amount = amount;
    record_.remainder_before = 最新积分后余额_;
    if (rule.消费 > zero_tolerance) {
        const Earned earned = earned_on(rule, amount, 最新积分后余额_);
        总消费额_ += amount;
        总积分_ += earned.points;
        会员积分_ += earned.points;
        最新积分后余额_ = earned.remainder;
        record_.spend += amount;
        record_.points += earned.points;
        record_.lifetime += earned.points;
    }
    record_.remainder_after = 最新积分后余额_;
    // The level before the sale goes into the remark, as the office reads
    // it; nothing of the till reads it back.
    备注_ = 会员等级_;
    move_level_up(rule);
    changed_.insert({"总积分", "会员积分", "总消费额", "最新积分后余额", "会员等级", "备注"});
}

void MemberAccount::move_level_up(const MemberPointsRule& rule) {
    if (!(总积分_ - rule.最高积分 > zero_tolerance)) return;
    const std::string total = points_text(总积分_);
    const std::string found = common::db_read_field_where(
        db_, "member_jffs", "会员等级",
        common::sql_eq(db_, "分类码", 分类码_) + " and " + common::sql_eq(db_, "分类名称", 分类名称_) + " and ((" +
            common::sql_eq(db_, "会员等级", 会员等级_, "<>") + " and " + common::sql_eq(db_, "最低积分", total, "<=") +
            " and " + common::sql_eq(db_, "最高积分", total, ">=") + ") or " +
            common::sql_eq(db_, "最高积分", total, "<") + ") order by [最高积分] desc");
    if (!found.empty()) 会员等级_ = found;
    record_.level_after = 会员等级_;
}

void MemberAccount::move_level_to_band() {
    const MemberPointsRule band = read_points_rule(db_, 分类码_, 分类名称_, 会员等级_);
    if (!band.found) return;
    if (总积分_ - band.最高积分 > zero_tolerance) {
        move_level_up(band);
    } else if (band.最低积分 - 总积分_ > zero_tolerance) {
        // Points taken back below the band of the level: the member goes
        // back to the level whose band holds them, as a sale moved it up.
        const std::string total = points_text(总积分_);
        const std::string found = common::db_read_field_where(
            db_, "member_jffs", "会员等级",
            common::sql_eq(db_, "分类码", 分类码_) + " and " + common::sql_eq(db_, "分类名称", 分类名称_) + " and " +
                common::sql_eq(db_, "最低积分", total, "<=") + " and " + common::sql_eq(db_, "最高积分", total, ">=") +
                " order by [最低积分] desc");
        if (!found.empty()) 会员等级_ = found;
    }
    record_.level_after = 会员等级_;
}

bool MemberAccount::spend_gift_points(double points, bool deducts) {
    // A points gift is a spend whether or not its rule takes the points off:
    // a member who may not spend gets none.
    if (!spend_refusal(common::now_local()).empty()) return false;
    if (!deducts || !platform::text::above_zero(points)) return true;
    会员积分_ -= points;
    减积分_ += points;
    record_.points -= points;
    record_.deducted += points;
    changed_.insert({"会员积分", "减积分"});
    return true;
}

void MemberAccount::count_sale(bool gifts_issued) {
    ++消费次数_;
    if (gifts_issued) ++兑换次数_;
    changed_.insert({"消费次数", "兑换次数"});
}

void MemberAccount::count_redemption() {
    ++兑换次数_;
    changed_.insert("兑换次数");
}

void MemberAccount::reverse_sale(const MemberPostingRecord& sale, double returned_before, double returned,
                                 bool completes) {
    const MemberPointsRule& rule = sale.rule;
    record_.rule = rule;
    record_.remainder_before = 最新积分后余额_;
    if (rule.消费 > zero_tolerance) {
        // What the sale keeps before and after this return, and what it
        // would have earned on each under its own rule and the remainder it
        // found: the difference is what this return takes back, so that a
        // sale's returns together take exactly what it gave.
        const double kept_before = std::clamp(sale.amount - returned_before, 0.0, sale.amount);
        const double kept_after = completes ? 0.0 : std::clamp(kept_before - returned, 0.0, kept_before);
        const Earned before = earned_on(rule, kept_before, sale.remainder_before);
        const Earned after = earned_on(rule, kept_after, sale.remainder_before);
        double points = before.points - after.points;
        if (rule.carries()) {
            // The carried remainder moves by what the sale's share of it
            // moves; where later sales carried it on across a step, that
            // step moves with it.
            double rest = 最新积分后余额_ + (after.remainder - before.remainder);
            const double steps = std::floor(rest / rule.消费 + zero_tolerance);
            rest -= steps * rule.消费;
            points -= steps * rule.积分;
            最新积分后余额_ = std::fabs(rest) <= zero_tolerance ? 0 : platform::text::round_half_away(rest, 2);
        }
        const double spend = kept_before - kept_after;
        record_.amount = -spend;
        总消费额_ -= spend;
        总积分_ -= points;
        会员积分_ -= points;
        record_.spend -= spend;
        record_.points -= points;
        record_.lifetime -= points;
    }
    record_.remainder_after = 最新积分后余额_;
    move_level_to_band();
    // The remark follows the level, as it always has after a return.
    备注_ = 会员等级_;
    changed_.insert({"总积分", "会员积分", "总消费额", "最新积分后余额", "会员等级", "备注"});
}

void MemberAccount::return_gift_points(double points) {
    if (!platform::text::above_zero(points)) return;
    会员积分_ += points;
    减积分_ -= points;
    record_.points += points;
    record_.deducted -= points;
    changed_.insert({"会员积分", "减积分"});
}

bool MemberAccount::write() {
    if (!found_) return true;
    // The state columns alone are no change of the member's values.
    const bool values_changed = std::any_of(changed_.begin(), changed_.end(), [](const std::string& column) {
        return column != "会员状态" && column != "修改日期";
    });
    const bool recorded =
        keep_record_ || values_changed || !record_.lines.empty() || !platform::text::is_zero(record_.cashback);
    if (!changed_.empty() && !write_row()) return false;
    return !recorded || write_record();
}

bool MemberAccount::write_row() {
    const std::string table = member_table(db_);
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& column : changed_) {
        if (column == "总积分") values.emplace_back(column, points_text(总积分_));
        else if (column == "会员积分") values.emplace_back(column, points_text(会员积分_));
        else if (column == "减积分") values.emplace_back(column, points_text(减积分_));
        else if (column == "总消费额") values.emplace_back(column, stored_money(总消费额_));
        else if (column == "最新积分后余额") values.emplace_back(column, stored_money(最新积分后余额_));
        else if (column == "帐户金额") values.emplace_back(column, stored_money(帐户金额_));
        else if (column == "会员等级") values.emplace_back(column, 会员等级_);
        else if (column == "备注") values.emplace_back(column, 备注_);
        else if (column == "会员状态") values.emplace_back(column, 会员状态_);
        else if (column == "修改日期") values.emplace_back(column, 修改日期_);
        else if (column == "消费次数") values.emplace_back(column, std::to_string(消费次数_));
        else if (column == "兑换次数") values.emplace_back(column, std::to_string(兑换次数_));
    }
    if (!common::db_update(db_, table, common::sql_assign(db_, table, values),
                           common::sql_eq(db_, "会员编号", number_)))
        return false;
    changed_.clear();
    return true;
}

bool MemberAccount::write_record() {
    const MemberPostingRecord& r = record_;
    const std::string now = common::datetime_text(common::now_local());
    if (!common::db_insert(db_, record_table,
                           common::sql_values(db_, record_table,
                                              {{"记录类型", r.kind},
                                               {"单据编号", r.document_number},
                                               {"销售单编号", r.sale_number},
                                               {"会员编号", number_},
                                               {"分类码", r.分类码},
                                               {"分类名称", r.分类名称},
                                               {"规则等级", r.rule.found ? r.rule.level : std::string()},
                                               {"消费", stored_money(r.rule.消费)},
                                               {"每步积分", points_text(r.rule.积分)},
                                               {"积分后余额累加", r.rule.积分后余额累加},
                                               {"原等级", r.level_before},
                                               {"新等级", r.level_after},
                                               {"计分金额", stored_money(r.amount)},
                                               {"会员积分", points_text(r.points)},
                                               {"总积分", points_text(r.lifetime)},
                                               {"减积分", points_text(r.deducted)},
                                               {"总消费额", stored_money(r.spend)},
                                               {"原积分后余额", stored_money(r.remainder_before)},
                                               {"积分后余额", stored_money(r.remainder_after)},
                                               {"返现额", stored_money(r.cashback)},
                                               {"信用额度", stored_money(r.cashback_minimum)},
                                               {"帐户金额", stored_money(r.card)},
                                               {"记录时间", now},
                                               {"操作员", common::read_current_user()}})))
        return false;
    if (r.lines.empty()) return true;
    // The record's [ID], for its lines: the one row of this posting's
    // number and member, just written under the member's lock.
    const std::string id = common::db_read_field_where(
        db_, record_table, "ID",
        common::sql_eq(db_, "单据编号", r.document_number) + " and " + common::sql_eq(db_, "会员编号", number_) +
            " and " + common::sql_eq(db_, "记录类型", r.kind) + " order by [ID] desc");
    if (id.empty()) {
        common::report_posting_failure(db_, "无法读取会员记录：" + r.document_number);
        return false;
    }
    common::InsertBatch lines(record_line_table);
    for (const MemberRecordLine& line : r.lines)
        lines.add(db_, {{"记录ID", id},
                        {"明细类型", line.kind},
                        {"行号", std::to_string(line.line_number)},
                        {"商品编号", line.商品编号},
                        {"规格编号", line.规格编号},
                        {"包装规格", line.包装规格},
                        {"产品批号", line.产品批号},
                        {"单价", stored_number(line.单价, 3)},
                        {"数量", points_text(line.数量)},
                        {"返现额", stored_money(line.cashback)},
                        {"赠品表单", line.gift_form},
                        {"赠品明细ID", line.gift_line_id ? std::to_string(line.gift_line_id) : std::string()},
                        {"积分", points_text(line.points)},
                        {"扣除积分", line.deducted ? "Y" : "N"}});
    return lines.write(db_);
}

// ---- several accounts ------------------------------------------------------------

bool MemberAccounts::lock(const std::set<std::string>& numbers) {
    // A set is in number order: two postings lock the members they share
    // in one order.
    for (const std::string& number : numbers) {
        if (number.empty() || accounts_.count(number)) continue;
        MemberAccount& account = accounts_.try_emplace(number, db_, number).first->second;
        if (!account.lock()) return false;
    }
    return true;
}

MemberAccount* MemberAccounts::find(const std::string& number) {
    const auto found = accounts_.find(number);
    return found == accounts_.end() || !found->second.found() ? nullptr : &found->second;
}

void MemberAccounts::set_record(const std::string& kind, const std::string& document_number,
                                const std::string& sale_number) {
    for (auto& [number, account] : accounts_) {
        account.record().kind = kind;
        account.record().document_number = document_number;
        account.record().sale_number = sale_number;
    }
}

bool MemberAccounts::write() {
    for (auto& [number, account] : accounts_)
        if (!account.write()) return false;
    return true;
}

// ---- what a return reads of the record ------------------------------------------

const MemberPostingRecord* cashback_terms(const std::vector<MemberPostingRecord>& records) {
    const MemberPostingRecord* terms = nullptr;
    for (const MemberPostingRecord& r : records)
        if (r.kind != member_record_return &&
            std::any_of(r.lines.begin(), r.lines.end(),
                        [](const MemberRecordLine& line) { return line.kind == member_line_cashback; }))
            terms = &r;
    return terms;
}

std::optional<CashbackStillEarned> cashback_still_earned(Database& db, const std::vector<MemberPostingRecord>& records,
                                                         const std::string& delivery_number,
                                                         const platform::ui::ListModel& returned) {
    const MemberPostingRecord* terms = cashback_terms(records);
    if (!terms) return std::nullopt;
    CashbackStillEarned still;
    for (const MemberRecordLine& line : terms->lines)
        if (line.kind == member_line_cashback) still.collected += line.cashback;

    // What is left of each line of the delivery once this return is off it.
    const std::optional<std::map<std::string, common::returnable::LineLeft>> left =
        common::returnable::lines_left(db, delivery_number);
    if (!left) return std::nullopt;
    std::map<std::string, common::returnable::LineLeft> kept = *left;
    for (int row = 0; row < returned.row_count(); ++row) {
        common::returnable::LineLeft& line = kept[common::returnable::line_key(returned, row)];
        line.quantity -= to_number(returned.cell(row, "数量"));
        line.money -= to_number(returned.cell(row, "金额"));
    }
    double kept_total = 0;
    for (const auto& [key, line] : kept) kept_total += std::max(0.0, line.money);
    // The kept sale no longer reaches the minimum: no line earns.
    if (kept_total - terms->cashback_minimum < -zero_tolerance) return still;
    // A line earns as long as anything of it is kept, its quantity
    // notwithstanding; the lines of one key share what is kept of it in
    // their order.
    std::map<std::string, double> quantities;
    for (const auto& [key, line] : kept) quantities[key_without_batch(key)] += line.quantity;
    for (const MemberRecordLine& line : terms->lines) {
        if (line.kind != member_line_cashback) continue;
        double& kept_of_key = quantities[key_without_batch(
            common::returnable::line_key(line.商品编号, line.规格编号, line.包装规格, line.产品批号, line.单价))];
        if (platform::text::above_zero(kept_of_key)) still.kept += line.cashback;
        kept_of_key -= line.数量;
    }
    return still;
}

} // namespace till
