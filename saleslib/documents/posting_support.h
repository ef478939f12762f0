// The return and the quotation postings take the steps every posting
// shares (numbers reserved apart, row locks, the one posting transaction)
// under this name.
#pragma once

#include "common/documents/posting.h"
#include "common/documents/writing.h"
#include "saleslib/documents/posting_steps.h"

namespace saleslib::posting_support {

using common::lock_rows;
using common::LockedRows;
using common::Posting;
using common::reserve_numbers_apart;
using common::ReservedNumbers;
using common::run_posting;
using posting_steps::refuse;

} // namespace saleslib::posting_support
