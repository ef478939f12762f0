/*
 * Wraps the platform prompter for the sales windows: a text prompt that falls back to its initial
 * text, and the pick-list settings command. edit_setup_items_as_admin checks the role, runs the
 * editor, then refills the combo from the database and restores the selection by position.
 */
#include "saleslib/core/prompts.h"

#include "common/messages.h"
#include "common/role.h"
#include "platform/db/database.h"
#include "platform/ui/core/prompter.h"

namespace saleslib {

std::string ask_input_text(const std::string& prompt, const std::string& initial) {
    const std::optional<std::string> typed = platform::ui::prompter().input_text(prompt, "请输入", initial, false);
    // A cancelled prompt gives no value, so the initial text comes back unchanged.
    return typed ? *typed : initial;
}

void call_setup_items_command(platform::db::Database& db, const std::string& type) {
    // The command works on the window's own connection, handed on by its handle.
    platform::ui::prompter().pick("调用设置", {platform::db::publish_connection(db), type, ""});
}

bool edit_setup_items_as_admin(platform::db::Database& db, PickListCombo& combo, const std::string& type,
                               const std::function<void(const std::string& type)>& edit_items) {
    if (common::current_user_role(db, true) != "管理员") {
        common::show_message(admin_only_text);
        return false;
    }
    if (edit_items) edit_items(type);
    else call_setup_items_command(db, type);
    // The position is kept, not the item: after the refill, index 2 selects whatever item now sits
    // third, and an index past the new end clears the selection.
    const int selected = combo.selected;
    common::fill_pick_list_combo(db, combo.items, type);
    if (selected >= 0 && selected < static_cast<int>(combo.items.size())) {
        combo.selected = selected;
        combo.text = combo.items[selected].text;
    } else {
        combo.selected = -1;
    }
    return true;
}

} // namespace saleslib
