// Every routine of the sale's posting chain that the returns and the gift
// redemption call, in one place: the stock movements, the checkout writer,
// the locks, the gift issues and the cash-back collection. They run inside
// the caller's transaction and return false after a failed write (reported).
#pragma once

#include "common/datetime.h"
#include "common/documents/checkout.h"

#include <optional>
#include <string>
#include <vector>

namespace common { struct HeldStock; }
namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace till::returns_calls {

using platform::db::Database;

// Logs and shows a failure no data-access helper reported itself.
void report_failure(Database& db, const std::string& what);
// One operation-log row; false when its insert failed.
bool log_operation(Database& db, const std::string& business_object, const std::string& business_item,
                   const std::string& content);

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
// The gift stock of a key now (its first row), 2 decimals, read without a lock.
double gift_stock_now(Database& db, const std::string& warehouse, const std::string& item, const std::string& spec,
                      const std::string& barcode);
// The same under a row lock, inside the transaction; nullopt when it cannot be read.
std::optional<double> gift_stock_locked(Database& db, const std::string& warehouse, const std::string& item,
                                        const std::string& spec, const std::string& barcode);
// The goods stock row a gift issue of the key takes its line from (the
// key's first row; 0 without one), 2 decimals: read without a lock, and
// under a row lock inside the transaction (nullopt when it cannot be read).
double gift_goods_row_now(Database& db, const std::string& warehouse, const std::string& item, const std::string& spec,
                          const std::string& barcode);
std::optional<double> gift_goods_row_locked(Database& db, const std::string& warehouse, const std::string& item,
                                            const std::string& spec, const std::string& barcode);

// Locks the documents behind a checkout (for a return: the return and the
// checkout's [货单状态]), without a message.
bool lock_checkout_documents(Database& db, const std::string& checkout_number);

// The member's cash-back for the lines of a grid.
double member_cashback(Database& db, const std::string& member_number, const platform::ui::ListModel& grid);
// Adds a gift to the redemption's list and to the grid the cashier sees.
void add_gift_line(platform::ui::ListModel& list, platform::ui::ListModel& shown, const std::string& number,
                   const std::string& name, const std::string& quantity, const std::string& spec,
                   const std::string& spec_number, const std::string& barcode, const std::string& warehouse);
// Posts (状态 已兑换, stock moved out) a member or goods gift issue of the
// lines; the number stored comes back in `number`.
bool post_member_gift_issue(Database& db, const std::string& sale_number, std::string& number,
                            const std::string& voucher, const std::string& category, const std::string& member_number,
                            const std::string& member_name, platform::ui::ListModel& lines);
bool post_goods_gift_issue(Database& db, const std::string& sale_number, std::string& number,
                           const std::string& voucher, const std::string& warehouse, const std::string& goods_number,
                           const std::string& goods_name, platform::ui::ListModel& lines);
// Records the sale's cash-back `amount` as collected.
bool record_cashback_collection(Database& db, const std::string& sale_number, const std::string& member_number,
                                const std::string& member_name, const std::string& voucher, double amount);

} // namespace till::returns_calls
