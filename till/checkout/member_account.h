// The member's account: the one owner of the member row's running values.
// Every posting of the till that changes a member (the pay with its card
// debit and its points and gifts, the return with its card refund and its
// reversal, the gift redemption) locks the row, reads it and writes its
// points, lifetime points, deducted points, spend, carried remainder, level
// and card balance through it, and nowhere else.
//
// A posting also records what it did to the member (会员记录, one row per
// posting and member, with its lines in 会员记录明细): the points and the
// rule and level they were earned under, the remainder before and after,
// the points each gift line cost, the cash-back of each sale line with the
// minimum it needed, and the card amount. A return undoes from that record,
// never from the rules, the level or a remark as they stand today.
//
// Every spend through the account (the card's debit, the points a gift
// costs) and every credit to the card checks the member's state on the
// locked row: a member the office locked, or whose membership ran out,
// since the till signed the member in spends nothing. The state a sign-in
// writes (a membership found run out is locked) goes through it too
// (sign_in_refusal).
//
// Every routine here runs inside the caller's posting transaction (but
// sign_in_refusal, which runs its own); a failed read under lock or write
// is reported and answers false.
#pragma once

#include "common/datetime.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace till {

using platform::db::Database;

// The table of the members (the object 会员) in `db`.
std::string member_table(Database& db);

// The points rule of a member category and level (member_jffs).
struct MemberPointsRule {
    bool found = false;
    std::string level;                 // the level the rule belongs to
    double 消费 = 0, 积分 = 0, 最低积分 = 0, 最高积分 = 0;
    std::string 积分后余额累加;
    bool carries() const { return 积分后余额累加 == "Y"; }
};

// The rule of the category and level; found false without one.
MemberPointsRule read_points_rule(Database& db, const std::string& category, const std::string& category_name,
                                  const std::string& level);

// The kinds of record a posting writes, and of their lines.
inline constexpr const char* member_record_sale = "销售";
inline constexpr const char* member_record_return = "退货";
inline constexpr const char* member_record_redemption = "赠品兑换";
inline constexpr const char* member_line_cashback = "返现";
inline constexpr const char* member_line_gift = "赠品";

// One line of a record: a sale line's cash-back (with the line's key, as
// its delivery line holds it), or a gift line's points (the issue line, by
// its form and [ID]).
struct MemberRecordLine {
    std::string kind;
    int line_number = 0;
    std::string 商品编号, 规格编号, 包装规格, 产品批号;
    double 单价 = 0, 数量 = 0;
    double cashback = 0;
    std::string gift_form;      // 会员赠品 or 商品赠品
    long long gift_line_id = 0;
    double points = 0;          // points the gift cost (its 需要积分), or gave back (negative)
    bool deducted = false;      // they were taken off the balance (扣除积分 Y)
};

// What one posting did to one member. Changes are signed (a return's are
// below zero).
struct MemberPostingRecord {
    long long id = 0;   // [ID] of a stored record (0 for one being made)
    std::string kind, document_number, sale_number, member_number;
    std::string 分类码, 分类名称;
    MemberPointsRule rule;             // the rule the points were counted under
    std::string level_before, level_after;
    double amount = 0;                 // the amount the points were counted on
    double points = 0, lifetime = 0, deducted = 0, spend = 0;
    double remainder_before = 0, remainder_after = 0;
    double cashback = 0;               // cash-back collected (a return: taken back)
    double cashback_minimum = 0;       // the sale total the cash-back needed (信用额度)
    double card = 0;                   // change of the card balance
    std::vector<MemberRecordLine> lines;
};

// The stored records of a sale (销售单编号), oldest first, with their
// lines; nullopt when they could not be read.
std::optional<std::vector<MemberPostingRecord>> read_member_records(Database& db, const std::string& sale_number);

// The gift line's stored cost: the record line of the issue line (form,
// [ID]) with the member it was charged to; nullopt when no record names it.
struct GiftPointsCharged {
    std::string member_number;
    double points = 0;      // deducted from the balance; 0 when the rule deducted none
};
std::optional<GiftPointsCharged> gift_points_charged(Database& db, const std::string& gift_form, long long line_id);

// Adds the gift lines of a posted issue to `record`: each of `lines` names
// its row of the issue (line_number, from 1) and gets that issue line's
// [ID]. False when the issue's lines could not be read (reported).
[[nodiscard]] bool record_gift_lines(Database& db, const std::string& gift_form, const std::string& issue_number,
                                     std::vector<MemberRecordLine> lines, MemberPostingRecord& record);

// The one expiry rule is membership_expired (till/checkout/members.h): a
// membership runs to the end of its last day.

// Why a member may not spend (nor take a card refund) now: a member locked
// (会员状态 not 正常, or no such member) "该会员帐号已经锁定，不能使用！", a
// membership that ran out "该会员帐号已经过期，不能使用！"; "" when the
// member may.
inline constexpr const char* member_locked_message = "该会员帐号已经锁定，不能使用！";
inline constexpr const char* member_expired_message = "该会员帐号已经过期，不能使用！";

// The one state check of a sign-in, at the till's sale and at the gift
// redemption: the member's row locked in a transaction of its own and its
// state checked there; a membership found run out is locked (会员状态 锁定,
// 修改日期 the day) through the account. "" when the member may be signed
// in, else why not (not shown); nullopt when the transaction failed
// (reported): the member is not signed in either.
std::optional<std::string> sign_in_refusal(Database& db, const std::string& member_number);

// The state of the member's row as the caller's transaction reads it (the
// caller holds the member's lock): why the member may not spend or take a
// card refund now, or "" (see MemberAccount::spend_refusal). An unreadable
// row refuses as locked.
std::string member_spend_refusal(Database& db, const std::string& member_number, const common::DateTime& now);

class MemberAccount {
public:
    MemberAccount(Database& db, std::string member_number);

    // Reads the member's row under a row lock that holds to the end of the
    // transaction (the balance owners' rank). False when the lock failed
    // (reported); found() tells whether there is such a member.
    [[nodiscard]] bool lock();
    bool found() const { return found_; }
    const std::string& number() const { return number_; }

    // The values as read and changed so far.
    const std::string& 分类码() const { return 分类码_; }
    const std::string& 分类名称() const { return 分类名称_; }
    const std::string& 会员等级() const { return 会员等级_; }
    const std::string& 限品种() const { return 限品种_; }
    double 会员积分() const { return 会员积分_; }
    double 返() const { return 返_; }
    double 信用额度() const { return 信用额度_; }
    double 帐户金额() const { return 帐户金额_; }

    // "" when the member may spend now (pay from the card, spend points on
    // a gift, take a refund onto the card), else why not: a member locked
    // (会员状态 not 正常, or not found) or whose membership ended, read on
    // the locked row.
    std::string spend_refusal(const common::DateTime& now) const;
    // Takes `amount` off the card: refused (false, the cashier told after
    // the rollback, nothing written) when spend_refusal says so or the
    // balance no longer holds it.
    [[nodiscard]] bool debit_card(double amount);
    // Puts `amount` back on the card: false, nothing changed, when
    // spend_refusal says so (the caller pays it in cash and tells why).
    [[nodiscard]] bool credit_card(double amount);
    // A membership that ran out, found at a sign-in: 会员状态 becomes 锁定 and
    // 修改日期 the day of `now` (no record: none of the member's values move).
    void lock_expired(const common::DateTime& now);
    // A posting that changes nothing of the member still records that it
    // did nothing (a sale in the name of a member who may not spend, sold
    // as a walk-in sale): its return then finds a record and gives nothing
    // back.
    void keep_empty_record() { keep_record_ = true; }

    // A sale's amount under the member's own rule (category and level): the
    // spend, the whole steps of points (the remainder carried before joins
    // the amount where the rule carries it) and the new remainder. Then the
    // level: another level whose band holds the new lifetime points, or the
    // one with the highest band top they passed, once they pass the top of
    // the member's band. [备注] receives the level before the sale.
    void earn_sale(double amount);
    // A points gift handed out: its points off the balance and onto the
    // deducted points when the rule deducts them. False, nothing changed,
    // when spend_refusal says the member may not spend: the gift is not
    // handed out.
    [[nodiscard]] bool spend_gift_points(double points, bool deducts);
    void count_sale(bool gifts_issued);
    void count_redemption();

    // A return of part of a recorded sale: the points the kept part no
    // longer makes under the sale's recorded rule and remainder, the spend
    // and remainder with them; `returned_before` what earlier returns took
    // of the amount, `returned` this return's, `completes` whether nothing
    // of the sale is left after it (the whole rest of what the sale gave
    // then comes back). Then the level: the band that holds the points,
    // once they leave the member's band.
    void reverse_sale(const MemberPostingRecord& sale, double returned_before, double returned, bool completes);
    // A gift taken back: the points it cost back on the balance and off the
    // deducted points.
    void return_gift_points(double points);

    // What this posting did, for the record (kind, numbers and lines are the
    // caller's to set; the changes are the account's own).
    MemberPostingRecord& record() { return record_; }

    // Writes the changed values in one statement, then the record with its
    // lines: for a posting that moved any of the member's values, recorded
    // lines or cash-back, or asked for it (keep_empty_record); a change of
    // state alone (lock_expired) writes none. Nothing for a member not found
    // or a posting that changed and recorded nothing. False after a failed
    // write (reported).
    [[nodiscard]] bool write();

private:
    bool write_row();
    bool write_record();
    void move_level_up(const MemberPointsRule& rule);
    void move_level_to_band();

    Database& db_;
    std::string number_;
    bool locked_ = false, found_ = false, keep_record_ = false;
    std::string 分类码_, 分类名称_, 会员等级_, 会员状态_, 使用期限_, 截止日期_, 限品种_, 备注_, 修改日期_;
    double 会员积分_ = 0, 总积分_ = 0, 减积分_ = 0, 总消费额_ = 0, 最新积分后余额_ = 0, 返_ = 0, 信用额度_ = 0,
           帐户金额_ = 0;
    long long 消费次数_ = 0, 兑换次数_ = 0;
    std::set<std::string> changed_;
    MemberPostingRecord record_;
};

// The accounts of a posting that may change several members (a return:
// the card the sale was paid from, the sale's member, the members whose
// gifts come back), locked at once in the order of their numbers.
class MemberAccounts {
public:
    explicit MemberAccounts(Database& db) : db_(db) {}
    // Locks every account of the numbers not locked yet (empty numbers are
    // left out), in number order. False when a lock failed (reported).
    [[nodiscard]] bool lock(const std::set<std::string>& numbers);
    // The locked account of a number; nullptr for a number not locked or
    // not found.
    MemberAccount* find(const std::string& number);
    // Names the posting in every account's record.
    void set_record(const std::string& kind, const std::string& document_number, const std::string& sale_number);
    // Writes every account (MemberAccount::write), in number order.
    [[nodiscard]] bool write();
    void clear() { accounts_.clear(); }

private:
    Database& db_;
    std::map<std::string, MemberAccount> accounts_;
};

// ---- what a return reads of the record ------------------------------------------

// The record whose cash-back lines are the sale's terms now: the last one,
// not a return's, that collected the sale's cash-back (a redemption's
// collection carries the sale's whole terms on); nullptr when none did.
const MemberPostingRecord* cashback_terms(const std::vector<MemberPostingRecord>& records);

// The cash-back a sale's lines still earn once `returned` (a return's lines,
// columns 商品编号, 规格编号, 包装规格, 产品批号, 单价, 数量, 金额) is taken
// off what is left of its delivery, under the terms the last record that
// collected the sale's cash-back stored (its lines and minimum); with what
// that record collected. nullopt when the sale has no such record.
struct CashbackStillEarned {
    double collected = 0;   // what the record collected
    double kept = 0;        // what the kept lines still earn
};
std::optional<CashbackStillEarned> cashback_still_earned(Database& db, const std::vector<MemberPostingRecord>& records,
                                                         const std::string& delivery_number,
                                                         const platform::ui::ListModel& returned);

} // namespace till
