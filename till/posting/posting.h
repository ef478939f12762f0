// Sale posting: the sale on the main till window becomes a chain of four
// documents (sales order, delivery, stock-out, customer checkout with its
// money tables), parked (save_mode), or posted (post_mode) by the pay.
//
// The chain is one transaction: every write goes through the connection the
// caller gives, the first write that fails ends the chain, the transaction is
// rolled back and the failure has been reported (error log and SQL-error
// dialog); the window keeps what was typed. A new sale's documents take
// numbers reserved before that transaction in a short one of their own
// (reserve_sale_numbers_apart, by the pay and the park alike), so no till
// waits on another's serial rows while it writes; a posting that fails
// afterwards leaves its numbers unused, and two tills never store the same
// number.
//
// The chain builds plain records from the screen and hands them to the
// document writers in common/documents (sales order, delivery and stock-out,
// checkout, hang list and locks), which never begin or end a transaction
// themselves and never draw a number: a new document handed none is
// refused as a fault of the posting (reported). Each returns false after
// the first failed write so that the chain can stop.
#pragma once

#include "common/datetime.h"
#include "common/documents/delivery.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/writing.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace common { class InsertBatch; }

namespace till {

struct SaleScreen;

using platform::db::Database;

// The till's lock word: a sale or a return posted at the till is stored
// locked as it is written, and so is its checkout's [货单状态].
inline constexpr const char* locked_status = "已锁定";

// What a posting stored. ok is false when the sale was refused as incomplete
// or a write failed and everything was rolled back; the numbers are then
// empty.
struct PostingResult {
    bool ok = false;
    std::string order_number;      // 销售订货单编号
    std::string delivery_number;   // 销售送货单编号
    std::string stock_out_number;  // 出库单编号
    std::string checkout_number;   // 客户结帐单编号
    // When the sale was paid or parked: every document and money row of the
    // posting carries it, whenever the sale was started or the window opened.
    common::DateTime stamped_at;
    // The group serials [分组流水号] of a new sale's order and delivery,
    // reserved with the numbers (reserve_sale_numbers_apart); unset for a
    // resumed sale, whose documents keep theirs.
    std::optional<std::string> order_group_serial, delivery_group_serial;
    // The numbers of the further documents the posting asked for with the
    // sale's (reserve_sale_numbers_apart), in the order asked.
    std::vector<std::string> further_numbers;
};

// A resumed sale one of whose held documents other than its checkout was
// deleted elsewhere is refused with this message: a header update of the
// posting changed no row.
inline constexpr const char* held_sale_gone_message = common::writing::document_gone_message;

// What the locks step of a pay or a park found of a resumed sale's held
// checkout: still held, or deleted or paid at another till since it was
// resumed.
enum class HeldSaleFound { held, deleted, paid };

// What the cashier is told when a pay or a park of a resumed sale finds its
// held checkout deleted (`found` deleted) or paid at another till: nothing
// was stored, the lines on the screen are a new sale now, under
// `new_number` (left out when it could not be read), and they are stored
// only once the cashier pays (`paying`) or parks them again.
std::string held_sale_lost_message(HeldSaleFound found, const std::string& new_number, bool paying);

// For a resumed sale (editing_existing_sale 1), inside the posting's
// transaction as its first lock: its held checkout and the checkout's lines,
// read under their row locks, must still be there, 待结帐 and as resuming
// saw them (held_sale_stamp). Refused otherwise, writing nothing: deleted
// or paid at another till, which `found` tells the caller (who says so,
// keep_lost_held_sale_as_new); changed since, parked again with
// other lines or another member (common::document_changed_message: the
// cashier resumes it again to see it as it is). Two screens paying or
// parking the same held sale, or a pay meeting a delete in the held-sale
// window, thus take turns, and the second finds what the first did. True
// at once for a new sale.
[[nodiscard]] bool lock_resumed_checkout(const SaleScreen& screen, Database& db, HeldSaleFound* found = nullptr);

// After a pay or a park refused because the resumed sale's held checkout
// was deleted or paid at another till (`found`): the lines on the screen
// are a new sale, which the next pay or park stores under new numbers;
// 单据编号 previews the next checkout number, and the cashier is told so
// (held_sale_lost_message, for a pay unless `paying` is false). Nothing for
// a sale still held.
void keep_lost_held_sale_as_new(SaleScreen& screen, Database& db, HeldSaleFound found, bool paying = true);

// A sale without lines or without a checkout number: "数据不完整！" is shown
// and true returned, before anything is written. A new sale whose number
// could not be read when it began (the database was out of reach) has it
// read again here; while it still cannot be, the cashier is told that the
// database cannot be reached, and the sale stays on screen.
bool refuse_incomplete_sale(SaleScreen& screen, Database& db);

// Shown when a value the sale needs cannot be read from the database.
inline constexpr const char* database_unreachable_message = "暂时无法连接数据库，请稍后再试！";

// The numbers the sale will be stored under, found in the posting's numbers
// step before any row is written: a resumed sale's own documents (nothing
// is reserved); a new sale's four numbers and the group serials of its
// order and delivery, reserved from their forms' serials in a short
// transaction of their own that is committed before the posting begins, so
// that no other till waits on this sale's posting for them: a posting that
// fails afterwards leaves them unused (a gap in the serials; the unique
// indexes still refuse any number twice). Inside a transaction the caller
// already runs they join it instead. stamped_at is the clock now. ok false
// when a number could not be reserved or the reservation not committed
// (reported). `further_forms` get a number each in the same reservation,
// for a resumed sale too (the documents the pay hands out with the sale).
[[nodiscard]] PostingResult reserve_sale_numbers_apart(const SaleScreen& screen, Database& db,
                                                       const std::vector<std::string>& further_forms = {});

// The writes of a sale, every row once under `numbers`, inside the caller's
// transaction, in two halves so that a pay can work between them; posting
// (post_mode) stores the sales order, the delivery and the checkout's
// [货单状态] locked ("已锁定") at once, and a new sale's order is inserted
// with its links to the delivery and the stock-out. First the sales order,
// the delivery and the stock-out (`stock_out` as written: a posted one's
// stock is the caller's to take out, common::take_sale_stock_out); then the checkout with its money rows and
// the hang list. The operation log's rows gather in `log` and are written
// by the second.
[[nodiscard]] bool write_sale_goods_documents(const SaleScreen& screen, Database& db, common::PostingMode mode,
                                              const PostingResult& numbers, common::InsertBatch& log,
                                              common::StockOutRecord& stock_out);
[[nodiscard]] bool write_sale_checkout(const SaleScreen& screen, Database& db, common::PostingMode mode,
                                       const PostingResult& numbers, common::InsertBatch& log);

// What a posting changes on the screen: 单据编号 becomes the number the
// checkout is stored under, 销售日期框1 and 销售日期 the time it is stamped
// with. Nothing for a failed one.
void apply_posting_result(SaleScreen& screen, const PostingResult& result);

// What a pay or a park whose commit was answered with a lost link finds
// of the sale under `numbers`, read outside any transaction: a new sale's
// checkout under its reserved number (a paid one, in post_mode); a resumed
// sale's checkout paid (post_mode) or, parked again, no longer as resuming
// saw it. Unknown while the database cannot be reached.
common::CommitLookup sale_stored(const SaleScreen& screen, Database& db, const PostingResult& numbers,
                                 common::PostingMode mode);

// Before a pay, when the screen keeps the numbers of a park whose outcome
// is unknown: they are looked up first. Found parked, the screen is that
// held sale now, and the pay pays it; not stored, they are forgotten. False
// while the database still cannot be reached (said): the pay stops there.
bool settle_kept_park(SaleScreen& screen, Database& db);

// The name of the park's posting (common::Posting::what).
inline constexpr const char* park_posting = "销售过帐";

// Parks the sale on the screen (a paid sale is stored by the pay,
// store_paid_sale). A sale without lines or without a checkout number is
// refused with "数据不完整！" before anything is written. A resumed sale
// (editing_existing_sale 1) updates its documents in place, replaces their
// lines and money rows and advances no serial.
//
// Begins its own transaction and commits it, unless the caller already has
// one running on the connection: then every write joins the caller's
// transaction, nothing is committed here, and after a failure the caller
// rolls back. Its own transaction, ended as a deadlock victim, is tried
// again (common::run_posting).
//
// On success the screen's 单据编号 shows the number the checkout was stored
// under (a new sale's preview may have been taken by another till meanwhile).
// A commit answered with a lost link is settled by sale_stored; while that
// cannot be read, the screen keeps the numbers (kept_numbers), and the next
// park or pay looks them up first, so that the sale is never held twice.
[[nodiscard]] PostingResult park_current_sale(SaleScreen& screen, Database& db);

// The park command: parks the sale and starts a new one. A sale that could
// not be parked stays on the screen (an empty sale is refused and the screen
// still starts afresh).
PostingResult park_sale(SaleScreen& screen, Database& db);

} // namespace till
