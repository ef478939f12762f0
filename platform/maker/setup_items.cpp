/*
 * Keeps the pick-list items of one setup_sz type and shows them in a modal window opened by the
 * 调用设置 picker. The free functions read, add, rename and delete rows. Adding and renaming share
 * acceptable_name: it trims the typed name, drops a blank one without a message, and refuses a
 * name the type already has. Every write goes through written, which reports a failed execute.
 * SetupItemsWindow calls these functions from its buttons and from row activation, and reload then
 * refills the list, keeping the selection on the same [ID] while that row still exists.
 */
#include "platform/maker/setup_items.h"

#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_prompter.h"

#include <QApplication>
#include <QLabel>

#include <optional>

namespace platform::maker {

namespace {

using platform::db::Database;
using platform::ui::MessageIcon;

void tell(const std::string& text, MessageIcon icon = MessageIcon::Information) {
    platform::ui::prompter().message(text, "提示", icon, true);
}

// Any row of the type with exactly this name counts as taken unless its [ID] equals `other_than`.
// Adding passes 0. Renaming passes the row's own id, so a row keeping its own name does not clash
// with itself.
bool name_taken(Database& db, const std::string& type, const std::string& name, std::int64_t other_than) {
    platform::db::RecordSet rows =
        db.query("select [ID] from [setup_sz] where [类型]=" + db.literal(type) + " and [项目]=" + db.literal(name));
    // Every matching row is checked, so a second row of the same name and another id is still
    // found after the renamed row itself.
    for (bool more = rows.first(); more; more = rows.next())
        if (platform::text::to_integer(rows.text("ID")) != other_than) return true;
    return false;
}

// The checks every new name passes; the name trimmed, or nullopt after the
// refusal was shown.
std::optional<std::string> acceptable_name(Database& db, const std::string& type, const std::string& typed,
                                           std::int64_t other_than) {
    // Trimming first makes " 红色 " and "红色" the same name for the duplicate check and for what is
    // stored; an all-space entry returns nullopt without showing anything.
    const std::string name = platform::text::trim(typed);
    if (name.empty()) return std::nullopt;
    if (name_taken(db, type, name, other_than)) {
        tell(setup_item_exists_text);
        return std::nullopt;
    }
    return name;
}

// Callers reload only on true, so a failed write leaves the list as it was, after the error
// message.
bool written(Database& db, const std::string& statement) {
    if (db.execute(statement)) return true;
    tell(setup_item_failed_text, MessageIcon::Error);
    return false;
}

} // namespace

// [ID] arrives as text and is parsed with to_integer; [项目] is kept as stored.
std::vector<SetupItem> setup_items(Database& db, const std::string& type) {
    std::vector<SetupItem> items;
    platform::db::RecordSet rows =
        db.query("select [ID],[项目] from [setup_sz] where [类型]=" + db.literal(type) + " order by [ID]");
    for (bool more = rows.first(); more; more = rows.next())
        items.push_back({platform::text::to_integer(rows.text("ID")), rows.text("项目")});
    return items;
}

bool add_setup_item(Database& db, const std::string& type, const std::string& typed) {
    const std::optional<std::string> name = acceptable_name(db, type, typed, 0);
    if (!name) return false;
    // A new row stores empty texts for [拼音], [五笔] and [项目编号]; only the type and the trimmed name
    // are filled.
    return written(db, "insert into [setup_sz] ([类型],[项目],[拼音],[五笔],[项目编号]) values (" + db.literal(type) +
                           "," + db.literal(*name) + ",'','','')");
}

bool rename_setup_item(Database& db, const std::string& type, std::int64_t id, const std::string& typed) {
    // A non-positive id means no row is selected (currentId returns 0), so nothing is asked or
    // written.
    if (id <= 0) return false;
    const std::optional<std::string> name = acceptable_name(db, type, typed, id);
    if (!name) return false;
    // The update matches both [ID] and [类型], so only a row of this window's type is renamed.
    return written(db, "update [setup_sz] set [项目]=" + db.literal(*name) +
                           " where [ID]=" + db.literal(std::to_string(id)) + " and [类型]=" + db.literal(type));
}

bool delete_setup_item(Database& db, std::int64_t id) {
    if (id <= 0) return false;
    // The row is found by [ID] alone.
    return written(db, "delete from [setup_sz] where [ID]=" + db.literal(std::to_string(id)));
}

SetupItemsWindow::SetupItemsWindow(Database& db, const std::string& type, QWidget* parent)
    : SkinnedDialog(parent,
                    platform::ui::layout_skin(design_width, design_height, platform::ui::standard_skin_design())),
      db_(db), type_(type) {
    setTitle(QString::fromStdString(type) + QStringLiteral("设置"));
    resize(design_width, design_height);
    QWidget* panel = background();
    // The list fills the panel down to 84 pixels above the bottom (y 8, height 288, so it ends at
    // 296). The buttons sit at y 306, 74 wide and 82 apart from x 8: at 8, 90, 172 and 254.
    const int inner_width = design_width - 16;

    项目列表 = new platform::ui::ListView(panel);
    项目列表->setObjectName(QStringLiteral("项目列表"));
    项目列表->setGeometry(8, 8, inner_width - 8, design_height - 8 - 84);
    // Activating a row renames the current item, just as the 修改 button does.
    connect(项目列表, &platform::ui::ListView::rowActivated, this, [this](int) { renameItem(); });

    // Each entry stores its new button into the named member; a null action makes that button (关闭)
    // accept the dialog.
    const struct {
        platform::ui::PictureButton** button;
        const char* name;
        const char* caption;
        void (SetupItemsWindow::*act)();
    } buttons[] = {
        {&新增按钮, "新增按钮", "新增", &SetupItemsWindow::addItem},
        {&修改按钮, "修改按钮", "修改", &SetupItemsWindow::renameItem},
        {&删除按钮, "删除按钮", "删除", &SetupItemsWindow::deleteItem},
        {&关闭按钮, "关闭按钮", "关闭", nullptr},
    };
    int left = 8;
    for (const auto& b : buttons) {
        auto* button = new platform::ui::PictureButton(QString::fromUtf8(b.caption), panel);
        button->setObjectName(QString::fromUtf8(b.name));
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(left, design_height - 74, 74, 24);
        left += 82;
        *b.button = button;
        if (b.act) connect(button, &platform::ui::PictureButton::clicked, this, b.act);
        else connect(button, &platform::ui::PictureButton::clicked, this, &QDialog::accept);
    }
    reload();
    layoutSkin();
}

void SetupItemsWindow::reload() {
    platform::ui::ListModel& list = 项目列表->list();
    // The selected [ID] is read before the list is cleared. After the refill, that item is
    // selected again if it still exists, otherwise the first row, or -1 when the type has no
    // items.
    const std::int64_t current = currentId();
    {
        platform::ui::ListModel::Batch batch(list);
        list.clear();
        list.add_column({"*", platform::ui::Alignment::Left, 30});
        list.add_column({"项目", platform::ui::Alignment::Left, design_width - 80});
        // The first column is a running number starting at 1, not the [ID]; the [ID] is kept as
        // the row's item for currentId.
        int number = 0;
        for (const SetupItem& item : setup_items(db_, type_)) {
            const int row = list.add_row(std::to_string(++number));
            list.set_cell(row, 1, item.name);
            list.set_item(row, item.id);
        }
    }
    int row = list.row_count() > 0 ? 0 : -1;
    for (int r = 0; r < list.row_count(); ++r)
        if (list.item(r) == current) row = r;
    list.set_current_row(row);
}

std::int64_t SetupItemsWindow::currentId() const {
    const platform::ui::ListModel& list = 项目列表->list();
    const int row = list.current_row();
    // A row outside the list, or no row, gives 0, which every caller treats as nothing selected.
    return row >= 0 && row < list.row_count() ? list.item(row) : 0;
}

void SetupItemsWindow::addItem() {
    const std::optional<std::string> name =
        platform::ui::prompter().input_text("请输入新增的[" + type_ + "]项目：", "新增项目");
    if (name && add_setup_item(db_, type_, *name)) {
        reload();
        platform::ui::ListModel& list = 项目列表->list();
        // Items are listed in [ID] order, so the last row is the one with the highest [ID].
        if (list.row_count() > 0) list.set_current_row(list.row_count() - 1);
    }
}

void SetupItemsWindow::renameItem() {
    const std::int64_t id = currentId();
    if (id <= 0) return;
    const platform::ui::ListModel& list = 项目列表->list();
    const std::string old = list.cell(list.current_row(), 1);
    const std::optional<std::string> name =
        platform::ui::prompter().input_text("请编辑[" + old + "]项目：", "修改项目", old);
    // A cancelled prompt or unchanged text writes nothing. The comparison is with the untrimmed
    // text, so a padded copy of the old name still reaches rename_setup_item; that call excludes
    // this row from the duplicate check.
    if (name && *name != old && rename_setup_item(db_, type_, id, *name)) reload();
}

void SetupItemsWindow::deleteItem() {
    const std::int64_t id = currentId();
    if (id <= 0) return;
    // Cancelling the question leaves the item and the list untouched.
    if (!platform::ui::prompter().question_ok_cancel(setup_item_delete_question, "删除项目")) return;
    if (delete_setup_item(db_, id)) reload();
}

void register_setup_items_command() {
    // arguments[0] is the caller's connection handle and arguments[1] the setup_sz type, empty
    // when absent. Every path answers "".
    platform::ui::register_picker("调用设置", [](const std::vector<std::string>& arguments) -> std::string {
        Database db;
        if (arguments.empty() || !platform::db::attach_connection(arguments[0], db)) {
            platform::ui::prompter().message("连接数据库服务器失败，请与管理员联系！", "错误", MessageIcon::Error,
                                             true);
            return {};
        }
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner) owner = QApplication::activeWindow();
        // db is declared before the window, so it is destroyed after it, as the window requires.
        // The owner is the active modal widget, or else the active window.
        SetupItemsWindow window(db, arguments.size() > 1 ? arguments[1] : std::string(), owner);
        platform::ui::centre_on_screen(&window);
        platform::ui::show_modal(window);
        return {};
    });
}

} // namespace platform::maker
