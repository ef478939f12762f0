#include "common/stock/stock.h"

#include "common/configuration.h"
#include "common/data_access.h"
#include "common/error_log.h"
#include "common/lock_ranks.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/db/row_lock.h"
#include "platform/text/text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace common {

namespace {

using platform::text::is_zero;
using platform::text::number_text;
using platform::text::quantity_text;
using platform::text::to_number;

// What differs between the stocks; everything else is one implementation.
struct StockBook {
    const char* stock_table;
    const char* ledger_table;      // empty: no ledger (workshop)
    const char* place_column;      // [分仓] or [车间]
    const char* quantity_column;   // [数量] or [净数量]
    const char* quantity_type;     // the quantity column's type, for a value a statement chooses by row
    bool sums_rows;                // the key's quantity is the sum of its rows, else its first row
    bool package_unit_is_unit;     // a movement with a spec takes the spec's package unit
};

const StockBook& book_of(StockKind kind) {
    static const StockBook goods{"shop_num_hp", "jcb_shop_hp", "分仓", "数量", "decimal(18,5)", true, true};
    static const StockBook gift{"shop_num_zp", "jcb_shop_zp", "分仓", "数量", "decimal(18,5)", false, false};
    static const StockBook workshop{"shop_num_hp_cj", "", "车间", "净数量", "decimal(18,5)", false, false};
    switch (kind) {
    case StockKind::gift: return gift;
    case StockKind::workshop: return workshop;
    case StockKind::goods: break;
    }
    return goods;
}

bool pair_takes_part(const std::pair<std::string, std::string>& pair) { return !pair.first.empty(); }

// The optional conditions of a key: " and [规格]=..", " and [条形码]=..", then
// each extra pair. nullopt when an extra column name cannot be quoted.
std::optional<std::string> key_tail(Database& db, const StockKey& key, bool with_barcode) {
    std::string out;
    if (key.spec) out += " and " + sql_eq(db, "规格", *key.spec);
    if (with_barcode && key.barcode) out += " and " + sql_eq(db, "条形码", *key.barcode);
    for (const auto& pair : key.extra_pairs) {
        if (!pair_takes_part(pair)) continue;
        if (platform::db::quote_identifier(pair.first).empty()) return std::nullopt;
        out += " and " + sql_eq(db, pair.first, pair.second);
    }
    return out;
}

std::string key_condition(Database& db, const StockKey& key, const StockBook& book, bool with_barcode = true) {
    const std::optional<std::string> tail = key_tail(db, key, with_barcode);
    if (!tail) return {};
    return sql_eq(db, "商品编号", key.item_number) + " and " + sql_eq(db, book.place_column, key.warehouse) + *tail;
}

// The key's optional columns in insert order: spec, barcode, extra pairs.
void append_key_columns(const StockKey& key, std::vector<std::pair<std::string, std::string>>& columns,
                        bool with_spec = true) {
    if (with_spec && key.spec) columns.emplace_back("规格", *key.spec);
    if (key.barcode) columns.emplace_back("条形码", *key.barcode);
    for (const auto& pair : key.extra_pairs)
        if (pair_takes_part(pair)) columns.emplace_back(pair.first, pair.second);
}

double rounded_for_display(double value) { return platform::text::round_half_away(value, 2); }

std::string id_literal(Database& db, long long id) { return db.literal(std::to_string(id)); }

// The row a write of the key changes: the caller's row when it gave one and
// it still belongs to the key, else the key's first row by [ID] (0 when the
// key has no row yet). Inside a transaction the row is read under a lock.
enum class RowLookup { found, refused, failed };

RowLookup target_row(Database& db, const StockBook& book, const std::string& condition, long long row_id,
                     long long& found) {
    std::string statement = "select [ID] from " + sql_table(book.stock_table) + " where ";
    if (row_id != 0) statement += "[ID]=" + id_literal(db, row_id) + " and " + condition;
    else statement += condition + " order by [ID]";
    platform::db::RecordSet records = !db.in_transaction() ? db.query(statement)
                                      : take_lock_rank(db, LockRank::stock_rows)
                                          ? platform::db::RowLock::read(db, statement)
                                          : platform::db::RecordSet();
    // A read that failed must not pass for a missing row: that would create
    // a second row for the key.
    if (!records.is_open()) return RowLookup::failed;
    records.first();
    found = recordset_has_rows(records) ? platform::text::to_integer(records.text("ID")) : 0;
    records.close();
    if (row_id != 0 && found != row_id) return RowLookup::refused;
    return RowLookup::found;
}

// Tells the cashier that the stock of an item could not be written: the
// posting stops and is rolled back. Inside a posting the message is held
// until the transaction has ended.
void tell_stock_failure(const StockKey& key, const std::string& why) {
    show_message("商品[" + key.item_number + "]在[" + key.warehouse + "]的库存记录" + why + "，不能保存！",
                 message_error, true);
}

// Logs why a write of the key did not run and tells the cashier; false for
// the caller to return.
bool refuse(RowLookup lookup, const StockKey& key, long long row_id) {
    if (lookup == RowLookup::refused) {
        log_error("stock row " + std::to_string(row_id) + " does not belong to item " + key.item_number + " in " +
                  key.warehouse + "; nothing written");
        tell_stock_failure(key, "已被改动");
    } else {
        log_error("stock rows of item " + key.item_number + " in " + key.warehouse +
                  " could not be read; nothing written");
        tell_stock_failure(key, "无法读取");
    }
    return false;
}

void log_unusable_key(const StockKey& key) {
    log_error("stock key of item " + key.item_number + " in " + key.warehouse +
              " names a column that cannot be used; nothing written");
    tell_stock_failure(key, "无法定位");
}

double conversion_factor(Database& db, const StockBook& book, const std::string& item_number,
                         const std::optional<std::string>& spec, const std::optional<std::string>& barcode,
                         const StockKeyPairs& extra_pairs) {
    if (!spec || spec->empty() || item_number.empty()) return 0;

    const double per_package =
        to_number(db_read_field_where(db, object_table_name(db, "规格"), "数量", sql_eq(db, "规格名称", *spec)));
    if (!is_zero(per_package)) return per_package;

    const StockKey key{item_number, {}, spec, barcode, extra_pairs};
    if (const std::optional<std::string> tail = key_tail(db, key, true)) {
        const double unit_weight = to_number(
            db_read_field_where(db, book.stock_table, "单位重量", sql_eq(db, "商品编号", item_number) + *tail));
        if (!is_zero(unit_weight)) return unit_weight;
    }

    const double small_units =
        to_number(db_read_field_where(db, object_table_name(db, "商品"), "小单位数量",
                                      sql_eq(db, "商品编号", item_number) + " and " + sql_eq(db, "包装规格", *spec)));
    if (!is_zero(small_units)) return small_units;

    const double spec_number = to_number(*spec);
    return is_zero(spec_number) ? 1 : spec_number;
}

// [单位重量] of a stock row the movement creates.
std::string new_row_unit_weight(Database& db, StockKind kind, const StockMovement& movement) {
    const bool has_spec = movement.spec && !movement.spec->empty();
    std::string w;
    if (has_spec) {
        // Every optional part is passed as present: an omitted barcode as empty.
        w = number_text(conversion_factor(db, book_of(kind), movement.item_number, movement.spec,
                                          movement.barcode.value_or(std::string()), movement.extra_pairs));
    } else {
        w = db_read_field_eq(db, object_table_name(db, "商品"), "小单位数量", "商品编号", movement.item_number);
        if (platform::text::at_most_zero(to_number(w))) w = "1";
    }
    if (is_zero(to_number(w))) w = has_spec ? number_text(to_number(*movement.spec)) : "1";
    return quantity_text(to_number(w));
}

const char* latest_date_column(const std::string& type) {
    if (type == "入库") return "最新入库日期";
    if (type == "出库") return "最新出库日期";
    if (type == "盘点") return "最新盘点日期";
    return nullptr;
}

// Keeps a row's write back in `held`, over what an earlier movement of the
// same row kept: the row ends as the movements in turn would have left it.
void hold_row_write(HeldStock& held, StockKind kind, long long row_id,
                    std::vector<std::pair<std::string, std::string>> assignments) {
    const auto same_row = [&](const HeldRowWrite& w) { return w.kind == kind && w.row_id == row_id; };
    const auto at = std::find_if(held.held_writes.begin(), held.held_writes.end(), same_row);
    if (at == held.held_writes.end()) {
        held.held_writes.push_back({kind, row_id, std::move(assignments)});
        return;
    }
    for (auto& assignment : assignments) {
        const std::string& column = assignment.first;
        const auto same_column = [&](const auto& a) { return a.first == column; };
        const auto old = std::find_if(at->assignments.begin(), at->assignments.end(), same_column);
        if (old != at->assignments.end()) old->second = std::move(assignment.second);
        else at->assignments.emplace_back(column, std::move(assignment.second));
    }
}

bool apply_movement(Database& db, StockKind kind, const StockMovement& movement, InsertBatch* ledger_batch = nullptr,
                    LedgerRow* held_row = nullptr, HeldStock* held_writes = nullptr) {
    const StockBook& book = book_of(kind);
    const StockKey key = movement.key();
    const std::string condition = key_condition(db, key, book);
    if (condition.empty()) {
        log_unusable_key(key);
        return false;
    }
    long long row_id = movement.row_locked ? movement.row_id : 0;
    if (!movement.row_locked) {
        const RowLookup lookup = target_row(db, book, condition, movement.row_id, row_id);
        if (lookup != RowLookup::found) return refuse(lookup, key, movement.row_id);
    }

    std::string item_name, item_unit;
    if (movement.item_name && movement.item_unit) {
        item_name = *movement.item_name;
        item_unit = *movement.item_unit;
    } else {
        item_info(db, movement.item_number, &item_name, &item_unit);
    }
    std::string unit = item_unit;
    if (book.package_unit_is_unit && movement.spec && !movement.spec->empty()) {
        const std::string package_unit = spec_package_unit(db, *movement.spec);
        if (!package_unit.empty() && package_unit != item_unit) unit = package_unit;
    }

    const std::string balance = quantity_text(movement.new_balance);
    const char* date_column = latest_date_column(movement.type);
    const std::string date = sql_date_text(movement.date);
    bool date_written = false;
    if (row_id != 0) {
        // The quantity, the latest date and the caller's stamps in one statement.
        std::vector<std::pair<std::string, std::string>> assignments{{book.quantity_column, balance}};
        if (date_column) assignments.emplace_back(date_column, date);
        assignments.insert(assignments.end(), movement.row_stamps.begin(), movement.row_stamps.end());
        if (held_writes) hold_row_write(*held_writes, kind, row_id, std::move(assignments));
        else if (!db_update(db, book.stock_table, sql_assign(db, book.stock_table, assignments),
                            "[ID]=" + id_literal(db, row_id)))
            return false;
        date_written = true;
    } else {
        std::vector<std::pair<std::string, std::string>> columns{{"商品编号", movement.item_number},
                                                                 {book.quantity_column, balance},
                                                                 {book.place_column, movement.warehouse}};
        if (movement.spec) columns.emplace_back("规格", *movement.spec);
        columns.emplace_back("单位重量", new_row_unit_weight(db, kind, movement));
        columns.emplace_back("单位", unit);
        append_key_columns(key, columns, false);
        columns.insert(columns.end(), movement.row_stamps.begin(), movement.row_stamps.end());
        if (!db_insert(db, book.stock_table, sql_values(db, book.stock_table, columns))) return false;
        row_id = db.last_insert_id();
        if (row_id <= 0 && target_row(db, book, condition, 0, row_id) != RowLookup::found)
            return refuse(RowLookup::failed, key, 0);
    }

    if (!date_column) return true; // another kind of movement sets the quantity only

    if (!date_written && !db_update(db, book.stock_table, sql_assign(db, book.stock_table, {{date_column, date}}),
                                    "[ID]=" + id_literal(db, row_id)))
        return false;

    const std::string ledger_barcode =
        movement.barcode ? *movement.barcode
                         : db_read_field_eq(db, book.stock_table, "条形码", "ID", std::to_string(row_id));

    const bool goes_out = movement.type == "出库";
    const std::string moved = quantity_text(movement.moved_quantity);
    std::vector<std::pair<std::string, std::string>> ledger{{"商品编号", movement.item_number},
                                                            {"商品名称", item_name},
                                                            {"结存数量", balance},
                                                            {"分仓", movement.warehouse}};
    if (movement.spec) ledger.emplace_back("规格", *movement.spec);
    ledger.emplace_back("单位", unit);
    ledger.emplace_back("入库数量", goes_out ? std::string("0.00000") : moved);
    ledger.emplace_back("出库数量", goes_out ? moved : std::string("0.00000"));
    // A held row gets its document number when the document has one.
    if (!held_row) ledger.emplace_back("流水号", movement.document_number);
    ledger.emplace_back("流水日期", date);
    ledger.emplace_back("流水类型", movement.type);
    ledger.emplace_back("摘要", movement.summary);
    ledger.emplace_back("条形码", ledger_barcode);
    for (const auto& pair : movement.extra_pairs)
        if (pair_takes_part(pair)) ledger.emplace_back(pair.first, pair.second);
    if (held_row) {
        *held_row = std::move(ledger);
        return true;
    }
    if (ledger_batch && ledger_batch->table() == book.ledger_table) {
        ledger_batch->add(db, ledger);
        return true;
    }
    return db_insert(db, book.ledger_table, sql_values(db, book.ledger_table, ledger));
}

StockKey key_of(const std::string& warehouse, const std::string& item_number, const std::optional<std::string>& spec,
                const std::optional<std::string>& barcode, const StockKeyPairs& extra_pairs) {
    return {item_number, warehouse, spec, barcode, extra_pairs};
}

} // namespace

std::string stock_key_condition(Database& db, const StockKey& key, StockKind kind) {
    return key_condition(db, key, book_of(kind));
}

// ---- quantities ---------------------------------------------------------------

double stock_quantity(Database& db, const StockKey& key, StockKind kind) {
    const StockBook& book = book_of(kind);
    const std::string condition = key_condition(db, key, book);
    if (condition.empty()) return 0;
    if (book.sums_rows) return db_sum(db, book.stock_table, book.quantity_column, condition);
    return to_number(db_read_field_where(db, book.stock_table, book.quantity_column, condition + " order by [ID]"));
}

double current_stock_quantity(Database& db, const std::string& warehouse, const std::string& item_number,
                              const std::optional<std::string>& spec, const std::optional<std::string>& barcode,
                              const StockKeyPairs& extra_pairs) {
    return rounded_for_display(
        stock_quantity(db, key_of(warehouse, item_number, spec, barcode, extra_pairs), StockKind::goods));
}

double gift_stock_quantity(Database& db, const std::string& warehouse, const std::string& item_number,
                           const std::optional<std::string>& spec, const std::optional<std::string>& barcode,
                           const StockKeyPairs& extra_pairs) {
    return rounded_for_display(
        stock_quantity(db, key_of(warehouse, item_number, spec, barcode, extra_pairs), StockKind::gift));
}

double workshop_net_quantity(Database& db, const std::string& workshop, const std::string& item_number,
                             const std::optional<std::string>& spec, const std::optional<std::string>& barcode,
                             const StockKeyPairs& extra_pairs) {
    return rounded_for_display(
        stock_quantity(db, key_of(workshop, item_number, spec, barcode, extra_pairs), StockKind::workshop));
}

namespace {

// Counts a row read under a lock (rows come by [ID]): the first is the one a
// movement changes.
void add_locked_row(LockedStock& stock, platform::db::RecordSet& row, const StockBook& book) {
    const double quantity = row.number(book.quantity_column);
    if (stock.row_count == 0) {
        stock.row_id = platform::text::to_integer(row.text("ID"));
        stock.row_quantity = quantity;
    }
    stock.total_quantity += quantity;
    ++stock.row_count;
}

} // namespace

std::optional<LockedStock> locked_stock_quantity(Database& db, const StockKey& key, StockKind kind) {
    const StockBook& book = book_of(kind);
    const std::string condition = key_condition(db, key, book);
    if (condition.empty() || !db.in_transaction() || !take_lock_rank(db, LockRank::stock_rows)) return std::nullopt;
    const std::string statement = "select [ID],[" + std::string(book.quantity_column) + "] from " +
                                  sql_table(book.stock_table) + " where " + condition + " order by [ID]";
    platform::db::RecordSet records = platform::db::RowLock::read(db, statement);
    if (!records.is_open()) return std::nullopt;
    LockedStock stock;
    for (records.first(); !records.at_end(); records.next()) add_locked_row(stock, records, book);
    records.close();
    return stock;
}

// ---- unit conversion ----------------------------------------------------------

double spec_conversion_factor(Database& db, const std::string& item_number, const std::optional<std::string>& spec,
                              const std::optional<std::string>& barcode, const StockKeyPairs& extra_pairs) {
    return conversion_factor(db, book_of(StockKind::goods), item_number, spec, barcode, extra_pairs);
}

double gift_spec_conversion_factor(Database& db, const std::string& item_number, const std::optional<std::string>& spec,
                                   const std::optional<std::string>& barcode, const StockKeyPairs& extra_pairs) {
    return conversion_factor(db, book_of(StockKind::gift), item_number, spec, barcode, extra_pairs);
}

bool item_info(Database& db, const std::string& item_number, std::string* name, std::string* unit,
               std::string* small_unit) {
    const std::string table = object_table_name(db, "商品");
    platform::db::RecordSet records =
        db.query("select * from " + sql_table(table) + " where " + sql_eq(db, "商品编号", item_number));
    records.first();
    if (!recordset_has_rows(records)) {
        records.close();
        return false;
    }
    if (name) *name = records.text("商品名称");
    if (unit) *unit = records.text("单位");
    if (small_unit) *small_unit = records.text("小单位");
    records.close();
    return true;
}

std::string spec_package_unit(Database& db, const std::string& spec_name, const std::optional<std::string>& table,
                              const std::optional<std::string>& spec_number) {
    const std::string spec_table = table ? *table : object_table_name(db, "规格");
    // The spec rows are configuration, kept for the session.
    const std::string column = spec_number ? "规格编号" : "规格名称";
    return configuration_field(db,
                               "select * from " + sql_table(spec_table) + " where " +
                                   sql_eq(db, column, spec_number ? *spec_number : spec_name) + ";",
                               "包装单位");
}

// ---- movements ------------------------------------------------------------------

bool apply_stock_movement(Database& db, const StockMovement& movement, InsertBatch* ledger) {
    return apply_movement(db, StockKind::goods, movement, ledger);
}

bool apply_stock_quantity(Database& db, const StockMovement& movement, LedgerRow& ledger_row) {
    return apply_movement(db, StockKind::goods, movement, nullptr, &ledger_row);
}

void add_ledger_row(Database& db, InsertBatch& ledger, LedgerRow row, const std::string& document_number) {
    // In the place apply_movement gives [流水号], so the batch's columns line up.
    auto at = row.begin();
    while (at != row.end() && at->first != "流水日期") ++at;
    row.insert(at, {"流水号", document_number});
    ledger.add(db, row);
}

bool apply_gift_stock_movement(Database& db, const StockMovement& movement) {
    return apply_movement(db, StockKind::gift, movement);
}

bool update_workshop_stock(Database& db, const StockKey& key, double net_quantity, const std::string& item_name,
                           long long row_id) {
    const StockBook& book = book_of(StockKind::workshop);
    const std::string condition = key_condition(db, key, book);
    if (condition.empty()) {
        log_unusable_key(key);
        return false;
    }
    long long row = 0;
    const RowLookup lookup = target_row(db, book, condition, row_id, row);
    if (lookup != RowLookup::found) return refuse(lookup, key, row_id);
    const std::string net = quantity_text(net_quantity);
    if (row != 0)
        return db_update(db, book.stock_table, sql_assign(db, book.stock_table, {{"净数量", net}, {"净单位", "kg"}}),
                         "[ID]=" + id_literal(db, row));
    std::vector<std::pair<std::string, std::string>> columns{{"商品编号", key.item_number},
                                                             {"净数量", net},
                                                             {"车间", key.warehouse},
                                                             {"商品名称", item_name},
                                                             {"净单位", "kg"}};
    append_key_columns(key, columns);
    return db_insert(db, book.stock_table, sql_values(db, book.stock_table, columns));
}

// ---- whole movements ----------------------------------------------------------

namespace {

// The order rows are locked in: by the key's columns, the same on every till.
std::vector<std::string> key_order(const StockKey& key) {
    std::vector<std::string> order{key.item_number, key.warehouse, key.spec.value_or(""), key.barcode.value_or("")};
    for (const auto& pair : key.extra_pairs) {
        order.push_back(pair.first);
        order.push_back(pair.second);
    }
    return order;
}

} // namespace

namespace {

bool row_matches(platform::db::RecordSet& row, const StockKey& key, const StockBook& book) {
    if (row.text("商品编号") != key.item_number || row.text(book.place_column) != key.warehouse) return false;
    if (key.spec && row.text("规格") != *key.spec) return false;
    if (key.barcode && row.text("条形码") != *key.barcode) return false;
    for (const auto& pair : key.extra_pairs)
        if (pair_takes_part(pair) && row.text(pair.first) != pair.second) return false;
    return true;
}

// Keys per statement: the statement stays well within what every driver takes.
constexpr std::size_t keys_per_lock = 50;

// The name a key is held under in HeldStock::rows: its condition, which is
// the same text in the goods and the gift stock, so any other kind's is
// marked with the kind.
std::string held_name(const std::string& condition, StockKind kind) {
    if (kind == StockKind::goods || condition.empty()) return condition;
    return (kind == StockKind::gift ? "gift|" : "workshop|") + condition;
}

} // namespace

namespace {

// Ids per statement: the statement stays well within what every driver takes.
constexpr std::size_t ids_per_lock = 200;

// Locks the stock rows `ids` (ascending, each once) through their primary
// key, in [ID] order, and hands each locked row to `each`. Every posting
// locks stock rows this way only: two postings that lock the same rows
// take them in the same order through the same index, so neither holds a
// row the other waits for.
bool lock_rows_by_id(Database& db, const StockBook& book, const std::vector<long long>& ids,
                     const std::function<void(platform::db::RecordSet&)>& each) {
    for (std::size_t first = 0; first < ids.size(); first += ids_per_lock) {
        const std::size_t last = std::min(ids.size(), first + ids_per_lock);
        std::string listed;
        for (std::size_t n = first; n < last; ++n) listed += (listed.empty() ? "" : ",") + id_literal(db, ids[n]);
        platform::db::RecordSet rows = platform::db::RowLock::read(
            db, "select [ID],[" + std::string(book.quantity_column) + "] from " + sql_table(book.stock_table) +
                    " where [ID] in (" + listed + ") order by [ID]");
        if (!rows.is_open()) return false;
        for (bool more = rows.first(); more; more = rows.next()) each(rows);
    }
    return true;
}

} // namespace

namespace {

// The keys of `keys` that `held` does not hold yet, in key order, each once,
// with their conditions. False when a key's condition cannot be written.
bool keys_wanted(Database& db, std::vector<StockKey> keys, const HeldStock& held, StockKind kind,
                 std::vector<std::pair<std::string, StockKey>>& wanted) {
    const StockBook& book = book_of(kind);
    std::sort(keys.begin(), keys.end(),
              [](const StockKey& a, const StockKey& b) { return key_order(a) < key_order(b); });
    for (StockKey& key : keys) {
        std::string condition = key_condition(db, key, book);
        if (condition.empty()) return false;
        if (held.rows.count(held_name(condition, kind))) continue;
        if (!wanted.empty() && wanted.back().first == condition) continue;
        wanted.emplace_back(std::move(condition), std::move(key));
    }
    return true;
}

// The rows of the wanted keys, read without a lock (one statement for up to
// keys_per_lock keys), in [ID] order: each row is handed to `each` with the
// wanted keys it matches.
bool read_rows_of_keys(Database& db, const StockBook& book, const std::vector<std::pair<std::string, StockKey>>& wanted,
                       bool with_quantity, const std::function<void(platform::db::RecordSet&, std::size_t key)>& each) {
    for (std::size_t first = 0; first < wanted.size(); first += keys_per_lock) {
        const std::size_t last = std::min(wanted.size(), first + keys_per_lock);
        std::string columns = "[ID],[商品编号],[" + std::string(book.place_column) + "],[规格],[条形码]";
        if (with_quantity) columns += ",[" + std::string(book.quantity_column) + "]";
        std::set<std::string> extra;
        std::string where;
        for (std::size_t n = first; n < last; ++n) {
            where += (where.empty() ? "(" : " or (") + wanted[n].first + ")";
            for (const auto& pair : wanted[n].second.extra_pairs)
                if (pair_takes_part(pair) && extra.insert(pair.first).second)
                    columns += "," + platform::db::quote_identifier(pair.first);
        }
        platform::db::RecordSet rows =
            db.query("select " + columns + " from " + sql_table(book.stock_table) + " where " + where);
        if (!rows.is_open()) return false;
        for (bool more = rows.first(); more; more = rows.next())
            for (std::size_t n = first; n < last; ++n)
                if (row_matches(rows, wanted[n].second, book)) each(rows, n);
    }
    return true;
}

} // namespace

bool find_stock_rows(Database& db, std::vector<StockKey> keys, const HeldStock& held, FoundStock& found,
                     StockKind kind) {
    found = FoundStock{};
    found.kind = kind;
    if (!keys_wanted(db, std::move(keys), held, kind, found.wanted)) return false;
    // The keys' rows, read without a lock: which [ID]s to lock.
    if (!found.wanted.empty() &&
        !read_rows_of_keys(db, book_of(kind), found.wanted, false, [&](platform::db::RecordSet& row, std::size_t n) {
            found.keys_of_row[platform::text::to_integer(row.text("ID"))].push_back(n);
        }))
        return false;
    found.found = true;
    return true;
}

bool lock_found_stock_rows(Database& db, const FoundStock& found, HeldStock& held) {
    if (!db.in_transaction() || !found.found) return false;
    // Rows the posting holds already take no rank: a posting that locked
    // them at their rank reads them later, after rows of a higher rank.
    if (found.wanted.empty()) return true;
    if (!take_lock_rank(db, LockRank::stock_rows)) return false;
    const StockBook& book = book_of(found.kind);
    // The rows themselves, locked by [ID] in [ID] order; each key's first
    // row by [ID] is the one its movements change.
    std::vector<long long> ids;
    for (const auto& [id, of] : found.keys_of_row) ids.push_back(id);
    std::map<std::size_t, LockedStock> locked;
    if (!lock_rows_by_id(db, book, ids, [&](platform::db::RecordSet& row) {
            const auto at = found.keys_of_row.find(platform::text::to_integer(row.text("ID")));
            if (at == found.keys_of_row.end()) return;
            for (std::size_t n : at->second) add_locked_row(locked[n], row, book);
        }))
        return false;
    for (std::size_t n = 0; n < found.wanted.size(); ++n) {
        const auto at = locked.find(n);
        if (at != locked.end()) {
            held.rows.emplace(held_name(found.wanted[n].first, found.kind), at->second);
            continue;
        }
        // No row of the key (none yet, one deleted meanwhile, or one the
        // server compares otherwise than the text does): the key's own read
        // decides.
        const std::optional<LockedStock> read = locked_stock_quantity(db, found.wanted[n].second, found.kind);
        if (!read) return false;
        held.rows.emplace(held_name(found.wanted[n].first, found.kind), *read);
    }
    return true;
}

bool lock_stock_rows(Database& db, std::vector<StockKey> keys, HeldStock& held, StockKind kind) {
    if (!db.in_transaction()) return false;
    FoundStock found;
    return find_stock_rows(db, std::move(keys), held, found, kind) && lock_found_stock_rows(db, found, held);
}

bool read_stock_rows(Database& db, std::vector<StockKey> keys, HeldStock& read, StockKind kind) {
    const StockBook& book = book_of(kind);
    std::vector<std::pair<std::string, StockKey>> wanted;
    if (!keys_wanted(db, std::move(keys), read, kind, wanted)) return false;
    // Each key's rows by [ID], sorted here rather than by the server, whose
    // planner would walk the primary key for the order: the first is the
    // one a movement changes.
    std::map<std::size_t, std::map<long long, double>> found;
    if (!read_rows_of_keys(db, book, wanted, true, [&](platform::db::RecordSet& row, std::size_t n) {
            found[n][platform::text::to_integer(row.text("ID"))] = row.number(book.quantity_column);
        }))
        return false;
    // A key without a row reads as none: nothing to take from.
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        LockedStock stock;
        for (const auto& [id, quantity] : found[n]) {
            if (stock.row_count++ == 0) {
                stock.row_id = id;
                stock.row_quantity = quantity;
            }
            stock.total_quantity += quantity;
        }
        read.rows.emplace(held_name(wanted[n].first, kind), stock);
    }
    return true;
}

std::optional<LockedStock> held_key_stock(Database& db, const StockKey& key, const HeldStock& held, StockKind kind) {
    const auto at = held.rows.find(held_name(key_condition(db, key, book_of(kind)), kind));
    if (at == held.rows.end()) return std::nullopt;
    // What the posting's earlier movements of the row left, not the row as read.
    LockedStock stock = at->second;
    if (const auto moved = held.balances.find({kind, stock.row_id}); stock.row_id != 0 && moved != held.balances.end())
        stock.row_quantity = moved->second;
    return stock;
}

std::optional<LockedStock> lock_key_stock(Database& db, const StockKey& key, HeldStock& held, StockKind kind) {
    if (!lock_stock_rows(db, {key}, held, kind)) return std::nullopt;
    return held_key_stock(db, key, held, kind);
}

namespace {

bool lock_goods_rows(Database& db, const std::optional<std::string>& warehouse, std::vector<std::string> items) {
    if (!db.in_transaction()) return false;
    if (!take_lock_rank(db, LockRank::stock_rows)) return false;
    if (db.engine() == platform::db::Engine::SQLite) return true;
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    if (items.empty()) return true;
    const std::string in_warehouse = warehouse ? sql_eq(db, "分仓", *warehouse) + " and " : std::string();
    // The rows' [ID]s read without a lock, then locked as every stock-row
    // lock takes them.
    platform::db::RecordSet rows = db.query("select [ID] from " + sql_table("shop_num_hp") + " where " + in_warehouse +
                                            sql_in(db, "商品编号", items) + " order by [ID]");
    if (!rows.is_open()) return false;
    std::vector<long long> ids;
    for (bool more = rows.first(); more; more = rows.next()) ids.push_back(platform::text::to_integer(rows.text("ID")));
    rows.close();
    return lock_rows_by_id(db, book_of(StockKind::goods), ids, [](platform::db::RecordSet&) {});
}

} // namespace

bool lock_goods_stock_rows(Database& db, const std::string& warehouse, std::vector<std::string> items) {
    return lock_goods_rows(db, warehouse, std::move(items));
}

bool lock_goods_stock_rows(Database& db, std::vector<std::string> items) {
    return lock_goods_rows(db, std::nullopt, std::move(items));
}

namespace {

// The one row `row_id` of the key, locked by its [ID]; nullopt when it is
// no row of the key or cannot be locked.
std::optional<LockedStock> locked_chosen_row(Database& db, const StockKey& key, StockKind kind, long long row_id) {
    const StockBook& book = book_of(kind);
    const std::string condition = key_condition(db, key, book);
    if (condition.empty() || !db.in_transaction()) return std::nullopt;
    if (!take_lock_rank(db, LockRank::stock_rows)) return std::nullopt;
    LockedStock stock;
    bool matched = false;
    if (!lock_rows_by_id(db, book, {row_id}, [&](platform::db::RecordSet& row) { add_locked_row(stock, row, book); }))
        return std::nullopt;
    if (stock.row_id != row_id) return std::nullopt;
    // Locked first, then checked: the row must be one of the key's.
    platform::db::RecordSet same = db.query("select [ID] from " + sql_table(book.stock_table) +
                                            " where [ID]=" + id_literal(db, row_id) + " and " + condition);
    matched = same.is_open() && same.first();
    if (!matched) return std::nullopt;
    return stock;
}

} // namespace

StockMoveResult move_stock(Database& db, const StockMove& move, HeldStock* held, InsertBatch* ledger,
                           LedgerRow* ledger_row) {
    HeldStock own;
    HeldStock& rows = held ? *held : own;
    const std::string condition = held_name(stock_key_condition(db, move.key, move.kind), move.kind);
    auto at = rows.rows.find(condition);
    // A row read from the table must show what the posting kept back.
    const auto write_before_reading = [&] { return rows.held_writes.empty() || write_held_stock_rows(db, rows); };
    if (move.row_id != 0 && (at == rows.rows.end() || at->second.row_id != move.row_id)) {
        // The row the caller chose, held apart from the key's first row.
        const std::string chosen = condition + "#" + std::to_string(move.row_id);
        at = rows.rows.find(chosen);
        if (at == rows.rows.end()) {
            if (!write_before_reading()) return StockMoveResult::failed;
            const std::optional<LockedStock> read = locked_chosen_row(db, move.key, move.kind, move.row_id);
            if (!read) return StockMoveResult::not_locked;
            at = rows.rows.emplace(chosen, *read).first;
        }
    } else if (at == rows.rows.end()) {
        // Locked as every stock row is: by [ID], through the primary key.
        if (!write_before_reading()) return StockMoveResult::failed;
        if (!lock_stock_rows(db, {move.key}, rows, move.kind)) return StockMoveResult::not_locked;
        at = rows.rows.find(condition);
        if (at == rows.rows.end()) return StockMoveResult::not_locked;
    }
    const LockedStock& stock = at->second;
    // One balance per row: an earlier movement of this posting may have
    // reached the same row through another key or as a chosen row.
    const auto moved_before = stock.row_id != 0 ? rows.balances.find({move.kind, stock.row_id}) : rows.balances.end();
    const double before = moved_before != rows.balances.end() ? moved_before->second : stock.row_quantity;
    const double balance = before + (move.in ? move.quantity : -move.quantity);
    if (!move.in && move.refuse_negative && !platform::text::at_least_zero(balance))
        return StockMoveResult::short_of_stock;

    StockMovement movement;
    movement.document_number = move.document_number;
    movement.warehouse = move.key.warehouse;
    movement.item_number = move.key.item_number;
    movement.spec = move.key.spec;
    movement.moved_quantity = move.quantity;
    movement.new_balance = balance;
    movement.type = move.in ? "入库" : "出库";
    movement.date = move.date;
    movement.summary = move.summary;
    movement.barcode = move.key.barcode;
    movement.extra_pairs = move.key.extra_pairs;
    movement.row_id = stock.row_id;
    movement.row_locked = stock.row_id != 0;
    movement.item_name = move.item_name;
    movement.item_unit = move.item_unit;
    movement.row_stamps = move.row_stamps;
    // A ledger batch of the other stock's ledger is passed over by apply_movement.
    const bool goods = move.kind == StockKind::goods;
    const bool ok = apply_movement(db, move.kind, movement, ledger, goods ? ledger_row : nullptr,
                                   rows.hold_row_writes ? &rows : nullptr);
    if (!ok) return StockMoveResult::failed;
    // A row the movement created is locked afresh by the next line of its key.
    if (stock.row_id == 0) rows.rows.erase(at);
    else rows.balances[{move.kind, stock.row_id}] = balance;
    return StockMoveResult::moved;
}

namespace {

// The updates of the writes `held` kept back, each with its table; the
// writes forgotten.
std::vector<std::pair<std::string, std::string>> take_held_updates(Database& db, HeldStock& held) {
    std::vector<std::pair<std::string, std::string>> updates;
    std::vector<HeldRowWrite> writes = std::move(held.held_writes);
    held.held_writes.clear();
    // Rows that get the same further columns share a statement; the
    // quantity, first of each row's assignments, is chosen by [ID].
    using Further = std::vector<std::pair<std::string, std::string>>;
    std::map<std::pair<StockKind, Further>, std::vector<const HeldRowWrite*>> groups;
    for (const HeldRowWrite& write : writes) {
        if (write.assignments.empty()) continue;
        groups[{write.kind, Further(write.assignments.begin() + 1, write.assignments.end())}].push_back(&write);
    }
    for (const auto& [shared, group] : groups) {
        const StockBook& book = book_of(shared.first);
        const std::string table = book.stock_table;
        for (std::size_t first = 0; first < group.size(); first += ids_per_lock) {
            const std::size_t last = std::min(group.size(), first + ids_per_lock);
            std::string assignments, ids;
            if (last - first == 1) {
                assignments = sql_assign(db, table, group[first]->assignments);
                ids = id_literal(db, group[first]->row_id);
            } else {
                // Every branch cast to the column's type: a server that
                // types the choice by its branches would otherwise give text.
                std::string choice = "case [ID]";
                for (std::size_t n = first; n < last; ++n) {
                    choice += " when " + id_literal(db, group[n]->row_id) + " then cast(" +
                              db.value_literal(table, book.quantity_column, group[n]->assignments.front().second) +
                              " as " + book.quantity_type + ")";
                    ids += (ids.empty() ? "" : ",") + id_literal(db, group[n]->row_id);
                }
                assignments = platform::db::quote_identifier(book.quantity_column) + "=" + choice + " end";
                if (!shared.second.empty()) assignments += "," + sql_assign(db, table, shared.second);
            }
            updates.emplace_back(table,
                                 "update " + sql_table(table) + " set " + assignments + " where [ID] in (" + ids + ")");
        }
    }
    return updates;
}

} // namespace

bool write_held_stock_rows(Database& db, HeldStock& held) {
    for (const auto& [table, update] : take_held_updates(db, held))
        if (!db_update_statement(db, table, update + ";")) return false;
    return true;
}

std::vector<std::string> take_held_stock_row_updates(Database& db, HeldStock& held) {
    std::vector<std::string> updates;
    for (auto& [table, update] : take_held_updates(db, held)) updates.push_back(std::move(update));
    return updates;
}

} // namespace common
