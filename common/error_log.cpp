#include "common/error_log.h"

#include "common/data_files.h"
#include "common/datetime.h"
#include "common/held_messages.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/files/program_folder.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace common {

namespace {

ErrorDialogWindow& dialog_window_slot() {
    static ErrorDialogWindow window;
    return window;
}

struct SaidOnce {
    int scopes = 0;
    bool said = false;
};

SaidOnce& said_once() {
    thread_local SaidOnce state; // every till thread of the tests keeps its own
    return state;
}

} // namespace

ConnectionLostSaidOnce::ConnectionLostSaidOnce() { ++said_once().scopes; }

ConnectionLostSaidOnce::~ConnectionLostSaidOnce() {
    if (--said_once().scopes == 0) said_once().said = false;
}

void show_connection_lost() {
    SaidOnce& state = said_once();
    if (state.scopes > 0 && std::exchange(state.said, true)) return;
    show_message(connection_lost_message, message_warning, true);
}

void log_error(const std::string& message) {
    const std::string path = platform::files::program_path("lib/errorlog.dat");
    // The programs never create the log: without it nothing is written, and
    // the current-user file is not even read.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;

    platform::files::ErrorLogRecord record;
    record.login_name = read_current_user();
    record.date_time = datetime_text(now_local());
    record.message = message;
    platform::files::append_error_log(path, record);
}

void show_error_dialog(const std::string& message, const std::string& statement, platform::db::Database* database) {
    if (message.empty()) return;
    // Decided now: by the time a held message is shown the link may be back.
    if (database && database->link_lost()) {
        show_connection_lost();
        return;
    }
    if (database && platform::db::is_database_busy(database->last_error())) {
        show_message(database_busy_message, message_warning, true);
        return;
    }
    if (hold_message([=] { show_error_dialog(message, statement, database); })) return;
    if (database) set_remembered_database(database);
    const ErrorDialogWindow& window = dialog_window_slot();
    if (window) {
        window(message, statement);
        return;
    }
    show_message(message, message_error, true);
}

void set_error_dialog_window(ErrorDialogWindow window) { dialog_window_slot() = std::move(window); }

} // namespace common
