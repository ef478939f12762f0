/*
 * Shows message boxes and OK/Cancel questions through the Prompter, and keeps a per-thread
 * remembered database. Every box goes through show_typed_box, which may defer the call through
 * hold_message, closes the busy popup and picks the icon and caption; show_message and
 * show_module_message differ only in whether the box stays on top.
 */
#include "common/messages.h"

#include "common/held_messages.h"
#include "common/message_title.h"
#include "platform/ui/core/busy_window.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"

#include <vector>

namespace common {

namespace ui = platform::ui;

namespace {

platform::db::Database*& remembered_slot() {
    thread_local platform::db::Database* database = nullptr; // the UI thread's; test threads keep their own
    return database;
}

void show_typed_box(const std::string& text, int type, bool typed, bool topmost) {
    // An empty text is never held, so it still closes the busy popup at once; a held text is
    // passed on as a lambda that repeats this same call.
    if (!text.empty() && hold_message([=] { show_typed_box(text, type, typed, topmost); })) return;
    // A message always takes the busy popup away first (its destroy handler
    // enables the window it disabled), even when there is nothing to show.
    ui::close_busy_window();
    if (text.empty()) return;

    ui::MessageIcon icon = ui::MessageIcon::Information;
    std::string caption = module_message_title();
    // Untyped boxes keep the information icon and the program title; typed ones take the type's
    // icon and a fixed caption, and an unknown type gives 提示 with the information icon.
    if (typed) {
        switch (type) {
        case message_warning:
            icon = ui::MessageIcon::Warning;
            caption = "警告";
            break;
        case message_error:
            icon = ui::MessageIcon::Error;
            caption = "错误";
            break;
        default: caption = "提示"; break;
        }
    }
    ui::prompter().message(text, caption, icon, topmost);
}

} // namespace

void show_message(const std::string& text, int type, bool typed) { show_typed_box(text, type, typed, true); }

void show_module_message(const std::string& text, int type, bool typed) { show_typed_box(text, type, typed, false); }

void show_saved_notice(int type) {
    if (type == 1) show_message("数据记录保存成功！", message_info, true);
    else if (type == 2) show_message("数据记录删除成功！", message_info, true);
}

bool confirm_ok_cancel(platform::db::Database* database, const std::string& question) {
    // A null database leaves the remembered one as it was.
    if (database) set_remembered_database(database);
    return ui::prompter().question_ok_cancel(question, module_message_title());
}

platform::db::Database* remembered_database() { return remembered_slot(); }

void set_remembered_database(platform::db::Database* database) { remembered_slot() = database; }

void fatal_message(const std::string& text) {
    show_message(text, message_error, true);
    ui::end_program(ui::exit_fatal);
}

} // namespace common
