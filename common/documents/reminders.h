// Reminders for the other users: one row of list_tx per reminder and one row
// of list_tx_js per receiver. The till raises one when goods run low; the
// sales windows raise them when a document is done.
#pragma once

#include <optional>
#include <string>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

// What a reminder says. Every value is stored as text; the reminder number
// and [来源] ("创建") are filled in by create_reminder.
struct ReminderRecord {
    std::string title;               // [提醒标题]
    std::string importance;          // [重要级别], e.g. "重要"
    std::string initiator;           // [发起人]: login name of the user who raises it
    std::string start_date;          // [发起日期]
    std::string reminder_date;       // [提醒日期]
    std::string reminder_time;       // [提醒时间]
    std::string way;                 // [提醒方式]
    std::string description;         // [提醒说明]
    std::string transaction_number;  // [事务编号]
    std::string source;              // accepted and not stored: [来源] is always "创建"
    std::string month, day, week;    // [月], [日], [周]: repetition
};

// Requests the number of form "提醒" (with the form's number lock, so a
// second machine drawing one at the same moment waits in the retry popup),
// then writes the reminder as one posting (common::run_posting): its number
// reserved apart, then in one transaction the reminder and one receiver row
// per user, in order: the cells of column 1 of every row of the receiver
// grid when one is given, else every [登陆名] of system_password by login
// name. A receiver equal to the initiator is skipped; duplicates are not
// removed. The dates go into their DATE/DATETIME columns zero-padded (a text
// that does not read as a date is stored as given). The first failed insert
// is reported and nothing of the reminder stays: every receiver gets it, or
// none. True when it was stored; only then does message kind 1 show the
// saved notice (show_record_done_message).
bool create_reminder(platform::db::Database& db, const ReminderRecord& reminder,
                     const platform::ui::ListModel* receivers = nullptr,
                     std::optional<int> message_kind = std::nullopt);

// Kind 1: "数据记录保存成功！", kind 2: "数据记录删除成功！" (information);
// any other kind shows nothing.
void show_record_done_message(int kind);

} // namespace common
