// The text prompt of the sales windows and the pick lists only
// administrators may change.
#pragma once

#include "common/choosers.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::db { class Database; }

namespace saleslib {

// The input box titled "请输入": OK gives what was typed, Cancel the
// initial text.
std::string ask_input_text(const std::string& prompt, const std::string& initial = "");

inline constexpr const char* admin_only_text = "只有管理员角色才能设置此项目！";

// A pick list of setup_sz items of `type` as a drop-down list shows it.
struct PickListCombo {
    std::vector<common::PickListItem> items;
    int selected = -1;
    std::string text;
};

// The maker's pick-list settings command 调用设置 on the items of `type`,
// over the connection of `db`.
void call_setup_items_command(platform::db::Database& db, const std::string& type);

// Lets an administrator (role 管理员, read from the database) edit the items
// of `type` through `edit_items` (the settings command when none is given),
// then refills the list, keeping the selected position and showing that
// item's text. Anyone else gets the notice and the list stays as it is.
// False when nothing was edited.
bool edit_setup_items_as_admin(platform::db::Database& db, PickListCombo& combo, const std::string& type,
                               const std::function<void(const std::string& type)>& edit_items = {});

} // namespace saleslib
