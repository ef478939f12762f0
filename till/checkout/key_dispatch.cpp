/*
 * Maps till keys, picture buttons and menu items to TillCommand values, and handles Enter in the
 * goods-code and object boxes. route_key chooses a binding table by the exact modifier value, and
 * dispatch_key runs the command it finds through the caller's runner. The pass-on flag goes back
 * to the caller. Picture buttons and menu items only look up a command, and the caller runs it.
 * The customer, clerk and guide boxes send the typed text to the smart object picker and write its
 * reply back into the screen.
 */
#include "till/checkout/key_dispatch.h"

#include "common/data_access.h"
#include "platform/db/database.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/goods_entry.h"
#include "till/checkout/sale_screen.h"

#include <utility>

namespace till {

namespace {

using C = TillCommand;

// pass_on is what dispatch_key returns: true lets the key go on to the control, false consumes it.
struct KeyBinding {
    int key;
    C command;
    bool pass_on;
};

// The cashier's everyday keys. Those whose character would land in the box
// (+, -, *, /) and Delete, which would delete a character, are consumed.
constexpr KeyBinding plain_keys[] = {
    {vk::f(1), C::toggle_object_panel, true},
    {vk::f(2), C::focus_member_box, true},
    {vk::f(3), C::sales_return, true},
    {vk::f(4), C::lock_till, true},
    {vk::f(5), C::pay, false},
    {vk::numpad_add, C::pay, false},
    {vk::f(6), C::open_drawer, false},
    {vk::minus, C::open_drawer, false},
    {vk::f(7), C::show_clerk_box, true},
    {vk::f(8), C::edit_line_record, true},
    {vk::f(9), C::focus_goods_code, true},
    {vk::f(10), C::choose_warehouse, true},
    {vk::f(11), C::show_guide_box, true},
    {vk::f(12), C::show_customer_box, true},
    {vk::numpad_multiply, C::focus_quantity_box, false},
    {vk::slash, C::edit_line, false},
    {vk::page_up, C::park_sale, true},
    {vk::page_down, C::resume_held_sale, true},
    {vk::end, C::clear_sale, true},
    {vk::home, C::hand_over_shift, true},
    {vk::up, C::previous_line, true},
    {vk::down, C::next_line, true},
    {vk::insert, C::edit_line_note, true},
    {vk::del, C::delete_line, false},
    {vk::escape, C::exit_program, true},
};

// Used only when the modifier equals modifier_shift exactly.
constexpr KeyBinding shift_keys[] = {
    {vk::f(1), C::cashier_details, true}, {vk::f(2), C::pos_settings, true},    {vk::f(3), C::device_settings, true},
    {vk::f(4), C::window_colour, true},   {vk::f(5), C::change_password, true}, {vk::f(6), C::reprint_receipt, true},
    {vk::f(7), C::gift_redemption, true}, {vk::f(8), C::about_box, true},
};

// Used only when the modifier equals modifier_ctrl exactly; F4 here removes the member, while
// plain F4 locks the till.
constexpr KeyBinding ctrl_keys[] = {
    {vk::f(1), C::toggle_button_panel, true}, {vk::f(2), C::choose_member, true},
    {vk::f(3), C::cash_out_message, true},    {vk::f(4), C::remove_member, true},
    {vk::f(5), C::cash_in_message, true},     {vk::f(7), C::choose_clerk, true},
    {vk::f(11), C::choose_guide, true},       {vk::f(12), C::choose_customer, true},
    {vk::letter_m, C::minimise, true},
};

// Linear scan in which the first matching key wins; a key that is not in the table gets a
// value-initialised KeyRoute.
template <std::size_t N> KeyRoute find_key(const KeyBinding (&table)[N], int key) {
    for (const KeyBinding& binding : table)
        if (binding.key == key) return {binding.command, binding.pass_on};
    return {};
}

// Button numbers reuse the key commands, so button 7 opens the drawer just as F6 and minus do.
constexpr std::pair<int, C> picture_buttons[] = {
    {1, C::toggle_button_panel}, {2, C::focus_quantity_box}, {3, C::edit_line},
    {4, C::park_sale},           {5, C::choose_member},      {6, C::pay},
    {7, C::open_drawer},         {8, C::delete_line},        {9, C::clear_sale},
    {10, C::resume_held_sale},   {11, C::hand_over_shift},   {12, C::lock_till},
    {13, C::exit_program},       {14, C::choose_guide},      {15, C::choose_customer},
    {16, C::choose_warehouse},   {17, C::choose_clerk},      {18, C::toggle_object_panel},
};

// Matched by exact item text; several items reach the same commands as the Shift+F keys.
constexpr std::pair<std::string_view, C> menu_items[] = {
    {"打印明细", C::cashier_details},  {"打印设置", C::pos_settings},     {"客显设置", C::device_settings},
    {"界面颜色", C::window_colour},    {"修改密码", C::change_password},  {"补打小票", C::reprint_receipt},
    {"兑换赠品", C::gift_redemption},  {"销售退货", C::sales_return},     {"销售入款", C::cash_in_message},
    {"销售出款", C::cash_out_message}, {"编辑商品", C::edit_line_record}, {"关于软件", C::about_box},
    {"退出系统", C::exit_program},
};

// Published through key_controls; it tells the window which control name feeds which key handler.
const KeyControl key_control_table[] = {
    {"销售商品列表框1", KeySource::sale_grid}, {"销售商品列表框2", KeySource::dispatch_only},
    {"赠品列表框1", KeySource::dispatch_only}, {"赠品领取列表框1", KeySource::dispatch_only},
    {"分仓", KeySource::dispatch_only},        {"标签3", KeySource::dispatch_only},
    {"商品编码", KeySource::goods_code},       {"会员名称", KeySource::member_box},
    {"商品数量", KeySource::quantity_box},     {"客户名称", KeySource::customer_box},
    {"营业员", KeySource::clerk_box},          {"业务员", KeySource::guide_box},
};

// Enter in an object box: the smart object input for what was typed.
std::string smart_object_reply(platform::db::Database& db, const std::string& object, const std::string& typed) {
    // The picker gets the published connection, the object kind and the typed text, and returns
    // its reply as a string.
    return platform::ui::prompter().pick("智能对象输入", {platform::db::publish_connection(db), object, typed});
}

} // namespace

const std::span<const KeyControl> key_controls = key_control_table;

// A modifier value equal to neither constant, such as a combined one, falls through to the
// plain-key table.
KeyRoute route_key(int key, int modifier) {
    if (modifier == modifier_shift) return find_key(shift_keys, key);
    if (modifier == modifier_ctrl) return find_key(ctrl_keys, key);
    return find_key(plain_keys, key);
}

bool dispatch_key(int key, int modifier, const CommandRunner& run) {
    const KeyRoute route = route_key(key, modifier);
    // The command runs only when one was found and a runner was given; pass_on is returned either
    // way.
    if (route.command != C::none && run) run(route.command);
    return route.pass_on;
}

// nullopt for a button number that is not in the table.
std::optional<TillCommand> picture_button_command(int number) {
    for (const auto& [button, command] : picture_buttons)
        if (button == number) return command;
    return std::nullopt;
}

// nullopt for an unknown item text.
std::optional<TillCommand> menu_command(std::string_view item) {
    for (const auto& [name, command] : menu_items)
        if (name == item) return command;
    return std::nullopt;
}

bool on_goods_code_key(SaleScreen& screen, platform::db::Database& db, int key, int modifier,
                       const std::function<bool(int key, int modifier)>& dispatch) {
    // Enter is always taken here to enter the goods; it never reaches the key tables.
    if (key == vk::enter) {
        enter_goods(screen, db);
        return true;
    }
    // With no dispatcher, other keys also return true.
    return dispatch ? dispatch(key, modifier) : true;
}

void enter_customer_box(SaleScreen& screen, platform::db::Database& db) {
    // An empty box opens no picker and leaves the fields unchanged.
    if (screen.客户名称.empty()) return;
    // Only the customer reply fills a number as well as a name; the clerk and guide boxes pass
    // nullptr and keep just the name.
    common::apply_picker_reply(smart_object_reply(db, "客户", screen.客户名称), &screen.客户编号, &screen.客户名称);
}

void enter_clerk_box(SaleScreen& screen, platform::db::Database& db) {
    if (screen.营业员.empty()) return;
    common::apply_picker_reply(smart_object_reply(db, "员工", screen.营业员), nullptr, &screen.营业员);
}

void enter_guide_box(SaleScreen& screen, platform::db::Database& db) {
    if (screen.业务员.empty()) return;
    common::apply_picker_reply(smart_object_reply(db, "业务员", screen.业务员), nullptr, &screen.业务员);
}

} // namespace till
