/*
 * Decides whether a login is the administrator and which role a login holds. The built-in
 * super-user's name comes from an environment variable, falling back to a fixed name, and is
 * matched regardless of ASCII letter case. The configured administrator comes from sysset.ini and
 * is matched exactly. Roles come from the login's system_password row or from the current-user
 * record, and the super-user always gets the administrator role.
 */
#include "common/role.h"

#include "common/configuration.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"

#include <cstdlib>

namespace common {

namespace {

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        // Only ASCII letters change; other bytes, such as those of Chinese names, stay as they
        // are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

std::string builtin_admin_account() {
    const char* setting = std::getenv("RETAIL_ADMIN_ACCOUNT");
    // An empty setting counts as unset.
    return setting && *setting ? setting : "varentis";
}

bool is_builtin_admin(const std::string& login_name) {
    return lower_ascii(login_name) == lower_ascii(builtin_admin_account());
}

std::string administrator_account() {
    return platform::files::ini_read(platform::files::program_path("sysset.ini"), "possale", "adminuser",
                                     administrator_role);
}

bool is_administrator_account(const std::string& login_name) {
    // Without this, an empty login could equal an empty adminuser setting.
    if (login_name.empty()) return false;
    return is_builtin_admin(login_name) || login_name == administrator_account();
}

std::string current_user_role(platform::db::Database& db, bool from_database) {
    const std::string login_name = read_current_user();
    if (is_builtin_admin(login_name)) return administrator_role;
    if (from_database) return login_role(db, login_name);
    // The role as the login recorded it; the file is read again, so a
    // damaged file ends the program here too.
    std::string role;
    CurrentUserOutputs outputs;
    outputs.role = &role;
    read_current_user(outputs);
    return role;
}

std::string login_role(platform::db::Database& db, const std::string& login_name) {
    if (is_builtin_admin(login_name)) return administrator_role;
    // Kept for the session: a sign-in again refreshes it.
    return configuration_field(db, "select * from system_password where " + sql_eq(db, "登陆名", login_name) + ";",
                               "角色策略");
}

} // namespace common
