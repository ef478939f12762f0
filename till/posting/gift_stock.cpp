/*
 * Moves, locks and reads goods and gift stock rows through a StockKey built from a StockLine. Both
 * move functions pass only a different stock kind to one helper, which fills a StockMove, hands it
 * to common::move_stock and reports a failed lock. The lock function locks the goods rows and then
 * the gift rows for all the lines' keys. The read functions round a row's quantity to 2 decimals,
 * read either under a fresh lock or by a plain query ordered by ID.
 */
#include "till/posting/gift_stock.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/writing.h"
#include "common/posting_failure.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

namespace till::gift_stock {

using namespace common;

namespace {

// The batch becomes an extra key pair only when it is non-empty, so a line without a batch matches
// rows by item, warehouse, spec and barcode alone.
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
    const StockMoveResult moved = common::move_stock(db, move, held);
    // Only not_locked is reported here; any other result that is not moved returns false with no
    // report from this function.
    if (moved == StockMoveResult::not_locked) common::report_posting_failure(db, "无法锁定库存：" + line.item);
    return moved == StockMoveResult::moved;
}

} // namespace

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
            // The report names the first line's item, whichever key failed to lock.
            common::report_posting_failure(db, "无法锁定库存：" + lines.front().item);
            return false;
        }
    return true;
}

namespace {

// The key's row of one stock, read under its lock, to 2 decimals.
std::optional<double> locked_row_quantity(Database& db, const StockKey& key, StockKind kind) {
    // A fresh HeldStock on every call, so no row held by an earlier read is reused.
    HeldStock held;
    const std::optional<LockedStock> stock = lock_key_stock(db, key, held, kind);
    if (!stock) return std::nullopt;
    // Rounds half away from zero, e.g. 4.125 becomes 4.13 and -4.125 becomes -4.13.
    return platform::text::round_half_away(stock->row_quantity, 2);
}

} // namespace

std::optional<double> gift_stock_locked(Database& db, const std::string& warehouse, const std::string& item,
                                        const std::string& spec, const std::string& barcode) {
    return locked_row_quantity(db, StockKey{item, warehouse, spec, barcode, {}}, StockKind::gift);
}

double gift_goods_row_now(Database& db, const std::string& warehouse, const std::string& item, const std::string& spec,
                          const std::string& barcode) {
    const std::string condition = stock_key_condition(db, StockKey{item, warehouse, spec, barcode, {}});
    // A key that gives no condition returns 0 without querying.
    if (condition.empty()) return 0;
    // Ordering by ID reads the key's first row; its 数量 text is turned into a number and then
    // rounded, e.g. 4.125 to 4.13.
    return platform::text::round_half_away(
        platform::text::to_number(db_read_field_where(db, "shop_num_hp", "数量", condition + " order by [ID]")), 2);
}

std::optional<double> gift_goods_row_locked(Database& db, const std::string& warehouse, const std::string& item,
                                            const std::string& spec, const std::string& barcode) {
    return locked_row_quantity(db, StockKey{item, warehouse, spec, barcode, {}}, StockKind::goods);
}

} // namespace till::gift_stock
