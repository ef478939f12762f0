/*
 * Carries out the system commands through three process-wide hooks: a shell opener, a restarter
 * and a chat ender. Each hook is held in a function-local static that the program installs, and
 * each command calls it only when it is set. The maker's commands are asked of the prompter by
 * name, with the host's connection and two empty texts; backup and initialisation must first pass
 * the administration rights rule. Exit and log-off both ask for confirmation first, then set this
 * machine's session offline before ending the chat client or starting a successor.
 */
#include "backoffice/shell/system_commands.h"

#include "common/cipher.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/session.h"
#include "platform/db/database.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/ui/core/prompter.h"

#include <sys/stat.h>

#include <cstdlib>

namespace backoffice {

namespace {

using common::sql_eq;

ShellOpener& shell_opener() {
    static ShellOpener opener;
    return opener;
}

Restarter& restarter() {
    static Restarter start;
    return start;
}

// Only a regular file counts, so a directory with the help file's name takes the not-found branch.
bool file_exists(const std::string& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The maker's command with the main window's connection and two empty texts.
void call_maker_command(const ModuleHost& host, const char* command) {
    platform::ui::prompter().pick(command, {host.connection, "", ""});
}

// A refusal shows the warning here, so callers simply skip the command.
bool administrator_allowed(const ModuleHost& host) {
    if (operator_may_open(*host.db, administration_module)) return true;
    common::show_message(no_right_text, common::message_warning, true);
    return false;
}

} // namespace

void open_backup_restore(const ModuleHost& host) {
    if (administrator_allowed(host)) call_maker_command(host, "数据备份恢复");
}

void initialise_system_data(const ModuleHost& host) {
    if (administrator_allowed(host)) call_maker_command(host, "系统数据初始化");
}

void open_personal_settings(const ModuleHost& host) { call_maker_command(host, "个人设置"); }

void open_barcode_labels(const ModuleHost& host) { call_maker_command(host, "条码"); }

void show_about(const ModuleHost& host) { common::show_about_box(*host.db, "", ""); }

void set_shell_opener(ShellOpener opener) { shell_opener() = std::move(opener); }

void show_help_file() {
    const std::string help = platform::files::program_path("help/helpme.htm");
    if (!file_exists(help)) {
        common::show_message(no_help_text, common::message_error, true);
        return;
    }
    // With no opener installed, an existing help file opens nothing and no message is shown.
    if (const ShellOpener opener = shell_opener()) opener(help);
}

std::string maker_home_page() {
    const char* setting = std::getenv("RETAIL_HOME_PAGE");
    // An unset or empty environment variable falls back to the built-in address.
    return setting && *setting ? setting : "https://www.halvern.example/";
}

void open_maker_home_page() {
    if (const ShellOpener opener = shell_opener()) opener(maker_home_page());
}

namespace {

// ended latches on the first end_chat_client call, so the ender runs at most once per
// installation, even when it is unset.
struct ChatClient {
    ChatEnder end;
    bool ended = false;
};

ChatClient& chat_client() {
    static ChatClient client;
    return client;
}

} // namespace

void set_chat_ender(ChatEnder ender) { chat_client() = ChatClient{std::move(ender), false}; }

bool end_chat_client() {
    ChatClient& client = chat_client();
    // A second call returns false and does not run the ender again.
    if (client.ended) return false;
    client.ended = true;
    if (client.end) client.end();
    return true;
}

void set_session_offline(platform::db::Database& db) {
    // The machine identity is encrypted with the text key and hex-encoded, and the update matches
    // 备注 against this value. Only a row still online for this account that names this machine is
    // changed.
    const std::string here = common::rc4_encrypt_hex(common::machine_identity(), common::text_cipher_key());
    common::db_update(db, "system_user_zt", common::sql_assign(db, "system_user_zt", {{"是否在线", "N"}}),
                      sql_eq(db, "帐号", common::read_current_user()) + " and " + sql_eq(db, "是否在线", "Y") +
                          " and " + sql_eq(db, "备注", here));
}

bool exit_backoffice(const ModuleHost& host) {
    const std::string sysset = platform::files::program_path("sysset.ini");
    // Only an operator who may back up is offered the backup.
    if (platform::files::ini_read(sysset, "varentisset", "nobackwin", "") != "Y" &&
        operator_may_open(*host.db, administration_module)) {
        // Whatever the backup window did, the exit goes on to the exit question; only that
        // question can cancel.
        if (common::confirm_ok_cancel(host.db, backup_question)) open_backup_restore(host);
    }
    if (!common::confirm_ok_cancel(host.db, exit_question)) return false;
    // The session goes offline before the chat client ends.
    set_session_offline(*host.db);
    end_chat_client();
    return true;
}

void set_restarter(Restarter start) { restarter() = std::move(start); }

bool log_off(const ModuleHost& host) {
    if (!common::confirm_ok_cancel(host.db, log_off_question)) return false;
    // Offline first: the successor signs in at once, perhaps as the same
    // operator, and must find the account free on this machine.
    set_session_offline(*host.db);
    // An unset restarter counts as success: the session stays offline and true is returned.
    if (const Restarter start = restarter(); start && !start()) {
        // Nobody could sign in again: this copy goes on for its operator,
        // who holds the session again.
        common::check_operator_session(*host.db, common::read_current_user());
        // The session is held again before the error is shown, so this copy's operator keeps the
        // account.
        common::show_message(restart_failed_text, common::message_error);
        return false;
    }
    return true;
}

} // namespace backoffice
