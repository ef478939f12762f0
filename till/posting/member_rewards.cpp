#include "till/posting/member_rewards.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/gift_issues.h"
#include "common/documents/posting.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/posting/posting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace till {

using namespace common;

namespace {

using platform::text::to_integer;
using platform::text::to_number;
using platform::ui::ListModel;

constexpr double tolerance = platform::text::zero_tolerance;

using platform::text::stored_number;

// The member's values that this processing reads and writes back.
struct Member {
    std::string 分类码, 分类名称, 会员等级, 限品种;
    double 总积分 = 0, 会员积分 = 0, 总消费额 = 0, 最新积分后余额 = 0, 返 = 0, 减积分 = 0, 信用额度 = 0;
    long long 消费次数 = 0, 兑换次数 = 0;
};

// The points rule and level band of a category and level.
struct PointsRule {
    double 消费 = 0, 积分 = 0, 最高积分 = 0;
    std::string 积分后余额累加;
};

// A gift as a rule names it.
struct Gift {
    std::string number, name, warehouse, spec, spec_number, barcode, quantity;
};

std::string points_text(double value) { return stored_number(value, 5); }
std::string money_value_text(double value) { return stored_number(value, 2); }

// Points steps earned by an amount: whole steps, where an amount that is an
// exact multiple of the step but lands a hair below it in binary still
// makes the full step.
long long points_steps(double amount, double step) {
    return static_cast<long long>(std::floor(amount / step + tolerance));
}

class AfterSale {
public:
    AfterSale(SaleScreen& screen, Database& db, const SaleGiftRules& rules, MemberRewardsResult& result)
        : screen_(screen), db_(db), result_(result), rules_(rules.goods), member_rules_(rules.member),
          member_issue_number_(rules.member_issue_number), goods_issue_numbers_(rules.goods_issue_numbers) {}

    bool run(const std::function<bool()>& before_member) {
        const bool member = screen_.member_selected == 1 && !screen_.会员编号.empty();
        if (!lock_candidate_gifts(member)) return false;
        if (before_member && !before_member()) return false;
        if (member && !member_part()) return false;
        return goods_part();
    }

private:
    // The gifts are picked from the points read under the member's lock, but
    // their stock rows rank before the member's row: every gift the rules
    // could hand out with this sale (the member's rules of any level, the
    // goods rules of its lines, at the till) has its gift stock row locked
    // first, and the picking reads the rows already held. The rules read
    // before the transaction (read_sale_gift_rules) are the ones the picking
    // goes through.
    bool lock_candidate_gifts(bool member) {
        if (!member) member_rules_ = {};
        std::vector<StockKey> keys;
        for (platform::db::RecordSet* rules : {&rules_, &member_rules_}) {
            if (!rules->is_open()) continue;
            for (rules->first(); !rules->at_end(); rules->next()) {
                if (rules->text("赠品编号").empty() || rules->text("销售前台兑换") != "Y") continue;
                keys.push_back(StockKey{
                    rules->text("赠品编号"), rules->text("分仓"), rules->text("规格"), rules->text("条形码"), {}});
            }
        }
        if (keys.empty()) return true;
        // A gift leaves the goods stock too: where the shop forbids negative
        // stock its goods rows are read under the same lock, goods first as
        // every posting takes them.
        if (goods_checked_ && !common::lock_stock_rows(db_, keys, goods_rows_, StockKind::goods)) {
            common::writing::report_posting_failure(db_, "无法锁定库存：" + keys.front().item_number);
            return false;
        }
        if (!common::lock_stock_rows(db_, keys, gift_rows_, StockKind::gift)) {
            common::writing::report_posting_failure(db_, "无法锁定赠品库存：" + keys.front().item_number);
            return false;
        }
        return true;
    }

    bool member_part() {
        const std::string member_table = common::object_table_name(db_, "会员");
        const std::string member_where = common::sql_eq(db_, "会员编号", screen_.会员编号);
        if (!read_member(member_table, member_where)) return false;

        const PointsRule rule = read_points_rule();
        if (rule.消费 > tolerance) {
            const double amount = to_number(screen_.payment.receivable_total);
            const bool carries = rule.积分后余额累加 == "Y";
            // A remainder is carried only under a rule that carries it;
            // otherwise an old remainder would count again in every sale.
            const double base = amount + (carries ? member_.最新积分后余额 : 0);
            const long long steps = points_steps(base, rule.消费);
            member_.总消费额 += amount;
            member_.总积分 += static_cast<double>(steps) * rule.积分;
            member_.会员积分 += static_cast<double>(steps) * rule.积分;
            if (carries) {
                const double rest = base - static_cast<double>(steps) * rule.消费;
                member_.最新积分后余额 = rest > tolerance ? rest : 0;
            }
        }

        const std::string level_before = member_.会员等级;
        level_ = level_before;
        if (member_.总积分 - rule.最高积分 > tolerance) {
            const std::string found = common::db_read_field_where(db_, "member_jffs", "会员等级", level_condition());
            if (!found.empty()) level_ = found;
        }
        if (!common::db_update(db_, member_table,
                               common::sql_assign(db_, member_table,
                                                  {{"总积分", points_text(member_.总积分)},
                                                   {"会员积分", points_text(member_.会员积分)},
                                                   {"总消费额", money_value_text(member_.总消费额)},
                                                   {"最新积分后余额", money_value_text(member_.最新积分后余额)},
                                                   {"会员等级", level_},
                                                   {"备注", level_before}}),
                               member_where))
            return false;

        if (!member_gifts(member_table, member_where)) return false;

        ++member_.消费次数;
        return common::db_update(db_, member_table,
                                 common::sql_assign(db_, member_table,
                                                    {{"减积分", points_text(member_.减积分)},
                                                     {"兑换次数", std::to_string(member_.兑换次数)},
                                                     {"消费次数", std::to_string(member_.消费次数)}}),
                                 member_where);
    }

    // The member row, read under a lock that holds until the transaction
    // ends, so that two tills never add to the same points from one base.
    bool read_member(const std::string& member_table, const std::string& member_where) {
        platform::db::RecordSet records =
            common::lock_query(db_, common::LockRank::balance_owner,
                               "select * from " + common::sql_table(member_table) + " where " + member_where);
        if (!records.is_open()) {
            common::writing::report_posting_failure(db_, "无法锁定会员：" + screen_.会员编号);
            return false;
        }
        for (records.first(); !records.at_end(); records.next()) {
            member_.分类码 = records.text("分类码");
            member_.分类名称 = records.text("分类名称");
            member_.会员等级 = records.text("会员等级");
            member_.总积分 = records.number("总积分");
            member_.会员积分 = records.number("会员积分");
            member_.总消费额 = records.number("总消费额");
            member_.最新积分后余额 = records.number("最新积分后余额");
            member_.限品种 = records.text("限品种");
            member_.返 = records.number("返");
            member_.消费次数 = to_integer(records.text("消费次数"));
            member_.兑换次数 = to_integer(records.text("兑换次数"));
            member_.减积分 = records.number("减积分");
            member_.信用额度 = records.number("信用额度");
        }
        return true;
    }

    std::string category_condition() {
        return common::sql_eq(db_, "分类码", member_.分类码) + " and " +
               common::sql_eq(db_, "分类名称", member_.分类名称);
    }

    PointsRule read_points_rule() {
        PointsRule rule;
        platform::db::RecordSet records =
            db_.query("select * from member_jffs where " + category_condition() + " and " +
                      common::sql_eq(db_, "会员等级", member_.会员等级) + " order by [ID]");
        for (records.first(); !records.at_end(); records.next()) {
            rule.消费 = records.number("消费");
            rule.积分 = records.number("积分");
            rule.最高积分 = records.number("最高积分");
            rule.积分后余额累加 = records.text("积分后余额累加");
        }
        return rule;
    }

    // Another level whose band holds the new lifetime points, or else the
    // level with the highest band top that the points have passed.
    std::string level_condition() {
        const std::string total = points_text(member_.总积分);
        return category_condition() + " and ((" + common::sql_eq(db_, "会员等级", member_.会员等级, "<>") + " and " +
               common::sql_eq(db_, "最低积分", total, "<=") + " and " + common::sql_eq(db_, "最高积分", total, ">=") +
               ") or " + common::sql_eq(db_, "最高积分", total, "<") + ") order by [最高积分] desc";
    }

    bool member_gifts(const std::string& member_table, const std::string& member_where) {
        platform::db::RecordSet& rules = member_rules_;
        if (!rules.is_open()) {
            common::show_message("当前会员赠品兑换信息取出失败，请稍后再试，谢谢！", common::message_error, true);
            return true;
        }
        for (rules.first(); !rules.at_end(); rules.next()) {
            // The rules of the member's category given to the member by
            // name or to the level the sale leaves the member at.
            if (!same(rules, "分类码", member_.分类码) || !same(rules, "分类名称", member_.分类名称) ||
                !((same(rules, "会员编号", screen_.会员编号) && same(rules, "会员名称", screen_.会员名称)) ||
                  same(rules, "会员等级", level_)))
                continue;
            std::optional<Gift> gift = front_desk_gift(rules);
            if (!gift) continue;
            const bool needs_points = rules.text("积分兑换") == "Y";
            const double points = rules.number("需要积分");
            if (needs_points && member_.会员积分 - points < -tolerance) {
                common::show_message("当前会员积分不足，不能兑换当前赠品[" + gift->number + "]。",
                                     common::message_warning, true);
                continue;
            }
            bool added = false;
            if (!hand_out(*gift, added)) return false;
            if (!added || !needs_points || rules.text("扣除积分") != "Y") continue;
            member_.减积分 += points;
            member_.会员积分 -= points;
            if (!common::db_update(db_, member_table,
                                   common::sql_assign(db_, member_table, {{"会员积分", points_text(member_.会员积分)}}),
                                   member_where))
                return false;
        }

        if (screen_.赠品列表框1.row_count() == 0) return true;
        std::string number;
        const common::GiftIssueResult posted = save_member_gift_issue(
            db_, screen_.单据编号, number, "已结帐", "销售商品", "前台发放", screen_.单据编号, "未兑换", member_.分类码,
            screen_.会员编号, screen_.会员名称, common::date_text(common::now_local()), common::read_current_user(),
            screen_.赠品列表框1, 1, 0, member_issue_number_);
        if (posted != GiftIssueResult::posted) return false;
        result_.member_gift_issue = number;
        ++member_.兑换次数;
        return true;
    }

    // The gift of a rule row that is handed out at the till; nullopt for a
    // row without a gift or one left to the gift-redemption window. Every
    // row with a gift sets the front-desk flag.
    std::optional<Gift> front_desk_gift(const platform::db::RecordSet& rule) {
        Gift gift;
        gift.number = rule.text("赠品编号");
        if (gift.number.empty()) return std::nullopt;
        front_desk_flag_ = rule.text("销售前台兑换");
        if (front_desk_flag_ != "Y") return std::nullopt;
        gift.name = rule.text("赠品名称");
        gift.warehouse = rule.text("分仓");
        gift.spec = rule.text("规格");
        gift.spec_number = rule.text("规格编号");
        gift.barcode = rule.text("条形码");
        gift.quantity = platform::text::number_text(rule.number("数量"));
        return gift;
    }

    // What the row a gift issue takes the gift from holds now: the row was
    // locked with the other candidates before the member's row
    // (lock_candidate_gifts) and is read again as it stands in this
    // transaction, after the sale's own stock-out and the gift issues already
    // posted by this run. nullopt when it could not be read under a lock.
    std::optional<double> row_now(const StockKey& key, StockKind kind) {
        const std::optional<LockedStock> stock =
            common::lock_key_stock(db_, key, kind == StockKind::gift ? gift_rows_ : goods_rows_, kind);
        if (!stock) return std::nullopt;
        if (stock->row_id == 0) return 0.0;   // no row: nothing to give
        const char* table = kind == StockKind::gift ? "shop_num_zp" : "shop_num_hp";
        return platform::text::round_half_away(
            to_number(common::db_read_field_eq(db_, table, "数量", "ID", std::to_string(stock->row_id))), 2);
    }

    // Adds the gift to the gift lists when the gift stock (and, where the
    // shop forbids negative stock, the goods row it leaves as well) holds
    // its quantity on top of what this run gave and has not yet posted;
    // tells the cashier otherwise. False only when the stock could not be
    // read under a lock.
    bool hand_out(const Gift& gift, bool& added) {
        added = false;
        const StockKey key{gift.number, gift.warehouse, gift.spec, gift.barcode, {}};
        const std::optional<double> gift_stock = row_now(key, StockKind::gift);
        if (!gift_stock) {
            common::writing::report_posting_failure(db_, "无法锁定赠品库存：" + gift.number);
            return false;
        }
        double available = *gift_stock;
        if (goods_checked_) {
            const std::optional<double> goods_stock = row_now(key, StockKind::goods);
            if (!goods_stock) {
                common::writing::report_posting_failure(db_, "无法锁定库存：" + gift.number);
                return false;
            }
            available = std::min(available, *goods_stock);
        }
        const ListModel& pending = screen_.赠品列表框1;
        for (int row = 0; row < pending.row_count(); ++row)
            if (pending.cell(row, "商品编号") == gift.number && pending.cell(row, "分仓") == gift.warehouse &&
                pending.cell(row, "包装规格") == gift.spec && pending.cell(row, "条形码") == gift.barcode)
                available -= to_number(pending.cell(row, "数量"));
        if (to_number(gift.quantity) - available > tolerance) {
            common::show_message("当前赠品[" + gift.number + "]数量不足，不能兑换！", common::message_warning, true);
            return true;
        }
        append_gift_line(screen_.赠品列表框1, screen_.赠品领取列表框1, gift.number, gift.name, gift.quantity, gift.spec,
                         gift.spec_number, gift.barcode, gift.warehouse, gift_collection_list_height);
        result_.gift_collection_height = gift_collection_list_height;
        added = true;
        return true;
    }

    bool goods_part() {
        const ListModel& sale = screen_.销售商品列表框1;
        const std::string& warehouse = screen_.分仓;
        const std::string goods_table = common::object_table_name(db_, "商品");
        const double sale_total = common::grid_column_sum(sale, common::grid_column_index(sale, "金额"));
        const CashbackTerms terms{screen_.member_selected == 1 && !screen_.会员编号.empty(), member_.限品种, member_.返,
                                  member_.信用额度};

        // The gift rules (read with the candidate gifts) and goods rows of
        // every line in one read each; each line then takes the rows its own
        // values select.
        std::string items;
        for (int row = 0; row < sale.row_count(); ++row)
            items += (row ? "," : "") + db_.literal(sale.cell(row, "商品编号"));
        // No gift for these goods and no member to earn cash back: the lines
        // have nothing to give, and their goods rows need not be read.
        if (rules_.is_open() && rules_.row_count() == 0 && !terms.attached) {
            screen_.赠品列表框1.clear_rows();
            return true;
        }
        platform::db::RecordSet goods = db_.query("select * from " + common::sql_table(goods_table) +
                                                  " where [商品编号] in (" + items + ") order by [ID]");

        for (int row = 0; row < sale.row_count(); ++row) {
            const std::string item = sale.cell(row, "商品编号");
            const std::string name = sale.cell(row, "商品名称");
            const std::string spec = sale.cell(row, "包装规格");
            const std::string spec_number = sale.cell(row, "规格编号");
            // The barcode the line was sold under; a line without one takes
            // its stock row's.
            std::string barcode = sale.cell(row, "条形码");
            if (barcode.empty())
                barcode = common::db_read_field_where(db_, "shop_num_hp", "条形码",
                                                      common::sql_eq(db_, "分仓", warehouse) + " and " +
                                                          common::sql_eq(db_, "商品编号", item) + " and " +
                                                          common::sql_eq(db_, "规格", spec) + " order by [ID]");

            // The line's own category: a line whose goods row is missing has
            // none, rather than the previous line's or the member's.
            std::string category, category_name;
            for (goods.first(); !goods.at_end(); goods.next()) {
                if (!same(goods, "商品名称", name) || !same(goods, "商品编号", item) ||
                    !same(goods, "包装规格", spec) || !same(goods, "规格编号", spec_number))
                    continue;
                category = goods.text("分类码");
                category_name = goods.text("分类名称");
            }

            if (!goods_gifts(item, name, spec, spec_number, barcode, category, category_name)) return false;

            const double earned = line_cashback(terms, front_desk_flag_, category, sale_total);
            if (earned <= tolerance) continue;
            result_.cashback += earned;
            screen_.销售会员返现 = cashback_label(result_.cashback);
        }
        screen_.赠品列表框1.clear_rows();
        return true;
    }

    bool goods_gifts(const std::string& item, const std::string& name, const std::string& spec,
                     const std::string& spec_number, const std::string& barcode, const std::string& category,
                     const std::string& category_name) {
        platform::db::RecordSet& rules = rules_;
        if (!rules.is_open()) {
            common::show_message("当前商品[" + name + "]赠品兑换信息取出失败，请稍后再试，谢谢！",
                                 common::message_error, true);
            return true;
        }
        for (rules.first(); !rules.at_end(); rules.next()) {
            if (!same(rules, "分类码", category) || !same(rules, "分类名称", category_name) ||
                !same(rules, "商品编号", item) || !same(rules, "商品名称", name) || !same(rules, "商品规格", spec) ||
                !same(rules, "商品规格编号", spec_number) || !same(rules, "商品条码", barcode))
                continue;
            const std::optional<Gift> gift = front_desk_gift(rules);
            if (!gift) continue;
            bool added = false;
            if (!hand_out(*gift, added)) return false;
        }

        if (screen_.赠品列表框1.row_count() == 0) return true;
        // The next number reserved for a line's issue; none left is a fault
        // of the posting, which the issue reports.
        std::string number;
        const std::string reserved =
            goods_issues_taken_ < goods_issue_numbers_.size() ? goods_issue_numbers_[goods_issues_taken_++] : "";
        const common::GiftIssueResult posted =
            save_gift_collection_slip(db_, screen_.单据编号, number, "已结帐", "销售商品", "前台发放", screen_.单据编号,
                                      "未兑换", screen_.分仓, item, name, common::date_text(common::now_local()),
                                      common::read_current_user(), screen_.赠品列表框1, 1, 0, reserved);
        if (posted != GiftIssueResult::posted) return false;
        result_.goods_gift_issues.push_back(number);
        return true;
    }

    // A field equal to the value, as the statement's "=" compared it: NULL equals nothing.
    static bool same(const platform::db::RecordSet& rows, const char* field, const std::string& value) {
        const platform::db::Field& f = rows.field(field);
        return !f.is_null && f.text == value;
    }

    SaleScreen& screen_;
    Database& db_;
    MemberRewardsResult& result_;
    platform::db::RecordSet rules_;          // shop_gift rows of the sale's goods
    platform::db::RecordSet member_rules_;   // member_gift rows the member's rules may take
    std::string member_issue_number_;               // reserved for the member's gift issue
    std::vector<std::string> goods_issue_numbers_;  // reserved for the lines' gift issues, in line order
    std::size_t goods_issues_taken_ = 0;
    common::HeldStock gift_rows_;            // the candidate gifts' stock rows, locked
    common::HeldStock goods_rows_;           // their goods rows, locked where negative stock is forbidden
    const bool goods_checked_ = allow_negative_stock() == 0;
    Member member_;
    std::string level_;             // the level after this sale
    std::string front_desk_flag_;   // 销售前台兑换 of the last rule row with a gift
};

} // namespace

std::vector<std::string> SaleGiftRules::issue_forms() const {
    std::vector<std::string> forms;
    if (member_issue) forms.emplace_back("会员赠品");
    forms.insert(forms.end(), static_cast<std::size_t>(goods_issues), "商品赠品");
    return forms;
}

void SaleGiftRules::take_numbers(const std::vector<std::string>& numbers) {
    std::size_t next = 0;
    const auto take = [&] { return next < numbers.size() ? numbers[next++] : std::string(); };
    member_issue_number = member_issue ? take() : std::string();
    goods_issue_numbers.clear();
    for (int n = 0; n < goods_issues; ++n) goods_issue_numbers.push_back(take());
}

SaleGiftRules read_sale_gift_rules(const SaleScreen& screen, Database& db) {
    SaleGiftRules rules;
    const ListModel& sale = screen.销售商品列表框1;
    std::string items;
    for (int row = 0; row < sale.row_count(); ++row) items += (row ? "," : "") + db.literal(sale.cell(row, "商品编号"));
    if (!items.empty())
        rules.goods = db.query("select * from shop_gift where " + common::sql_eq(db, "商品分仓", screen.分仓) +
                               " and [商品编号] in (" + items + ") order by [ID]");
    if (screen.member_selected == 1 && !screen.会员编号.empty()) {
        // Every rule of the member's category: the level the sale leaves
        // the member at is not known before the member's row is read.
        const std::string member_table = common::sql_table(common::object_table_name(db, "会员"));
        rules.member = db.query("select * from member_gift where [分类码] in (select [分类码] from " + member_table +
                                " where " + common::sql_eq(db, "会员编号", screen.会员编号) + ") order by [ID]");
    }
    // What the rewards hand out at the till: a rule with a gift whose
    // 销售前台兑换 is "Y".
    const auto at_the_till = [](const platform::db::RecordSet& rule) {
        return !rule.text("赠品编号").empty() && rule.text("销售前台兑换") == "Y";
    };
    platform::db::RecordSet& member = rules.member;
    for (bool more = member.first(); more && !rules.member_issue; more = member.next())
        rules.member_issue = at_the_till(member);
    std::set<std::string> giving;   // goods a rule gives a gift for at the till
    platform::db::RecordSet& goods = rules.goods;
    for (bool more = goods.first(); more; more = goods.next())
        if (at_the_till(goods)) giving.insert(goods.text("商品编号"));
    for (int row = 0; row < sale.row_count(); ++row)
        if (giving.contains(sale.cell(row, "商品编号"))) ++rules.goods_issues;
    return rules;
}

MemberRewardsResult hand_out_member_rewards(SaleScreen& screen, Database& db, const SaleGiftRules& rules,
                                            const std::function<bool()>& before_member) {
    MemberRewardsResult result;
    screen.赠品列表框1.clear_rows();
    screen.赠品领取列表框1.clear_rows();
    const std::string cashback_label = screen.销售会员返现;

    // Inside the pay's transaction, which holds "数量不足", "积分不足" and a
    // failure until it is over, and rolls back what a failure wrote.
    if (!AfterSale(screen, db, rules, result).run(before_member)) {
        // Nothing was handed out: the lists and the label must not say otherwise.
        screen.赠品列表框1.clear_rows();
        screen.赠品领取列表框1.clear_rows();
        screen.销售会员返现 = cashback_label;
        return MemberRewardsResult{};
    }
    result.ok = true;
    return result;
}

bool record_member_cashback(const SaleScreen& screen, Database& db, const MemberRewardsResult& result,
                            const std::string& delivery_number) {
    // The collection holds the sale's whole cash-back, written once.
    if (result.cashback <= tolerance || screen.单据编号.empty()) return true;
    return save_rebate_collection(db, screen.单据编号, screen.会员编号, screen.会员名称, delivery_number,
                                  result.cashback);
}

double line_cashback(const CashbackTerms& member, const std::string& front_desk_flag, const std::string& line_category,
                     double sale_total) {
    const bool earns = front_desk_flag == "Y" && member.attached &&
                       (member.限品种.empty() || member.限品种 == line_category) && member.返 > tolerance &&
                       sale_total - member.信用额度 >= -tolerance;
    return earns ? member.返 : 0;
}

std::string cashback_label(double amount) { return "总返现额：" + platform::text::money_text(amount); }

void append_gift_line(ListModel& gift_grid, ListModel& collection_grid, const std::string& goods_number,
                      const std::string& goods_name, const std::string& quantity, const std::string& package_spec,
                      const std::string& spec_number, const std::string& barcode, const std::string& warehouse,
                      std::optional<int> collection_height) {
    const auto fill = [&](ListModel& grid, int row) {
        grid.set_cell(row, "商品编号", goods_number);
        grid.set_cell(row, "商品名称", goods_name);
        grid.set_cell(row, "数量", quantity);
        grid.set_cell(row, "包装规格", package_spec);
        grid.set_cell(row, "规格编号", spec_number);
        grid.set_cell(row, "条形码", barcode);
        grid.set_cell(row, "分仓", warehouse);
    };
    fill(gift_grid, gift_grid.add_row());
    if (collection_height) collection_grid.set_visible(*collection_height > 0);
    const int row = collection_grid.add_row();
    collection_grid.set_cell(row, "备注", "赠品" + std::to_string(collection_grid.row_count()));
    fill(collection_grid, row);
}

double member_cashback_amount(Database& db, const std::string& member_number, const ListModel& grid) {
    const std::string member_table = common::object_table_name(db, "会员");
    const std::string goods_table = common::object_table_name(db, "商品");
    const std::string restricted_to = common::db_read_field_eq(db, member_table, "限品种", "会员编号", member_number);
    const double per_line = to_number(common::db_read_field_eq(db, member_table, "返", "会员编号", member_number));
    double total = 0;
    for (int row = 0; row < grid.row_count(); ++row) {
        if (!restricted_to.empty()) {
            const std::string category =
                common::db_read_field_where(db, goods_table, "分类码",
                                            common::sql_eq(db, "商品名称", grid.cell(row, "商品名称")) + " and " +
                                                common::sql_eq(db, "商品编号", grid.cell(row, "商品编号")) + " and " +
                                                common::sql_eq(db, "包装规格", grid.cell(row, "包装规格")) + " and " +
                                                common::sql_eq(db, "规格编号", grid.cell(row, "规格编号")));
            if (category != restricted_to) continue;
        }
        total += per_line;
    }
    return total;
}

} // namespace till
