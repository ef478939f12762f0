// The two dialogs of descriptive items: 新建描述项目, which creates or edits
// one descriptive item (xm) of a record, and the item-type dialog, which
// keeps the pick lists of item names (setup_sz types ending in 描述项目).
// Both are thin over the routines of descriptive_items.h.
#pragma once

#include "saleslib/core/descriptive_items.h"
#include "saleslib/core/ui/sales_window_frame.h"

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::ui {
class ListModel;
class ListView;
} // namespace platform::ui

namespace saleslib {

// The item-type dialog: the type combo 组合框 (every type of setup_sz),
// the grid 框 of the chosen type's items (项目, 项目编号), and the buttons
// 超级按钮1 new type, 超级按钮4 new item, 超级按钮6 rename, 超级按钮7 delete.
class ItemTypeDialog : public SalesWindowFrame {
    Q_OBJECT
public:
    static constexpr int design_width = 460;
    static constexpr int design_height = 420;

    explicit ItemTypeDialog(platform::db::Database& db, QWidget* parent = nullptr);

    const std::string& type() const { return type_; }
    QComboBox* typeBox() const { return 组合框; }
    platform::ui::ListView* grid() const { return 框; }

    // The type typed or chosen in the combo (with 描述项目 appended) becomes
    // the dialog's type; its items are shown.
    void chooseType();
    void newType();
    void newItem();
    void renameItem();
    void deleteItem();

protected:
    void skinLaidOut(const platform::ui::SkinGeometry& geometry) override;

private:
    void showType(const std::string& type);
    void reload();

    std::string type_;
    QComboBox* 组合框 = nullptr;
    platform::ui::ListView* 框 = nullptr;
    QPushButton* 超级按钮1 = nullptr;
    QPushButton* 超级按钮4 = nullptr;
    QPushButton* 超级按钮6 = nullptr;
    QPushButton* 超级按钮7 = nullptr;
    QLabel* notes_ = nullptr;
};

// The list of a record's descriptive items that the dialog refreshes when it
// closes: shown as icons (one item per row, picture 0) or as a report (the
// rows of xm as the loader gives them).
struct DescriptiveItemList {
    platform::ui::ListModel* list = nullptr;
    bool icon_view = true;
};

// 新建描述项目 (编辑描述项目 when editing): 索引 shows type:record number, the
// item combo 项目框 with 按钮1 (the item-type dialog), the free text 项目,
// 按钮2 saves, 按钮3 starts another new item.
class DescriptiveItemDialog : public SalesWindowFrame {
    Q_OBJECT
public:
    static constexpr int design_width = 480;
    static constexpr int design_height = 300;

    DescriptiveItemDialog(platform::db::Database& db, const std::string& record_kind, const std::string& record_number,
                          const std::string& item_id, DescriptiveItemList caller_list, DescriptiveItemMode mode,
                          QWidget* parent = nullptr);

    DescriptiveItemMode mode() const { return mode_; }
    const std::string& itemType() const { return type_; }
    QComboBox* itemBox() const { return 项目框; }
    QLineEdit* contentBox() const { return 项目; }

    void save();
    void startNewItem();
    void editItemTypes();

    // Closing refreshes the caller's list.
    void done(int result) override;

private:
    void fillItems();

    std::string type_;
    std::string record_number_;
    std::string item_id_;
    DescriptiveItemList caller_list_;
    DescriptiveItemMode mode_;
    QLineEdit* 索引 = nullptr;
    QComboBox* 项目框 = nullptr;
    QLineEdit* 项目 = nullptr;
    QPushButton* 按钮1 = nullptr;
    QPushButton* 按钮2 = nullptr;
    QPushButton* 按钮3 = nullptr;
};

// Opens the dialog modally for the record (item type := record kind +
// 描述项目); create makes a new one, edit changes the xm row `item_id`.
void open_descriptive_item_dialog(platform::db::Database& db, const std::string& record_kind,
                                  const std::string& record_number, const std::string& item_id,
                                  DescriptiveItemList caller_list, DescriptiveItemMode mode);
void open_item_type_dialog(platform::db::Database& db);

inline constexpr const char* descriptive_item_hint =
    "用户可将描述字段自行定义给不同的记录，如某个“联系人”的描述可以加入“父母住址”“喜爱的明星”“退伍日期”等专主属于这个联系人的特殊描述项目。";
inline constexpr const char* item_type_note =
    "*如果新建项目类型直接输入内容并按[新建项目类型],如创建一个“重要程度”，并且可以建立重要程度分别为“重要”/“普通”的项目。";
inline constexpr const char* item_type_warning =
    "注意：当设置项一旦启用，不要再修改基本的分类设置，否则将影响历史数据的准确性";

} // namespace saleslib
