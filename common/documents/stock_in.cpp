/*
 * Writes a stock-in's header and lines. For post_stock_in it also moves each line's goods into
 * stock within the caller's transaction. write_stock_in_header and write_stock_in_line each insert
 * one row. post_stock_in first fills in missing barcodes and locks every stock row its lines
 * touch, then inserts the header. It then goes line by line, queueing the stored row and booking a
 * StockMove against the held rows and the jcb_shop_hp ledger batch. The held rows, the lines and
 * the ledger are written last. warehouse_of and line_key keep a line's stock key the same for the
 * lock and the move.
 */
#include "common/documents/stock_in.h"

#include "common/data_access.h"
#include "common/documents/writing.h"
#include "common/posting_failure.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

#include <utility>

namespace common {

using platform::text::stored_number;
using writing::stored_date;

bool write_stock_in_header(platform::db::Database& db, StockInRecord& header) {
    const std::string form = "商品入库";
    const std::string table = header_table_of_form(db, form);
    const std::string& number = header.入库单编号;
    // The header is refused without a reserved number, and the check reports it.
    if (!writing::has_reserved_number(db, form, number)) return false;
    // The date is a DateTime field, not grid text, so it goes through sql_date_text rather than
    // stored_date.
    return db_insert(db, table,
                     sql_values(db, table,
                                {{"入库单编号", number},
                                 {"状态", header.状态},
                                 {"分仓", header.分仓},
                                 {"入库日期", sql_date_text(header.入库日期)},
                                 {"仓管员", header.仓管员},
                                 {"入库类型", header.入库类型},
                                 {"入库对象", header.入库对象},
                                 {"凭证单号", header.凭证单号},
                                 {"经办人", header.经办人},
                                 {"凭证类型", header.凭证类型},
                                 {"操作员", header.操作员}}));
}

namespace {

// The stored columns of a stock-in line.
const std::string& warehouse_of(const StockInRecord& header, const StockInLine& line) {
    // A line with no warehouse of its own takes the header's: "" on a header of A gives A.
    return line.分仓.empty() ? header.分仓 : line.分仓;
}

// Shared by write_stock_in_line and post_stock_in's batch, so both store the same columns for a
// line.
std::vector<std::pair<std::string, std::string>> line_values(const StockInRecord& header, const StockInLine& line) {
    std::vector<std::pair<std::string, std::string>> values = {{"商品编号", line.商品编号},
                                                               {"商品名称", line.商品名称},
                                                               {"数量", stored_number(line.数量, 5)},
                                                               {"单位", line.单位},
                                                               {"包装规格", line.包装规格},
                                                               {"规格编号", line.规格编号},
                                                               {"条形码", line.条形码},
                                                               {"入库单编号", header.入库单编号},
                                                               {"产品批号", line.产品批号},
                                                               {"生产日期", stored_date(line.生产日期)},
                                                               {"有效期至", stored_date(line.有效期至)},
                                                               {"备注", line.备注}};
    // The warehouse is written for a line of its own only, so the till's
    // lines are stored as they always were.
    if (!line.分仓.empty()) values.emplace_back("分仓", line.分仓);
    return values;
}

} // namespace

bool write_stock_in_line(platform::db::Database& db, const StockInRecord& header, const StockInLine& line) {
    const std::string table = line_table_of_form(db, "商品入库");
    return db_insert(db, table, sql_values(db, table, line_values(header, line)));
}

namespace {

// The batch goes into the key even when it is empty. The same key is built for the lock and for
// the move, so each move addresses a row locked beforehand.
StockKey line_key(const StockInRecord& header, const StockInLine& line) {
    return StockKey{
        line.商品编号, warehouse_of(header, line), line.包装规格, line.条形码, {{"产品批号", line.产品批号}}};
}

} // namespace

bool post_stock_in(platform::db::Database& db, StockInRecord& header, std::vector<StockInLine> lines,
                   const std::string& summary) {
    // The lines are a copy, so filling barcodes here leaves the caller's lines unchanged. Each
    // missing barcode is looked up in shop_num_hp by the line's warehouse, product, spec and
    // batch, with the rows ordered by [ID].
    for (StockInLine& line : lines)
        if (line.条形码.empty())
            line.条形码 = db_read_field_where(db, "shop_num_hp", "条形码",
                                              sql_eq(db, "分仓", warehouse_of(header, line)) + " and " +
                                                  sql_eq(db, "商品编号", line.商品编号) + " and " +
                                                  sql_eq(db, "规格", line.包装规格) + " and " +
                                                  sql_eq(db, "产品批号", line.产品批号) + " order by [ID]");
    // held collects the locked rows. With hold_row_writes set, their writes wait until
    // write_held_stock_rows at the end.
    HeldStock held;
    held.hold_row_writes = true;
    std::vector<StockKey> keys;
    for (const StockInLine& line : lines) keys.push_back(line_key(header, line));
    // Every row is locked before the header is inserted, so a lock failure returns with nothing
    // written.
    if (!lock_stock_rows(db, keys, held)) {
        report_posting_failure(db, "无法锁定库存：" + header.分仓);
        return false;
    }
    if (!write_stock_in_header(db, header)) return false;

    const std::string table = line_table_of_form(db, "商品入库");
    InsertBatch stored(table);
    InsertBatch ledger("jcb_shop_hp");
    for (const StockInLine& line : lines) {
        stored.add(db, line_values(header, line));
        StockMove move;
        move.key = line_key(header, line);
        move.quantity = line.数量;
        move.in = true;
        move.document_number = header.入库单编号;
        move.date = header.入库日期;
        move.summary = summary;
        move.item_name = line.商品名称;
        move.item_unit = line.单位;
        // A line is stamped on its stock row only when it has a spec number; otherwise row_stamps
        // stays empty.
        if (!line.规格编号.empty())
            move.row_stamps = {{"规格编号", line.规格编号},
                               {"生产日期", stored_date(line.生产日期)},
                               {"有效期至", stored_date(line.有效期至)}};
        // Passing held and the ledger batch makes the move work on the rows locked above and queue
        // its ledger row instead of writing it.
        const StockMoveResult moved = move_stock(db, move, &held, &ledger);
        // Only a not_locked result is reported here. Any other failure returns false without a
        // message from this function.
        if (moved == StockMoveResult::not_locked) report_posting_failure(db, "无法锁定库存：" + line.商品编号);
        if (moved != StockMoveResult::moved) return false;
    }
    // Held rows, then stored lines, then the ledger. The && chain stops at the first failed write.
    return write_held_stock_rows(db, held) && stored.write(db) && ledger.write(db);
}

} // namespace common
