/*
 * Registers the 数据备份恢复, 系统数据初始化 and 条码 picker commands, and runs backup, restore and
 * initialisation with their questions and outcome messages. Each database command attaches a local
 * Database to the caller's connection handle, shows an error and answers "" when that fails, and
 * always answers "". Backup and restore files come from choose_file: an installed chooser when one
 * is set, otherwise Qt save or open dialogs in the program folder's backup/.
 * run_data_initialisation may back up first, and a failed or cancelled backup stops it before
 * anything is emptied.
 */
#include "platform/maker/system_commands.h"

#include "platform/db/database.h"
#include "platform/files/program_folder.h"
#include "platform/maker/barcode_labels.h"
#include "platform/maker/maintenance.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_prompter.h"
#include "platform/ui/save_dialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace platform::maker {

namespace {

using platform::db::Database;
using platform::ui::MessageIcon;

BackupFileChooser& chooser() {
    // The chooser lives in a function-local static and stays empty until set_backup_file_chooser
    // replaces it for all later calls.
    static BackupFileChooser choose;
    return choose;
}

// The connection error is shown here, so callers only return on nullopt.
std::optional<Database> attach(const std::vector<std::string>& arguments) {
    Database db;
    if (arguments.empty() || !platform::db::attach_connection(arguments[0], db)) {
        platform::ui::prompter().message("连接数据库服务器失败，请与管理员联系！", "错误", MessageIcon::Error, true);
        return std::nullopt;
    }
    return db;
}

void tell(const MaintenanceOutcome& outcome) {
    // Title and icon follow outcome.ok: 提示 with Information on success, 错误 with Error otherwise.
    platform::ui::prompter().message(outcome.message, outcome.ok ? "提示" : "错误",
                                     outcome.ok ? MessageIcon::Information : MessageIcon::Error, true);
}

QWidget* owner() {
    // The active modal widget comes first, so a dialog opened from inside another modal window is
    // owned by it; otherwise the active window is used.
    QWidget* window = QApplication::activeModalWidget();
    return window ? window : QApplication::activeWindow();
}

std::string qt_file_choice(bool for_backup) {
    const QString folder = QString::fromStdString(platform::files::program_path("backup"));
    // mkpath creates backup/ if needed before either dialog opens there.
    QDir().mkpath(folder);
    // Backups are offered in the program folder's backup/, beside the
    // safety copies a restore keeps.
    if (for_backup) {
        // The suggested name carries the date and time to the second (shop-yyyyMMdd-HHmmss.bak),
        // so backups taken in different seconds get different names.
        const QString name = QStringLiteral("/shop-") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                             QStringLiteral(".bak");
        return platform::ui::ask_save_file(
            owner(),
            {QStringLiteral("数据备份"), QStringLiteral("备份文件(*.bak);;全部文件(*)"), QString(), folder + name});
    }
    return platform::ui::ask_open_file(
        owner(), {QStringLiteral("数据恢复"), QStringLiteral("备份文件(*.bak);;全部文件(*)"), QString(), folder});
}

std::string choose_file(bool for_backup) {
    // The installed chooser is copied and tested; an empty std::function falls through to the Qt
    // dialogs.
    if (const BackupFileChooser choose = chooser()) return choose(for_backup);
    return qt_file_choice(for_backup);
}

} // namespace

void end_varen_chat() {}

bool run_backup(Database& db, const std::string& file) {
    // The outcome is shown whether or not it succeeded; the return value lets
    // run_data_initialisation stop when the backup failed.
    const MaintenanceOutcome outcome = backup_database(db, file);
    tell(outcome);
    return outcome.ok;
}

bool run_restore(Database& db, const std::string& file) {
    // A non-empty refusal text means the file cannot be restored, so the question is never shown
    // for it.
    if (const std::string refusal = backup_refusal(db, file); !refusal.empty()) {
        platform::ui::prompter().message(refusal, "错误", MessageIcon::Error, true);
        return false;
    }
    if (!platform::ui::prompter().question_ok_cancel(restore_question, "数据恢复")) return false;
    const MaintenanceOutcome outcome = restore_database(db, file);
    tell(outcome);
    return outcome.ok;
}

bool run_data_initialisation(Database& db) {
    if (!platform::ui::prompter().question_ok_cancel(initialise_question, "系统数据初始化", true)) return false;
    // Esc or closing the question is no answer: nothing is emptied.
    const platform::ui::YesNoAnswer backup_first =
        platform::ui::prompter().question_yes_no_or_close(initialise_backup_question, "系统数据初始化");
    // Answering No skips the backup and goes straight to the initialisation.
    if (backup_first == platform::ui::YesNoAnswer::Closed) return false;
    if (backup_first == platform::ui::YesNoAnswer::Yes) {
        const std::string file = choose_file(true);
        // No backup made: nothing is emptied.
        if (file.empty() || !run_backup(db, file)) return false;
    }
    const MaintenanceOutcome outcome = initialise_business_data(db);
    tell(outcome);
    return outcome.ok;
}

// Installing an empty function brings back the Qt dialogs.
void set_backup_file_chooser(BackupFileChooser choose) { chooser() = std::move(choose); }

BackupRestoreWindow::BackupRestoreWindow(Database& db, QWidget* parent)
    : SkinnedDialog(parent, platform::ui::layout_skin(320, 140, platform::ui::standard_skin_design())), db_(db) {
    setTitle(QStringLiteral("数据备份恢复"));
    QWidget* panel = background();
    auto* text = new QLabel(QStringLiteral("备份：把当前数据库保存到文件。\n恢复：用备份文件替换当前数据库。"), panel);
    text->setGeometry(16, 10, 270, 40);
    备份按钮_ = new QPushButton(QStringLiteral("备份(&B)"), panel);
    备份按钮_->setObjectName(QStringLiteral("备份按钮"));
    备份按钮_->setGeometry(60, 64, 90, 26);
    恢复按钮_ = new QPushButton(QStringLiteral("恢复(&R)"), panel);
    恢复按钮_->setObjectName(QStringLiteral("恢复按钮"));
    恢复按钮_->setGeometry(170, 64, 90, 26);
    备份按钮_->setDefault(true);
    connect(备份按钮_, &QPushButton::clicked, this, &BackupRestoreWindow::backup);
    connect(恢复按钮_, &QPushButton::clicked, this, &BackupRestoreWindow::restore);
}

void BackupRestoreWindow::keyPressEvent(QKeyEvent* event) {
    // Only a plain Esc rejects the dialog; Esc with modifiers and every other key go to
    // SkinnedDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        reject();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

void BackupRestoreWindow::backup() {
    const std::string file = choose_file(true);
    // An empty file name means the dialog was cancelled, and nothing runs.
    if (!file.empty()) run_backup(db_, file);
}

void BackupRestoreWindow::restore() {
    // The restore itself may still refuse the file or be cancelled at its question after a file is
    // chosen.
    const std::string file = choose_file(false);
    if (!file.empty()) run_restore(db_, file);
}

void register_system_commands() {
    platform::ui::register_picker("数据备份恢复", [](const std::vector<std::string>& arguments) -> std::string {
        std::optional<Database> db = attach(arguments);
        if (!db) return {};
        // The window is declared after the Database, so it is destroyed first.
        BackupRestoreWindow window(*db, owner());
        platform::ui::centre_on_screen(&window);
        platform::ui::show_modal(window);
        return {};
    });
    platform::ui::register_picker("系统数据初始化", [](const std::vector<std::string>& arguments) -> std::string {
        std::optional<Database> db = attach(arguments);
        // The outcome is already shown inside, so its result is not used here.
        if (db) run_data_initialisation(*db);
        return {};
    });
    // 条码 ignores its arguments and opens no database connection.
    platform::ui::register_picker("条码", [](const std::vector<std::string>&) -> std::string {
        BarcodeLabelWindow window(owner());
        platform::ui::centre_on_screen(&window);
        platform::ui::show_modal(window);
        return {};
    });
}

} // namespace platform::maker
