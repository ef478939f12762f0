// The system commands of the back office: exit with the backup question,
// log-off, help, home page, the about box, and the maker's commands it calls
// (backup and restore, data initialisation, personal settings, barcode
// labels, the chat end). The maker's commands go through the Prompter seam
// by name with the main window's ConnectionHandle (platform/maker/
// system_commands.h registers our stand-ins); tests answer them.
#pragma once

#include "backoffice/shell/modules.h"

#include <functional>
#include <string>

namespace backoffice {

// The module name whose rights rule guards data initialisation, and backup
// and restore as well: a restore replaces the whole database.
inline constexpr const char* administration_module = "系统初始化";

inline constexpr const char* backup_question = "您是否现在备份数据库？";
inline constexpr const char* exit_question = "您要退出系统吗？";
inline constexpr const char* log_off_question = "确定要注销吗？";
inline constexpr const char* restart_failed_text = "程序不能重新启动，未注销！";
inline constexpr const char* no_help_text = "未找到帮助文件！";

// 备份与恢复 (also from the exit question): behind the administrator rule.
void open_backup_restore(const ModuleHost& host);
// 系统初始化: behind the administrator rule.
void initialise_system_data(const ModuleHost& host);
// 个人设置: the password change of the signed-in account.
void open_personal_settings(const ModuleHost& host);
// 条码标签.
void open_barcode_labels(const ModuleHost& host);
// 关于...: the about box with the main window's component.
void show_about(const ModuleHost& host);

// Opening a file or web address with the desktop's default application; the
// program installs the Qt one, tests their own. False when nothing opened.
using ShellOpener = std::function<bool(const std::string& target)>;
void set_shell_opener(ShellOpener opener);
// 系统帮助: help/helpme.htm of the program folder, or no_help_text (error).
void show_help_file();
// 访问公司主页: the setting RETAIL_HOME_PAGE, else the built-in address.
std::string maker_home_page();
void open_maker_home_page();

// The chat client's end (the maker's EndVarenChat, which the program
// installs; installing it arms it anew). It runs once however many ways the
// program ends - the exit path and the window's destruction both ask for
// it. True when this call ran it.
using ChatEnder = std::function<void()>;
void set_chat_ender(ChatEnder ender);
bool end_chat_client();

// Sets this machine's session of the signed-in account offline: the
// account's online row only while it names this machine, so a session that
// another machine took over is left alone.
void set_session_offline(platform::db::Database& db);

// The exit path (toolbar 退出系统, menu 退出 and the window's close): unless
// sysset.ini [varentisset] nobackwin is "Y" or the operator may not back up,
// the backup question (OK: backup and restore, after which the exit goes on); then the exit question. Cancel
// there: false, the program keeps running. OK: this machine's session goes
// offline, the chat client ends, and true: the caller ends the program.
bool exit_backoffice(const ModuleHost& host);

// Starting the program anew: the program installs what starts its own
// executable (by the absolute path of the running one), tests their own.
// False when it could not be started.
using Restarter = std::function<bool()>;
void set_restarter(Restarter restarter);
// 注销: the question; OK sets this machine's session offline, starts the
// program anew and answers true (the caller ends this process). Cancel:
// false. A program that cannot be started anew: the session is held here
// again, restart_failed_text, and false (this copy keeps running).
bool log_off(const ModuleHost& host);

} // namespace backoffice
