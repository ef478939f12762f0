// Our stand-in for the maker's pick-list settings command, as the sales
// windows call it through prompter().pick:
//
//   调用设置   (handle, item type, "")   the items of one setup_sz type; always ""
//
// The window lists the items ([项目]) of the type and adds, renames and
// deletes them; an item name stays unique within its type. The caller
// checks who may change the list before it calls, and refills its own
// drop-down list afterwards.
#pragma once

#include "platform/ui/skinned_dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui {
class ListView;
class PictureButton;
} // namespace platform::ui

namespace platform::maker {

struct SetupItem {
    std::int64_t id = 0; // [ID]
    std::string name;    // [项目]
};

// The items of the type, in [ID] order.
std::vector<SetupItem> setup_items(platform::db::Database& db, const std::string& type);

inline constexpr const char* setup_item_exists_text = "该项目已存在，请重新输入！";
inline constexpr const char* setup_item_delete_question = "确定要删除所选项目吗？";
inline constexpr const char* setup_item_failed_text = "项目保存失败！";

// Each refuses an empty name and a name the type already has (with the
// message above) and says when the write failed; true when the list changed.
bool add_setup_item(platform::db::Database& db, const std::string& type, const std::string& name);
bool rename_setup_item(platform::db::Database& db, const std::string& type, std::int64_t id, const std::string& name);
bool delete_setup_item(platform::db::Database& db, std::int64_t id);

class SetupItemsWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 360;
    static constexpr int design_height = 380;

    // Works on `db`, which must outlive the window.
    SetupItemsWindow(platform::db::Database& db, const std::string& type, QWidget* parent = nullptr);

    platform::ui::ListView* list() const { return 项目列表; }
    // Asks for a name and adds it.
    void addItem();
    // Asks for the current item's new name and renames it.
    void renameItem();
    // Asks, then deletes the current item.
    void deleteItem();
    // Shows the type's items again.
    void reload();

private:
    std::int64_t currentId() const;

    platform::db::Database& db_;
    std::string type_;
    platform::ui::ListView* 项目列表;
    platform::ui::PictureButton* 新增按钮;
    platform::ui::PictureButton* 修改按钮;
    platform::ui::PictureButton* 删除按钮;
    platform::ui::PictureButton* 关闭按钮;
};

// Registers 调用设置 with the Qt prompter's picker registry.
void register_setup_items_command();

} // namespace platform::maker
