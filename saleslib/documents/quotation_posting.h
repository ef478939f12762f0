// The sales quotation (销售报价): saving a draft and confirming it. A
// confirmation marks the quotation 已确认 and, unless the clerk declines,
// makes its prices the customer's latest prices in cost_sale (one row per
// customer, goods, package spec, barcode and batch; a later line of the
// same key wins), which the price lookups and the quote selection dialog
// offer from then on. Everything is written in one transaction; the
// customer's prices are written under a lock on the customer's row, so two
// clerks confirming quotations of one customer at once wait for each other.
#pragma once

#include "common/datetime.h"
#include "common/documents/header_columns.h"
#include "common/documents/posting_mode.h"
#include "saleslib/documents/postings.h"

#include <optional>
#include <string>
#include <vector>

namespace saleslib {

// What a clerk types into a quotation's header.
struct QuotationHeader {
    std::string 客户编号, 客户名称, 电话, 联系人, 传真, 业务员;
    common::DateTime 报价日期;
    std::string 组码;             // the window's 销售组
};
// Its header columns, from the window's boxes to the stored columns.
const std::vector<common::HeaderColumn<QuotationHeader>>& quotation_header_columns();

struct QuotationInput : QuotationHeader {
    std::string 销售报价单编号;  // in: the number shown; out: the number stored
    // out: "未确认" after a draft save, "已确认" after confirming.
    std::string 状态;
    bool document_saved = false;  // in: stored already; out: true once stored
    // What the window saw of the stored document (document_stamp) when it
    // opened or last stored it; "" when it keeps none. The window reads it
    // again after its own save.
    std::string seen_stamp;
    bool prices_updated = false;  // out: the customer's latest prices were written
    // Where the window keeps the numbers of a save or posting whose outcome
    // is unknown (none: nothing is kept between attempts).
    common::KeptNumbers* kept = nullptr;
};

struct QuotationPlan {
    bool asked = false;
    std::string seen_status;      // the stored [状态] when asked ("" new)
    bool update_prices = false;   // "是否更新该客户最新报价资料？" (asked unless 关闭流程询问窗口 is "Y")
};

inline constexpr const char* quotation_posted_message = "此销售报价单已处理！";

// The first reason the quotation cannot be saved: already confirmed or
// locked (judged from the stored status), incomplete, or a line without
// goods or with a price that is not a number. nullopt when it may go on.
std::optional<std::string> quotation_refusal(Database& db, const QuotationInput& input, const ListModel& lines);

// The question of a confirmation (post_mode); save_mode asks nothing.
QuotationPlan plan_quotation(Database& db, const QuotationInput& input, common::PostingMode mode);

// Saves (save_mode) or confirms (post_mode) the quotation; a confirmation asks
// plan_quotation's question unless a plan is handed in (a document another
// clerk changed since the window read it is refused before it is asked).
// Results: posting_refused (nothing written), posting_saved, posting_posted.
// The grid holds the quotation's columns by title (商品编号,
// 商品名称, 条形码, 单位, 包装规格, 产品批号, 生产日期, 有效期至, 单价,
// 单价/kg, 备注, 规格编号) after the mark column.
PostingResult save_quotation(Database& db, QuotationInput& input, const ListModel& lines, common::PostingMode mode,
                             common::PlanStep<QuotationPlan> plan = {});

} // namespace saleslib
