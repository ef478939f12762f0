// The operator's role.
#pragma once

#include <string>

namespace platform::db { class Database; }

namespace common {

// The role that may do everything (a login's [角色]).
inline constexpr const char* administrator_role = "管理员";

// The built-in super-user's login name: the setting RETAIL_ADMIN_ACCOUNT,
// else "varentis"; compared in lower case.
std::string builtin_admin_account();
bool is_builtin_admin(const std::string& login_name);

// The administrator's account: the login that [possale] adminuser of
// sysset.ini names (installed as "管理员"), or the built-in super-user.
// Functions kept to the administrator ask this of the signed-in login.
std::string administrator_account();
bool is_administrator_account(const std::string& login_name);

std::string current_user_role(platform::db::Database& db, bool from_database);
std::string login_role(platform::db::Database& db, const std::string& login_name);

} // namespace common
