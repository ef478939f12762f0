// The quote selection dialog line entry opens to take a price from the
// customer's quoted prices of an item. The opener fills
// library_context().quote's customer and item, empties its three out-fields,
// calls it modally and reads them back: an empty unit_price means nothing
// was chosen.
#pragma once

class QWidget;

namespace saleslib { void open_quote_selection_dialog(QWidget* parent); } // namespace saleslib
