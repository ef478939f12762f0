// The main till window is driven from the keyboard: every control that can
// hold the focus hands its key-down events to dispatch_key, which maps a key
// and its modifier to a till command. The picture buttons and the pop-up
// menu 系统功能 reach the same commands. This file holds that routing
// without a display: the key tables, the buttons and the menu items as
// data, and the Enter handlers of the boxes that work on the SaleScreen
// alone. The window carries the commands out
// (till/main_window/ui/main_window_commands.cpp).
#pragma once

#include "platform/ui/core/virtual_keys.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::db { class Database; }

namespace till {

struct SaleScreen;

// The keys the till binds, as Windows virtual-key codes and modifier
// values (platform/ui/core/virtual_keys.h); the window turns each key event
// into these (platform/ui/key_translation.h). Exactly the modifier values
// Ctrl and Shift pick the Ctrl and Shift tables; any other value (none,
// Ctrl+Shift, Alt ...) the plain table.
namespace vk = platform::ui::vk;
using platform::ui::modifier_alt;
using platform::ui::modifier_ctrl;
using platform::ui::modifier_shift;

enum class TillCommand {
    none,
    // plain keys
    toggle_object_panel,   // F1, 图形按钮18
    focus_member_box,      // F2: 会员名称, its text selected
    sales_return,          // F3, 销售退货: the return window, no owner
    lock_till,             // F4, 图形按钮12
    pay,                   // F5, numpad +, 图形按钮6
    open_drawer,           // F6, -, 图形按钮7
    show_clerk_box,        // F7: the object-data panel, 营业员 selected
    edit_line_record,      // F8, 编辑商品
    focus_goods_code,      // F9: 商品编码, its text selected
    choose_warehouse,      // F10, 图形按钮16
    show_guide_box,        // F11: the object-data panel, 业务员 selected
    show_customer_box,     // F12: the object-data panel, 客户名称 selected
    focus_quantity_box,    // numpad *, 图形按钮2: 商品数量, its text selected
    edit_line,             // /, 图形按钮3: the line discount window
    park_sale,             // PageUp, 图形按钮4
    resume_held_sale,      // PageDown, 图形按钮10
    clear_sale,            // End, 图形按钮9
    hand_over_shift,       // Home, 图形按钮11
    previous_line,         // Up
    next_line,             // Down
    edit_line_note,        // Insert
    delete_line,           // Delete, 图形按钮8
    exit_program,          // Esc, 图形按钮13, 退出系统
    // Shift keys
    cashier_details,       // Shift+F1, 打印明细
    pos_settings,          // Shift+F2, 打印设置: always behind the administrator check
    device_settings,       // Shift+F3, 客显设置
    window_colour,         // Shift+F4, 界面颜色
    change_password,       // Shift+F5, 修改密码
    reprint_receipt,       // Shift+F6, 补打小票
    gift_redemption,       // Shift+F7, 兑换赠品
    about_box,             // Shift+F8, 关于软件
    // Ctrl keys
    toggle_button_panel,   // Ctrl+F1, 图形按钮1
    choose_member,         // Ctrl+F2, 图形按钮5
    cash_out_message,      // Ctrl+F3, 销售出款: "出款"
    remove_member,         // Ctrl+F4
    cash_in_message,       // Ctrl+F5, 销售入款: "入款"
    choose_clerk,          // Ctrl+F7, 图形按钮17
    choose_guide,          // Ctrl+F11, 图形按钮14
    choose_customer,       // Ctrl+F12, 图形按钮15
    minimise,              // Ctrl+M
};

// What a key does: its command (none for a key no table holds) and whether
// the key goes on to the control that has the focus afterwards.
struct KeyRoute {
    TillCommand command = TillCommand::none;
    bool pass_on = true;
};

// The three key tables. A key that is not in the table its modifier picks
// does nothing and goes on.
KeyRoute route_key(int key, int modifier);

// Runs the key's command through `run` (nothing for an unbound key) and
// answers whether the key goes on to the focused control.
using CommandRunner = std::function<void(TillCommand command)>;
bool dispatch_key(int key, int modifier, const CommandRunner& run);

// 图形按钮1 to 图形按钮18: the command of a click; nullopt for a number
// that names no button.
std::optional<TillCommand> picture_button_command(int number);

// The items of 系统功能 by name; nullopt for a name the menu does not have.
std::optional<TillCommand> menu_command(std::string_view item);

// How a control of the main window takes its key-down events: a box with
// an Enter of its own runs it first; the sale grid lets no Up or Down on to
// the grid, which would move the current line a second time; every other
// key of every control goes to dispatch_key.
enum class KeySource {
    dispatch_only,
    sale_grid,
    goods_code,
    member_box,
    quantity_box,
    customer_box,
    clerk_box,
    guide_box
};
struct KeyControl {
    const char* name;
    KeySource source;
};
// Every control of the main window that takes the focus, each as the
// cashier uses it.
extern const std::span<const KeyControl> key_controls;

// Key-down handler of the goods-code box 商品编码: Enter runs enter_goods
// and goes on; every other key goes to `dispatch` (dispatch_key) with its
// modifier, whose answer is returned.
bool on_goods_code_key(SaleScreen& screen, platform::db::Database& db, int key, int modifier,
                       const std::function<bool(int key, int modifier)>& dispatch);

// Enter in the object boxes. A box with text asks the smart object input
// 智能对象输入 (ConnectionHandle, object, the typed text): 客户名称 takes
// part 2 of the reply into 客户编号 and part 3 into itself (object 客户);
// 营业员 (object 员工) and 业务员 (object 业务员) take part 3 only. An empty
// box, or nothing chosen, leaves the boxes as they are.
void enter_customer_box(SaleScreen& screen, platform::db::Database& db);
void enter_clerk_box(SaleScreen& screen, platform::db::Database& db);
void enter_guide_box(SaleScreen& screen, platform::db::Database& db);

} // namespace till
