// The typed message box and the OK/Cancel question, over the Prompter seam,
// so that tests answer them and the programs show real boxes.
#pragma once

#include <string>

namespace platform::db { class Database; }

namespace common {

enum MessageType { message_info = 0, message_warning = 1, message_error = 2 };

// Closes the busy popup first (an empty text only does that). Typed: the
// type's icon and word ("提示", "警告", "错误") as caption; untyped: the
// information icon and the program title. Always on top, OK only.
void show_message(const std::string& text, int type = message_info, bool typed = true);

// The message box of the back office's secondary windows (print query,
// print settings, export): show_message in every respect except that the
// box does not stay on top of other windows.
void show_module_message(const std::string& text, int type = message_info, bool typed = true);

// The notice after a record was stored or deleted: type 1 "数据记录保存成功！",
// type 2 "数据记录删除成功！" (information, typed); any other type shows
// nothing.
void show_saved_notice(int type);

// OK/Cancel with the question icon and the program title; true for OK.
// The component is only remembered (remembered_database).
bool confirm_ok_cancel(platform::db::Database* database, const std::string& question);

// The common services' remembered database component.
platform::db::Database* remembered_database();
void set_remembered_database(platform::db::Database* database);

// Shows a fatal message (error, typed) and ends the program with exit code 1.
[[noreturn]] void fatal_message(const std::string& text);

} // namespace common
