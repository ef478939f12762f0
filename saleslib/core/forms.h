// Forms of the sales documents: the status of a stored document, what a
// window saw of it, and the number the next one would get.
#pragma once

#include "common/documents/stamp.h"

#include <string>

namespace platform::db { class Database; }

namespace saleslib {

// [状态] of the document with this number in the form's header table
// (setup_biaodan [库], keyed by [索引]); "" when the form or the document
// does not exist.
std::string document_status(platform::db::Database& db, const std::string& form_name,
                            const std::string& document_number);

// The forms of a sales order and a sales delivery, which the windows of
// other documents read too (a delivery its order, a return its delivery).
inline constexpr const char* sales_order_form = "销售订货";
inline constexpr const char* sales_delivery_form = "销售送货";

inline constexpr const char* locked_status = "已锁定";
inline constexpr const char* locked_notice = "该表单已被锁定！";

// What a window saw of a stored document, and the columns it reads: the
// stamp the till's held sales take too (common/documents/stamp.h).
using common::document_stamp;
using common::document_stamp_of;
using common::document_stamped_columns;

// The number a new document of the form shows before its first save: the
// numbering rule that the save reserves under, without taking the lock or
// advancing the serial.
std::string preview_document_number(platform::db::Database& db, const std::string& form_name);

} // namespace saleslib
