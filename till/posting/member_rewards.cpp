#include "till/posting/member_rewards.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/gift_issues.h"
#include "common/documents/posting.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "common/posting_failure.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "till/checkout/member_account.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/posting/posting.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace till {

using namespace common;

namespace {

using platform::text::to_number;
using platform::text::zero_tolerance;
using platform::ui::ListModel;

// A field equal to the value, as the statement's "=" compared it: NULL equals nothing.
bool same(const platform::db::RecordSet& rows, const char* field, const std::string& value) {
    const platform::db::Field& f = rows.field(field);
    return !f.is_null && f.text == value;
}

// The gift of a rule row that counts at `place`; nullopt for a row without
// a gift, or one left to the gift-redemption window when at the till.
// Every row with a gift sets the front-desk flag.
std::optional<RuleGift> rule_gift(const platform::db::RecordSet& rule, RewardsPlace place,
                                  std::string& front_desk_flag) {
    RuleGift gift;
    gift.number = rule.text("赠品编号");
    if (gift.number.empty()) return std::nullopt;
    front_desk_flag = rule.text("销售前台兑换");
    if (place == RewardsPlace::till && front_desk_flag != "Y") return std::nullopt;
    gift.name = rule.text("赠品名称");
    gift.warehouse = rule.text("分仓");
    gift.spec = rule.text("规格");
    gift.spec_number = rule.text("规格编号");
    gift.barcode = rule.text("条形码");
    gift.quantity = rule.number("数量");
    return gift;
}

// A grid's cell, empty where the grid has no such column.
std::string cell_of(const ListModel& grid, int row, const char* title) {
    return grid.column_index(title) < 0 ? std::string() : grid.cell(row, title);
}

} // namespace

RewardsDecision decide_rewards(Database& db, RewardsPlace place, const std::string& warehouse, const ListModel& lines,
                               const RewardsMember& member, const SaleGiftRules& rules) {
    RewardsDecision decision;
    std::string front_desk_flag;
    const bool with_member = !member.number.empty();
    if (with_member && rules.member.is_open()) {
        platform::db::RecordSet found = rules.member;
        for (found.first(); !found.at_end(); found.next()) {
            // The rules of the member's category given to the member by
            // number and name, or to the member's level.
            if (!same(found, "分类码", member.分类码) || !same(found, "分类名称", member.分类名称) ||
                !((same(found, "会员编号", member.number) && same(found, "会员名称", member.name)) ||
                  same(found, "会员等级", member.会员等级)))
                continue;
            std::optional<RuleGift> gift = rule_gift(found, place, front_desk_flag);
            if (!gift) continue;
            gift->needs_points = found.text("积分兑换") == "Y";
            gift->points = found.number("需要积分");
            gift->deducts = found.text("扣除积分") == "Y";
            decision.member_gifts.push_back(std::move(*gift));
        }
    }
    // No gift for these goods and no member to earn cash-back: the lines
    // have nothing to give, and their goods rows need not be read.
    if (lines.row_count() == 0 || (rules.goods.is_open() && rules.goods.row_count() == 0 && !with_member))
        return decision;

    const double sale_total = common::grid_column_sum(lines, common::grid_column_index(lines, "金额"));
    const bool cashback_terms =
        with_member && member.返 > zero_tolerance && sale_total - member.信用额度 >= -zero_tolerance;
    const std::string goods_table = common::object_table_name(db, "商品");
    std::string items;
    for (int row = 0; row < lines.row_count(); ++row)
        items += (row ? "," : "") + db.literal(lines.cell(row, "商品编号"));
    platform::db::RecordSet goods = db.query("select * from " + common::sql_table(goods_table) +
                                             " where [商品编号] in (" + items + ") order by [ID]");
    platform::db::RecordSet goods_rules = rules.goods;

    for (int row = 0; row < lines.row_count(); ++row) {
        LineRewards line{lines.cell(row, "商品编号"), lines.cell(row, "商品名称"), {}, 0};
        const std::string spec = lines.cell(row, "包装规格");
        const std::string spec_number = lines.cell(row, "规格编号");
        // The barcode the line was sold under; a line without one takes
        // its stock row's.
        std::string barcode = cell_of(lines, row, "条形码");
        if (barcode.empty())
            barcode = common::db_read_field_where(db, "shop_num_hp", "条形码",
                                                  common::sql_eq(db, "分仓", warehouse) + " and " +
                                                      common::sql_eq(db, "商品编号", line.item) + " and " +
                                                      common::sql_eq(db, "规格", spec) + " order by [ID]");

        // The line's own category: a line whose goods row is missing has
        // none, rather than the previous line's or the member's.
        std::string category, category_name;
        for (goods.first(); !goods.at_end(); goods.next()) {
            if (!same(goods, "商品名称", line.name) || !same(goods, "商品编号", line.item) ||
                !same(goods, "包装规格", spec) || !same(goods, "规格编号", spec_number))
                continue;
            category = goods.text("分类码");
            category_name = goods.text("分类名称");
        }

        if (goods_rules.is_open()) {
            for (goods_rules.first(); !goods_rules.at_end(); goods_rules.next()) {
                if (!same(goods_rules, "分类码", category) || !same(goods_rules, "分类名称", category_name) ||
                    !same(goods_rules, "商品编号", line.item) || !same(goods_rules, "商品名称", line.name) ||
                    !same(goods_rules, "商品规格", spec) || !same(goods_rules, "商品规格编号", spec_number) ||
                    !same(goods_rules, "商品条码", barcode))
                    continue;
                if (std::optional<RuleGift> gift = rule_gift(goods_rules, place, front_desk_flag))
                    line.gifts.push_back(std::move(*gift));
            }
        }

        const bool earns = cashback_terms && (place == RewardsPlace::redemption || front_desk_flag == "Y") &&
                           (member.限品种.empty() || member.限品种 == category);
        if (earns) {
            line.cashback = member.返;
            decision.cashback += member.返;
            decision.cashback_minimum = member.信用额度;
            // What the line earned and under which minimum: a return takes
            // back what the lines it leaves no longer earn.
            MemberRecordLine earned;
            earned.kind = member_line_cashback;
            earned.line_number = row + 1;
            earned.商品编号 = line.item;
            earned.规格编号 = spec_number;
            earned.包装规格 = spec;
            earned.产品批号 = cell_of(lines, row, "产品批号");
            earned.单价 = to_number(cell_of(lines, row, "单价"));
            earned.数量 = to_number(cell_of(lines, row, "数量"));
            earned.cashback = member.返;
            decision.cashback_lines.push_back(earned);
        }
        decision.lines.push_back(std::move(line));
    }
    return decision;
}

// ---- the pay's steps ----------------------------------------------------------------

SaleRewards::SaleRewards(SaleScreen& screen, Database& db, const SaleGiftRules& rules, bool under_locks)
    : screen_(screen), db_(db), rules_(rules), label_before_(screen.销售会员返现),
      under_locks_(under_locks || !rules.stock_read), goods_checked_(allow_negative_stock() == 0) {
    screen_.赠品列表框1.clear_rows();
    screen_.赠品领取列表框1.clear_rows();
}

bool SaleRewards::failed() {
    // Nothing was handed out: the lists and the label must not say otherwise.
    screen_.赠品列表框1.clear_rows();
    screen_.赠品领取列表框1.clear_rows();
    screen_.销售会员返现 = label_before_;
    result_ = {};
    return false;
}

bool SaleRewards::lock_member() {
    if (screen_.member_selected != 1 || screen_.会员编号.empty()) return true;
    account_.emplace(db_, screen_.会员编号);
    if (!account_->lock()) return false;
    MemberPostingRecord& record = account_->record();
    record.kind = member_record_sale;
    record.document_number = record.sale_number = screen_.单据编号;
    return true;
}

void SaleRewards::earn_points() {
    if (!account_ || !account_->found()) return;
    if (const std::string refusal = account_->spend_refusal(common::now_local()); !refusal.empty()) {
        walk_in_ = true;
        account_->keep_empty_record();
        common::show_message(refusal + walk_in_sale_note, common::message_warning, true);
        return;
    }
    account_->earn_sale(to_number(screen_.payment.receivable_total));
}

void SaleRewards::decide() {
    RewardsMember member;
    if (member_takes()) {
        const MemberAccount& a = *account_;
        member = RewardsMember{screen_.会员编号, screen_.会员名称, a.分类码(), a.分类名称(),
                               a.会员等级(),     a.限品种(),       a.返(),     a.信用额度()};
    }
    decision_ = decide_rewards(db_, RewardsPlace::till, screen_.分仓, screen_.销售商品列表框1, member, rules_);
    result_.cashback = decision_.cashback;
    if (account_ && decision_.cashback > zero_tolerance) {
        MemberPostingRecord& record = account_->record();
        record.cashback += decision_.cashback;
        record.cashback_minimum = decision_.cashback_minimum;
        screen_.销售会员返现 = cashback_label(decision_.cashback);
    }
}

namespace {

StockKey gift_key(const RuleGift& gift) { return StockKey{gift.number, gift.warehouse, gift.spec, gift.barcode, {}}; }

} // namespace

std::vector<StockKey> SaleRewards::gifts_to_try() const {
    std::vector<StockKey> keys;
    for (const RuleGift& gift : decision_.member_gifts) keys.push_back(gift_key(gift));
    for (const LineRewards& line : decision_.lines)
        for (const RuleGift& gift : line.gifts) keys.push_back(gift_key(gift));
    return keys;
}

std::optional<std::vector<bool>> SaleRewards::pick(const HeldStock& goods, const HeldStock& gifts,
                                                   std::vector<std::string>* told) {
    std::vector<bool> picked;
    double points = member_takes() ? account_->会员积分() : 0;
    // What the gifts picked before take from each row, by stock and key.
    std::map<std::pair<StockKind, std::string>, double> taken;
    bool read = true;
    const auto covers = [&](const RuleGift& gift) {
        const StockKey key = gift_key(gift);
        const std::string name = gift.number + '\x1f' + gift.warehouse + '\x1f' + gift.spec + '\x1f' + gift.barcode;
        std::vector<StockKind> kinds{StockKind::gift};
        if (goods_checked_) kinds.push_back(StockKind::goods);
        for (const StockKind kind : kinds) {
            const std::optional<LockedStock> row =
                common::held_key_stock(db_, key, kind == StockKind::gift ? gifts : goods, kind);
            if (!row) {
                read = false;
                return false;
            }
            const double now = row->row_id == 0 ? 0.0 : platform::text::round_half_away(row->row_quantity, 2);
            if (gift.quantity - (now - taken[{kind, name}]) > zero_tolerance) return false;
        }
        for (const StockKind kind : kinds) taken[{kind, name}] += gift.quantity;
        return true;
    };
    const auto tell = [&](const std::string& message) {
        if (told) told->push_back(message);
    };
    for (const RuleGift& gift : decision_.member_gifts) {
        if (gift.needs_points && points - gift.points < -zero_tolerance) {
            tell("当前会员积分不足，不能兑换当前赠品[" + gift.number + "]。");
            picked.push_back(false);
            continue;
        }
        const bool held = covers(gift);
        if (!read) return std::nullopt;
        if (!held) tell("当前赠品[" + gift.number + "]数量不足，不能兑换！");
        picked.push_back(held);
        // What spend_gift_points takes off the balance.
        if (held && gift.needs_points && gift.deducts && platform::text::above_zero(gift.points)) points -= gift.points;
    }
    for (const LineRewards& line : decision_.lines)
        for (const RuleGift& gift : line.gifts) {
            const bool held = covers(gift);
            if (!read) return std::nullopt;
            if (!held) tell("当前赠品[" + gift.number + "]数量不足，不能兑换！");
            picked.push_back(held);
        }
    return picked;
}

namespace {

void tell_cashier(const std::vector<std::string>& told) {
    for (const std::string& message : told) common::show_message(message, common::message_warning, true);
}

} // namespace

bool SaleRewards::pick_before_locks() {
    if (under_locks_) return false;
    std::vector<std::string> told;
    const std::optional<std::vector<bool>> picked = pick(rules_.goods_rows_read, rules_.gift_rows_read, &told);
    if (!picked) {
        // A row the read before the transaction left out: picked under the locks.
        under_locks_ = true;
        return false;
    }
    picked_ = *picked;
    picked_before_locks_ = true;
    tell_cashier(told);
    return true;
}

bool SaleRewards::find_gift_rows() {
    const std::vector<StockKey> keys = gifts_to_try();
    if (keys.empty() || common::find_stock_rows(db_, keys, gift_rows_, gift_rows_found_, StockKind::gift)) return true;
    common::report_posting_failure(db_, "无法读取赠品库存：" + keys.front().item_number);
    return false;
}

bool SaleRewards::take_gifts_out(HeldStock& goods, InsertBatch& ledger) {
    const std::vector<StockKey> keys = gifts_to_try();
    if (keys.empty()) return true;
    // The gifts' own rows, after their goods rows, as every posting takes them.
    const auto not_locked = [&] {
        common::report_posting_failure(db_, "无法锁定赠品库存：" + keys.front().item_number);
        return false;
    };
    const bool locked_rows = gift_rows_found_.found ? common::lock_found_stock_rows(db_, gift_rows_found_, gift_rows_)
                                                    : common::lock_stock_rows(db_, keys, gift_rows_, StockKind::gift);
    if (!locked_rows) return not_locked();
    std::vector<std::string> told;
    const std::optional<std::vector<bool>> locked = pick(goods, gift_rows_, &told);
    if (!locked) return not_locked();
    if (picked_before_locks_) {
        // Another till took (or gave back) a gift's stock since the rows
        // were read: the sale is tried again, picking under the locks.
        if (*locked != picked_) {
            decided_again_ = true;
            return false;
        }
    } else {
        picked_ = *locked;
        tell_cashier(told);
        if (!hand_out_gifts() || !write_member()) return false;
    }
    // The issues' movements, held back until now: the rows are written
    // together, the gift rows here and the goods rows with the sale's lines.
    gift_rows_.hold_row_writes = true;
    InsertBatch gift_ledger("jcb_shop_zp");
    for (const StockMove& move : moves_) {
        const bool gift = move.kind == StockKind::gift;
        const StockMoveResult moved =
            common::move_stock(db_, move, gift ? &gift_rows_ : &goods, gift ? &gift_ledger : &ledger);
        if (moved == StockMoveResult::not_locked)
            common::report_posting_failure(db_, "无法锁定库存：" + move.key.item_number);
        if (moved != StockMoveResult::moved) return false;
    }
    moves_.clear();
    return common::write_held_stock_rows(db_, gift_rows_) && gift_ledger.write(db_);
}

bool SaleRewards::hand_out_gifts() {
    std::size_t next = 0;   // the next gift of picked_
    if (member_takes()) {
        if (!member_gifts(*account_, next)) return false;
        account_->count_sale(!result_.member_gift_issue.empty());
    } else {
        next += decision_.member_gifts.size();
    }
    if (!rules_.goods.is_open() && !decision_.lines.empty())
        common::show_message("当前商品赠品兑换信息取出失败，请稍后再试，谢谢！", common::message_error, true);
    for (const LineRewards& line : decision_.lines)
        if (!goods_gifts(line, next)) return false;
    if (!goods_issues_.write(db_)) return false;
    screen_.赠品列表框1.clear_rows();
    if (account_) {
        std::vector<MemberRecordLine>& lines = account_->record().lines;
        lines.insert(lines.end(), decision_.cashback_lines.begin(), decision_.cashback_lines.end());
    }
    return true;
}

bool SaleRewards::write_member() { return !account_ || account_->write(); }

void SaleRewards::add_gift(const RuleGift& gift) {
    append_gift_line(screen_.赠品列表框1, screen_.赠品领取列表框1, gift.number, gift.name,
                     platform::text::number_text(gift.quantity), gift.spec, gift.spec_number, gift.barcode,
                     gift.warehouse, gift_collection_list_height);
    result_.gift_collection_height = gift_collection_list_height;
}

bool SaleRewards::member_gifts(MemberAccount& account, std::size_t& next) {
    if (!rules_.member.is_open()) {
        common::show_message("当前会员赠品兑换信息取出失败，请稍后再试，谢谢！", common::message_error, true);
        return true;
    }
    std::vector<MemberRecordLine> gift_lines;
    for (const RuleGift& gift : decision_.member_gifts) {
        const bool picked = next < picked_.size() && picked_[next];
        ++next;
        if (!picked) continue;
        add_gift(gift);
        if (!gift.needs_points) continue;
        // The account checked the member's state when the sale began,
        // under the same lock: a refusal here is a fault.
        if (!account.spend_gift_points(gift.points, gift.deducts))
            return common::refuse_posting(account.spend_refusal(common::now_local()));
        // What the gift cost, by its line of the issue: a return gives
        // back exactly that, whatever the rules say then.
        MemberRecordLine line;
        line.kind = member_line_gift;
        line.line_number = screen_.赠品列表框1.row_count();
        line.gift_form = "会员赠品";
        line.points = gift.points;
        line.deducted = gift.deducts;
        gift_lines.push_back(line);
    }

    if (screen_.赠品列表框1.row_count() == 0) return true;
    std::string number;
    const common::GiftIssueResult posted = save_member_gift_issue(
        db_, screen_.单据编号, number, "已结帐", "销售商品", "前台发放", screen_.单据编号, "未兑换", account.分类码(),
        screen_.会员编号, screen_.会员名称, common::date_text(common::now_local()), common::read_current_user(),
        screen_.赠品列表框1, 1, 0, rules_.member_issue_number, IssueStockRows{nullptr, nullptr, &moves_});
    if (posted != GiftIssueResult::posted) return false;
    result_.member_gift_issue = number;
    return record_gift_lines(db_, "会员赠品", number, gift_lines, account.record());
}

// The line's goods gifts picked, as one issue under the next number reserved
// for a line's issue (none left is a fault of the posting, which the issue
// reports), written with the sale's other goods gift issues.
bool SaleRewards::goods_gifts(const LineRewards& line, std::size_t& next) {
    for (const RuleGift& gift : line.gifts) {
        if (next < picked_.size() && picked_[next]) add_gift(gift);
        ++next;
    }
    if (screen_.赠品列表框1.row_count() == 0) return true;
    std::string number;
    const std::vector<std::string>& reserved_numbers = rules_.goods_issue_numbers;
    const std::string reserved =
        goods_issues_taken_ < reserved_numbers.size() ? reserved_numbers[goods_issues_taken_++] : "";
    const common::GiftIssueResult posted = save_gift_collection_slip(
        db_, screen_.单据编号, number, "已结帐", "销售商品", "前台发放", screen_.单据编号, "未兑换", screen_.分仓,
        line.item, line.name, common::date_text(common::now_local()), common::read_current_user(), screen_.赠品列表框1,
        1, 0, reserved, IssueStockRows{nullptr, nullptr, &moves_, &goods_issues_});
    if (posted != GiftIssueResult::posted) return false;
    result_.goods_gift_issues.push_back(number);
    return true;
}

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

SaleGiftRules read_gift_rules(Database& db, const std::string& warehouse, const ListModel& lines,
                              const std::string& member_number) {
    SaleGiftRules rules;
    std::string items;
    for (int row = 0; row < lines.row_count(); ++row)
        items += (row ? "," : "") + db.literal(lines.cell(row, "商品编号"));
    if (!items.empty())
        rules.goods = db.query("select * from shop_gift where " + common::sql_eq(db, "商品分仓", warehouse) +
                               " and [商品编号] in (" + items + ") order by [ID]");
    if (!member_number.empty()) {
        // Every rule of the member's category: at the till the level the
        // sale leaves the member at is not known before the member's row is
        // read.
        const std::string member_table = common::sql_table(common::object_table_name(db, "会员"));
        rules.member = db.query("select * from member_gift where [分类码] in (select [分类码] from " + member_table +
                                " where " + common::sql_eq(db, "会员编号", member_number) + ") order by [ID]");
    }
    return rules;
}

SaleGiftRules read_sale_gift_rules(const SaleScreen& screen, Database& db) {
    const ListModel& sale = screen.销售商品列表框1;
    const bool member = screen.member_selected == 1 && !screen.会员编号.empty();
    SaleGiftRules rules = read_gift_rules(db, screen.分仓, sale, member ? screen.会员编号 : std::string());
    // What the rewards hand out at the till: a rule with a gift whose
    // 销售前台兑换 is "Y".
    const auto at_the_till = [](const platform::db::RecordSet& rule) {
        return !rule.text("赠品编号").empty() && rule.text("销售前台兑换") == "Y";
    };
    platform::db::RecordSet& member_rules = rules.member;
    for (bool more = member_rules.first(); more && !rules.member_issue; more = member_rules.next())
        rules.member_issue = at_the_till(member_rules);
    std::set<std::string> giving;   // goods a rule gives a gift for at the till
    platform::db::RecordSet& goods = rules.goods;
    for (bool more = goods.first(); more; more = goods.next())
        if (at_the_till(goods)) giving.insert(goods.text("商品编号"));
    for (int row = 0; row < sale.row_count(); ++row)
        if (giving.contains(sale.cell(row, "商品编号"))) ++rules.goods_issues;
    // The rows of every gift these rules hand out at the till, read as they
    // stand: which of them the sale gets is decided from these before its
    // transaction and checked under its locks.
    std::vector<StockKey> gifts;
    for (platform::db::RecordSet* rule_rows : {&member_rules, &goods})
        for (bool more = rule_rows->first(); more; more = rule_rows->next())
            if (at_the_till(*rule_rows))
                gifts.push_back(StockKey{rule_rows->text("赠品编号"),
                                         rule_rows->text("分仓"),
                                         rule_rows->text("规格"),
                                         rule_rows->text("条形码"),
                                         {}});
    if (!gifts.empty())
        rules.stock_read = read_stock_rows(db, gifts, rules.gift_rows_read, StockKind::gift) &&
                           (allow_negative_stock() != 0 || read_stock_rows(db, gifts, rules.goods_rows_read));
    return rules;
}

bool record_member_cashback(const SaleScreen& screen, Database& db, double cashback,
                            const std::string& delivery_number) {
    // The collection holds the sale's whole cash-back, written once.
    if (cashback <= zero_tolerance || screen.单据编号.empty()) return true;
    return save_rebate_collection(db, screen.单据编号, screen.会员编号, screen.会员名称, delivery_number, cashback);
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

} // namespace till
