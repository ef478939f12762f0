// The order's links to the documents that follow it: its delivery (or the
// sample that stands for one), its stock-out and its checkout, each written
// here only.
// The delivery and stock-out writers and the postings that link a document
// to an order call these inside their transaction, under the order's lock.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }

namespace common::chain {

using platform::db::Database;

// Sets the order's delivery link ([销售送货单编号]) and [送货状态]: the link
// names the latest delivery. With `total` (the delivery's, as shown), its
// [送货总额] becomes the sum over the order's deliveries as stored, the
// delivery's own written first. Nothing for no order.
[[nodiscard]] bool link_order_delivery(Database& db, const std::string& order_number,
                                       const std::string& delivery_number, const std::string& status,
                                       const std::optional<std::string>& total = std::nullopt);

// Sets the order's stock-out link ([出库单编号]) and [出库状态]. The order is
// found by its number when given (its row alone is touched), else through
// the delivery it is linked to.
[[nodiscard]] bool link_order_stock_out(Database& db, const std::string& order_number,
                                        const std::string& delivery_number, const std::string& stock_out_number,
                                        const std::string& status);

// The order's back-link to the checkout of its delivery (客户结帐单编号,
// 结帐状态 待结帐). Nothing for no order.
[[nodiscard]] bool link_order_checkout(Database& db, const std::string& order_number,
                                       const std::string& checkout_number);

// The order's links taken back, as the chain's undo leaves the order, where
// they name one of the documents given (an order delivered in parts may name
// another part's): its delivery link and [送货状态], [送货总额]; its
// stock-out link and [出库状态]; its checkout link and [结帐状态]. Nothing for
// no order.
[[nodiscard]] bool unlink_order_delivery(Database& db, const std::string& order_number,
                                         const std::vector<std::string>& deliveries);
[[nodiscard]] bool unlink_order_stock_out(Database& db, const std::string& order_number,
                                          const std::vector<std::string>& stock_outs);
[[nodiscard]] bool unlink_order_checkout(Database& db, const std::string& order_number,
                                         const std::vector<std::string>& checkouts);

// An order as a document that links itself to it finds it stored.
struct OrderToLink {
    bool found = false;
    std::string 客户编号, 销售送货单编号, 出库状态;
};

// Why `order` may not be linked to the document `own_number` of `customer`
// (empty for a document not stored yet): it is missing, another customer's,
// delivered by another document or its goods have left. nullopt when it may.
std::optional<std::string> order_link_refusal(const OrderToLink& order, const std::string& order_number,
                                              const std::string& customer, const std::string& own_number);

// The order as stored, read without a lock: for the question before a posting.
OrderToLink read_order_to_link(Database& db, const std::string& order_number);

// Locks the order (rank subject: the first lock of the posting) and checks it
// may still be linked; a refusal is held for after the rollback. False when
// refused or the row could not be locked (reported).
[[nodiscard]] bool lock_order_to_link(Database& db, const std::string& order_number, const std::string& customer,
                                      const std::string& own_number);

} // namespace common::chain
