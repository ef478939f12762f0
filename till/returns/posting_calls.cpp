/*
 * Short forwarding functions that give the returns code one set of names for common's
 * posting-failure report, operation log, stock moves and locks, gift-issue saves and rebate
 * booking. The stock calls build a common StockKey from a StockLine, adding the batch as an extra
 * key pair, and move_line_stock reports only a failed lock itself. lock_gift_and_goods_stock locks
 * goods rows before gift rows for all lines. The locked reads hold their rows through a HeldStock
 * local to each call and round the quantity to two places.
 */
#include "till/returns/posting_calls.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/gift_issues.h"
#include "common/documents/locked_status.h"
#include "common/documents/writing.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "till/posting/member_rewards.h"

namespace till::returns_calls {

using namespace common;

namespace {

// A line without a batch gets no extra pairs, so its key matches by item, warehouse, spec and
// barcode alone. This StockKey puts item first, unlike the warehouse-first tuple the gift window
// uses.
StockKey line_key(const StockLine& line) {
    StockKeyPairs pairs;
    if (!line.batch.empty()) pairs.emplace_back("产品批号", line.batch);
    return StockKey{line.item, line.warehouse, line.spec, line.barcode, pairs};
}

bool move_line_stock(Database& db, StockKind kind, const StockLine& line, bool in, const std::string& document_number,
                     const common::DateTime& date, const std::string& summary, HeldStock* held) {
    StockMove move;
    move.kind = kind;
    move.key = line_key(line);
    move.quantity = line.quantity;
    move.in = in;
    move.document_number = document_number;
    move.date = date;
    move.summary = summary;
    // Only the not_locked result is reported here; any other result that is not moved returns
    // false without a report from this function.
    const StockMoveResult moved = common::move_stock(db, move, held);
    if (moved == StockMoveResult::not_locked) report_failure(db, "无法锁定库存：" + line.item);
    return moved == StockMoveResult::moved;
}

} // namespace

void report_failure(Database& db, const std::string& what) { common::writing::report_posting_failure(db, what); }

bool log_operation(Database& db, const std::string& business_object, const std::string& business_item,
                   const std::string& content) {
    return common::writing::log_operation(db, business_object, business_item, content);
}

bool move_goods_stock(Database& db, const StockLine& line, bool in, const std::string& document_number,
                      const common::DateTime& date, const std::string& summary, HeldStock* held) {
    return move_line_stock(db, StockKind::goods, line, in, document_number, date, summary, held);
}

bool move_gift_stock(Database& db, const StockLine& line, bool in, const std::string& document_number,
                     const common::DateTime& date, const std::string& summary, HeldStock* held) {
    return move_line_stock(db, StockKind::gift, line, in, document_number, date, summary, held);
}

bool lock_gift_and_goods_stock(Database& db, const std::vector<StockLine>& lines, HeldStock& held) {
    // No lines means nothing to lock, and that counts as success.
    if (lines.empty()) return true;
    std::vector<StockKey> keys;
    for (const StockLine& line : lines) keys.push_back(line_key(line));
    // Goods before gifts, as the pay takes them.
    for (const StockKind kind : {StockKind::goods, StockKind::gift})
        if (!lock_stock_rows(db, keys, held, kind)) {
            // The message names the first line's item, which need not be the one whose lock
            // failed.
            report_failure(db, "无法锁定库存：" + lines.front().item);
            return false;
        }
    return true;
}

double gift_stock_now(Database& db, const std::string& warehouse, const std::string& item, const std::string& spec,
                      const std::string& barcode) {
    return gift_stock_quantity(db, warehouse, item, spec, barcode);
}

std::optional<double> gift_stock_locked(Database& db, const std::string& warehouse, const std::string& item,
                                        const std::string& spec, const std::string& barcode) {
    HeldStock held;
    const std::optional<LockedStock> stock =
        lock_key_stock(db, StockKey{item, warehouse, spec, barcode, {}}, held, StockKind::gift);
    // A failed lock gives nullopt rather than a quantity.
    if (!stock) return std::nullopt;
    return platform::text::round_half_away(stock->row_quantity, 2);
}

double gift_goods_row_now(Database& db, const std::string& warehouse, const std::string& item, const std::string& spec,
                          const std::string& barcode) {
    const std::string condition = stock_key_condition(db, StockKey{item, warehouse, spec, barcode, {}});
    // An empty key condition reads as 0 without a query. With several matching rows, order by [ID]
    // makes the read take the first by ID.
    if (condition.empty()) return 0;
    return platform::text::round_half_away(
        platform::text::to_number(db_read_field_where(db, "shop_num_hp", "数量", condition + " order by [ID]")), 2);
}

std::optional<double> gift_goods_row_locked(Database& db, const std::string& warehouse, const std::string& item,
                                            const std::string& spec, const std::string& barcode) {
    HeldStock held;
    const std::optional<LockedStock> stock =
        lock_key_stock(db, StockKey{item, warehouse, spec, barcode, {}}, held, StockKind::goods);
    if (!stock) return std::nullopt;
    return platform::text::round_half_away(stock->row_quantity, 2);
}

bool lock_checkout_documents(Database& db, const std::string& checkout_number) {
    // The checkout number is passed on with the fixed arguments 1 and false.
    return lock_sales_documents(db, checkout_number, 1, false);
}

double member_cashback(Database& db, const std::string& member_number, const platform::ui::ListModel& grid) {
    return member_cashback_amount(db, member_number, grid);
}

void add_gift_line(platform::ui::ListModel& list, platform::ui::ListModel& shown, const std::string& number,
                   const std::string& name, const std::string& quantity, const std::string& spec,
                   const std::string& spec_number, const std::string& barcode, const std::string& warehouse) {
    append_gift_line(list, shown, number, name, quantity, spec, spec_number, barcode, warehouse);
}

bool post_member_gift_issue(Database& db, const std::string& sale_number, std::string& number,
                            const std::string& voucher, const std::string& category, const std::string& member_number,
                            const std::string& member_name, platform::ui::ListModel& lines) {
    // Cleared so the save fills in the new issue's number; only the posted result counts as
    // success.
    number.clear();
    return save_member_gift_issue(db, sale_number, number, "已结帐", "销售商品", "后台发放", voucher, "未兑换",
                                  category, member_number, member_name, common::date_text(common::now_local()),
                                  common::read_current_user(), lines, 1, 0) == GiftIssueResult::posted;
}

bool post_goods_gift_issue(Database& db, const std::string& sale_number, std::string& number,
                           const std::string& voucher, const std::string& warehouse, const std::string& goods_number,
                           const std::string& goods_name, platform::ui::ListModel& lines) {
    // Same as the member issue: the number is filled by the save, with the same fixed states and
    // today's date under the current user.
    number.clear();
    return save_gift_collection_slip(db, sale_number, number, "已结帐", "销售商品", "后台发放", voucher, "未兑换",
                                     warehouse, goods_number, goods_name, common::date_text(common::now_local()),
                                     common::read_current_user(), lines, 1, 0) == GiftIssueResult::posted;
}

bool record_cashback_collection(Database& db, const std::string& sale_number, const std::string& member_number,
                                const std::string& member_name, const std::string& voucher, double amount) {
    // Forwards unchanged; the result of the rebate save is returned as is.
    return save_rebate_collection(db, sale_number, member_number, member_name, voucher, amount);
}

} // namespace till::returns_calls
