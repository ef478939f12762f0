// The till's administration windows, installed into the main till window:
// the shift hand-over (Home, 图形按钮11), the cashier details 收银明细
// (Shift+F1), the POS settings POS设置 (Shift+F2, 打印设置), the drawer and
// display settings 钱箱客显设置 (Shift+F3) and the password change 密码修改
// (Shift+F5).
#pragma once

namespace till { void install_admin_windows(); } // namespace till
