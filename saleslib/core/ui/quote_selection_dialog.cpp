#include "saleslib/core/ui/quote_selection_dialog.h"

namespace saleslib {

// Nothing chosen until the dialog itself is built.
void open_quote_selection_dialog(QWidget*) {}

} // namespace saleslib
