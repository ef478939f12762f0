// The sales return of the back office (销售退货): saving a draft and posting
// it. A posting writes, in one transaction, the return (through the till's
// writer, so both keep one shape), the stock-in of the goods that came back
// (已入库, its stock moved at once; goods whose delivery's stock-out is still
// pending come off that stock-out instead, common/documents/returnable.h),
// the pending customer checkout with its
// payable item 退货货款, the payment discount (list_fk_fkyh) and the
// operation log.
//
// Every return of one delivery, the till's and the back office's, is held
// to what the delivery has left per line (common/documents/returnable.h):
// checked before anything is asked, and again inside the transaction under
// a lock on the delivery's header row, so two clerks cannot return the same
// goods twice.
//
// As the other postings (postings.h): the posting's plan step asks every
// question first (plan_sales_return: the warehouse, whether to choose a
// warehouse per line, a standard spec, the per-line stock row, a barcode),
// then one transaction writes everything, refusing with nothing written
// when what was asked about changed meanwhile.
#pragma once

#include "common/datetime.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/sales_return.h"
#include "saleslib/documents/postings.h"

#include <string>
#include <vector>

namespace saleslib {

// The header boxes (common::sales_return_header_columns; 销售送货单编号 ""
// for none: no limit) and the rest.
struct SalesReturnInput : common::SalesReturnHeader {
    std::string 销售退货单编号;  // in: the number shown; out: the number stored
    // out: "未处理" after a draft save, "已处理" after posting. A draft is
    // never stored as processed, whatever the status box shows.
    std::string 状态;
    std::string 备注;             // the header remark (the line panel's 备注 box)
    std::string 退货总额;         // the total as shown
    std::string 优惠金额;         // 编辑框2: above zero, a posting records it in list_fk_fkyh
    bool document_saved = false;  // in: the return on screen is stored; out: true once stored
    // What the window saw of the stored document (document_stamp) when it
    // opened or last stored it; "" when it keeps none. The window reads it
    // again after its own save.
    std::string seen_stamp;
    // out: the stock-in and the checkout the posting wrote (no stock-in
    // when the goods came off the delivery's pending stock-out).
    std::string stock_in_number, checkout_number;
    // The return half of an exchange (exchange_posting.h): the warehouse the
    // exchange chose (选择分仓 is asked only when it is empty), no closing
    // message, and the numbers the exchange reserved for it before its
    // transaction (reserve_sales_return_numbers), whose work it joins. Its
    // goods come off a stock-out still pending as any return's do.
    bool for_exchange = false;
    std::string warehouse;
    std::optional<common::ReservedNumbers> reserved;
    // Where the window keeps the numbers of a save or posting whose outcome
    // is unknown (none: nothing is kept between attempts).
    common::KeptNumbers* kept = nullptr;
};

// Where one returned line goes and what it is matched to.
struct ReturnLineMatch {
    std::string 分仓, 规格编号, 包装规格, 条形码, 产品批号, 生产日期, 有效期至;
};

struct SalesReturnPlan {
    bool asked = false;
    bool ready = false;            // a posting may go on (a warehouse was chosen)
    std::string seen_status;       // the stored [状态] when asked ("" new)
    std::string warehouse;         // the stock-in's warehouse (the first chosen)
    bool choose_per_line = false;  // "是否由用户操作选择各商品入库仓？" answered OK
    // The delivery's stock-out still waits (read when asked): the goods come
    // off it and go into no warehouse, so no warehouse is asked and no
    // stock-in is numbered. The posting refuses when that changed meanwhile.
    bool into_pending_stock_out = false;
    std::vector<ReturnLineMatch> lines;  // one per grid row
    // The lines were within what the delivery had left when asked: a refusal
    // for too much under the locks then means another return took it since.
    bool lines_fit = false;
};

// Told to the clerk whose return of a sale another return overtook.
inline std::string returned_meanwhile_message(const std::string& item) {
    return "商品[" + item + "]在此期间已被其他退货单退回，剩余可退数量不足，请重新核对！";
}

// A sale made at the till (common::returnable::sold_at_till) is returned
// and exchanged at the till only: the back office's return and exchange
// refuse it, writing nothing.
inline constexpr const char* till_sale_message = "此单为前台收银销售，请在前台收银的退货窗口办理退货！";
// till_sale_message when the delivery is a sale made at the till, the
// read's failure (reported) when that cannot be read, else nullopt.
std::optional<std::string> till_sale_refusal(Database& db, const std::string& delivery_number);
inline constexpr const char* return_posted_message = "此销售退货单已处理！";
// A return of a delivery refunds no more than its lines' amounts.
inline constexpr const char* return_total_message = "退货总额超过了退货商品的金额，请重新核对！";

// The first reason the return cannot be saved (save_mode) or posted (post_mode),
// as the clerk sees it: already processed (judged from the stored status),
// a return of a sale made at the till (till_sale_message), incomplete, a line that is not sound, a quantity not above zero, or more
// than the delivery has left of a line. nullopt when it may go on.
std::optional<std::string> sales_return_refusal(Database& db, const SalesReturnInput& input, const ListModel& lines,
                                                common::PostingMode mode);

// The questions of a posting (post_mode), in order: the warehouse (选择分仓;
// none chosen ends the posting), whether to choose a warehouse per line,
// and for each line what its own cells, the delivery's stock-out, the
// stock rows and the goods leave open (选择标准规格 once, 选择商品明细分仓
// per line when so answered, the barcode input box). save_mode asks nothing,
// nor does a return whose goods come off the delivery's pending stock-out.
SalesReturnPlan plan_sales_return(Database& db, const SalesReturnInput& input, const ListModel& lines,
                                  common::PostingMode mode);

// The numbers a save (save_mode) or posting (post_mode) of the return stores its
// new documents under, reserved apart (not ok when that failed); a stock-in
// number only when the goods go into stock (`stock_in`); those `kept` from an
// earlier attempt (looked up and found not stored) when they fit.
common::ReservedNumbers reserve_sales_return_numbers(Database& db, const SalesReturnInput& input,
                                                     common::PostingMode mode, bool stock_in = true,
                                                     const common::ReservedNumbers* kept = nullptr);

// The refusal check, then the posting; a posting (post_mode) asks
// plan_sales_return's questions as its plan step unless a plan is handed in.
// Under the delivery's lock a posting refuses a sale made at the till again,
// whatever the screen or the caller saw.
// Results: posting_refused (nothing written), posting_saved,
// posting_posted.
PostingResult save_sales_return_document(Database& db, SalesReturnInput& input, const ListModel& lines,
                                         common::PostingMode mode, common::PlanStep<SalesReturnPlan> plan = {});

} // namespace saleslib
