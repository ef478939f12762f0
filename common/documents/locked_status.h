// The member hang list (which member a parked sale belongs to) and the
// 已锁定/已解锁 status that posting a sale or a return writes on its
// documents. This is a document status, not a row lock.
#pragma once

#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace common {

using platform::db::Database;

// Keeps list_sk_hygd, one row per parked sale with an attached member: a
// resumed sale's (`existing`) entry is deleted, whatever member it named;
// parking a sale with a member then inserts its entry. False when a write
// failed. The checkout's own [会员编号] is what a resumed sale comes back
// with; this list follows it.
[[nodiscard]] bool save_member_suspended_sale(Database& db, bool member_attached, bool posting,
                                              const std::string& checkout_number, const std::string& member_number,
                                              const std::string& member_name, bool existing);

// Mode 1 locks ("已锁定"), any other mode unlocks ("已解锁") the documents
// behind a checkout: for a sale its delivery and sales order, for a return
// the sales return, and in both cases the checkout's [货单状态]. The
// confirmation is shown unless show_message is false. False when a write
// failed.
[[nodiscard]] bool lock_sales_documents(Database& db, const std::string& checkout_number, int mode,
                                        std::optional<bool> show_message = std::nullopt);

// Sets [状态] of a document through its form definition (header table and
// key column from setup_biaodan). False when the update failed.
[[nodiscard]] bool set_document_status(Database& db, const std::string& form_name, const std::string& document_number,
                                       const std::string& status);

} // namespace common
