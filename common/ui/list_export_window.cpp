/*
 * Runs each list export through run_export. It asks for the file, shows the busy window while
 * write_list_workbook writes it, and reports through a callback that each entry point supplies.
 * The save dialog can be replaced through set_export_file_chooser. The chooser lives in a
 * function-local static, so it exists on first use.
 */
#include "common/ui/list_export_window.h"

#include "common/list_export.h"
#include "common/messages.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/save_dialog.h"

#include <QDateTime>
#include <QDir>

namespace common {

namespace {

ExportFileChooser& chooser_store() {
    static ExportFileChooser chooser;
    return chooser;
}

// `name`: the workbook's name offered, with the time, in the program
// folder's export/ (as the backup offers its file in backup/); none when
// empty (the dialog opens in export/).
std::optional<std::string> ask_file_name(QWidget* parent, const std::string& name = {}) {
    // For the name "sales", the offered file is sales-yyyyMMdd-HHmmss.xlsx in the export folder,
    // stamped with the current local time. An empty name offers no file.
    const QString offered =
        name.empty() ? QString()
                     : QDir(QString::fromStdString(platform::ui::export_folder()))
                           .filePath(QString::fromStdString(name) + QStringLiteral("-") +
                                     QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                                     QStringLiteral(".xlsx"));
    // An installed chooser replaces the Qt save dialog entirely.
    if (chooser_store()) return chooser_store()(parent, offered.toStdString());
    const std::string file = platform::ui::ask_save_file(
        parent, {QStringLiteral("导出"), QStringLiteral("Excel文件(*.xlsx)"), QStringLiteral("xlsx"), offered});
    // The dialog answers a cancel with an empty name, turned here into nullopt.
    if (file.empty()) return std::nullopt;
    return file;
}

void run_export(const platform::ui::ListModel& list, QWidget* parent,
                const std::function<void(const std::string&)>& say, const std::string& name = {}) {
    const std::optional<std::string> path = ask_file_name(parent, name);
    if (!path || path->empty()) return;
    // Nothing is written and nothing is said when columns_to_take_away(list, 1) gives an empty
    // result.
    if (columns_to_take_away(list, 1).empty()) return;
    platform::ui::show_busy_window();
    std::string error;
    // The user is told where the workbook went.
    if (write_list_workbook(list, *path, error)) say("导出完毕！\r\n文件：" + *path);
    else say("导出失败！\r\n" + error);
}

} // namespace

void set_export_file_chooser(ExportFileChooser chooser) { chooser_store() = std::move(chooser); }

void export_list_to_excel(const platform::ui::ListModel& list, PrintVariant variant, QWidget* parent) {
    // No name is passed, so the print-query export offers no file name.
    run_export(list, parent,
               [variant](const std::string& text) { show_print_message(variant, text, message_info, true); });
}

void export_panel_to_excel(platform::db::Database& db, const platform::ui::ListModel& list, QWidget* parent,
                           const std::string& name) {
    // The right is checked before the save dialog, so a refused user is never asked for a file.
    if (!user_has_right(db, "导出", PrintVariant::backoffice)) {
        show_message("无导出权限，请咨询网络管理员！", message_info, true);
        return;
    }
    run_export(list, parent, [](const std::string& text) { show_message(text, message_info, true); }, name);
}

} // namespace common
