// The till's key tables, picture buttons and menu items as data: which key
// and modifier run which command, and whether the key goes on to the box.
#include "till/checkout/key_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using till::TillCommand;
using C = TillCommand;
namespace vk = till::vk;

// Combined modifiers are written by adding these values, as in ctrl + shift, and route_key
// receives them in that form.
constexpr int none = 0;
constexpr int ctrl = till::modifier_ctrl;
constexpr int shift = till::modifier_shift;
constexpr int alt = till::modifier_alt;

// One expected routing. `what` is the label shown on failure, and the menu test also looks cases
// up by it. `pass_on` says whether the key still goes on to the box after its command.
struct KeyCase {
    const char* what;
    int key;
    int modifier;
    C command;
    bool pass_on;
};

// Every row of the plain, Shift and Ctrl tables, then what the modifier rule
// and unbound keys do.
const KeyCase key_cases[] = {
    // plain
    {"F1", 0x70, none, C::toggle_object_panel, true},
    {"F2", 0x71, none, C::focus_member_box, true},
    {"F3", 0x72, none, C::sales_return, true},
    {"F4", 0x73, none, C::lock_till, true},
    {"F5", 0x74, none, C::pay, false},
    {"numpad +", 0x6B, none, C::pay, false},
    {"F6", 0x75, none, C::open_drawer, false},
    {"-", 0xBD, none, C::open_drawer, false},
    {"F7", 0x76, none, C::show_clerk_box, true},
    {"F8", 0x77, none, C::edit_line_record, true},
    {"F9", 0x78, none, C::focus_goods_code, true},
    {"F10", 0x79, none, C::choose_warehouse, true},
    {"F11", 0x7A, none, C::show_guide_box, true},
    {"F12", 0x7B, none, C::show_customer_box, true},
    {"numpad *", 0x6A, none, C::focus_quantity_box, false},
    {"/", 0xBF, none, C::edit_line, false},
    {"PageUp", 0x21, none, C::park_sale, true},
    {"PageDown", 0x22, none, C::resume_held_sale, true},
    {"End", 0x23, none, C::clear_sale, true},
    {"Home", 0x24, none, C::hand_over_shift, true},
    {"Up", 0x26, none, C::previous_line, true},
    {"Down", 0x28, none, C::next_line, true},
    {"Insert", 0x2D, none, C::edit_line_note, true},
    {"Delete", 0x2E, none, C::delete_line, false},
    {"Esc", 0x1B, none, C::exit_program, true},
    // Shift
    {"Shift+F1", 0x70, shift, C::cashier_details, true},
    {"Shift+F2", 0x71, shift, C::pos_settings, true},
    {"Shift+F3", 0x72, shift, C::device_settings, true},
    {"Shift+F4", 0x73, shift, C::window_colour, true},
    {"Shift+F5", 0x74, shift, C::change_password, true},
    {"Shift+F6", 0x75, shift, C::reprint_receipt, true},
    {"Shift+F7", 0x76, shift, C::gift_redemption, true},
    {"Shift+F8", 0x77, shift, C::about_box, true},
    // Ctrl
    {"Ctrl+F1", 0x70, ctrl, C::toggle_button_panel, true},
    {"Ctrl+F2", 0x71, ctrl, C::choose_member, true},
    {"Ctrl+F3", 0x72, ctrl, C::cash_out_message, true},
    {"Ctrl+F4", 0x73, ctrl, C::remove_member, true},
    {"Ctrl+F5", 0x74, ctrl, C::cash_in_message, true},
    {"Ctrl+F7", 0x76, ctrl, C::choose_clerk, true},
    {"Ctrl+F11", 0x7A, ctrl, C::choose_guide, true},
    {"Ctrl+F12", 0x7B, ctrl, C::choose_customer, true},
    {"Ctrl+M", 0x4D, ctrl, C::minimise, true},
    // Any modifier but exactly Ctrl or exactly Shift reads the plain table.
    {"Ctrl+Shift+F5 pays", 0x74, ctrl + shift, C::pay, false},
    {"Alt+F4 locks", 0x73, alt, C::lock_till, true},
    {"Ctrl+Alt+Delete deletes", 0x2E, ctrl + alt, C::delete_line, false},
    {"Shift+Alt+F2 focuses the member box", 0x71, shift + alt, C::focus_member_box, true},
    // A key its table does not hold does nothing and goes on.
    {"plain M", 0x4D, none, C::none, true},
    {"a digit", 0x35, none, C::none, true},
    {"Enter", 0x0D, none, C::none, true},
    {"numpad -", 0x6D, none, C::none, true},
    {"numpad /", 0x6F, none, C::none, true},
    {"Shift+F9", 0x78, shift, C::none, true},
    {"Shift+Delete", 0x2E, shift, C::none, true},
    {"Shift+- (underscore)", 0xBD, shift, C::none, true},
    {"Ctrl+F6", 0x75, ctrl, C::none, true},
    {"Ctrl+F8", 0x77, ctrl, C::none, true},
    {"Ctrl+Esc", 0x1B, ctrl, C::none, true},
    {"Ctrl+numpad +", 0x6B, ctrl, C::none, true},
};

// Each case is checked twice: route_key must return the expected command and pass_on, and
// dispatch_key must agree. For example, F5 with no modifier routes to pay with pass_on false, so
// the callback gets pay once and the key is swallowed. Plain M routes to none, so the callback is
// never called and the key goes on.
TEST(KeyTables, EveryKeyAndModifierRoutesToItsCommand) {
    for (const KeyCase& c : key_cases) {
        const till::KeyRoute route = till::route_key(c.key, c.modifier);
        EXPECT_EQ(route.command, c.command) << c.what;
        EXPECT_EQ(route.pass_on, c.pass_on) << c.what;

        // The dispatcher runs exactly that command, once, and answers the same.
        std::vector<C> ran;
        // The callback only records what it receives, so a command run twice, or run for an
        // unbound key, shows up in `ran`.
        const bool goes_on = till::dispatch_key(c.key, c.modifier, [&](C command) { ran.push_back(command); });
        EXPECT_EQ(goes_on, c.pass_on) << c.what;
        EXPECT_EQ(ran, c.command == C::none ? std::vector<C>{} : std::vector<C>{c.command}) << c.what;
    }
}

TEST(KeyTables, PictureButtonsAndMenuItemsReachTheKeysCommands) {
    // Picture buttons are numbered 1 to 18, and each maps to the same command as its key.
    const std::pair<int, C> buttons[] = {
        {1, C::toggle_button_panel}, {2, C::focus_quantity_box}, {3, C::edit_line},
        {4, C::park_sale},           {5, C::choose_member},      {6, C::pay},
        {7, C::open_drawer},         {8, C::delete_line},        {9, C::clear_sale},
        {10, C::resume_held_sale},   {11, C::hand_over_shift},   {12, C::lock_till},
        {13, C::exit_program},       {14, C::choose_guide},      {15, C::choose_customer},
        {16, C::choose_warehouse},   {17, C::choose_clerk},      {18, C::toggle_object_panel},
    };
    for (const auto& [number, command] : buttons) EXPECT_EQ(till::picture_button_command(number), command) << number;
    // Numbers just outside the range, 0 and 19, map to no command.
    EXPECT_EQ(till::picture_button_command(0), std::nullopt);
    EXPECT_EQ(till::picture_button_command(19), std::nullopt);

    // Each menu item does what its shortcut does; 打印设置 and Shift+F2 are one
    // command, so both pass the administrator's check.
    const std::pair<const char*, const char*> items[] = {
        {"打印明细", "Shift+F1"}, {"打印设置", "Shift+F2"}, {"客显设置", "Shift+F3"}, {"界面颜色", "Shift+F4"},
        {"修改密码", "Shift+F5"}, {"补打小票", "Shift+F6"}, {"兑换赠品", "Shift+F7"}, {"销售退货", "F3"},
        {"销售入款", "Ctrl+F5"},  {"销售出款", "Ctrl+F3"},  {"编辑商品", "F8"},       {"关于软件", "Shift+F8"},
    };
    // A shortcut string such as "Shift+F2" must exactly equal some case's `what`. The ASSERT stops
    // the test if a label is missing. The menu item must then give the same command as that key,
    // so 打印设置 reaches pos_settings like Shift+F2.
    for (const auto& [item, shortcut] : items) {
        const KeyCase* key = nullptr;
        for (const KeyCase& c : key_cases)
            if (std::string(c.what) == shortcut) key = &c;
        ASSERT_NE(key, nullptr) << shortcut;
        EXPECT_EQ(till::menu_command(item), key->command) << item;
    }
    EXPECT_EQ(till::menu_command("退出系统"), C::exit_program);
    // Both the empty name and "打印" give nothing. "打印" begins both 打印明细 and 打印设置, so a partial name
    // finds neither of them.
    EXPECT_EQ(till::menu_command(""), std::nullopt);
    EXPECT_EQ(till::menu_command("打印"), std::nullopt);
}

} // namespace
