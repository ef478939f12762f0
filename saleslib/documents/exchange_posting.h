// The sales exchange (销售换货): a customer brings back the goods of one
// sale and takes new goods in their place. Posting an exchange writes, in
// one transaction,
//   - the return of the goods bought: a processed sales return with its
//     stock-in (the goods back in stock at once; goods still waiting on the
//     sale's pending stock-out come off it instead and never come into
//     stock) and a pending checkout with the payable 退货货款, through the
//     return posting itself, so it is held to what the sale's delivery has
//     left per line like every other return of it (the till's included);
//   - the new goods as a new confirmed sale through the product sale posting
//     (order, processed delivery, stock-out warehouse by warehouse, pending
//     checkout with the receivable 销售货款 and the new discount);
//   - the earlier order marked 已换货, so that the sale is never exchanged
//     twice (an order delivered in parts is refused for its other parts,
//     exchange_part_refusal).
// Goods that never left and are not taken back withdraw the sale instead:
// its stock-out, its bill and the returns of it with their refunds go, and
// its delivery is marked 已换货 (withdraw_unsent_sale). A sale that cannot be
// withdrawn (withdrawal_refusal) is refused as soon as the forced return is
// declined: when the window takes it, and in the plan before the warehouse
// is asked or a number reserved.
// The difference the customer pays or gets back is the net of the two
// checkouts after both discounts (exchange_difference); it is settled in the
// checkout module.
//
// The sale is the delivery of the checkout picked (an order delivered in
// parts has one per part), found with its order through that delivery.
//
// As every posting of the library it runs in two steps: plan_sales_exchange
// asks every question (whether to take back goods that never left the
// stock, the warehouse, the return's and the new sale's warehouse questions)
// before anything is written; post_sales_exchange reserves its numbers
// apart, then locks the earlier order, its delivery, its stock-out and the
// stock rows in that order and re-checks the plan under those locks:
// another clerk's exchange or return of the same sale meanwhile refuses it
// with nothing written. A refusal or a failed write anywhere leaves nothing behind.
#pragma once

#include "common/datetime.h"
#include "common/documents/sales_order.h"
#include "saleslib/documents/product_sale_posting.h"
#include "saleslib/documents/return_posting.h"

#include <optional>
#include <string>

namespace saleslib {

// The sale a clerk takes for an exchange, found from its customer checkout.
struct ExchangeSale {
    std::string checkout_number;   // the checkout picked
    std::string delivery_number;   // its [货单编号]: the delivery of the sale
    std::string order_number;      // the order of that delivery ("" none found)
    long long order_id = 0;        // the order header's [ID] (0 none found)
    std::string order_status;      // its [状态]
    // The [状态] of the delivery's stock-out; without one the order's
    // [出库状态] when the order's link names the delivery, else "".
    std::string stock_out_status;
    int deliveries = 0;  // the order's deliveries
};

// The checkout's delivery and the order that delivery names (through the
// order's link when it names none).
ExchangeSale find_exchange_sale(Database& db, const std::string& checkout_number);

// The refusal of an order in this status ("该销售单" + status + "，不能进行换货
// 处理！" for 未处理, 未确认 and 已换货); nullopt when it may be exchanged.
// An order delivered in parts (`deliveries` above 1) is marked 已换货 as a
// whole when one part is exchanged, and no stored row says which part: each
// part is then refused with exchange_part_refusal, which sends the clerk to
// 销售退货.
std::optional<std::string> exchange_status_refusal(const std::string& order_status, int deliveries = 1);
inline constexpr const char* exchange_part_refusal =
    "该销售单分批送货，已有送货单换货，其余送货单不能再换货，请用销售退货处理！";
// The deliveries of the order (0 when none is stored or it is unknown).
int order_delivery_count(Database& db, const std::string& order_number);

// The difference of an exchange, 2 decimals: the new goods' total less what
// the goods bought cost after their discount, less the new discount.
// Above zero the customer pays it; below zero the customer is refunded.
double exchange_difference(double new_total, double bought_total, double earlier_discount, double new_discount);
// The difference as the exchange stores it: the goods bought taken back,
// exchange_difference; the unsent sale withdrawn instead, its bill goes whole
// (a bill with money taken is never withdrawn), so the customer owes the new
// goods after their discount.
double stored_exchange_difference(bool withdrawn, double new_total, double bought_total, double earlier_discount,
                                  double new_discount);

inline constexpr const char* exchange_incomplete_message = "数据不完整！";
// The checkout chosen has no sales order behind it: nothing is taken.
inline constexpr const char* exchange_without_order_message = "该结帐单没有对应的销售单，不能进行换货处理！";
inline constexpr const char* exchange_no_stock_out_question = "此订单商品没有出库记录，是否强制生成退换货入库记录？";
// The goods bought never left, but the sale's checkout has taken money or
// is settled: its bill cannot simply be withdrawn.
inline constexpr const char* exchange_sale_paid_message = "此订单商品没有出库，但结帐单已收款或已结帐，不能换货处理！";
// The sale's goods never left and a return of it booked goods back into
// stock, or paid its refund out: the sale cannot be withdrawn under it.
inline constexpr const char* exchange_returned_into_stock_message =
    "此订单商品没有出库，但其退货已入库，不能撤回原销售单，请选择强制生成退换货入库记录！";
inline std::string exchange_refund_paid_message(const std::string& return_number) {
    return "此订单商品没有出库，但销售退货单[" + return_number +
           "]已退款或已结帐，不能撤回原销售单，请选择强制生成退换货入库记录！";
}
// Why the unsent sale of the delivery cannot be withdrawn (its goods not
// taken back), read without locks for the questions: a return of it booked
// goods into stock, its own checkout has taken money or is settled, or a
// return's refund was paid out or settled. nullopt when it can be.
std::optional<std::string> withdrawal_refusal(Database& db, const std::string& delivery_number);

inline constexpr const char* exchange_done_question = "销售订单退换货处理完毕！是否打印销售换货单？";

// The exchange window's boxes: the new sale's order header (its 组码 the
// user's group of 销售订货, its 订货总额 the new goods' total), read by
// sales_order_header_columns(), and the exchange's own.
struct SalesExchangeInput : common::SalesOrderHeader {
    std::string 销售订货单编号;  // the customer checkout of the sale taken
    common::DateTime 退货日期;            // when the goods came back (now)
    std::string 原金额;                   // the goods bought's total
    std::string 优惠金额;                 // 编辑框3: the new sale's discount
    std::string 原优惠金额;               // 编辑框9: the earlier sale's discount
    std::string 备注;                     // the line panel's 备注
    // in: the preview numbers (编辑框10, 编辑框11); out: the numbers stored
    // (the return's "" when no goods came back).
    std::string 新订货单编号, 销售退货单编号;
    // out: the warehouse chosen (编辑框6) and the new sale's delivery.
    std::string 分仓;
    std::string delivery_number;
    // Whether the goods of a sale that has not left come back (the answer to
    // exchange_no_stock_out_question), when the window asked it as the sale
    // was taken; unset, the posting asks.
    std::optional<bool> take_back_unsent;
    // What the window saw of the sale's delivery when the clerk picked the
    // sale (document_stamp of 销售送货), "" when it keeps none: another
    // clerk's posting of that sale meanwhile refuses the exchange.
    std::string seen_stamp;
    // Where the window keeps the numbers of an exchange whose outcome is
    // unknown (none: nothing is kept between attempts).
    common::KeptNumbers* kept = nullptr;
};

struct SalesExchangePlan {
    bool asked = false;
    // The refusal the posting shows, writing nothing ("" when the clerk was
    // told already while planning).
    std::optional<std::string> refusal;
    ExchangeSale sale;            // the sale as found when asked
    std::string warehouse;        // 选择分仓: where the goods come back, where the new ones start
    bool returns_goods = false;   // the goods bought come back (the return half runs)
    SalesReturnPlan return_plan;  // the return half's answers
    ProductSalePlan sale_plan;    // the new sale's answers and takes
};

// Asks the exchange's questions, in order: whether to take the goods back
// when the sale's stock-out is not 已出库, the warehouse (选择分仓), then the
// return's questions and the new sale's. Refusals found on the way (an
// incomplete exchange, a sale that may not be exchanged, goods bought beyond
// what the delivery has left, a line the stock cannot serve) end it.
SalesExchangePlan plan_sales_exchange(Database& db, const SalesExchangeInput& input, const ListModel& bought,
                                      const ListModel& new_goods);

// Posts the exchange; its plan step asks plan_sales_exchange's questions
// unless a plan is handed in. Results: posting_refused (nothing written),
// posting_posted.
PostingResult post_sales_exchange(Database& db, SalesExchangeInput& input, const ListModel& bought,
                                  const ListModel& new_goods, common::PlanStep<SalesExchangePlan> plan = {});

} // namespace saleslib
