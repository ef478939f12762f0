/*
 * Builds SalesEntry records from entry_table.h in menu order and in GBK name order, and derives
 * from them the name list and menu list that end with a null item. run_sales_entry finds an entry
 * by name and copies the caller's texts into the library context. It then connects a new Database
 * and passes it to the opener that set_sales_window_opener installed for the entry's window. Each
 * list is a function-local static built on its first call, so the pointers it gives out stay valid
 * while the program runs.
 */
#include "saleslib/core/entries.h"

#include "common/connection.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "saleslib/core/entry_table.h"
#include "saleslib/core/library_context.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace saleslib {

namespace {

std::map<SalesWindow, SalesWindowOpener>& openers() {
    // Being a function-local static, the table exists before the first opener is registered,
    // whatever the order of static initialization.
    static std::map<SalesWindow, SalesWindowOpener> table;
    return table;
}

std::string text_or_empty(const char* text) { return text ? std::string(text) : std::string(); }

} // namespace

const std::vector<SalesEntry>& sales_menu_entries() {
    using W = SalesWindow;
    using K = KeptTexts;
    // An empty menu caption shows the window's caption.
#define SALES_ENTRY_RECORD(entry, routine, window, caption, kept, code, menu_caption, group) \
    {#entry, routine, W::window, caption, K::kept, code, *(menu_caption) ? (menu_caption) : (caption), #group},
    // #entry gives the identifier's own text, so a record's name is the exported name itself.
    static const std::vector<SalesEntry> entries = {SALES_ENTRY_TABLE(SALES_ENTRY_RECORD)};
#undef SALES_ENTRY_RECORD
    return entries;
}

const std::vector<SalesEntry>& sales_entries() {
    static const std::vector<SalesEntry> entries = [] {
        std::vector<SalesEntry> sorted = sales_menu_entries();
        std::stable_sort(sorted.begin(), sorted.end(), [](const SalesEntry& a, const SalesEntry& b) {
            return platform::text::utf8_to_gbk(a.name) < platform::text::utf8_to_gbk(b.name);
        });
        return sorted;
    }();
    return entries;
}

const SalesEntry* find_sales_entry(const std::string& name) {
    for (const SalesEntry& entry : sales_entries())
        if (name == entry.name) return &entry;
    return nullptr;
}

const char* const* declared_entry_names() {
    static const std::vector<const char*> names = [] {
        std::vector<const char*> list;
        for (const SalesEntry& entry : sales_entries()) list.push_back(entry.name);
        // The null pointer marks the end. The vector never changes afterwards, so data() stays
        // valid.
        list.push_back(nullptr);
        return list;
    }();
    return names.data();
}

const retail_module_menu_item* declared_menu_items() {
    static const std::vector<retail_module_menu_item> items = [] {
        std::vector<retail_module_menu_item> list;
        const char* group = nullptr;
        for (const SalesEntry& entry : sales_menu_entries()) {
            // The first entry gets 0 because group is still null. After that, a change of group
            // sets 1: the first orders row follows a documents row.
            const bool starts_group = group && std::strcmp(group, entry.menu_group) != 0;
            list.push_back({entry.name, entry.menu_caption, starts_group ? 1 : 0});
            group = entry.menu_group;
        }
        list.push_back({nullptr, nullptr, 0});
        return list;
    }();
    return items.data();
}

void set_sales_window_opener(SalesWindow window, SalesWindowOpener opener) {
    if (opener) openers()[window] = std::move(opener);
    else openers().erase(window);
}

bool has_sales_window_opener(SalesWindow window) { return openers().count(window) != 0; }

std::intptr_t run_sales_entry(const std::string& name, std::intptr_t window, const char* connection, const char* text3,
                              const char* text4) {
    const SalesEntry* entry = find_sales_entry(name);
    // An unknown name returns before the context is touched.
    if (!entry) return entry_unknown;
    // The library's own copies of the caller's texts.
    const std::string third = text_or_empty(text3);
    const std::string fourth = text_or_empty(text4);
    LibraryContext& context = library_context();
    // Entries that keep nothing leave earlier texts in place; a customer entry clears the item
    // number.
    if (entry->kept != KeptTexts::none) {
        context.caller_customer_number = third;
        context.caller_item_number = entry->kept == KeptTexts::customer_and_item ? fourth : std::string();
    }
    // Kept whole: a handle is an id in the host's registry, not an address
    // to be cut down to 32 bits.
    context.connection_handle = text_or_empty(connection);

    // Every window of the library runs its statements on a component of its
    // own, connected from lib/Connect.dat. A failure ends this call only: the
    // back office stays up with its operator signed in.
    platform::db::Database db;
    // The connection is tried before the opener lookup, so a window that is not built yet still
    // needs a connection.
    if (!common::connect_database(db)) {
        common::show_message(connection_failed_text, common::message_error);
        return entry_connection_failed;
    }
    const auto found = openers().find(entry->window);
    if (found == openers().end()) {
        common::show_message(std::string(entry->caption) + not_available_suffix, common::message_info);
        return entry_done;
    }
    context.document_saved = 0;
    // Copied out of the map, so the opener stays callable even if the table changes while its
    // window is open.
    const SalesWindowOpener opener = found->second;
    opener(*entry, db);
    return entry_done;
}

} // namespace saleslib
