// The module registry and the launcher. Every business function of the back
// office lives in a module library: a menu item or toolbar button names a
// module by its name and its 8-digit module code; an opener checks the
// rights where the module's kind asks for it, the launcher reads the
// module's row of system_varentis, loads the library named there from the
// module folder and calls the entry named there (platform/modules).
//
// Every failure of the launcher says so (a message and an error-log entry):
// no registry row, a library name that is not a bare file name, a missing
// file, a library that does not load or is no module library, an entry the
// library does not declare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }

namespace backoffice {

// What the openers need of the main window: its database component (the
// registry and rights are read there), its handle and its ConnectionHandle.
struct ModuleHost {
    platform::db::Database* db = nullptr;
    std::intptr_t window = 0;
    std::string connection;
};

// A row of system_varentis.
struct ModuleRegistryRow {
    std::string 模块名称, 模块身份证, 库文件名, 函数名称, 第三参数, 第四参数;
};

// The row for the name and code; when several match, the last one the
// database returns. nullopt when none does.
std::optional<ModuleRegistryRow> read_module_row(platform::db::Database& db, const std::string& module_name,
                                                 const std::string& module_code);

// The rights rule: `role` (or the login's role when it is empty) is 管理员 or
// 默认权限, or a system_soft_limit row grants the role the module.
bool check_module_access(platform::db::Database& db, const std::string& login_name, const std::string& module_name,
                         const std::string& role);
// The rule of the openers of functions and master data for the signed-in
// operator: the role from the database (管理员 for the built-in account),
// then check_module_access.
bool operator_may_open(platform::db::Database& db, const std::string& module_name);

inline constexpr const char* no_right_text = "无操作此功能权限，请与管理员联系！";

// Messages of the launcher's failures.
inline constexpr const char* unregistered_text = "模块未注册：";
inline constexpr const char* bad_library_name_text = "模块库文件名无效：";
inline constexpr const char* missing_library_text = "模块库文件不存在：";
inline constexpr const char* library_not_loaded_text = "模块库无法加载：";
inline constexpr const char* entry_not_declared_text = "模块库没有声明此入口：";

// What load_module_entry came to.
enum class LaunchResult { ran, no_row, bad_library_name, missing_library, load_failed, entry_not_declared };

// Registry lookup and call: the row's library and entry, with the given
// third and fourth texts in place of the row's. A failure is shown (error
// box) and logged; nothing opens.
LaunchResult load_module_entry(const ModuleHost& host, const std::string& module_name, const std::string& module_code,
                               const std::optional<std::string>& third = std::nullopt,
                               const std::optional<std::string>& fourth = std::nullopt);

// The three openers, every one behind the same rights rule
// (operator_may_open; refused: the warning no_right_text and nothing
// opens), whichever menu leads to the module. Reports (kind 3) are checked
// by their module name and pass the system_bb [ID] of the code as the third
// text; documents (kind 4) look up the form of the code in setup_biaodan,
// which replaces the module name (for the right too: 销售出货单据 needs the
// right to 销售订货) and is the third text.
void open_module_with_rights(const ModuleHost& host, const std::string& module_name, const std::string& module_code);
void open_report_module(const ModuleHost& host, const std::string& module_name, const std::string& module_code);
void open_document_module(const ModuleHost& host, const std::string& module_name, const std::string& module_code);

// ---- the menus and the toolbar ---------------------------------------------

enum class Opener {
    with_rights,
    report,
    document,
    initialise_system_data,
    personal_settings,
    barcode_labels,
    separator
};

struct MenuItem {
    const char* caption;
    Opener opener;
    const char* module_name;
    const char* module_code;
};

// The items of the pop-up menus 资料配置 and 管理分析, in order.
const std::vector<MenuItem>& data_setup_menu();
const std::vector<MenuItem>& management_menu();

// An item of the menu 销售模块, opened through open_module_with_rights.
struct SalesMenuItem {
    std::string caption, module_name, module_code;
    bool starts_group = false; // a separator goes before it
};
// The menu the module libraries declare for their windows
// (platform::modules::declared_menu), each library's items in its own
// order, the libraries by file name. An item is offered when the registry's
// row of the module named as its entry (the last row of a name, as the
// launcher reads it) names that library in the module folder; the caption
// is the library's. A module without a row or library is left out: the menu
// offers only what opens.
std::vector<SalesMenuItem> installed_sales_menu(platform::db::Database& db);

} // namespace backoffice
