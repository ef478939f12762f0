#include "till/posting/redemption_posting.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/gift_issues.h"
#include "common/documents/posting.h"
#include "common/documents/returnable.h"
#include "common/documents/writing.h"
#include "common/posting_failure.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "till/checkout/till_settings.h"
#include "till/posting/gift_stock.h"
#include "till/posting/sale_lookup.h"
#include "till/posting/tender.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace till {

namespace {

using platform::text::to_number;
using platform::text::zero_tolerance;
using platform::ui::ListModel;

using StockKey = std::tuple<std::string, std::string, std::string, std::string>;   // warehouse, item, spec, barcode

// The redemption's locks, inside the transaction: the delivery, the
// checkout, then the member's account when the redemption changes it (its
// points, or the cash-back it collects), which ranks before the gifts'
// stock rows the recheck locks.
bool lock_redemption(Database& db, const RedemptionInput& input, const GiftPlan& plan,
                     std::optional<MemberAccount>& account) {
    const std::string& sale = input.sale;
    // Redemptions and returns of one sale wait for each other here, in the
    // order a return takes them (its delivery, then its checkout); what
    // another till redeemed or returned meanwhile is seen under the locks.
    if (!common::returnable::lock_delivery(db, plan.delivery)) {
        common::report_posting_failure(db, "无法锁定销售送货单：" + plan.delivery);
        return false;
    }
    platform::db::RecordSet locked =
        common::lock_query(db, common::LockRank::checkout,
                           "select [状态] from " + common::sql_table(common::header_table_of_form(db, "客户结帐")) +
                               " where " + common::sql_eq(db, "客户结帐单编号", sale));
    if (!locked.is_open()) {
        common::report_posting_failure(db, "无法锁定客户结帐单：" + sale);
        return false;
    }
    account.reset();
    const bool collects = input.has_lines && input.rebate_total > zero_tolerance && !sale.empty();
    if (!input.member.empty() && (plan.member_part || collects)) {
        account.emplace(db, input.member);
        if (!account->lock()) return false;
    }
    return true;
}

// What the preview found, checked again under the locks. A shortage comes
// back in `shortage` for the message after rollback.
bool recheck_redemption(Database& db, const RedemptionInput& input, const GiftPlan& plan, std::string& shortage) {
    const std::string& sale = input.sale;
    // A return of the sale takes the same lock: one posted meanwhile is seen here.
    if (sale_lookup::delivery_has_return(db, plan.delivery)) {
        shortage = "此销售单已经退货，不能进行赠品兑换！";
        return false;
    }
    for (const PlannedIssue& issue : plan.issues) {
        const char* form = issue.member ? "会员赠品" : "商品赠品";
        if (common::db_exists(db, common::header_table_of_form(db, form),
                              common::sql_eq(db, "客户结帐单编号", sale) + " and " +
                                  common::sql_eq(db, "结帐状态", "已结帐") + " and " +
                                  common::sql_eq(db, "状态", "已兑换"))) {
            shortage = std::string("此销售单的") + form + "已经兑换，不能重复兑换！";
            return false;
        }
    }

    // Every gift's goods row and then its gift row, locked in one go in the
    // order every posting takes them (a return of the same gift at another
    // till takes them so), before any is read.
    std::vector<gift_stock::StockLine> gift_lines;
    for (const PlannedIssue& issue : plan.issues)
        for (int row = 0; row < issue.lines.row_count(); ++row) {
            const auto cell = [&](const char* title) { return issue.lines.cell(row, title); };
            gift_lines.push_back(
                {cell("商品编号"), cell("分仓"), cell("包装规格"), cell("条形码"), {}, to_number(cell("数量"))});
        }
    common::HeldStock held;
    if (!gift_stock::lock_gift_and_goods_stock(db, gift_lines, held)) return false;

    // The gift stock, under locks, less what earlier documents of this run take.
    std::map<StockKey, double> taken;
    for (const PlannedIssue& issue : plan.issues) {
        for (int row = 0; row < issue.lines.row_count(); ++row) {
            const auto cell = [&](const char* title) { return issue.lines.cell(row, title); };
            const StockKey key{cell("分仓"), cell("商品编号"), cell("包装规格"), cell("条形码")};
            std::optional<double> stock =
                gift_stock::gift_stock_locked(db, cell("分仓"), cell("商品编号"), cell("包装规格"), cell("条形码"));
            if (!stock) {
                common::report_posting_failure(db, "无法锁定赠品库存：" + cell("商品编号"));
                return false;
            }
            // The goods row the gift leaves, where negative stock is forbidden.
            if (allow_negative_stock() == 0) {
                const std::optional<double> goods = gift_stock::gift_goods_row_locked(
                    db, cell("分仓"), cell("商品编号"), cell("包装规格"), cell("条形码"));
                if (!goods) {
                    common::report_posting_failure(db, "无法锁定库存：" + cell("商品编号"));
                    return false;
                }
                stock = std::min(*stock, *goods);
            }
            const double quantity = to_number(cell("数量"));
            if (quantity - (*stock - taken[key]) > zero_tolerance) {
                shortage = "当前赠品[" + cell("商品编号") + "]数量不足，不能兑换！";
                return false;
            }
            taken[key] += quantity;
        }
    }
    return true;
}

// Writes what the preview found, inside the transaction, with the points
// checked under the member's lock (a shortage in `shortage`).
bool write_redemption(Database& db, const RedemptionInput& input, GiftPlan& plan, std::string& shortage,
                      std::optional<MemberAccount>& account) {
    const std::string& sale = input.sale;
    const std::string& member = input.member;

    // The member's account, locked with the redemption's locks. The points
    // the preview saw may be gone: a return posted meanwhile lowers them.
    // Each points gift is checked again as the preview checked it, against
    // the points left by the gifts before it.
    // What the redemption adds to the cash-back the sale collected, worked
    // out again under the checkout's lock: never less than what was
    // collected, and the sale's terms kept.
    const bool collects = input.has_lines && input.rebate_total > zero_tolerance && !sale.empty() && !member.empty();
    CashbackTopUp top_up;
    if (collects) {
        const std::optional<CashbackTopUp> found =
            cashback_top_up(db, sale, plan.cashback_lines, plan.cashback_minimum);
        if (!found) return false;
        top_up = *found;
    }
    const bool adds = platform::text::above_zero(top_up.added);
    bool has_member_issue = false;
    for (const PlannedIssue& issue : plan.issues) has_member_issue = has_member_issue || issue.member;
    // A member the office locked, or whose membership ran out, since the
    // window signed the member in takes neither a gift nor cash-back: the
    // redemption is refused, naming why, with nothing written.
    if (account && ((plan.member_part && has_member_issue) || adds)) {
        if (const std::string refusal = account->spend_refusal(common::now_local()); !refusal.empty()) {
            shortage = refusal;
            return false;
        }
    }
    if (account && plan.member_part) {
        double left = account->会员积分();
        for (const GiftPlan::PointsGift& gift : plan.points_checks) {
            if (left - gift.needed < -zero_tolerance) {
                shortage = "当前会员积分不足，不能兑换赠品。";
                return false;
            }
            if (gift.deducts) left -= gift.needed;
            if (!account->spend_gift_points(gift.needed, gift.deducts)) {
                shortage = account->spend_refusal(common::now_local());
                return false;
            }
        }
        if (has_member_issue) account->count_redemption();
    }
    if (account) {
        MemberPostingRecord& record = account->record();
        record.kind = member_record_redemption;
        record.document_number = record.sale_number = sale;
        if (adds) {
            // The sale's whole terms, so that a return reads them from this
            // record on; what the redemption collected on top.
            record.lines = top_up.lines;
            record.cashback = top_up.added;
            record.cashback_minimum = top_up.minimum;
        }
    }

    for (PlannedIssue& issue : plan.issues) {
        // Posted at once (已兑换, its stock moved out), dated today by the
        // cashier.
        std::string number;   // the number stored: issue.number
        ListModel lines = issue.lines;
        const std::string today = common::date_text(common::now_local());
        const std::string cashier = common::read_current_user();
        const common::GiftIssueResult posted =
            issue.member
                ? common::save_member_gift_issue(db, sale, number, "已结帐", "销售商品", "后台发放", plan.delivery,
                                                 "未兑换", issue.category, member, input.member_name, today, cashier,
                                                 lines, 1, 0, issue.number)
                : common::save_gift_collection_slip(db, sale, number, "已结帐", "销售商品", "后台发放", plan.delivery,
                                                    "未兑换", input.warehouse, issue.goods_number, issue.goods_name,
                                                    today, cashier, lines, 1, 0, issue.number);
        if (posted != common::GiftIssueResult::posted) return false;
        if (!issue.member || !account) continue;
        // What each points gift cost, by its line of the issue: a return
        // gives back exactly that.
        account->record().document_number = number;
        std::vector<MemberRecordLine> gift_lines;
        for (const GiftPlan::PointsGift& gift : plan.points_checks) {
            MemberRecordLine line;
            line.kind = member_line_gift;
            line.line_number = gift.row;
            line.points = gift.needed;
            line.deducted = gift.deducts;
            gift_lines.push_back(line);
        }
        if (!record_gift_lines(db, "会员赠品", number, std::move(gift_lines), account->record())) return false;
    }
    if (account && !account->write()) return false;

    if (adds && !common::save_rebate_collection(db, sale, member, input.member_name, plan.delivery, top_up.total(),
                                                &plan.cash_paid))
        return false;
    // The cash-back handed over leaves the drawer: booked, so that the
    // hand-over counts it.
    return book_cash_out(db, {plan.cash_out_number, sale, member, plan.cash_paid});
}

} // namespace

std::optional<CashbackTopUp> cashback_top_up(Database& db, const std::string& sale,
                                             const std::vector<MemberRecordLine>& decided, double decided_minimum) {
    const std::optional<std::vector<MemberPostingRecord>> records = read_member_records(db, sale);
    if (!records) {
        common::report_posting_failure(db, "无法读取会员记录：" + sale);
        return std::nullopt;
    }
    CashbackTopUp top_up;
    top_up.collected =
        common::db_sum(db, common::header_table_of_form(db, "客户结帐") + "_fx", "总返现额",
                       common::sql_eq(db, "客户结帐单编号", sale) + " and " + common::sql_eq(db, "状态", "已领取"));
    top_up.minimum = decided_minimum;
    if (const MemberPostingRecord* terms = cashback_terms(*records)) {
        top_up.minimum = terms->cashback_minimum;
        for (const MemberRecordLine& line : terms->lines)
            if (line.kind == member_line_cashback) top_up.lines.push_back(line);
    }
    // A line by its goods, spec and price: the purchased lines on screen
    // know no batch.
    const auto key = [](const MemberRecordLine& line) {
        return common::returnable::line_key(line.商品编号, line.规格编号, line.包装规格, {}, line.单价);
    };
    std::vector<bool> raised(top_up.lines.size(), false);
    for (const MemberRecordLine& line : decided) {
        bool found = false;
        for (std::size_t i = 0; i < top_up.lines.size() && !found; ++i) {
            if (raised[i] || key(top_up.lines[i]) != key(line)) continue;
            raised[i] = found = true;
            top_up.lines[i].cashback = std::max(top_up.lines[i].cashback, line.cashback);
        }
        if (found) continue;
        top_up.lines.push_back(line);
        raised.push_back(true);
    }
    double total = 0;
    for (const MemberRecordLine& line : top_up.lines) total += line.cashback;
    top_up.added =
        std::max(0.0, platform::text::round_half_away(total, 2) - platform::text::round_half_away(top_up.collected, 2));
    return top_up;
}

bool post_redemption(Database& db, const RedemptionInput& input, GiftPlan& plan, std::string& shortage) {
    common::Posting redemption;
    redemption.what = "赠品兑换";
    // Each gift document's number, and the number of the checkout that books
    // the cash-back paid out, reserved apart before the transaction in one
    // reservation: no other till waits on the serial rows while the
    // redemption writes.
    std::vector<std::string> forms;
    for (const PlannedIssue& issue : plan.issues) forms.emplace_back(issue.member ? "会员赠品" : "商品赠品");
    if (input.pays_out) forms.emplace_back("客户结帐");
    common::ReservedNumbers reserved;
    common::KeptNumbers no_screen;
    common::KeptNumbers& kept = input.kept != nullptr ? *input.kept : no_screen;
    if (kept.about() != input.sale) kept.forget(); // another sale's redemption is no business of this one
    redemption.numbers = common::NumbersStep(
        kept, input.sale, reserved,
        [&](bool kept_in_place) {
            // Numbers kept for other documents than these are not reused.
            if (kept_in_place && reserved.in_order.size() != forms.size()) kept_in_place = false;
            if (!kept_in_place) reserved = common::reserve_numbers_apart(db, forms, {});
            if (!reserved.ok) return false;
            for (std::size_t i = 0; i < plan.issues.size(); ++i) plan.issues[i].number = reserved.in_order[i];
            if (input.pays_out) plan.cash_out_number = reserved.in_order.back();
            return true;
        },
        // Every document of the redemption is written in its one
        // transaction: the first numbered one tells whether it was stored.
        // A redemption that numbers nothing has nothing to tell apart.
        [&] {
            if (reserved.numbers.empty()) return common::CommitLookup::absent;
            const auto& [form, number] = *reserved.numbers.begin();
            const char* key = form == "会员赠品"   ? "会员赠品领取单编号"
                              : form == "商品赠品" ? "商品赠品领取单编号"
                                                   : "客户结帐单编号";
            return common::stored_document(db, form, key, number);
        });
    std::optional<MemberAccount> account;
    redemption.locks = [&] { return lock_redemption(db, input, plan, account); };
    // The gift stock rows are locked and read here, after the documents'.
    redemption.recheck = [&] { return recheck_redemption(db, input, plan, shortage); };
    redemption.writes = [&] { return write_redemption(db, input, plan, shortage, account); };
    redemption.put_back = [&] {
        shortage.clear();
        plan.cash_paid = 0;
    };
    return common::run_posting(db, redemption);
}

} // namespace till
