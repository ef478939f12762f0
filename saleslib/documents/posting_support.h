// The return and the quotation postings take the parts of the posting runner
// (common::run_posting: numbers reserved apart, row locks, the posting's
// transaction) under this name. The library's own steps (refuse,
// still_as_seen...) are in posting_steps.h, which they include themselves.
#pragma once

#include "common/documents/posting.h"
#include "common/documents/writing.h"

namespace saleslib::posting_support {

using common::lock_rows;
using common::LockedRows;
using common::Posting;
using common::reserve_numbers_apart;
using common::ReservedNumbers;
using common::run_posting;

} // namespace saleslib::posting_support
