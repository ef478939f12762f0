// The return and the quotation postings take the steps every posting
// shares (numbers reserved apart, row locks, the one posting transaction)
// under this name.
#pragma once

#include "common/documents/writing.h"
#include "saleslib/documents/posting_steps.h"

namespace saleslib::posting_support {

using posting_steps::lock_rows;
using posting_steps::LockedRows;
using posting_steps::refuse;
using posting_steps::reserve_numbers_apart;
using posting_steps::ReservedNumbers;
using posting_steps::run_posting;

} // namespace saleslib::posting_support
