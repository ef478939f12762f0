// Changing the signed-in operator's own password (system_password.[密码],
// hex-RC4 text with the text-cipher key). The till's password window and the
// back office's personal settings show what this decides.
#pragma once

#include <string>

namespace platform::db { class Database; }

namespace common {

enum class PasswordChange {
    old_missing,   // "请输入用户原密码！" (原密码); the window stays
    old_wrong,     // "原密码输入不正确，不能修改！" (提示, error); the window stays
    new_missing,   // "新密码不能为空！" (新密码); the window stays: no account signs in without one
    repeat_differs,// "两次输入新密码不相同！" (新密码); the window stays
    changed,       // "密码修改成功！" (恭喜); the window closes
    write_failed,  // the update failed (reported by db_update); the window closes
};

// Checks the old password against the login's stored one (exact text; an
// account whose stored password is empty may leave the old box empty), the
// new one not empty (for every account, 管理员 too) and against its repetition, and stores the new one enciphered. Shows the
// outcome's message. The till and the back office both change passwords here.
PasswordChange change_password(platform::db::Database& db, const std::string& login, const std::string& old_password,
                               const std::string& new_password, const std::string& repeated);

} // namespace common
