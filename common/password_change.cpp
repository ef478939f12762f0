/*
 * Decides a password change for one login and shows its message. The stored password is deciphered
 * and compared exactly with the old one typed. The new password is then checked for being empty
 * and against its repetition. Only after all checks pass is it written, enciphered with the same
 * key.
 */
#include "common/password_change.h"

#include "common/cipher.h"
#include "common/data_access.h"
#include "platform/db/database.h"
#include "platform/ui/core/prompter.h"

namespace common {

namespace {

void tell(const char* text, const char* caption, platform::ui::MessageIcon icon) {
    platform::ui::prompter().message(text, caption, icon, true);
}

} // namespace

PasswordChange change_password(platform::db::Database& db, const std::string& login, const std::string& old_password,
                               const std::string& new_password, const std::string& repeated) {
    using platform::ui::MessageIcon;
    const std::string key = text_cipher_key();
    const bool known = db_exists(db, "system_password", sql_eq(db, "登陆名", login));
    // An unknown login reads nothing and fails below: old_missing when the old box is empty,
    // old_wrong otherwise.
    const std::string stored =
        known ? rc4_decrypt_hex(db_read_field_eq(db, "system_password", "密码", "登陆名", login), key) : std::string();
    // An account whose stored password is empty may set one with the old box empty.
    if (old_password.empty() && !(known && stored.empty())) {
        tell("请输入用户原密码！", "原密码", MessageIcon::Information);
        return PasswordChange::old_missing;
    }
    if (!known || stored != old_password) {
        tell("原密码输入不正确，不能修改！", "提示", MessageIcon::Error);
        return PasswordChange::old_wrong;
    }
    if (new_password.empty()) {
        tell("新密码不能为空！", "新密码", MessageIcon::Information);
        return PasswordChange::new_missing;
    }
    if (new_password != repeated) {
        tell("两次输入新密码不相同！", "新密码", MessageIcon::Information);
        return PasswordChange::repeat_differs;
    }
    // The success message is shown only after db_update succeeds; a failed update is reported
    // there, so nothing more is shown here.
    if (!db_update(db, "system_password",
                   sql_assign(db, "system_password", {{"密码", rc4_encrypt_hex(new_password, key)}}),
                   sql_eq(db, "登陆名", login)))
        return PasswordChange::write_failed;
    tell("密码修改成功！", "恭喜", MessageIcon::Information);
    return PasswordChange::changed;
}

} // namespace common
