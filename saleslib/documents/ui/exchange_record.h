// The record of a posted exchange that the customer keeps: both halves on
// one page, the goods taken back (the exchange's return), the goods given
// (its new order) and the difference the customer pays or gets back.
#pragma once

#include "platform/print/print_document.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

struct ExchangeRecord {
    std::string sale;           // the customer checkout of the sale taken
    std::string return_number;  // the exchange's return ("" when no goods came back)
    std::string order_number;   // the exchange's new order
    double earlier_discount = 0;
    double new_discount = 0;
    // The goods bought when the unsent sale was withdrawn instead of taken
    // back (nullptr otherwise): its bill went whole with them.
    const platform::ui::ListModel* withdrawn = nullptr;
};

// The page 销售换货单: the new order's header as its form prints it, the
// sale taken, the return's and the new order's numbers, 退回金额 (the
// return's total) or, for a withdrawn sale, 撤回金额 (the goods bought's),
// 换货金额 (the new order's), the discounts when there are any and 差额
// (stored_exchange_difference), all as money; then one table of the lines in
// the grid's shown columns under a first column 类别: the goods taken back
// (退回) or withdrawn (撤回), then the goods given (换出). nullopt when the
// new order is not stored.
std::optional<platform::print::FormPage> exchange_record_page(platform::db::Database& db, const ExchangeRecord& record,
                                                              const std::vector<platform::print::FormColumn>& shown);

} // namespace saleslib
