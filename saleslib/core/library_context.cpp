/*
 * Holds the library's one LibraryContext, created on first use; resetting assigns it a fresh
 * default.
 */
#include "saleslib/core/library_context.h"

namespace saleslib {

LibraryContext& library_context() {
    static LibraryContext context;
    return context;
}

void reset_library_context() { library_context() = LibraryContext{}; }

} // namespace saleslib
