// The storage-error log and the SQL-error dialog "信息".
#pragma once

#include <functional>
#include <string>

namespace platform::db { class Database; }

namespace common {

// Appends (login name, local date-time, message) to lib/errorlog.dat; a
// missing log is silent (the programs never create it).
void log_error(const std::string& message);

// Said instead of a storage failure when the link to the database server
// is gone: nothing is wrong with what was stored, the document on screen is
// kept as it was, and the same step works again once the server answers.
inline constexpr const char* connection_lost_message = "暂时无法连接数据库，当前单据已保留，请稍后再试！";
// Said instead of a storage failure when another program holds the database
// file past the wait (SQLite): nothing was stored, the document on screen is
// kept, and the same step works once the file is free.
inline constexpr const char* database_busy_message = "数据库正被其他程序占用，当前单据已保留，请稍后再试！";

// Shows connection_lost_message as a plain warning (held while a
// transaction is open, as every message is); inside a command that declares
// a ConnectionLostSaidOnce, only the first time: a server out of reach fails
// every read of the command, and the cashier needs to hear it once.
void show_connection_lost();

// While one is alive on this thread, show_connection_lost shows its message
// once.
class ConnectionLostSaidOnce {
public:
    ConnectionLostSaidOnce();
    ~ConnectionLostSaidOnce();
    ConnectionLostSaidOnce(const ConnectionLostSaidOnce&) = delete;
    ConnectionLostSaidOnce& operator=(const ConnectionLostSaidOnce&) = delete;
};

// Shows the SQL-error dialog modally (nothing for an empty message). The
// statement is kept for its 详细 view. The window is supplied by the
// program (common_ui); without one the message goes through show_message.
// When `database` has lost its link to the server, connection_lost_message
// is shown instead as a plain warning: it offers no way to end the program
// and throw away what is on screen; so is database_busy_message when its
// last failure says the database file is held by another program.
void show_error_dialog(const std::string& message, const std::string& statement,
                       platform::db::Database* database = nullptr);

using ErrorDialogWindow = std::function<void(const std::string& message, const std::string& statement)>;
void set_error_dialog_window(ErrorDialogWindow window);

} // namespace common
