// The rows a new installation needs before anybody signs in: the form
// definitions and their numbering, the object dictionary, the settings items,
// the pick-list types, the module registry rows of the sales library, the
// report registry, the administrator and cashier accounts with their rights,
// the walk-in customer and the first warehouse.
#pragma once

#include "db/schema.h"

#include <string>

namespace db {

// The installed accounts. The administrator account is the till's default
// supervisor ([possale] adminuser) and the login the sales library's
// administrator-only functions test for.
inline constexpr const char* administrator_login = "管理员";
inline constexpr const char* administrator_role = "管理员";
inline constexpr const char* cashier_login = "收银员";
inline constexpr const char* cashier_role = "收银员";

// Initial passwords: the settings RETAIL_ADMIN_PASSWORD and
// RETAIL_CASHIER_PASSWORD when set, otherwise the built-in defaults.
std::string administrator_initial_password();
std::string cashier_initial_password();

inline constexpr const char* walk_in_customer_number = "LL000000";
inline constexpr const char* walk_in_customer_name = "零售普通客户";
// The first 商品分仓 row: the till's warehouse when [possale] posstorer is empty.
inline constexpr const char* main_warehouse = "主仓库";

// The module library that holds the sales windows.
inline constexpr const char* sales_library_file = "libsalvane.so";

// Loads every row in one transaction on `database` (which must not be in
// one already); on the first failure it rolls back and reports it.
Result load_installation_data(platform::db::Database& database);

} // namespace db
