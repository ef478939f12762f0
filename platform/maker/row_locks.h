// The one lock routine of the maker's saves (a customer, a packaging loan,
// a checkout's money). Each save is a short transaction of its own, apart
// from the postings of the till and the sales library, whose lock ranks
// live above this folder: it reads the rows it changes under a lock through
// here, before anything else, one save always in the same order (the
// customer editor: the customer object's dictionary row, then the
// customer's row).
#pragma once

#include "platform/db/database.h"

#include <string_view>

namespace platform::maker {

// `statement` read under a row lock held until the save's transaction
// ends; not open outside a transaction or when the read failed.
platform::db::RecordSet lock_for_save(platform::db::Database& db, std::string_view statement);

} // namespace platform::maker
