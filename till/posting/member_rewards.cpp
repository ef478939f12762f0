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

// A gift as a rule names it.
struct Gift {
    std::string number, name, warehouse, spec, spec_number, barcode, quantity;
};

// A member rule's gift that the sale hands out at the till, with what it
// costs in points.
struct MemberGift {
    Gift gift;
    bool needs_points = false;   // 积分兑换 "Y"
    double points = 0;           // 需要积分
    bool deducts = false;        // 扣除积分 "Y"
};

// A sale line as the rewards see it: the goods the issue of its gifts
// names, and the gifts its goods rules hand out at the till.
struct SaleLineGifts {
    std::string item, name;
    std::vector<Gift> gifts;
};

class AfterSale {
public:
    AfterSale(SaleScreen& screen, Database& db, const SaleGiftRules& rules, MemberRewardsResult& result,
              const SaleStockTaker& take_stock)
        : screen_(screen), db_(db), result_(result), rules_(rules.goods), member_rules_(rules.member),
          member_issue_number_(rules.member_issue_number), goods_issue_numbers_(rules.goods_issue_numbers),
          take_stock_(take_stock) {}

    // The member's row first (it ranks before every stock row), the card
    // and the points on it; then what the sale gives is decided from the
    // rules and the lines: the gifts to try and the cash-back. A sale with
    // no gift to try writes the member's account, books its checkout and
    // locks its stock rows last. A sale with one books its checkout first,
    // then locks its stock rows with the gifts' rows and picks the gifts
    // from the rows held, so that it too holds the stock rows only after
    // every other row it writes but the gifts' own.
    bool run(const std::function<bool(MemberAccount&)>& with_member,
             const std::function<bool(const MemberRewardsResult&)>& before_stock) {
        const bool member = screen_.member_selected == 1 && !screen_.会员编号.empty();
        if (!member) member_rules_ = {};
        if (member) {
            account_.emplace(db_, screen_.会员编号);
            if (!account_->lock()) return false;
            MemberPostingRecord& record = account_->record();
            record.kind = member_record_sale;
            record.document_number = record.sale_number = screen_.单据编号;
            if (with_member && !with_member(*account_)) return false;
            // A member the office locked, or whose membership ran out, since
            // the sale was signed in spends and earns nothing: the sale goes
            // on as a walk-in sale (no points, member gifts or cash-back), in
            // the member's name with a record that it gave nothing, and the
            // cashier is told why once the sale is stored.
            if (const std::string refusal = account_->spend_refusal(common::now_local());
                account_->found() && !refusal.empty()) {
                walk_in_ = true;
                account_->keep_empty_record();
                common::show_message(refusal + walk_in_sale_note, common::message_warning, true);
            } else if (account_->found()) {
                account_->earn_sale(to_number(screen_.payment.receivable_total));
                level_ = account_->会员等级();
            }
        }
        if (!decide()) return false;
        const std::vector<StockKey> keys = gifts_to_try();
        if (keys.empty()) {
            if (!hand_out_gifts()) return false;
            if (account_ && !account_->write()) return false;
            if (before_stock && !before_stock(result_)) return false;
            common::HeldStock none;
            return take_stock_({}, none);
        }
        if (before_stock && !before_stock(result_)) return false;
        if (!lock_gifts(keys)) return false;
        if (!hand_out_gifts()) return false;
        return !account_ || account_->write();
    }

private:
    // A member who takes the sale's rewards: found and free to spend.
    bool member_found() const { return account_ && account_->found() && !walk_in_; }

    // The rules of the member's category given to the member by name or to
    // the level the sale leaves the member at.
    bool member_rule_applies(const platform::db::RecordSet& rules) const {
        const MemberAccount& account = *account_;
        return same(rules, "分类码", account.分类码()) && same(rules, "分类名称", account.分类名称()) &&
               ((same(rules, "会员编号", screen_.会员编号) && same(rules, "会员名称", screen_.会员名称)) ||
                same(rules, "会员等级", level_));
    }

    // Which member gifts and goods gifts the sale tries at the till, and
    // its cash-back: read from the rules and the lines alone, before any
    // stock row is locked (whether a gift's stock holds it is known only
    // under the lock, in hand_out_gifts). A line earns cash-back by the
    // 销售前台兑换 of the last gift rule row read before it (the member's
    // rules first, then each line's own).
    bool decide() {
        std::string front_desk_flag;
        if (member_found() && member_rules_.is_open()) {
            platform::db::RecordSet& rules = member_rules_;
            for (rules.first(); !rules.at_end(); rules.next()) {
                if (!member_rule_applies(rules)) continue;
                const std::optional<Gift> gift = front_desk_gift(rules, front_desk_flag);
                if (!gift) continue;
                member_gifts_.push_back(MemberGift{*gift, rules.text("积分兑换") == "Y", rules.number("需要积分"),
                                                   rules.text("扣除积分") == "Y"});
            }
        }

        const ListModel& sale = screen_.销售商品列表框1;
        const std::string& warehouse = screen_.分仓;
        const double sale_total = common::grid_column_sum(sale, common::grid_column_index(sale, "金额"));
        CashbackTerms terms;
        if (member_found()) terms = CashbackTerms{true, account_->限品种(), account_->返(), account_->信用额度()};
        // No gift for these goods and no member to earn cash back: the lines
        // have nothing to give, and their goods rows need not be read.
        if (rules_.is_open() && rules_.row_count() == 0 && !terms.attached) return true;

        // The goods rows of every line in one read; each line then takes
        // the rows its own values select.
        const std::string goods_table = common::object_table_name(db_, "商品");
        std::string items;
        for (int row = 0; row < sale.row_count(); ++row)
            items += (row ? "," : "") + db_.literal(sale.cell(row, "商品编号"));
        platform::db::RecordSet goods = db_.query("select * from " + common::sql_table(goods_table) +
                                                  " where [商品编号] in (" + items + ") order by [ID]");

        for (int row = 0; row < sale.row_count(); ++row) {
            const std::string item = sale.cell(row, "商品编号");
            const std::string name = sale.cell(row, "商品名称");
            SaleLineGifts line_gifts{item, name, {}};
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

            if (rules_.is_open()) {
                platform::db::RecordSet& rules = rules_;
                for (rules.first(); !rules.at_end(); rules.next()) {
                    if (!same(rules, "分类码", category) || !same(rules, "分类名称", category_name) ||
                        !same(rules, "商品编号", item) || !same(rules, "商品名称", name) ||
                        !same(rules, "商品规格", spec) || !same(rules, "商品规格编号", spec_number) ||
                        !same(rules, "商品条码", barcode))
                        continue;
                    const std::optional<Gift> gift = front_desk_gift(rules, front_desk_flag);
                    if (gift) line_gifts.gifts.push_back(*gift);
                }
            }
            lines_.push_back(std::move(line_gifts));

            const double earned = line_cashback(terms, front_desk_flag, category, sale_total);
            if (earned <= tolerance) continue;
            result_.cashback += earned;
            // What the line earned and under which minimum: a return takes
            // back what the lines it leaves no longer earn.
            MemberRecordLine line;
            line.kind = member_line_cashback;
            line.line_number = row + 1;
            line.商品编号 = item;
            line.规格编号 = spec_number;
            line.包装规格 = spec;
            line.产品批号 = sale.cell(row, "产品批号");
            line.单价 = to_number(sale.cell(row, "单价"));
            line.数量 = to_number(sale.cell(row, "数量"));
            line.cashback = earned;
            cashback_lines_.push_back(line);
            MemberPostingRecord& record = account_->record();
            record.cashback += earned;
            record.cashback_minimum = terms.信用额度;
            screen_.销售会员返现 = cashback_label(result_.cashback);
        }
        return true;
    }

    // The stock keys of every gift the sale tries.
    std::vector<StockKey> gifts_to_try() const {
        std::vector<StockKey> keys;
        const auto add = [&](const Gift& gift) {
            keys.push_back(StockKey{gift.number, gift.warehouse, gift.spec, gift.barcode, {}});
        };
        for (const MemberGift& member_gift : member_gifts_) add(member_gift.gift);
        for (const SaleLineGifts& line : lines_)
            for (const Gift& gift : line.gifts) add(gift);
        return keys;
    }

    // The sale's own stock rows and the gifts' rows, locked last: a gift
    // leaves the goods stock too, so its goods rows are locked in the one
    // statement that locks the sale lines' rows (goods first, as every
    // posting takes them, whether or not the shop lets the goods stock go
    // below zero), then its gift rows. The lines are taken out first, so
    // that the gifts see what the sale left.
    bool lock_gifts(const std::vector<StockKey>& keys) {
        if (!take_stock_(keys, goods_rows_)) return false;
        if (!common::lock_stock_rows(db_, keys, gift_rows_, StockKind::gift)) {
            common::report_posting_failure(db_, "无法锁定赠品库存：" + keys.front().item_number);
            return false;
        }
        return true;
    }

    // Hands out the gifts decide() chose where their stock holds them, and
    // posts their issues; counts the sale and records the cash-back lines
    // on the member.
    bool hand_out_gifts() {
        if (member_found()) {
            if (!member_gifts(*account_)) return false;
            account_->count_sale(!result_.member_gift_issue.empty());
        }
        if (!rules_.is_open() && !lines_.empty())
            common::show_message("当前商品赠品兑换信息取出失败，请稍后再试，谢谢！", common::message_error, true);
        for (const SaleLineGifts& line : lines_)
            if (!goods_gifts(line)) return false;
        screen_.赠品列表框1.clear_rows();
        if (account_) {
            std::vector<MemberRecordLine>& lines = account_->record().lines;
            lines.insert(lines.end(), cashback_lines_.begin(), cashback_lines_.end());
        }
        return true;
    }

    bool member_gifts(MemberAccount& account) {
        if (!member_rules_.is_open()) {
            common::show_message("当前会员赠品兑换信息取出失败，请稍后再试，谢谢！", common::message_error, true);
            return true;
        }
        std::vector<MemberRecordLine> gift_lines;
        for (const MemberGift& member_gift : member_gifts_) {
            const Gift& gift = member_gift.gift;
            if (member_gift.needs_points && account.会员积分() - member_gift.points < -tolerance) {
                common::show_message("当前会员积分不足，不能兑换当前赠品[" + gift.number + "]。",
                                     common::message_warning, true);
                continue;
            }
            bool added = false;
            if (!hand_out(gift, added)) return false;
            if (!added || !member_gift.needs_points) continue;
            // The account checked the member's state when the sale began,
            // under the same lock: a refusal here is a fault.
            if (!account.spend_gift_points(member_gift.points, member_gift.deducts))
                return common::refuse_posting(account.spend_refusal(common::now_local()));
            // What the gift cost, by its line of the issue: a return gives
            // back exactly that, whatever the rules say then.
            MemberRecordLine line;
            line.kind = member_line_gift;
            line.line_number = screen_.赠品列表框1.row_count();
            line.gift_form = "会员赠品";
            line.points = member_gift.points;
            line.deducted = member_gift.deducts;
            gift_lines.push_back(line);
        }

        if (screen_.赠品列表框1.row_count() == 0) return true;
        std::string number;
        const common::GiftIssueResult posted = save_member_gift_issue(
            db_, screen_.单据编号, number, "已结帐", "销售商品", "前台发放", screen_.单据编号, "未兑换",
            account.分类码(), screen_.会员编号, screen_.会员名称, common::date_text(common::now_local()),
            common::read_current_user(), screen_.赠品列表框1, 1, 0, member_issue_number_,
            IssueStockRows{&goods_rows_, &gift_rows_});
        if (posted != GiftIssueResult::posted) return false;
        result_.member_gift_issue = number;
        return record_gift_lines(db_, "会员赠品", number, gift_lines, account.record());
    }

    // The gift of a rule row that is handed out at the till; nullopt for a
    // row without a gift or one left to the gift-redemption window. Every
    // row with a gift sets the front-desk flag.
    static std::optional<Gift> front_desk_gift(const platform::db::RecordSet& rule, std::string& front_desk_flag) {
        Gift gift;
        gift.number = rule.text("赠品编号");
        if (gift.number.empty()) return std::nullopt;
        front_desk_flag = rule.text("销售前台兑换");
        if (front_desk_flag != "Y") return std::nullopt;
        gift.name = rule.text("赠品名称");
        gift.warehouse = rule.text("分仓");
        gift.spec = rule.text("规格");
        gift.spec_number = rule.text("规格编号");
        gift.barcode = rule.text("条形码");
        gift.quantity = platform::text::number_text(rule.number("数量"));
        return gift;
    }

    // What the row a gift issue takes the gift from holds now: the row was
    // locked with the other gifts' rows (lock_gifts), and its quantity as
    // read then goes on by this transaction's movements of it (the sale's
    // own stock-out and the gift issues already posted by this run, which
    // move the rows held). nullopt when it could not be read under a lock.
    std::optional<double> row_now(const StockKey& key, StockKind kind) {
        const std::optional<LockedStock> stock =
            common::lock_key_stock(db_, key, kind == StockKind::gift ? gift_rows_ : goods_rows_, kind);
        if (!stock) return std::nullopt;
        if (stock->row_id == 0) return 0.0;   // no row: nothing to give
        return platform::text::round_half_away(stock->row_quantity, 2);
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
            common::report_posting_failure(db_, "无法锁定赠品库存：" + gift.number);
            return false;
        }
        double available = *gift_stock;
        if (goods_checked_) {
            const std::optional<double> goods_stock = row_now(key, StockKind::goods);
            if (!goods_stock) {
                common::report_posting_failure(db_, "无法锁定库存：" + gift.number);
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

    // The line's goods gifts handed out where their stock holds them, as one
    // issue under the next number reserved for a line's issue (none left is
    // a fault of the posting, which the issue reports).
    bool goods_gifts(const SaleLineGifts& line) {
        for (const Gift& gift : line.gifts) {
            bool added = false;
            if (!hand_out(gift, added)) return false;
        }
        if (screen_.赠品列表框1.row_count() == 0) return true;
        std::string number;
        const std::string reserved =
            goods_issues_taken_ < goods_issue_numbers_.size() ? goods_issue_numbers_[goods_issues_taken_++] : "";
        const common::GiftIssueResult posted = save_gift_collection_slip(
            db_, screen_.单据编号, number, "已结帐", "销售商品", "前台发放", screen_.单据编号, "未兑换", screen_.分仓,
            line.item, line.name, common::date_text(common::now_local()), common::read_current_user(),
            screen_.赠品列表框1, 1, 0, reserved, IssueStockRows{&goods_rows_, &gift_rows_});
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
    std::vector<MemberGift> member_gifts_;          // the member gifts the sale tries, in rule order
    std::vector<SaleLineGifts> lines_;              // the sale's lines with the goods gifts they try
    std::vector<MemberRecordLine> cashback_lines_;  // the lines' cash-back, recorded after the gift lines
    common::HeldStock gift_rows_;            // the gifts' stock rows, locked
    common::HeldStock goods_rows_;           // their goods rows, locked before them
    const bool goods_checked_ = allow_negative_stock() == 0;
    const SaleStockTaker& take_stock_;       // the sale's own stock-out, with the gifts' goods rows
    std::optional<MemberAccount> account_;   // the attached member's, locked
    std::string level_;             // the level after this sale
    bool walk_in_ = false;          // the member may not spend: a walk-in sale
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
                                            const std::function<bool(MemberAccount&)>& with_member,
                                            const std::function<bool(const MemberRewardsResult&)>& before_stock,
                                            const SaleStockTaker& take_stock) {
    MemberRewardsResult result;
    screen.赠品列表框1.clear_rows();
    screen.赠品领取列表框1.clear_rows();
    const std::string cashback_label = screen.销售会员返现;

    // Inside the pay's transaction, which holds "数量不足", "积分不足" and a
    // failure until it is over, and rolls back what a failure wrote.
    if (!AfterSale(screen, db, rules, result, take_stock).run(with_member, before_stock)) {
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
