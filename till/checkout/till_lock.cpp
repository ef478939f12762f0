/*
 * Puts the till's password prompts in front of the lock and the POS settings. All of them rest on
 * account_password_matches, which reads the account's system_password row and compares its
 * deciphered password with the typed text. lock_till disables the window through the caller's
 * callback and asks until the operator named in the current-user file types their own password.
 * authorise_pos_settings lets the administrator role through and otherwise asks for the configured
 * admin account's password. open_pos_settings_as_admin runs that check, then the caller's window,
 * then reloads the receipt settings.
 */
#include "till/checkout/till_lock.h"

#include "common/cipher.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/role.h"
#include "platform/db/database.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <optional>

namespace till {

namespace {

// Compared with the role current_user_role returns, while the next constant is the account name
// used when [possale] adminuser is absent; the two share a text but play different parts.
constexpr const char* administrator_role = "管理员";
constexpr const char* default_administrator = "管理员";

// An empty optional (no text returned) counts as a refusal in every caller here.
std::optional<std::string> ask_password(const std::string& prompt, const std::string& caption) {
    return platform::ui::prompter().input_text(prompt, caption, "", true);
}

} // namespace

bool account_password_matches(platform::db::Database& db, const std::string& account, const std::string& typed) {
    platform::db::RecordSet records = db.query("select [登陆名],[密码] from " + common::sql_table("system_password") +
                                               " where " + common::sql_eq(db, "登陆名", account) + ";");
    bool matches = false;
    // The server may compare names without regard to case or trailing
    // blanks; the account is the row whose name is exactly this one.
    for (records.first(); !records.at_end(); records.next()) {
        if (records.text("登陆名") != account) continue;
        matches = common::rc4_decrypt_hex(records.text("密码"), common::text_cipher_key()) == typed;
        // Only the first exactly named row decides; a later row with the same name is never
        // compared.
        break;
    }
    records.close();
    return matches;
}

void lock_till(SaleScreen& screen, platform::db::Database& db, const std::function<void(bool enabled)>& enable_window) {
    if (enable_window) enable_window(false);
    for (;;) {
        // Read again on every round, so the prompt always names whoever the current-user file
        // holds at that moment.
        const std::string login = common::read_current_user();
        const std::optional<std::string> typed =
            ask_password("请输入当前操作员(营业员)密码：\r\n操作员(营业员)：" + login, "解除锁定：");
        if (typed && account_password_matches(db, login, *typed)) break;
    }
    if (enable_window) enable_window(true);
    screen.focus = "商品编码";
}

bool authorise_pos_settings(platform::db::Database& db) {
    if (common::current_user_role(db, true) == administrator_role) return true;
    const std::string account = platform::files::ini_read(platform::files::program_path("sysset.ini"), "possale",
                                                          "adminuser", default_administrator);
    const std::optional<std::string> typed = ask_password("请输入管理员密码：\r\n管理员：" + account, "打印设置：");
    return typed && account_password_matches(db, account, *typed);
}

void open_pos_settings_as_admin(SaleScreen& screen, platform::db::Database& db,
                                const std::function<void()>& open_window) {
    if (!authorise_pos_settings(db)) return;
    if (open_window) open_window();
    // Read again even when the window changed nothing, so the receipt and device records match
    // system_info and sysset.ini as they are now.
    load_receipt_settings(db);
    screen.focus = "商品编码";
}

} // namespace till
