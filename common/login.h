// Signing an operator in: the check of a login name and password against
// the operator accounts (system_password), and the current-user file the
// programs read afterwards. The login dialog (common/ui/login_dialog.h)
// shows what these decide.
#pragma once

#include <string>

namespace platform::db { class Database; }

namespace common {

enum class LoginStatus {
    accepted, // the account exists, the password is its own and the account is usable
    refused,  // unknown account or wrong password (told apart from nothing)
    locked,   // right password, but [帐号状态] is not "正常"
};

struct LoginResult {
    LoginStatus status = LoginStatus::refused;
    std::string login_name; // the account's [登陆名] when accepted
    explicit operator bool() const { return status == LoginStatus::accepted; }
};

// The account whose [登陆名] is exactly `login_name` (letter case and
// blanks count, whatever the database's collation), whose [密码]
// deciphers with the text-cipher key to exactly `password`, and whose
// [帐号状态] is "正常". The built-in account needs its row and password like
// any other. A table that cannot be read refuses.
LoginResult check_login(platform::db::Database& db, const std::string& login_name, const std::string& password);

// Writes lib/userinfo.dat for the operator who signed in: field 1 the store
// name (system_info 企业名称), field 3 the login name, field 4 the role
// (login_role), and holds the same record in memory as the program's
// operator (read_current_user). False when the file could not be written.
bool record_signed_in_user(platform::db::Database& db, const std::string& login_name);

// Whether the programs may work on the database's tables: "" when they are
// this program's version (common/schema.h), else what the operator is
// told: an older database is brought up by retail-install --upgrade, a
// newer one needs the later program, and one whose version cannot be read
// is a connection that failed.
std::string schema_refusal(platform::db::Database& db);
// Shows schema_refusal as an error and ends the program (exit code 1) when
// it is not "": nobody signs in to, or posts into, tables that are not the
// program's.
void refuse_other_schema(platform::db::Database& db);

} // namespace common
