// The till's password gates that the main window's commands pass through:
// the lock (F4 and its picture button), which only the signed-in operator's
// own password lifts, and the administrator's check in front of the POS
// settings (Shift+F2 and the menu item 打印设置 alike).
//
// A typed password is compared with the stored one deciphered (hex-RC4 with
// the text-cipher key); an account that has no row has no password, so
// nothing typed, not even an empty text, ever matches it.
#pragma once

#include <functional>
#include <string>

namespace platform::db { class Database; }

namespace till {

struct SaleScreen;

// True when `account` has a system_password row whose deciphered [密码] is
// exactly `typed`.
bool account_password_matches(platform::db::Database& db, const std::string& account, const std::string& typed);

// Locks the till: `enable_window`(false) at once, then the password box
// "解除锁定：" for the operator of the current-user file, again and again
// (a wrong password and Cancel alike ask once more, without a message),
// until that operator's own password is typed; then `enable_window`(true)
// and the focus goes to 商品编码.
void lock_till(SaleScreen& screen, platform::db::Database& db, const std::function<void(bool enabled)>& enable_window);

// The administrator's check before the POS settings: the role 管理员 passes
// at once; anyone else must type the password of the account [possale]
// adminuser names (default "管理员") into the box "打印设置：". Cancel, a
// wrong password or an account that does not exist refuse, silently.
bool authorise_pos_settings(platform::db::Database& db);

// 打印设置 and Shift+F2: after the administrator's check, `open_window` (the
// POS settings, modal), then the receipt settings are read again and the
// focus goes to 商品编码. A refused check does nothing at all.
void open_pos_settings_as_admin(SaleScreen& screen, platform::db::Database& db,
                                const std::function<void()>& open_window);

} // namespace till
