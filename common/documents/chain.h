// The sales document chain, each link written once: a delivery from its
// order, a pending checkout from its delivery (or return) with the amount it
// settles, the checkout's discount row, and the order's back-links. The
// postings of the sales library and the till's sale fill in what their
// window holds and call these inside their transaction (see writing.h); the
// order's links are in order_links.h.
#pragma once

#include "common/datetime.h"
#include "common/documents/delivery.h"
#include "common/documents/order_links.h"
#include "common/documents/posting_mode.h"
#include "common/documents/stock_in.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common::chain {

using platform::db::Database;

// Who a chain document is for and who handles it, as every link copies it
// from the document it follows.
struct Party {
    std::string 客户编号, 客户名称;
    std::string 送货地址, 电话, 联系人;
    std::string 营业员, 业务员;
};

// The party of a document or input that carries it under the same names;
// what it lacks stays empty (a return has no address and no clerk).
template <class Source> Party party_of(const Source& source) {
    Party party;
    party.客户编号 = source.客户编号;
    party.客户名称 = source.客户名称;
    party.电话 = source.电话;
    party.联系人 = source.联系人;
    party.业务员 = source.业务员;
    if constexpr (requires { source.送货地址; }) party.送货地址 = source.送货地址;
    if constexpr (requires { source.营业员; }) party.营业员 = source.营业员;
    return party;
}

// The delivery of an order: the record save_sales_delivery writes, its
// number (reserved, with its group serial, when new), the order it delivers,
// the party and dates of the order, the total as shown. Lines carry their
// whole 其他; the invoice number stays as stored.
SalesDeliveryRecord delivery_from_order(const std::string& delivery_number, std::optional<std::string> group_serial,
                                        const std::string& order_number, const Party& party, const DateTime& order_date,
                                        const DateTime& delivery_date, const std::string& group,
                                        const std::string& total, const std::string& operator_name);

// The stock-out that takes the goods of a delivery out of stock: 销售出库
// of the delivery (a 销售送货单, 待出库 until posted) for its customer,
// linked into the delivery's sales order. Every member has its initializer,
// so that a caller names only what it sets.
struct StockOutOf {
    std::string number{};           // the stock-out's number (reserved beforehand when new)
    std::string delivery_number{};  // the delivery whose goods go out (凭证单号)
    std::string order_number{};     // its sales order when known (StockOutRecord::销售订货单编号)
    std::string customer{};         // 出库对象
    std::string warehouse{};        // 分仓
    DateTime date{};                // 出库日期
};
StockOutRecord stock_out_of_delivery(const StockOutOf& of);

// The posted stock-in that takes the goods of a sales return back into
// stock: 销售退货 of the return (a 销售退货单, its 凭证单号) from its
// customer, handled and kept by `clerk`.
struct StockInOf {
    std::string return_number{};  // the return whose goods come back (凭证单号)
    std::string customer{};       // 入库对象
    std::string warehouse{};      // 分仓
    DateTime date{};              // 入库日期
    std::string clerk{};          // 仓管员 and 经办人
};
StockInRecord stock_in_of_return(const StockInOf& of);

// A pending checkout of a posted delivery (销售商品) or return (销售退货).
struct CheckoutOf {
    std::string number;           // the checkout's number (reserved beforehand when new)
    bool existing = false;        // the document's checkout is stored already
    std::string document_number;  // the delivery or return it settles
    bool sale = true;             // 销售商品 with a receivable 销售货款; else 销售退货 with a payable 退货货款
    Party party;
    DateTime date;
    std::string invoice;          // 发票号码
    std::string total;            // the amount the document bills (or refunds)
    std::string document_status = "已处理";  // the document's status as its writer stored it
    std::string settled_by;                 // 出纳 and 会计: the cashier who settled it at a till
    // Where the lines hold their 其他 and whether per unit (the till's 折扣,
    // times 数量) or for the whole line (the sales library's 其他).
    std::string other_column = "其他";
    bool other_per_unit = false;
    // save_mode: the checkout waits (待结帐); post_mode: it is settled with
    // the sale (the till's pay).
    PostingMode mode = save_mode;
    // The member the sale is made for ("" for none); unset leaves it as stored.
    std::optional<std::string> member;

    // The money a till takes with its sale: the four money grids become the
    // checkout's money rows (the receivable item among them), with their
    // totals and the payment method. Without it the stored money rows and
    // totals stay and the document's one receivable or payable item is
    // written.
    struct Money {
        const platform::ui::ListModel& receivable_items;  // 应收框
        const platform::ui::ListModel& receipts;          // 实收框
        const platform::ui::ListModel& payable_items;     // 应付框
        const platform::ui::ListModel& payments;          // 实付框
        std::string 结帐方式, 应收帐款, 实收帐款, 应付帐款, 实付帐款, 备注;
    };
    const Money* money = nullptr;
};

// Writes the checkout (待结帐 unless settled) with the lines as goods rows;
// then, without money grids, leaves its money rows as stored and writes the
// one receivable or payable item of the document. False after the first
// failed write.
// `stored_number` gets the number the checkout went in under.
[[nodiscard]] bool save_checkout_of(Database& db, const CheckoutOf& checkout, const platform::ui::ListModel& lines,
                                    std::string* stored_number = nullptr);

// The discount of a posted delivery (list_sk_skyh, a receipt discount) or
// return (list_fk_fkyh, a payment discount): one row per document, written
// again (its received or paid amount back to 0.00) by each posting. A
// discount that is not above 0 writes nothing.
[[nodiscard]] bool save_discount_row(Database& db, bool receipt, const std::string& document_number,
                                     const DateTime& date, const std::string& total, const std::string& discount);

// ---- undoing the links ------------------------------------------------------------
// Each removes what its link wrote and clears the order's back-link where it
// names what was removed, inside the caller's transaction
// and under the locks the caller took. An empty `order_number` clears no
// back-link: the order goes too. False after the first failed write
// (reported).

// The deliveries `numbers`, headers and lines, and the order's delivery link.
[[nodiscard]] bool remove_deliveries(Database& db, const std::vector<std::string>& numbers,
                                     const std::string& order_number);
// The stock-outs `numbers`, headers and lines, and the order's stock-out link.
[[nodiscard]] bool remove_stock_outs(Database& db, const std::vector<std::string>& numbers,
                                     const std::string& order_number);
// The checkouts `numbers` with their lines and every money row (receivable
// and payable items, receipts, payments, rounding, cash-back), and the
// order's checkout link.
[[nodiscard]] bool remove_checkouts(Database& db, const std::vector<std::string>& numbers,
                                    const std::string& order_number);
// The discount row of a delivery (`receipt`) or return.
[[nodiscard]] bool remove_discount_row(Database& db, bool receipt, const std::string& document_number);
// The discount rows of the deliveries (`receipt`) or returns `numbers`.
[[nodiscard]] bool remove_discount_rows(Database& db, bool receipt, const std::vector<std::string>& numbers);

// The returns that lean on deliveries an undo takes away (a chain's delete,
// an exchange withdrawing an unsent sale): every return of them, posted or
// draft, locked at the delivery's rank, and the stock-ins that booked their
// goods back into stock, locked at the stock-out's rank. Their refunds are
// the checkouts whose 货单编号 is one of `numbers`: the caller locks them
// with its own checkouts and refuses when one has been paid out.
struct ReturnsOf {
    bool ok = false;                    // false: a lock failed (reported)
    std::vector<std::string> numbers;   // the returns
    std::vector<std::string> stock_ins; // stock-ins of theirs (goods booked back into stock)
};
ReturnsOf lock_returns_of(Database& db, const std::vector<std::string>& deliveries);
// The returns `numbers`, headers and lines, with their payment discount
// rows; their checkouts go through remove_checkouts.
[[nodiscard]] bool remove_returns(Database& db, const std::vector<std::string>& numbers);

} // namespace common::chain
