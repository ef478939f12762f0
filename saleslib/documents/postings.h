// The sales library's save and post of its delivery-type documents: the
// sales order (销售订货), the sales delivery (销售送货), the sample delivery
// (样品送货) and the transfer delivery (调拨送货). No display is needed: a
// window hands over its boxes as a plain input record and its line grid as
// a ListModel (the mark column "*" first, then the columns by title), and
// gets back a result code and the numbers stored.
//
// A posting (post_mode) runs in two steps, so that nobody is waited for while
// rows are locked:
//   1. its plan step, once per click and before anything opens: a document
//      another clerk changed since this window read it is refused first
//      (document_changed_message, before any question); then plan_... asks
//      the questions (OK/Cancel through the prompter, the stock-out
//      warehouse through a chooser), and the answers and what they were
//      asked about (the delivery or stock-out found, the stored status) go
//      into the plan.
//   2. one transaction writes everything; inside it the plan is checked
//      again under row locks, and a plan that no longer holds (another clerk
//      posted the document, created the delivery, took the stock out)
//      refuses with a message and writes nothing.
// A plan handed in (answered beforehand) is used as it is and nothing is
// asked. The refusals that need no answer (mode, lines, texts) come before
// either step, once.
//
// Messages raised while the transaction is open are held and shown after it
// ended; a refusal after a write rolls everything back, so the window keeps
// what was typed. The heartbeat cannot end the program inside a posting.
//
// A completed posting (post_mode) of an order or a delivery writes its
// operation-log row ("销售订货" / "修改销售订货", "销售送货" / "修改销售送货")
// in its transaction; the window adds the reminder and the print question.
#pragma once

#include "common/datetime.h"
#include "common/documents/delivery.h"
#include "common/documents/posting_mode.h"
#include "common/documents/sales_order.h"
#include "saleslib/documents/posting_steps.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace saleslib {

// ---- the sales order (销售订货) ----------------------------------------------------

// The header as typed (its 组码 may become the group of 销售送货 after
// posting), read from the window by sales_order_header_columns().
struct SalesOrderInput : common::SalesOrderHeader {
    std::string 销售订货单编号;  // in: the number shown; out: the number stored
    std::string 状态;            // in: the status box; out: "已确认" after posting
    bool create_delivery = false;   // 转送货
    bool create_stock_out = false;  // 转出库
    // in: the document on screen is stored (library document_saved); out:
    // true once this call stored it.
    bool document_saved = false;
    // What the window saw of the stored document (document_stamp) when it
    // opened or last stored it; "" when it keeps none. The window reads it
    // again after its own save.
    std::string seen_stamp;
    // out: the pending delivery and stock-out the posting wrote ("" none).
    std::string delivery_number, stock_out_number;
    // Where the window keeps the numbers of a save or posting whose outcome
    // is unknown (none: nothing is kept between attempts).
    common::KeptNumbers* kept = nullptr;
};

// The answers of an order posting's three questions.
struct SalesOrderPlan {
    bool asked = false;                 // plan_sales_order ran
    bool create_delivery = false;       // "是否自动产生待处理销售送货记录？"
    std::string found_delivery;         // the order's delivery when asked ("" none)
    bool create_missing_delivery = false;  // "未找到对应销售送货单，是否创建？"
    bool create_stock_out = false;      // "是否确认产生待处理的出库记录？"
    std::string found_stock_out;        // the delivery's stock-out when asked ("" none)
};

// Asks the questions of a posting (post_mode) that the input's flags call for
// (none under 关闭流程询问窗口 "Y": all answered yes). save_mode asks nothing.
SalesOrderPlan plan_sales_order(Database& db, const SalesOrderInput& input, common::PostingMode mode);

// Saves (save_mode) or posts (post_mode) the order; a posting asks
// plan_sales_order's questions unless a plan is handed in.
// Results: posting_refused, posting_saved, posting_posted.
PostingResult save_sales_order(Database& db, SalesOrderInput& input, const ListModel& lines, common::PostingMode mode,
                               common::PlanStep<SalesOrderPlan> plan = {});

// ---- the sales delivery (销售送货) -------------------------------------------------

// The header boxes (common::sales_delivery_header_columns) and the rest.
struct DeliveryInput : common::SalesDeliveryHeader {
    std::string 销售送货单编号;  // in: the number shown; out: the number stored
    std::string 状态;            // in: the status box; out: "已处理" after posting
    // 编辑框3, the receipt discount: above zero, a posting records it in
    // list_sk_skyh in its own transaction.
    std::string 优惠金额;
    bool document_saved = false; // as in SalesOrderInput
    std::string seen_stamp;      // as in SalesOrderInput
    // out: the pending stock-out and checkout the posting wrote ("" none).
    std::string stock_out_number, checkout_number;
    common::KeptNumbers* kept = nullptr;  // as in SalesOrderInput
};

struct DeliveryPlan {
    bool asked = false;
    std::string seen_status;          // the delivery's stored [状态] when asked ("" new)
    bool create_stock_out = false;    // "是否确认产生待处理的出库记录？"
    StockOutWarehouseChoice warehouse;  // the chooser's answer when asked
    bool strict = false;              // 严格送货方式 when asked
    bool create_checkout = false;     // "是否确认产生待处理的客户结帐记录？"
    std::string found_stock_out;      // the delivery's stock-out when asked ("" none)
    std::string found_checkout;       // the delivery's checkout when asked ("" none)
    // Posted again after its returns took every line back: no stock-out is
    // asked for or written.
    bool nothing_to_ship = false;
};

// Asks the stock-out question, the warehouse (through `chooser`) and the
// checkout question of a posting (post_mode); save_mode asks nothing.
DeliveryPlan plan_delivery_document(Database& db, const DeliveryInput& input, const ListModel& lines,
                                    common::PostingMode mode,
                                    const StockOutWarehouseChooser& chooser = stockout_warehouse_chooser());

// A delivery an exchange withdrew (its status 已换货) is neither saved nor
// posted again.
inline constexpr const char* withdrawn_delivery_message = "此销售送货单已换货，不能再处理！";

// Saves (save_mode) or posts (post_mode) the delivery; a posting asks
// plan_delivery_document's questions (the installed chooser) unless a plan
// is handed in. Results: posting_refused, posting_saved, posting_posted,
// posting_stockout_cancelled (strict delivery, warehouse not confirmed:
// nothing written).
PostingResult save_delivery_document(Database& db, DeliveryInput& input, const ListModel& lines,
                                     common::PostingMode mode, common::PlanStep<DeliveryPlan> plan = {});

// ---- the sample delivery (样品送货) and the transfer delivery (调拨送货) ----------

// What a clerk types into a sample delivery's header.
struct SampleDeliveryHeader {
    std::string 销售订货单编号;
    std::string 客户编号, 客户名称, 送货地址, 电话, 联系人;
    common::DateTime 订货日期, 送货日期;
    std::string 业务员;
    std::string 组码;
};
// Its header columns, from the window's boxes to the stored columns.
const std::vector<common::HeaderColumn<SampleDeliveryHeader>>& sample_delivery_header_columns();

struct SampleDeliveryInput : SampleDeliveryHeader {
    std::string 样品送货单编号;  // in: the number shown; out: the number stored
    std::string 状态;            // out: "已处理" after confirming
    bool document_saved = false;
    std::string seen_stamp;        // as in SalesOrderInput
    std::string stock_out_number;  // out
    common::KeptNumbers* kept = nullptr;  // as in SalesOrderInput
};

// What a clerk types into a transfer delivery's header.
struct TransferDeliveryHeader {
    std::string 调拨对象;
    common::DateTime 送货日期;
    std::string 送货总额;
    std::string 组码;
};
const std::vector<common::HeaderColumn<TransferDeliveryHeader>>& transfer_delivery_header_columns();

struct TransferDeliveryInput : TransferDeliveryHeader {
    std::string 调拨送货单编号;  // in: the number shown; out: the number stored
    std::string 状态;            // out: "已处理" after confirming
    bool document_saved = false;
    std::string seen_stamp;        // as in SalesOrderInput
    std::string stock_out_number;  // out
    common::KeptNumbers* kept = nullptr;  // as in SalesOrderInput
};

// The stock-out question and the warehouse of a confirmation (post_mode).
struct StockOutPlan {
    bool asked = false;
    std::string seen_status;         // the document's stored [状态] when asked ("" new)
    bool create_stock_out = false;   // "是否自动产生待处理的商品出库记录？"
    StockOutWarehouseChoice warehouse;
    bool strict = false;
    std::string found_stock_out;     // the document's stock-out when asked ("" none)
};

StockOutPlan plan_sample_delivery_document(Database& db, const SampleDeliveryInput& input, const ListModel& lines,
                                           common::PostingMode mode,
                                           const StockOutWarehouseChooser& chooser = stockout_warehouse_chooser());
StockOutPlan plan_transfer_delivery_document(Database& db, const TransferDeliveryInput& input, const ListModel& lines,
                                             common::PostingMode mode,
                                             const StockOutWarehouseChooser& chooser = stockout_warehouse_chooser());

// Saves (save_mode) or confirms (post_mode) the document; a confirmation asks
// its plan's question and warehouse (the installed chooser) unless a plan
// is handed in. A sample's confirmation is told ("样品送货记录已确认完毕！")
// before its question and warehouse dialog.
// Results: posting_refused, posting_saved, posting_posted (also when the
// stock-out question was declined), posting_stockout_cancelled (strict
// delivery, warehouse not confirmed: nothing written).
PostingResult save_sample_delivery_document(Database& db, SampleDeliveryInput& input, const ListModel& lines,
                                            common::PostingMode mode, common::PlanStep<StockOutPlan> plan = {});
PostingResult save_transfer_delivery_document(Database& db, TransferDeliveryInput& input, const ListModel& lines,
                                              common::PostingMode mode, common::PlanStep<StockOutPlan> plan = {});

} // namespace saleslib
