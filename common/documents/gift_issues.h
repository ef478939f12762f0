// Gift issues and cash-back collections of a settled sale.
//
// A member gift issue (form 会员赠品) holds the gifts a member received for a
// sale; a goods gift issue (form 商品赠品) the gifts one sale line earned.
// Posting an issue takes each gift line out of the gift stock and out of the
// goods stock, each with its own ledger row. A cash-back collection is the
// checkout's row in the checkout header table + "_fx".
//
// Every routine here runs inside the caller's transaction when there is one
// (then nothing is committed here and the caller rolls back after a failure);
// otherwise it runs in a transaction of its own. Stock rows are read under a
// row lock and each movement changes exactly the row that was read.
#pragma once

#include "common/data_access.h"
#include "common/stock/stock.h"

#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

using platform::db::Database;

// The stock rows a posting that hands out issues inside its transaction
// holds already (the pay's, locked with its lines): an issue's movements go
// on from them, without locking or reading the rows again. Null: the issue
// locks each row itself. With `moves_after`, a posted issue moves no stock:
// its movements (the gift stock's, then the goods stock's, line by line) are
// handed back there, for the posting to make once it holds the rows, which
// it locks last.
//
// With `batch` as well, a new issue posted under a number the posting
// reserved is not written at once: its header and lines join the batch, and
// its movements wait there for their items' names and units; the posting
// writes the batch (IssueBatch::write) once it has handed out every issue
// that joins it, before it makes the movements.
class IssueBatch;
struct IssueStockRows {
    HeldStock* goods = nullptr;
    HeldStock* gifts = nullptr;
    std::vector<StockMove>* moves_after = nullptr;
    IssueBatch* batch = nullptr;
};

// The gift issues one posting hands out inside its transaction, written
// together: each table's rows in one insert, and the names and units their
// movements carry read in one statement, so that a sale whose lines each
// earn a gift issue sends no statement per issue.
class IssueBatch {
public:
    // Writes the issues' headers and lines and names their movements (in
    // the `moves_after` they were handed back to); false when a statement
    // failed (reported by it). Empties the batch.
    [[nodiscard]] bool write(Database& db);

    // For the issues that join it.
    void add_row(Database& db, const std::string& table,
                 const std::vector<std::pair<std::string, std::string>>& values);
    void name_later(std::vector<StockMove>& moves, std::size_t index);

private:
    std::vector<InsertBatch> tables_;   // in the order their first row came
    std::vector<std::pair<std::vector<StockMove>*, std::size_t>> unnamed_;
};

// What save_member_gift_issue and save_gift_collection_slip did.
enum class GiftIssueResult {
    saved,       // mode 0: saved as 未兑换
    posted,      // mode 1: posted as 已兑换, stock moved
    other_mode,  // another mode: header and lines written, no stock moved
    failed,      // a write failed (reported); nothing of it stays
    refused,     // the stored issue is already 已兑换: nothing written
};

// Saves (mode 0) or posts (mode 1) a member gift issue. `lines` is a grid
// with the columns 商品编号, 商品名称, 数量, 包装规格, 规格编号, 条形码 and 分仓.
//
// edit 0: a new issue, stored under `reserved_number` when the caller's
// numbers step reserved one (as a posting that hands out issues inside its
// transaction does), else under a number reserved apart before the issue's
// own transaction; either replaces the caller's document number. Inside the
// caller's transaction a new issue handed no number is refused as a fault of
// that posting (reported): no serial is ever drawn there, where it would
// hold other tills' numbers until the commit. Any other edit value rewrites
// the issue stored under the given number; an issue that is already 已兑换
// is never rewritten (its stock has left; a second posting would move it
// again).
//
// Posting sets 状态 to 已兑换 whatever was passed and, for every line, moves
// its 数量 out of the gift stock and out of the goods stock (kind 出库, summary
// 领取方式 followed by the member number, dated 领取日期). The grid is emptied
// after mode 0 and mode 1; it keeps its rows after a failure or another mode.
[[nodiscard]] GiftIssueResult
save_member_gift_issue(Database& db, const std::string& checkout_number, std::string& document_number,
                       const std::string& checkout_status, const std::string& checkout_type,
                       const std::string& handout_method, const std::string& voucher_number, const std::string& status,
                       const std::string& category_code, const std::string& member_number,
                       const std::string& member_name, const std::string& issue_date, const std::string& handler,
                       platform::ui::ListModel& lines, int mode, int edit, const std::string& reserved_number = {},
                       const IssueStockRows& held = {});

// The same for a goods gift issue: the header names the sale's warehouse and
// the sale line's goods number and name; the summary of its stock movements
// is 领取方式 followed by that goods number.
[[nodiscard]] GiftIssueResult
save_gift_collection_slip(Database& db, const std::string& checkout_number, std::string& document_number,
                          const std::string& checkout_status, const std::string& checkout_type,
                          const std::string& handout_method, const std::string& voucher_number,
                          const std::string& status, const std::string& warehouse, const std::string& goods_number,
                          const std::string& goods_name, const std::string& issue_date, const std::string& handler,
                          platform::ui::ListModel& lines, int mode, int edit, const std::string& reserved_number = {},
                          const IssueStockRows& held = {});

// Records `amount` (the checkout's whole cash-back so far, not an increment)
// as collected (后台领取, 已领取) for the checkout, with the checkout's status
// and type when it is settled (else empty), today's date and the signed-in
// operator. The checkout's collected row is updated to the new total; when
// the checkout has nothing collected yet a row is inserted. Only the row
// that holds the collected amount changes, so rows holding 0.00 never take
// the total a second time. `added` (when given) gets what the new total
// adds to what was collected before, read under the lock: the cash to hand
// over now (0 when it adds nothing). False when a read under lock or a
// write failed.
[[nodiscard]] bool save_rebate_collection(Database& db, const std::string& checkout_number,
                                          const std::string& member_number, const std::string& member_name,
                                          const std::string& voucher_number, double amount, double* added = nullptr);

} // namespace common
