// The maker's system commands the back office calls, as our stand-ins,
// through prompter().pick(name, arguments); the first argument is the
// caller's ConnectionHandle (a handle that names no open connection is
// refused with an error message):
//
//   数据备份恢复     (handle, "", "")   the backup and restore window
//   系统数据初始化   (handle, "", "")   the question, then initialise_business_data
//   条码             (handle, "", "")   the barcode label window
//
// The caller checks the rights before it calls.
#pragma once

#include "platform/ui/skinned_dialog.h"

#include <functional>
#include <string>

class QPushButton;

namespace platform::db { class Database; }

namespace platform::maker {

void register_system_commands();

// The chat client's end (EndVarenChat). No chat client runs beside the
// programs on Linux, so there is nothing to end: it does nothing.
void end_varen_chat();

// Backup into `file` and tell the outcome.
bool run_backup(platform::db::Database& db, const std::string& file);
// Restore from `file`: a file that cannot be restored (backup_refusal) is
// refused with its message and nothing asked; otherwise restore_question, and on OK
// the restore and its outcome. True when the database was restored.
bool run_restore(platform::db::Database& db, const std::string& file);
// initialise_question (取消 the default), then the offer of a backup first
// (whose file is chosen as the window's backup button does; a backup that
// is cancelled or fails initialises nothing, and so does Esc or closing
// the offer), then the initialisation and its outcome.
bool run_data_initialisation(platform::db::Database& db);

// Where the window's buttons get their file: save (backup) or open
// (restore); "" when none was chosen. The window asks with Qt's file
// dialogs unless tests install their own.
using BackupFileChooser = std::function<std::string(bool for_backup)>;
void set_backup_file_chooser(BackupFileChooser chooser);

class BackupRestoreWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    // Works on `db`, which must outlive the window.
    explicit BackupRestoreWindow(platform::db::Database& db, QWidget* parent = nullptr);
    QPushButton* backupButton() const { return 备份按钮_; }
    QPushButton* restoreButton() const { return 恢复按钮_; }
    void backup();
    void restore();

protected:
    // Esc closes the window; Enter backs up (备份 is the default button).
    void keyPressEvent(QKeyEvent* event) override;

private:
    platform::db::Database& db_;
    QPushButton* 备份按钮_;
    QPushButton* 恢复按钮_;
};

} // namespace platform::maker
