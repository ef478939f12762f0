#include "common/login.h"

#include "common/configuration.h"

#include "common/cipher.h"
#include "common/connection.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/messages.h"
#include "common/role.h"
#include "common/schema.h"
#include "platform/db/database.h"
#include "platform/files/program_folder.h"

namespace common {

namespace { const char* const usable_state = "正常"; } // namespace

LoginResult check_login(platform::db::Database& db, const std::string& login_name, const std::string& password) {
    LoginResult result;
    platform::db::RecordSet records =
        db.query("select [登陆名],[密码],[帐号状态] from " + sql_table("system_password") + " where " +
                 sql_eq(db, "登陆名", login_name) + ";");
    // The server may compare without regard to case or trailing blanks; the
    // account is the row whose name is the typed one exactly.
    for (records.first(); !records.at_end(); records.next()) {
        if (records.text("登陆名") != login_name) continue;
        if (rc4_decrypt_hex(records.text("密码"), text_cipher_key()) != password) break;
        // The state is told only to someone who knows the password.
        if (records.text("帐号状态") != usable_state) {
            result.status = LoginStatus::locked;
            break;
        }
        result.status = LoginStatus::accepted;
        result.login_name = login_name;
        break;
    }
    records.close();
    return result;
}

bool record_signed_in_user(platform::db::Database& db, const std::string& login_name) {
    // A sign-in starts a session: configuration kept for the last one is read again.
    refresh_configuration();
    UserInfoRecord record;
    record.store_name = db_read_field_eq(db, "system_info", "项目值", "项目", "企业名称");
    record.login_name = login_name;
    record.role = login_role(db, login_name);
    if (!write_current_user(platform::files::program_path("lib/userinfo.dat"), record)) return false;
    // From now on this program runs as this operator, whatever the file
    // says later.
    hold_signed_in_user(record);
    return true;
}

std::string schema_refusal(platform::db::Database& db) {
    switch (schema_standing(db).age) {
    case SchemaAge::current: return {};
    case SchemaAge::older: return older_database_text;
    case SchemaAge::newer: return newer_database_text;
    case SchemaAge::unreadable: break;
    }
    return connection_failed_text;
}

void refuse_other_schema(platform::db::Database& db) {
    if (const std::string refusal = schema_refusal(db); !refusal.empty()) fatal_message(refusal);
}

} // namespace common
