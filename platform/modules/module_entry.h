/* The module call between the back office and a module library: one
 * declaration for the host and for every library, in plain C so that any
 * library can answer it.
 *
 * An entry takes four pointer-sized arguments and returns a pointer-sized
 * value the host does not use:
 *
 *   window      the host's main window (a QWidget*), as an integer; it may
 *               be 0, and a library that opens a window may use it as the
 *               owner;
 *   connection  the host's ConnectionHandle: the decimal text of an id in
 *               the host's connection registry (platform/db/database.h,
 *               attach_connection); the library shares that open connection
 *               until it returns and never closes it;
 *   text3,
 *   text4       the two call texts (the registry row's defaults or what the
 *               opener gives).
 *
 * Every text is zero-terminated UTF-8, owned by the host for the length of
 * the call, and never a null pointer (an absent text is ""). The call runs on
 * the host's user-interface thread and returns when the module's window has
 * closed. The host keeps the library loaded until it ends, so a library must
 * not rely on being unloaded after a call.
 *
 * The host and a library link the same shared platform and common libraries
 * (libretail_platform.so, libretail_common.so, ...), so the process holds
 * one copy of them: the connection registry a handle names is the host's,
 * attach_connection(connection, db) in the library shares the host's open
 * connection, and the library's messages go through the host's prompter.
 *
 * A library declares the entries it answers: it exports
 * RETAIL_MODULE_ENTRIES_SYMBOL, a function that returns a list of entry
 * names ending with a null pointer. For each name in that list it exports a
 * function of type retail_module_entry under exactly that (UTF-8) name. The
 * host calls only names that are in the list; a library without the list is
 * not a module library and is refused.
 *
 *   extern "C" RETAIL_MODULE_EXPORT const char* const* retail_module_entries(void) {
 *       static const char* const names[] = {"销售订货", "销售送货", nullptr};
 *       return names;
 *   }
 *   extern "C" RETAIL_MODULE_EXPORT intptr_t 销售订货(intptr_t window, const char* connection,
 *                                                    const char* text3, const char* text4);
 *
 * A library may also say how a host's menu offers its windows: it exports
 * RETAIL_MODULE_MENU_SYMBOL, a function that returns the items of its menu
 * in their order, ending with an item whose entry is a null pointer. An
 * item names a declared entry, the caption the menu shows for it, and
 * whether it starts a group (a separator goes before it). The host offers
 * an item only where its registry names the entry under the library, so the
 * captions a clerk reads are the library's own and no host retypes them.
 *
 *   extern "C" RETAIL_MODULE_EXPORT const retail_module_menu_item* retail_module_menu(void) {
 *       static const retail_module_menu_item items[] = {
 *           {"销售订货", "销售订货", 0}, {"销售送货", "销售送货", 0}, {nullptr, nullptr, 0}};
 *       return items;
 *   }
 */
#ifndef RETAIL_PLATFORM_MODULES_MODULE_ENTRY_H
#define RETAIL_PLATFORM_MODULES_MODULE_ENTRY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RETAIL_MODULE_EXPORT __attribute__((visibility("default")))

/* The name of the list of declared entries. */
#define RETAIL_MODULE_ENTRIES_SYMBOL "retail_module_entries"

typedef intptr_t (*retail_module_entry)(intptr_t window, const char* connection, const char* text3, const char* text4);

typedef const char* const* (*retail_module_entry_list)(void);

/* The name of the menu of a library's windows. */
#define RETAIL_MODULE_MENU_SYMBOL "retail_module_menu"

typedef struct retail_module_menu_item {
    const char* entry;   /* a declared entry name; a null pointer ends the list */
    const char* caption; /* what the menu shows */
    int starts_group;    /* nonzero: a separator goes before the item */
} retail_module_menu_item;

typedef const retail_module_menu_item* (*retail_module_menu_list)(void);

#ifdef __cplusplus
}
#endif

#endif
