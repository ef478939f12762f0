// The stock module: goods stock (shop_num_hp with its ledger jcb_shop_hp),
// gift stock (shop_num_zp / jcb_shop_zp) and workshop stock (shop_num_hp_cj),
// the key that picks stock rows, the quantity readers and the unit
// conversion chain.
//
// Goods and gift stock rows change only through move_stock, one whole
// movement of one key, and the routines it is built on (apply_stock_movement,
// apply_stock_quantity, apply_gift_stock_movement, write_held_stock_rows);
// workshop stock rows only through update_workshop_stock. move_stock locks
// the row it changes by [ID] (lock_stock_rows, or the row the posting's
// HeldStock holds already), works out the new balance from that row's
// unrounded quantity and changes exactly that row, even when several rows
// (batches) match a key.
//
// None of these routines begins or commits a transaction: they run inside
// the caller's transaction when there is one. Writes go through the
// data-access helpers (a failure is logged and the SQL-error dialog shown)
// and the routine returns false, so the posting can roll back. Reads never
// report: a failed read or a missing row reads as 0 or the empty text.
#pragma once

#include "common/datetime.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db { class Database; }

namespace common {

class InsertBatch;

using platform::db::Database;

// Further key columns of a stock row, e.g. ("产品批号", batch number). A pair
// whose column name is empty takes no part.
using StockKeyPairs = std::vector<std::pair<std::string, std::string>>;

// The key of a stock row. An omitted spec or barcode takes no part; a given
// one takes part even when it is empty.
struct StockKey {
    std::string item_number;                // [商品编号]
    std::string warehouse;                  // [分仓]; the workshop ([车间]) for the workshop stock
    std::optional<std::string> spec;        // [规格]
    std::optional<std::string> barcode;     // [条形码]
    StockKeyPairs extra_pairs;              // up to three further key columns
};

// The three stocks. Goods and gift stock share one implementation; they
// differ in their tables, in how the quantity of a key is read (the goods
// stock sums every row of the key, the gift stock reads the first row) and
// in the unit of a movement (a goods movement with a package spec takes the
// spec's package unit, a gift movement always the item's unit).
enum class StockKind { goods, gift, workshop };

// "[商品编号]=<item> and [分仓]=<warehouse>" ([车间] for the workshop stock),
// then the spec, barcode and extra-pair conditions in that order; every
// value through the connection's literal quoting, every extra column name
// through identifier quoting. Empty when an extra column name cannot be
// quoted safely (callers then read 0 and write nothing).
std::string stock_key_condition(Database& db, const StockKey& key, StockKind kind = StockKind::goods);

// ---- quantities ---------------------------------------------------------------

// The quantity of a key as stored, unrounded and read without a lock: the
// sum of [数量] over the key's rows (goods), [数量] of the key's first row
// by [ID] (gift), [净数量] of the first row (workshop). 0 when no row.
double stock_quantity(Database& db, const StockKey& key, StockKind kind = StockKind::goods);

// The goods-stock quantity of a key rounded to 2 decimals, for display and
// stock checks. The warehouse comes before the item number.
double current_stock_quantity(Database& db, const std::string& warehouse, const std::string& item_number,
                              const std::optional<std::string>& spec = std::nullopt,
                              const std::optional<std::string>& barcode = std::nullopt,
                              const StockKeyPairs& extra_pairs = {});
// The gift-stock quantity of a key (its first row) rounded to 2 decimals.
double gift_stock_quantity(Database& db, const std::string& warehouse, const std::string& item_number,
                           const std::optional<std::string>& spec = std::nullopt,
                           const std::optional<std::string>& barcode = std::nullopt,
                           const StockKeyPairs& extra_pairs = {});
// The workshop net quantity of a key (its first row) rounded to 2 decimals.
double workshop_net_quantity(Database& db, const std::string& workshop, const std::string& item_number,
                             const std::optional<std::string>& spec = std::nullopt,
                             const std::optional<std::string>& barcode = std::nullopt,
                             const StockKeyPairs& extra_pairs = {});

// What a posting reads before it moves stock, under a row lock.
struct LockedStock {
    long long row_id = 0;        // [ID] of the row a movement of the key changes (the key's first row
                                 // by [ID]); 0 when the key has no row yet (the movement creates it)
    double row_quantity = 0;     // unrounded quantity of that row: the base of the new balance
    double total_quantity = 0;   // unrounded quantity of every row of the key together
    int row_count = 0;           // rows that match the key
};

// Reads the key's rows under a row lock, so that no other
// connection changes them until the caller's transaction ends. Must run
// inside the caller's transaction; nullopt when the rows cannot be read
// under a lock (no transaction, failed statement, unquotable key column),
// which the posting treats as a failure.
std::optional<LockedStock> locked_stock_quantity(Database& db, const StockKey& key, StockKind kind = StockKind::goods);

// ---- unit conversion ----------------------------------------------------------

// The factor one unit of a package spec stands for; the first value above
// the zero tolerance in absolute value wins: 规格.[数量] of the spec (by name), the stock
// row's [单位重量] (any warehouse), 商品.[小单位数量] of the item with that
// [包装规格], the spec text read as a number, else 1. 0 when the spec is
// omitted or empty or the item number is empty.
double spec_conversion_factor(Database& db, const std::string& item_number,
                              const std::optional<std::string>& spec = std::nullopt,
                              const std::optional<std::string>& barcode = std::nullopt,
                              const StockKeyPairs& extra_pairs = {});
// The same chain with the gift stock's [单位重量] in its second step.
double gift_spec_conversion_factor(Database& db, const std::string& item_number,
                                   const std::optional<std::string>& spec = std::nullopt,
                                   const std::optional<std::string>& barcode = std::nullopt,
                                   const StockKeyPairs& extra_pairs = {});

// Name, unit and small unit of an item from the goods table; each out is
// filled only when given. False (outs untouched) when the item has no row.
bool item_info(Database& db, const std::string& item_number, std::string* name = nullptr, std::string* unit = nullptr,
               std::string* small_unit = nullptr);

// [包装单位] of a package spec: by [规格编号] when a spec number is given,
// else by [规格名称]; in the given table, else the 规格 object's table.
// Empty when there is no row.
std::string spec_package_unit(Database& db, const std::string& spec_name,
                              const std::optional<std::string>& table = std::nullopt,
                              const std::optional<std::string>& spec_number = std::nullopt);

// ---- movements ------------------------------------------------------------------

// One movement of one item in one warehouse. The caller works out both the
// moved quantity and the new balance, in the unit of the stock row.
struct StockMovement {
    std::string document_number;            // ledger [流水号]
    std::string warehouse;                  // [分仓]
    std::string item_number;                // [商品编号]
    std::optional<std::string> spec;        // [规格]
    double moved_quantity = 0;              // ledger [入库数量] or [出库数量]
    double new_balance = 0;                 // stock [数量], ledger [结存数量]
    std::string type;                       // "入库", "出库" or "盘点"
    DateTime date;                  // latest-date column and ledger [流水日期]
    std::string summary;                    // ledger [摘要]
    std::optional<std::string> barcode;     // [条形码]
    StockKeyPairs extra_pairs;              // e.g. ("产品批号", batch number)
    // The stock row the caller read (LockedStock::row_id). 0: the key's
    // first row by [ID], created when the key has none. A row id that no
    // longer matches the key is refused (nothing written, false).
    long long row_id = 0;
    // The caller read row_id under its lock in this transaction (with
    // locked_stock_quantity): the movement does not lock it again.
    bool row_locked = false;
    // The item's name and unit as the caller's line carries them; read from
    // the goods table when absent.
    std::optional<std::string> item_name, item_unit;
    // Further columns of an existing stock row set in the same statement as
    // its quantity (a returned line's spec number and dates).
    std::vector<std::pair<std::string, std::string>> row_stamps;

    StockKey key() const { return {item_number, warehouse, spec, barcode, extra_pairs}; }
};

// Sets the one stock row's [数量] to the new balance (creating the row when
// the key has none), stamps its latest-date column of the type and appends
// one ledger row: [结存数量] = the new balance, the moved quantity on its
// side and 0.00000 on the other (入库 and 盘点 in, 出库 out). A type that is
// none of the three sets the quantity only. Quantities are written with 5
// decimals. False when a write failed or the row id does not match the key.
// With `ledger` the ledger row is added to it for the caller to write with
// the others, instead of being inserted at once.
[[nodiscard]] bool apply_stock_movement(Database& db, const StockMovement& movement, InsertBatch* ledger = nullptr);
// The same, with the ledger row handed back instead of written: the stock row
// is locked and updated now, and the caller adds the row (add_ledger_row)
// once the document it belongs to has its number. [流水号] is left out.
using LedgerRow = std::vector<std::pair<std::string, std::string>>;
[[nodiscard]] bool apply_stock_quantity(Database& db, const StockMovement& movement, LedgerRow& ledger_row);
// Adds a ledger row that apply_stock_quantity handed back, under the
// document's number, to the batch of the goods ledger.
void add_ledger_row(Database& db, InsertBatch& ledger, LedgerRow row, const std::string& document_number);
// The same on the gift stock shop_num_zp and its ledger jcb_shop_zp; the
// unit is always the item's.
[[nodiscard]] bool apply_gift_stock_movement(Database& db, const StockMovement& movement);

// ---- whole movements ----------------------------------------------------------

// A write of a stock row the posting holds locked, kept back until the
// posting has moved all its lines (HeldStock::hold_row_writes).
struct HeldRowWrite {
    StockKind kind = StockKind::goods;
    long long row_id = 0;
    std::vector<std::pair<std::string, std::string>> assignments;   // column, value; the quantity first
};

// The stock rows a posting holds under its lock, by key (stock_key_condition;
// a gift or workshop key's marked with its kind, as the texts are alike),
// and the balance its last movement left on each row: a row is locked once
// per posting, and every later movement of that row, whichever key or
// chosen [ID] reaches it, goes on from that one balance.
struct HeldStock {
    // As read under the lock: a later movement does not change them.
    std::map<std::string, LockedStock> rows;
    // The balance of each row a movement of this posting changed, by stock
    // kind and [ID].
    std::map<std::pair<StockKind, long long>, double> balances;
    // When set, move_stock keeps the writes of rows that already exist
    // (their quantity, latest date and stamps) in `held_writes`, one per row
    // with the last values, and write_held_stock_rows writes them together:
    // one statement for the rows that get the same further columns, not one
    // per line. Rows a movement creates are inserted at once. Only for a
    // posting that reads none of its rows back before it has written them.
    bool hold_row_writes = false;
    std::vector<HeldRowWrite> held_writes;
};

// Writes the row writes `held` kept back (hold_row_writes) and forgets them:
// the rows that get the same further columns in one update each (up to 200
// rows), their quantities by [ID]. Inside the posting's transaction; false
// when a write failed (reported by the data-access helpers).
[[nodiscard]] bool write_held_stock_rows(Database& db, HeldStock& held);
// The updates write_held_stock_rows would send (each "update T set ... where
// ...", no ";"), the writes forgotten, for a caller that sends them with
// other work.
std::vector<std::string> take_held_stock_row_updates(Database& db, HeldStock& held);

// The one way a posting locks stock rows: the keys' rows are read without a
// lock (one statement for up to 50 keys), then locked by their [ID] in [ID]
// order through the primary key, whatever order the posting's lines are in,
// so that two postings that change the same rows (a pay and a return) never
// each wait for a row the other holds. A key that has no row yet is read
// under a lock of its own. Keys already held are left as they are. Takes the
// stock rows' rank in the posting's lock order when it locks a row; keys
// all held already lock nothing and take no rank. Inside the caller's
// transaction; false when the rows could not be read under a lock.
[[nodiscard]] bool lock_stock_rows(Database& db, std::vector<StockKey> keys, HeldStock& held,
                                   StockKind kind = StockKind::goods);

// lock_stock_rows in its two steps, for a posting that locks rows of an
// earlier rank in between (a sale's gift rows, found before its lines' goods
// rows are locked, so that those are held one statement fewer): the keys'
// rows found without a lock (find_stock_rows, which sends their one read and
// locks nothing), then locked by their [ID]s (lock_found_stock_rows, which
// takes the rank and reads a key whose row is gone by then under a lock of
// its own, as lock_stock_rows reads a key without a row).
struct FoundStock {
    StockKind kind = StockKind::goods;
    std::vector<std::pair<std::string, StockKey>> wanted;   // by key order, with their conditions
    std::map<long long, std::vector<std::size_t>> keys_of_row;
    bool found = false;
};
[[nodiscard]] bool find_stock_rows(Database& db, std::vector<StockKey> keys, const HeldStock& held, FoundStock& found,
                                   StockKind kind = StockKind::goods);
[[nodiscard]] bool lock_found_stock_rows(Database& db, const FoundStock& found, HeldStock& held);

// One key's rows locked as lock_stock_rows locks them, for a posting that
// reads the key's stock before it decides (a gift handed out): its entry in
// `held`. nullopt when the rows could not be read under a lock.
std::optional<LockedStock> lock_key_stock(Database& db, const StockKey& key, HeldStock& held,
                                          StockKind kind = StockKind::goods);

// The keys' rows as lock_stock_rows reads them, without a lock and outside
// any transaction: for a posting that decides from them before it locks
// them, and checks the decision against the rows it then locks. Keys `read`
// holds already are left as they are; a key without a row reads as one of
// 0. False when the rows could not be read.
[[nodiscard]] bool read_stock_rows(Database& db, std::vector<StockKey> keys, HeldStock& read,
                                   StockKind kind = StockKind::goods);

// The key's entry in `held` (lock_stock_rows or read_stock_rows), its row's
// quantity as the posting's earlier movements of it left it; nullopt when
// `held` does not hold the key. Sends nothing.
std::optional<LockedStock> held_key_stock(Database& db, const StockKey& key, const HeldStock& held,
                                          StockKind kind = StockKind::goods);

// Locks every goods stock row of the warehouse and the items as
// lock_stock_rows does (their [ID]s read without a lock, then locked by [ID]
// in [ID] order), so that postings that then change them line by line, in
// whatever order, never deadlock each other. On SQLite the transaction holds
// the whole database already and nothing is sent. Inside the caller's
// transaction; false when the rows could not be locked.
[[nodiscard]] bool lock_goods_stock_rows(Database& db, const std::string& warehouse, std::vector<std::string> items);
// The same over every warehouse: for a posting whose lines move the goods
// in and out of several warehouses.
[[nodiscard]] bool lock_goods_stock_rows(Database& db, std::vector<std::string> items);

// One movement of one key, whole: what a posting does for each line.
struct StockMove {
    StockKind kind = StockKind::goods;      // goods or gift stock
    StockKey key;
    double quantity = 0;                    // moved, in the unit of the stock row
    bool in = true;                         // 入库; else 出库
    std::string document_number;            // ledger [流水号]
    DateTime date;
    std::string summary;                    // ledger [摘要]
    std::optional<std::string> item_name, item_unit;
    std::vector<std::pair<std::string, std::string>> row_stamps;   // as in StockMovement
    // An out-movement that would leave the row below zero is refused.
    bool refuse_negative = false;
    // The stock row the caller chose ([ID]): that row moves, locked by its
    // [ID] and refused (not_locked) when it is no row of the key. 0: the
    // key's first row by [ID], created when the key has none.
    long long row_id = 0;
};

enum class StockMoveResult { moved, short_of_stock, not_locked, failed };

// Locks the key's row (unless `held` holds it already), checks the balance
// when asked, sets the row's quantity and writes its ledger row (into
// `ledger` when given and a batch of the movement's own ledger, goods or
// gift, for the caller to write with the others; into a goods movement's
// `ledger_row`, without its [流水号], for a caller that has no number yet:
// add_ledger_row writes it later). Nothing is
// reported here for not_locked and short_of_stock: the caller says what its
// posting could not do; a failed write has been reported by the data-access
// helpers.
[[nodiscard]] StockMoveResult move_stock(Database& db, const StockMove& move, HeldStock* held = nullptr,
                                         InsertBatch* ledger = nullptr, LedgerRow* ledger_row = nullptr);

// Sets the workshop stock row of the key to the caller's net quantity with
// [净单位] kg, inserting the row (with the item name) when the key has
// none. row_id as in StockMovement. False when a write failed.
[[nodiscard]] bool update_workshop_stock(Database& db, const StockKey& key, double net_quantity,
                                         const std::string& item_name, long long row_id = 0);

} // namespace common
