// Loading a module library and calling one of its declared entries
// (platform/modules/module_entry.h): dlopen and dlsym in place of the
// Windows loader. A library, once loaded, stays loaded until the program
// ends: a library that made Qt objects must not be unloaded under them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::modules {

// The folder module libraries are taken from: "modules/" under the program
// folder.
std::string module_folder();

// The file a registry's library name stands for, inside the module folder.
// The name must be a bare file name: not empty, no "/" or "\", not "." or
// "..", no control character. One rule maps the Windows names the registry
// may hold: a name ending in ".dll" (any letter case) becomes "lib" + the
// rest in lower case + ".so" ("Salvane.dll" -> "libsalvane.so"); any other
// name is taken as it is. nullopt for a name that is not bare.
std::optional<std::string> module_file_name(const std::string& registry_name);
// module_folder() + module_file_name(); nullopt as above.
std::optional<std::string> module_library_path(const std::string& registry_name);

// What a call came to. The three failures keep the numbers the launcher
// has always answered.
enum CallStatus {
    call_ran = 0,
    call_missing_file = -1,   // the library file does not exist
    call_load_failed = -2,    // it does not load, or it is no module library (declares no entries)
    call_entry_not_found = -3 // the entry is not one the library declares, or not exported
};

struct CallOutcome {
    int status = call_ran;
    std::intptr_t entry_result = 0; // what the entry answered, when it ran
    std::string detail;             // the loader's reason for a failure (for the error log)
};

// Loads the library at `path` (or finds it loaded), checks that it declares
// `entry` and calls it with the window and private copies of the three texts.
CallOutcome call_module_entry(const std::string& path, const std::string& entry, std::intptr_t window,
                              const std::string& text1, const std::string& text2, const std::string& text3);

// The entry names the library at `path` declares; nullopt when it cannot be
// loaded or declares none (detail says why).
std::optional<std::vector<std::string>> declared_entries(const std::string& path, std::string* detail = nullptr);

// An item of the menu a library declares for its windows.
struct MenuItem {
    std::string entry;   // a declared entry
    std::string caption; // what the menu shows
    bool starts_group = false;
};

// The menu the library at `path` declares, in its order, without the items
// whose entry it does not declare (a host would never call them); a group
// that starts on a left-out item starts on the next one. nullopt when the
// library cannot be loaded, is no module library or declares no menu
// (detail says why).
std::optional<std::vector<MenuItem>> declared_menu(const std::string& path, std::string* detail = nullptr);

} // namespace platform::modules
