// The commands of the main till window: what each TillCommand does when a
// key, a picture button or an item of 系统功能 runs it
// (MainTillWindow::runCommand, till/checkout/key_dispatch.h routes the
// keys to it), and the windows of the till's other work that the commands
// open.
#pragma once

#include <functional>

class QWidget;

namespace platform::db { class Database; }

namespace till {

struct SaleScreen;

// The windows of the till's other work that the main window opens modally:
// their module installs each one (the program at its start, tests their
// own). A command whose window is not installed does nothing.
enum class TillWindow {
    sales_return,      // 销售退货 (F3, 销售退货): opened without an owner
    gift_redemption,   // 赠品兑换 (Shift+F7, 兑换赠品): a new sale follows
    shift_hand_over,   // 换班 (Home, 图形按钮11): hand_over_shift
    cashier_details,   // 收银明细 (Shift+F1, 打印明细)
    pos_settings,      // POS设置 (Shift+F2, 打印设置): behind the administrator check;
                       // the receipt settings are read again afterwards
    device_settings,   // 钱箱客显设置 (Shift+F3, 客显设置): the device settings
                       // are read again afterwards
    change_password,   // 密码修改 (Shift+F5, 修改密码)
};
using TillWindowOpener = std::function<void(SaleScreen& screen, platform::db::Database& db, QWidget* owner)>;
// Installs (or, with an empty function, removes) the window of that kind.
void set_till_window(TillWindow which, TillWindowOpener opener);

// Esc (and 退出系统) with goods on the sale asks first, Cancel being the
// default: leaving drops the sale, which the cashier may park instead.
inline constexpr const char* leave_sale_question =
    "当前销售单还有商品，退出收银系统将放弃这笔销售！\r\n要保留这笔销售请按“取消”，再按PageUp挂单。\r\n确定要退出吗？";
bool may_leave_sale(const SaleScreen& screen);

} // namespace till
