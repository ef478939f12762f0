/*
 * Builds the two descriptive-item dialogs. The item-type dialog lists the setup_sz types whose
 * name ends with the item-type suffix, and it adds, renames and deletes the items of the chosen
 * type. The other dialog saves one xm item of a record. Each button calls a routine of
 * descriptive_items.h and then reloads its grid or combo from the database. The item dialog can
 * open the type dialog modally and refills its combo when that closes, and when it closes itself
 * it reloads the caller's list of the record's items. The open_ functions run either dialog
 * modally, centred on screen, over the active modal widget or window.
 */
#include "saleslib/core/ui/descriptive_item_windows.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"
#include "saleslib/core/descriptive_items.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

using platform::db::Database;

using platform::ui::qt_text;

// Captions are UTF-8 literals, converted here so callers can pass the Chinese text directly.
QPushButton* make_button(QWidget* parent, const char* name, const char* caption, QRect where) {
    return platform::ui::make_button(parent, name, QString::fromUtf8(caption), where);
}

// Labels get no extra style; wrap lets the long hint and note texts break over several lines.
QLabel* make_label(QWidget* parent, const QString& text, QRect where, bool wrap = false) {
    return platform::ui::make_label(parent, text, where, {}, wrap);
}

// Accepts only a non-empty run of at most 18 decimal digits: "1234" passes, but "", "12a" and any
// 19-digit string fail. Eighteen digits always fit a signed 64-bit number, and a text that passes
// holds nothing but digits when it goes into the xm query.
bool is_record_id(const std::string& text) {
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Prefers the active modal widget so a dialog opened from another dialog stacks over it; with none
// it falls back to the active window, which may be null.
QWidget* current_owner() {
    QWidget* owner = QApplication::activeModalWidget();
    return owner ? owner : QApplication::activeWindow();
}

} // namespace

// ---- item types --------------------------------------------------------------

ItemTypeDialog::ItemTypeDialog(Database& db, QWidget* parent) : SalesWindowFrame(db, QString(), parent) {
    resize(design_width, design_height);
    QWidget* panel = background();
    // The combo and button widths come from the design width; the grid, item buttons and notes are
    // placed by skinLaidOut instead.
    const int inner = design_width - 20;

    组合框 = new QComboBox(panel);
    组合框->setObjectName(QStringLiteral("组合框"));
    // Editable so a new type name can be typed and then created with 超级按钮1.
    组合框->setEditable(true);
    组合框->setGeometry(8, 8, inner - 130, 24);
    超级按钮1 = make_button(panel, "超级按钮1", "新建项目类型", QRect(inner - 114, 8, 114, 24));

    框 = new platform::ui::ListView(panel, platform::ui::ListView::Look::Grid);
    框->setObjectName(QStringLiteral("框"));
    框->list().add_column({"*", platform::ui::Alignment::Left, 20});
    框->list().add_column({"项目", platform::ui::Alignment::Left, 180});
    框->list().add_column({"项目编号", platform::ui::Alignment::Left, 180});

    // Empty rectangles: skinLaidOut sets the real geometry from the skin's background size.
    超级按钮4 = make_button(panel, "超级按钮4", "新增项目", QRect());
    超级按钮6 = make_button(panel, "超级按钮6", "修改项目", QRect());
    超级按钮7 = make_button(panel, "超级按钮7", "删除项目", QRect());
    notes_ = make_label(panel,
                        QString::fromUtf8(item_type_note) + QStringLiteral("\n") + QString::fromUtf8(item_type_warning),
                        QRect(), true);

    connect(超级按钮1, &QPushButton::clicked, this, &ItemTypeDialog::newType);
    connect(超级按钮4, &QPushButton::clicked, this, &ItemTypeDialog::newItem);
    connect(超级按钮6, &QPushButton::clicked, this, &ItemTypeDialog::renameItem);
    connect(超级按钮7, &QPushButton::clicked, this, &ItemTypeDialog::deleteItem);
    connect(组合框, &QComboBox::activated, this, [this](int) { chooseType(); });

    // Only the descriptive item types: the other pick lists of setup_sz are
    // changed by administrators through their own windows.
    platform::db::RecordSet types = db.query("select distinct [类型] from setup_sz where [类型] like " +
                                             db.literal("%" + platform::db::escape_like(item_type_suffix)) +
                                             platform::db::like_escape_clause(db.engine()) + " order by [类型]");
    // Each distinct type becomes one combo entry in the query's order; the suffix is escaped for
    // LIKE, so any wildcard character in it is matched literally.
    for (bool more = types.first(); more; more = types.next()) 组合框->addItem(qt_text(types.text("类型")));
    // With no types yet, type_ stays empty and the three item buttons only show choose_type_text
    // until a type is chosen or created.
    if (组合框->count() > 0) {
        组合框->setCurrentIndex(0);
        showType(组合框->currentText().toStdString());
    }
    // Called last so skinLaidOut finds every widget already made.
    layoutSkin();
}

void ItemTypeDialog::skinLaidOut(const platform::ui::SkinGeometry& geometry) {
    const int width = geometry.background.width;
    const int height = geometry.background.height;
    // Does nothing until the grid exists, so a layout pass that comes before the constructor has
    // made the widgets is ignored.
    if (!框) return;
    // The grid runs from y 40 to 110 above the bottom. For example, a background 400 high gives a
    // grid 250 high ending at 290, buttons at 298 and notes from 328 to 396.
    框->setGeometry(8, 40, width - 16, height - 40 - 110);
    const int buttons_top = height - 102;
    超级按钮4->setGeometry(8, buttons_top, 100, 24);
    超级按钮6->setGeometry(116, buttons_top, 100, 24);
    超级按钮7->setGeometry(224, buttons_top, 100, 24);
    notes_->setGeometry(8, buttons_top + 30, width - 16, 68);
}

// Every change of type goes through here, so the title and the grid always match type_.
void ItemTypeDialog::showType(const std::string& type) {
    type_ = type;
    setTitle(qt_text(type));
    reload();
}

void ItemTypeDialog::reload() {
    // The grid's designed columns; the loader fills them by title and keeps
    // each row's [ID] as its item number.
    load_grid_from_sql_basic(database(), 框->list(),
                             "select * from setup_sz where " + common::sql_eq(database(), "类型", type_));
}

// An empty combo text keeps the current type; otherwise the text goes through item_type_name, the
// same form newType uses, before it becomes type_.
void ItemTypeDialog::chooseType() {
    const std::string typed = 组合框->currentText().toStdString();
    if (typed.empty()) return;
    showType(item_type_name(typed));
}

void ItemTypeDialog::newType() {
    const std::string typed = 组合框->currentText().toStdString();
    // When create_item_type returns false, the combo and the shown type stay as they were.
    if (!create_item_type(database(), typed)) return;
    const std::string type = item_type_name(typed);
    // Adds the type only if it is missing, then selects it; findText after the add always finds
    // it.
    if (组合框->findText(qt_text(type)) < 0) 组合框->addItem(qt_text(type));
    组合框->setCurrentIndex(组合框->findText(qt_text(type)));
    showType(type);
}

void ItemTypeDialog::newItem() {
    if (type_.empty()) {
        common::show_message(choose_type_text);
        return;
    }
    // An empty reply, whether cancelled or blank, adds nothing.
    const std::string name = ask_input_text("请输入新增的[" + type_ + "]项目：");
    if (name.empty()) return;
    // The grid is reloaded only when the add succeeds; the last argument is one more than the rows
    // shown, e.g. 4 with three items.
    if (add_type_item(database(), type_, name, 框->list().row_count() + 1)) reload();
}

void ItemTypeDialog::renameItem() {
    const platform::ui::ListModel& grid = 框->list();
    const int row = grid.current_row();
    // No current row (-1), or an index past the grid, gets the same prompt as a missing type.
    if (type_.empty() || row < 0 || row >= grid.row_count()) {
        common::show_message(choose_type_text);
        return;
    }
    const std::string old_name = grid.cell(row, "项目");
    const std::string new_name = ask_input_text("请编辑[" + old_name + "]项目", old_name);
    if (new_name.empty()) return;
    // The row's item number, the [ID] the loader kept, is passed as text; row_count()+1 is passed
    // as in newItem.
    if (rename_type_item(database(), type_, std::to_string(grid.item(row)), old_name, new_name, grid.row_count() + 1))
        reload();
}

void ItemTypeDialog::deleteItem() {
    const platform::ui::ListModel& grid = 框->list();
    const int row = grid.current_row();
    if (type_.empty() || row < 0 || row >= grid.row_count()) {
        common::show_message(choose_type_text);
        return;
    }
    // Deletion goes by the row's 项目 text, not by its item number.
    if (delete_type_item(database(), type_, grid.cell(row, "项目"))) reload();
}

// ---- one descriptive item ------------------------------------------------------

DescriptiveItemDialog::DescriptiveItemDialog(Database& db, const std::string& record_kind,
                                             const std::string& record_number, const std::string& item_id,
                                             DescriptiveItemList caller_list, DescriptiveItemMode mode, QWidget* parent)
    : SalesWindowFrame(db, QStringLiteral("新建描述项目"), parent), type_(record_kind + item_type_suffix),
      record_number_(record_number), item_id_(item_id), caller_list_(caller_list), mode_(mode) {
    // type_ was set to record_kind plus item_type_suffix, so each kind of record has its own list
    // of item names.
    resize(design_width, design_height);
    QWidget* panel = background();
    const int inner = design_width - 20;

    make_label(panel, QString::fromUtf8(descriptive_item_hint), QRect(8, 6, inner - 8, 52), true);
    make_label(panel, QStringLiteral("编号*"), QRect(8, 68, 80, 24));
    索引 = new QLineEdit(panel);
    索引->setObjectName(QStringLiteral("索引"));
    // Read-only: it only shows the type:record number text set at the end of the constructor.
    索引->setReadOnly(true);
    索引->setGeometry(92, 68, inner - 92, 24);

    make_label(panel, QStringLiteral("描述项目*"), QRect(8, 102, 80, 24));
    项目框 = new QComboBox(panel);
    项目框->setObjectName(QStringLiteral("项目框"));
    项目框->setEditable(true);
    项目框->setGeometry(92, 102, inner - 92 - 88, 24);
    按钮1 = make_button(panel, "按钮1", "项目类型", QRect(inner - 80, 102, 80, 24));

    make_label(panel, QStringLiteral("项目内容"), QRect(8, 136, 80, 24));
    项目 = new QLineEdit(panel);
    项目->setObjectName(QStringLiteral("项目"));
    项目->setGeometry(92, 136, inner - 92, 24);

    按钮2 = make_button(panel, "按钮2", "保存", QRect(inner - 176, 182, 84, 26));
    按钮3 = make_button(panel, "按钮3", "新建", QRect(inner - 84, 182, 84, 26));

    connect(按钮1, &QPushButton::clicked, this, &DescriptiveItemDialog::editItemTypes);
    connect(按钮2, &QPushButton::clicked, this, &DescriptiveItemDialog::save);
    connect(按钮3, &QPushButton::clicked, this, &DescriptiveItemDialog::startNewItem);

    // Filled before the edit-mode load, so the stored 项目 replaces the default first entry instead
    // of being overwritten by it.
    fillItems();
    if (mode_ == DescriptiveItemMode::edit) {
        setTitle(QStringLiteral("编辑描述项目"));
        // An item_id that is not all digits loads nothing, as does a missing row; the first item
        // and empty content stay.
        if (is_record_id(item_id_)) {
            platform::db::RecordSet row = db.query("select * from xm where " + common::sql_eq(db, "ID", item_id_));
            if (row.first()) {
                项目框->setCurrentText(qt_text(row.text("项目")));
                项目->setText(qt_text(row.text("项目内容")));
            }
        }
    }
    索引->setText(qt_text(type_ + ":" + record_number_));
    layoutSkin();
}

void DescriptiveItemDialog::fillItems() {
    std::vector<common::PickListItem> items;
    common::fill_pick_list_combo(database(), items, type_);
    项目框->clear();
    // Each pick-list id is kept as item data, though save passes the combo text.
    for (const common::PickListItem& item : items) 项目框->addItem(qt_text(item.text), QVariant::fromValue(item.id));
    if (项目框->count() > 0) 项目框->setCurrentIndex(0);
}

// The dialog stays open after saving; mode_, the type, the record number and item_id_ go along
// with the combo text and the content.
void DescriptiveItemDialog::save() {
    save_descriptive_item(database(), mode_, type_, record_number_, item_id_, 项目框->currentText().toStdString(),
                          项目->text().toStdString());
}

void DescriptiveItemDialog::startNewItem() {
    // Keeps the chosen item name and item_id_; only the content is cleared, and the next save is
    // made in create mode.
    mode_ = DescriptiveItemMode::create;
    项目->clear();
}

void DescriptiveItemDialog::editItemTypes() {
    ItemTypeDialog types(database(), this);
    platform::ui::centre_on_screen(&types);
    platform::ui::show_modal(types);
    // Refilled after the modal type dialog closes so names added there appear; the selection goes
    // back to the first item.
    fillItems();
}

// Runs for every way of closing, cancel included, so the caller's list is always reloaded from xm.
void DescriptiveItemDialog::done(int result) {
    if (caller_list_.list) {
        const std::string statement = "select * from xm where " + common::sql_eq(database(), "项目类型", type_) +
                                      " and " + common::sql_eq(database(), "索引编号", record_number_);
        // The icon view shows one entry per xm row from its 项目 column with picture 0; otherwise
        // the grid takes the rows by column title.
        if (caller_list_.icon_view) fill_item_list(database(), *caller_list_.list, statement, "项目", 0);
        else load_grid_from_sql_basic(database(), *caller_list_.list, statement);
    }
    // The base done comes last, so the list is refreshed before the base class closes the dialog.
    SalesWindowFrame::done(result);
}

void open_descriptive_item_dialog(Database& db, const std::string& record_kind, const std::string& record_number,
                                  const std::string& item_id, DescriptiveItemList caller_list,
                                  DescriptiveItemMode mode) {
    // The dialog lives on the stack and is destroyed once show_modal returns.
    DescriptiveItemDialog dialog(db, record_kind, record_number, item_id, caller_list, mode, current_owner());
    platform::ui::centre_on_screen(&dialog);
    platform::ui::show_modal(dialog);
}

void open_item_type_dialog(Database& db) {
    ItemTypeDialog dialog(db, current_owner());
    platform::ui::centre_on_screen(&dialog);
    platform::ui::show_modal(dialog);
}

} // namespace saleslib
