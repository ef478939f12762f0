/*
 * Maps registry library names to files in the module folder, opens them with dlopen and calls the
 * entries they declare. Every public call opens libraries through load. load keeps each handle in
 * a process-wide map keyed by path and never closes it, so later calls on the same path reuse that
 * handle. entries_of reads the library's declared entry list, and declared_entries, declared_menu
 * and call_module_entry all check names against it. Only call_module_entry looks up an entry
 * symbol and runs it. Failures come back as text in a detail string and are not thrown.
 */
#include "platform/modules/module_loader.h"

#include "platform/files/program_folder.h"
#include "platform/modules/module_entry.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace platform::modules {

namespace {

// Checks the last four bytes without regard to case, so "x.DLL" counts. A name of three bytes or
// fewer never counts.
bool ends_with_dll(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".dll";
}

// Folds only the ASCII capitals, so bytes of a UTF-8 name pass through unchanged whatever the
// locale.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// stat follows symbolic links, so a link to a regular file counts. A missing path or a directory
// gives false.
bool is_regular_file(const std::string& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Loaded libraries by path; never closed.
std::map<std::string, void*>& loaded() {
    // Built on first use and keyed by the exact path string, so two spellings of one file get
    // separate entries.
    static std::map<std::string, void*> libraries;
    return libraries;
}

void* load(const std::string& path, std::string& detail) {
    // A cached handle comes back without touching detail, and a library opened once is never
    // opened again.
    if (auto found = loaded().find(path); found != loaded().end()) return found->second;
    ::dlerror();
    // RTLD_NOW resolves every undefined symbol now, so a missing dependency fails here and not
    // during an entry call. RTLD_LOCAL keeps the module's symbols out of later lookups by other
    // libraries. The dlerror() call just before clears any older error, so the message read below
    // belongs to this dlopen.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror can return null, and the fallback text keeps detail non-empty on every failure.
        const char* error = ::dlerror();
        detail = error ? error : "dlopen failed";
        return nullptr;
    }
    // Only successful opens are cached, so a path that failed is tried again on the next call.
    loaded()[path] = handle;
    return handle;
}

std::optional<std::vector<std::string>> entries_of(void* handle, std::string& detail) {
    // The symbol is a function returning a C array of names that ends with a null pointer.
    auto list = reinterpret_cast<retail_module_entry_list>(::dlsym(handle, RETAIL_MODULE_ENTRIES_SYMBOL));
    if (!list) {
        detail = std::string("no ") + RETAIL_MODULE_ENTRIES_SYMBOL + ": not a module library";
        return std::nullopt;
    }
    std::vector<std::string> names;
    // A null array is treated like an empty one and ends in the "no entries" failure below.
    if (const char* const* name = list())
        for (; *name; ++name) names.emplace_back(*name);
    // A library that lists no entries is reported like one with no list, so callers count both as
    // "not a module".
    if (names.empty()) {
        detail = "the library declares no entries";
        return std::nullopt;
    }
    return names;
}

} // namespace

std::string module_folder() { return platform::files::program_path("modules/"); }

// Example: "Report.DLL" becomes "libreport.so", while "libx.so" is kept as it is. The bare name
// ".dll" becomes "lib.so". Only bytes below 0x20 and 0x7f are refused, so names with UTF-8 bytes
// pass.
std::optional<std::string> module_file_name(const std::string& registry_name) {
    if (registry_name.empty() || registry_name == "." || registry_name == "..") return std::nullopt;
    for (unsigned char c : registry_name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
    if (ends_with_dll(registry_name))
        return "lib" + lower_ascii(registry_name.substr(0, registry_name.size() - 4)) + ".so";
    return registry_name;
}

std::optional<std::string> module_library_path(const std::string& registry_name) {
    std::optional<std::string> file = module_file_name(registry_name);
    if (!file) return std::nullopt;
    return module_folder() + *file;
}

// reason stays empty on success, so a non-null detail is cleared to "" when entries are found.
std::optional<std::vector<std::string>> declared_entries(const std::string& path, std::string* detail) {
    std::string reason;
    std::optional<std::vector<std::string>> names;
    if (void* handle = load(path, reason)) names = entries_of(handle, reason);
    if (detail) *detail = reason;
    return names;
}

// The menu is read only after the entry list succeeds, so a non-module library gives nullopt with
// the entry-list reason.
std::optional<std::vector<MenuItem>> declared_menu(const std::string& path, std::string* detail) {
    std::string reason;
    std::optional<std::vector<MenuItem>> menu;
    void* handle = load(path, reason);
    const std::optional<std::vector<std::string>> names = handle ? entries_of(handle, reason) : std::nullopt;
    if (names) {
        auto list = reinterpret_cast<retail_module_menu_list>(::dlsym(handle, RETAIL_MODULE_MENU_SYMBOL));
        const retail_module_menu_item* item = list ? list() : nullptr;
        if (!item) reason = std::string("no ") + RETAIL_MODULE_MENU_SYMBOL + ": the library declares no menu";
        else menu.emplace();
        // Carries a group start across skipped items. Example: if item A starts a group but is
        // undeclared and B follows, B gets starts_group true. The flag resets after each kept
        // item.
        bool starts_group = false;
        // Stops at the first item whose entry is null. A null array runs no iterations.
        for (; item && item->entry; ++item) {
            starts_group = starts_group || item->starts_group;
            if (std::find(names->begin(), names->end(), item->entry) == names->end()) continue;
            // A null caption becomes an empty string.
            menu->push_back({item->entry, item->caption ? item->caption : "", starts_group});
            starts_group = false;
        }
    }
    if (detail) *detail = reason;
    return menu;
}

CallOutcome call_module_entry(const std::string& path, const std::string& entry, std::intptr_t window,
                              const std::string& text1, const std::string& text2, const std::string& text3) {
    CallOutcome outcome;
    // This check runs even when the path is already cached, so a loaded library whose file has
    // since been removed reports call_missing_file.
    if (!is_regular_file(path)) {
        outcome.status = call_missing_file;
        outcome.detail = path + ": no such file";
        return outcome;
    }
    void* handle = load(path, outcome.detail);
    if (!handle) {
        outcome.status = call_load_failed;
        return outcome;
    }
    const std::optional<std::vector<std::string>> names = entries_of(handle, outcome.detail);
    if (!names) {
        outcome.status = call_load_failed;
        return outcome;
    }
    // The declared list is checked before dlsym, so an exported symbol the library does not list
    // is never called.
    if (std::find(names->begin(), names->end(), entry) == names->end()) {
        outcome.status = call_entry_not_found;
        outcome.detail = "the library does not declare the entry " + entry;
        return outcome;
    }
    // dlsym's void* is cast to the entry's function type. The entry must really have that
    // signature.
    auto function = reinterpret_cast<retail_module_entry>(::dlsym(handle, entry.c_str()));
    if (!function) {
        outcome.status = call_entry_not_found;
        outcome.detail = "the declared entry " + entry + " is not exported";
        return outcome;
    }
    // Private copies: the entry may keep pointers only for the call, and the
    // caller's strings stay untouched whatever it does.
    const std::string copy1 = text1, copy2 = text2, copy3 = text3;
    // The copies outlive the call, so the pointers stay valid until the entry returns.
    outcome.entry_result = function(window, copy1.c_str(), copy2.c_str(), copy3.c_str());
    outcome.status = call_ran;
    // detail is cleared, so a successful outcome never carries leftover text.
    outcome.detail.clear();
    return outcome;
}

} // namespace platform::modules
