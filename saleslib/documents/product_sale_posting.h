// The product sale in one pass: a confirmed sales order (销售订货), its
// processed delivery (销售送货), a stock-out (商品出库) that is already out
// and moves the stock warehouse by warehouse, and a pending customer
// checkout (客户结帐) with its receivable 销售货款, its goods lines and the
// receipt discount. The product sales window posts through it, and so does
// the new-sale half of an exchange (for_exchange), inside the exchange's
// own transaction.
//
// As every posting of the library it runs in two steps:
//   1. the plan step (plan_product_sale) asks every question before
//      anything is written, once a stored order is found as the window saw it:
//      the starting warehouse (选择分仓 when none is kept), whether the clerk
//      matches each line's warehouse, each line's detail warehouse, and
//      where a warehouse is short whether to go on in further warehouses.
//      The answers become a list of takes: so much of a line from one stock
//      row (warehouse, item, package spec, barcode, batch). A line that
//      cannot leave the stock (no stock row for it, a shortage the clerk
//      does not go on with, no starting warehouse) refuses the whole
//      posting, naming the line, so that the checkout never bills goods that
//      did not leave the stock.
//   2. post_product_sale writes everything in one transaction: every stock
//      row of the plan is locked in one stable order and must still hold
//      what the plan takes from it (two lines on one row count together),
//      else the posting refuses and writes nothing. An order stored before
//      keeps its number, and the delivery, stock-out and checkout it already
//      has are updated in place, not numbered again; one whose goods have
//      left the stock or whose checkout is settled is refused.
// The posting also writes, in its transaction, the receipt discount of the
// delivery (优惠金额 above zero) and the operation log of the order and the
// delivery (the form's name on first storage, "修改" + the name later), so a
// caller such as the exchange writes neither again.
// Messages raised while the transaction is open show once it has ended.
#pragma once

#include "common/datetime.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/sales_order.h"
#include "saleslib/documents/posting_steps.h"

#include <optional>
#include <string>
#include <vector>

namespace saleslib {

// The order's header as typed (its 组码: the user's group of 销售订货, that
// of 销售送货 after posting), read by sales_order_header_columns().
struct ProductSaleInput : common::SalesOrderHeader {
    std::string 销售订货单编号;  // in: the number shown; out: the number stored
    std::string 状态;            // in: the status box; out: "已确认" after posting
    // 编辑框3, the receipt discount: above zero it is recorded for the
    // delivery in list_sk_skyh, in the posting's transaction.
    std::string 优惠金额;
    // in: the order on screen is stored (library document_saved); out:
    // true once this call stored it.
    bool document_saved = false;
    // What the window saw of the stored document (document_stamp) when it
    // opened or last stored it; "" when it keeps none. The window reads it
    // again after its own save.
    std::string seen_stamp;
    // The new-sale half of an exchange: no status refusal, an incomplete
    // document is refused without a message, the closing message is not
    // shown; the posting joins the transaction the caller holds.
    bool for_exchange = false;
    // Where the stock-out starts; unset, the library's stockout_warehouse
    // (which the exchange's warehouse, when set, replaces first).
    std::optional<std::string> start_warehouse;
    // Numbers reserved by the caller before its transaction
    // (reserve_product_sale_numbers; an exchange reserves all of its own
    // apart before it opens one); unset, the posting reserves them.
    std::optional<common::ReservedNumbers> reserved;
    // out: the delivery, stock-out and checkout the posting wrote.
    std::string delivery_number, stock_out_number, checkout_number;
    // Where the window keeps the numbers of a save or posting whose outcome
    // is unknown (none: nothing is kept between attempts).
    common::KeptNumbers* kept = nullptr;
};

// So much of one line taken out of one stock row.
struct ProductSaleTake {
    int row = -1;                // the grid row (0-based)
    std::string warehouse;       // [分仓]
    std::string spec;            // [包装规格] (the stock row's [规格])
    std::string barcode;         // [条形码] ("" takes no part in the stock key)
    std::string spec_number;     // [规格编号]
    std::string batch;           // [产品批号]
    double quantity = 0;         // what leaves the stock
    std::string quantity_text;   // the stock-out line's [数量] as the clerk sees it
};

struct ProductSalePlan {
    bool asked = false;                  // plan_product_sale ran for a posting
    std::optional<std::string> refusal;  // shown by the posting, which writes nothing
    bool silent_refusal = false;         // refused without a message (an incomplete exchange, a pick cancelled)
    std::string start_warehouse;         // the stock-out's [分仓]
    bool matched_by_clerk = false;       // each line's warehouse was picked
    std::vector<ProductSaleTake> takes;  // in grid order, each line's in the order taken
    // The chain of a stored order as found when asked ("" none).
    std::string found_delivery, found_stock_out, found_checkout;
};

inline constexpr const char* product_sale_done_message = "商品销售已处理完毕，并已生成结帐记录！";
inline constexpr const char* product_sale_posted_message = "此销售订货单已处理！";

// Line messages: "第N行[item]" followed by these.
inline constexpr const char* spec_incomplete_suffix = "库存规格不全，处理失败！";
inline constexpr const char* stock_short_suffix = "库存数量不足，已放弃处理！";
inline constexpr const char* stock_changed_suffix = "库存已被其他用户修改，请重新处理！";

// The question asked for a line its warehouse cannot serve.
std::string stock_short_question(const std::string& item_number);

// True when the goods stock has a row of the item (and of the warehouse and
// package spec when given, the further column pairs whose column name is
// not empty, and the barcode when given).
bool stock_row_exists(Database& db, const std::string& item_number,
                      const std::optional<std::string>& warehouse = std::nullopt,
                      const std::optional<std::string>& spec = std::nullopt,
                      const std::vector<std::pair<std::string, std::string>>& pairs = {},
                      const std::optional<std::string>& barcode = std::nullopt);

// Asks the questions of a posting (post_mode) and plans the takes; save_mode
// asks nothing. The library's stockout_warehouse follows the warehouse the
// clerk matched a line to (the last one starts the next document); one
// picked for the rest of a line its warehouse cannot serve is that line's
// only. A pick the clerk cancels withdraws the posting without a message.
ProductSalePlan plan_product_sale(Database& db, const ProductSaleInput& input, const ListModel& lines,
                                  common::PostingMode mode);

// The numbers a posting (post_mode) with this plan stores its new documents
// under, reserved apart (not ok when that failed); those `kept` from an
// earlier attempt (looked up and found not stored) when they fit.
common::ReservedNumbers reserve_product_sale_numbers(Database& db, const ProductSaleInput& input,
                                                     const ProductSalePlan& plan,
                                                     const common::ReservedNumbers* kept = nullptr);

// post_mode posts the whole chain with the plan's takes; save_mode stores the
// order alone. Results: posting_refused (nothing written), posting_saved,
// posting_posted.
// A posting asks plan_product_sale's questions as its plan step (after the
// refusals, which are checked once) unless a plan is handed in.
PostingResult post_product_sale(Database& db, ProductSaleInput& input, const ListModel& lines, common::PostingMode mode,
                                common::PlanStep<ProductSalePlan> plan = {});

} // namespace saleslib
