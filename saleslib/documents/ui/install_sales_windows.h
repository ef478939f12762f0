// The library's built windows, installed as the openers of their entries
// when the library loads (the library's own startup calls it once; a
// static that registered itself would be dropped by the linker). A window
// whose opener is already installed keeps it.
#pragma once

namespace saleslib { void install_sales_windows(); } // namespace saleslib
