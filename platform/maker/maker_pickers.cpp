#include "platform/maker/maker_pickers.h"

#include "platform/db/database.h"
#include "platform/maker/about_box.h"
#include "platform/maker/picker_dialog.h"
#include "platform/maker/pickers.h"
#include "platform/maker/setup_items.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_prompter.h"

#include <QApplication>

#include <optional>

namespace platform::maker {

namespace {

using platform::db::Database;

std::string argument(const PickerArguments& arguments, std::size_t index) {
    return index < arguments.size() ? arguments[index] : std::string();
}

// The caller's connection, or nothing after the refusal was shown.
std::optional<Database> attach(const PickerArguments& arguments) {
    Database db;
    if (!platform::db::attach_connection(argument(arguments, 0), db)) {
        platform::ui::prompter().message(unknown_connection_message, "错误", platform::ui::MessageIcon::Error, true);
        return std::nullopt;
    }
    return db;
}

QString qt(const std::string& text) { return QString::fromStdString(text); }

} // namespace

std::string smart_input(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string typed = argument(arguments, 1);
    return ask_picker(
        QStringLiteral("选择商品"), smart_goods_rows(*db, typed),
        [&db](const std::string& search) { return goods_rows(*db, search); }, typed, true);
}

std::string stock_line_picker(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string warehouse = argument(arguments, 1);
    const std::string code = argument(arguments, 2);
    const std::string typed = argument(arguments, 3);
    return ask_picker(
        QStringLiteral("分仓详细商品选择"), stock_line_rows(*db, warehouse, code, typed),
        [&](const std::string& search) { return stock_line_rows(*db, warehouse, code, typed, search); }, {}, true);
}

std::string smart_object_input(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string object = argument(arguments, 1);
    const std::string typed = argument(arguments, 2);
    return ask_picker(
        QStringLiteral("选择") + qt(object), smart_object_rows(*db, object, typed),
        [&](const std::string& search) { return object_rows(*db, object, search); }, typed, true);
}

std::string choose_object(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string object = argument(arguments, 1);
    const std::string search = argument(arguments, 2);
    return ask_picker(
        QStringLiteral("选择") + qt(object), object_rows(*db, object, search),
        [&](const std::string& text) { return object_rows(*db, object, text); }, search, false);
}

std::string choose_warehouse(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string object = argument(arguments, 1);
    return ask_picker(
        QStringLiteral("选择分仓"), warehouse_rows(*db, object, {}),
        [&](const std::string& search) { return warehouse_rows(*db, object, search); }, {}, false);
}

std::string choose_operator(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    return ask_picker(
        QStringLiteral("选择操作员"), operator_rows(*db, {}),
        [&](const std::string& search) { return operator_rows(*db, search); }, {}, false);
}

std::string about_us(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    AboutBox box(read_about_info(*db), owner);
    platform::ui::show_modal(box);
    return {};
}

void register_maker_pickers() {
    platform::ui::register_picker("智能输入", smart_input);
    platform::ui::register_picker("分仓详细商品选择", stock_line_picker);
    platform::ui::register_picker("智能对象输入", smart_object_input);
    platform::ui::register_picker("选择对象", choose_object);
    platform::ui::register_picker("选择分仓", choose_warehouse);
    platform::ui::register_picker("选择操作员", choose_operator);
    platform::ui::register_picker("AboutUs", about_us);
    register_setup_items_command();
}

} // namespace platform::maker
