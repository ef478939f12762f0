// The gift and goods stock rows that a return's reversal of the gifts and
// a gift redemption move, by one stock key with its quantity: moved,
// locked ahead of a row of a later rank, and read as a gift issue takes
// them. They run inside the caller's transaction and return false after a
// failed write (reported).
#pragma once

#include "common/datetime.h"

#include <optional>
#include <string>
#include <vector>

namespace common { struct HeldStock; }
namespace platform::db { class Database; }

namespace till::gift_stock {

using platform::db::Database;

// One stock key with its quantity: into (in = true) or out of the goods or
// gift stock, with its ledger row. The key's row is read under a row lock
// and the new balance worked out from it. An empty batch takes no part.
struct StockLine {
    std::string item, warehouse, spec, barcode, batch;
    double quantity = 0;
};
// With `held`, a row the posting holds already is moved as held, not
// locked again.
bool move_goods_stock(Database& db, const StockLine& line, bool in, const std::string& document_number,
                      const common::DateTime& date, const std::string& summary, common::HeldStock* held = nullptr);
bool move_gift_stock(Database& db, const StockLine& line, bool in, const std::string& document_number,
                     const common::DateTime& date, const std::string& summary, common::HeldStock* held = nullptr);
// The goods and then the gift stock rows of the lines (the order the pay
// takes them in), locked at the stock rows' rank into `held`: for a posting
// that moves them after a row of a later rank. False when they could not be locked (reported).
bool lock_gift_and_goods_stock(Database& db, const std::vector<StockLine>& lines, common::HeldStock& held);
// The gift stock of a key (its first row), 2 decimals, read under a row lock
// inside the transaction; nullopt when it cannot be read.
std::optional<double> gift_stock_locked(Database& db, const std::string& warehouse, const std::string& item,
                                        const std::string& spec, const std::string& barcode);
// The goods stock row a gift issue of the key takes its line from (the
// key's first row; 0 without one), 2 decimals: read without a lock, and
// under a row lock inside the transaction (nullopt when it cannot be read).
double gift_goods_row_now(Database& db, const std::string& warehouse, const std::string& item, const std::string& spec,
                          const std::string& barcode);
std::optional<double> gift_goods_row_locked(Database& db, const std::string& warehouse, const std::string& item,
                                            const std::string& spec, const std::string& barcode);

} // namespace till::gift_stock
