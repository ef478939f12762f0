// The entries of the sales library, as the back office's module launcher
// calls them (platform/modules/module_entry.h): the list of declared names,
// the menu of them, and one exported function under each name, all made
// from the entry table.
#include "platform/modules/module_entry.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/entry_table.h"
#include "saleslib/documents/ui/install_sales_windows.h"

namespace {

// The windows are installed once, as the library is loaded.
const bool windows_installed = (saleslib::install_sales_windows(), true);

} // namespace

// One exported function a row of the entry table, under the entry's name.
#define SALES_ENTRY_FUNCTION(entry, routine, window, caption, kept, code, menu_caption, group)             \
    RETAIL_MODULE_EXPORT intptr_t entry(intptr_t window_handle, const char* connection, const char* text3, \
                                        const char* text4) {                                               \
        return saleslib::run_sales_entry(#entry, window_handle, connection, text3, text4);                 \
    }

extern "C" {

RETAIL_MODULE_EXPORT const char* const* retail_module_entries(void) { return saleslib::declared_entry_names(); }

RETAIL_MODULE_EXPORT const retail_module_menu_item* retail_module_menu(void) { return saleslib::declared_menu_items(); }

SALES_ENTRY_TABLE(SALES_ENTRY_FUNCTION)

} // extern "C"
