// The storage-error log and the SQL-error dialog "信息".
#pragma once

#include <functional>
#include <string>

namespace platform::db { class Database; }

namespace common {

// Appends (login name, local date-time, message) to lib/errorlog.dat; a
// missing log is silent (the programs never create it).
void log_error(const std::string& message);

// Shows the SQL-error dialog modally (nothing for an empty message). The
// statement is kept for its 详细 view. The window is supplied by the
// program (common_ui); without one the message goes through show_message.
void show_error_dialog(const std::string& message, const std::string& statement,
                       platform::db::Database* database = nullptr);

using ErrorDialogWindow = std::function<void(const std::string& message, const std::string& statement)>;
void set_error_dialog_window(ErrorDialogWindow window);

} // namespace common
