#include "common/documents/reminders.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "common/documents/posting.h"
#include "common/messages.h"
#include "common/number_retry.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"

#include <vector>

namespace common {

namespace {

const char* const reminder_form = "提醒";
const char* const reminder_table = "list_tx";
const char* const receiver_table = "list_tx_js";

// Callers hand in the dates as people read them (2009-3-7); the DATE and
// DATETIME columns get the zero-padded form, which every engine stores and
// compares as a date.
std::string reminder_date(const std::string& text) {
    const std::optional<DateTime> value = parse_datetime(text);
    return value ? sql_date_text(*value) : text;
}

std::string reminder_datetime(const std::string& text) {
    const std::optional<DateTime> value = parse_datetime(text);
    return value ? datetime_text(*value) : text;
}

std::vector<std::string> receiver_names(Database& db, const platform::ui::ListModel* receivers) {
    std::vector<std::string> names;
    if (receivers) {
        for (int row = 0; row < receivers->row_count(); ++row) names.push_back(receivers->cell(row, 1));
        return names;
    }
    platform::db::RecordSet records = db.query("select * from system_password order by [登陆名];");
    for (bool more = records.first(); more; more = records.next()) names.push_back(records.text("登陆名"));
    records.close();
    return names;
}

} // namespace

bool create_reminder(Database& db, const ReminderRecord& reminder, const platform::ui::ListModel* receivers,
                     std::optional<int> message_kind) {
    // The locked request keeps two machines from drawing reminder numbers
    // at the same moment (a program's retry popup waits while another holds
    // the lock); the number stored is the one the atomic advance reserved,
    // so it never repeats even when the preview was overtaken.
    wait_for_locked_number(db, reminder_form);
    std::vector<std::string> users;
    for (const std::string& user : receiver_names(db, receivers))
        if (user != reminder.initiator) users.push_back(user);

    // The header and its receivers are one posting: a failure half-way
    // leaves no reminder that some receivers never get.
    std::string number;
    Posting post;
    post.what = "提醒";
    // A reminder is sent from no screen of its own: nothing is kept past it.
    KeptNumbers no_screen;
    post.numbers = NumbersStep(
        no_screen, {}, number,
        [&](bool) {
            const ReservedNumbers reserved = reserve_numbers_apart(db, {reminder_form}, {});
            if (!reserved.ok) return false;
            number = reserved.numbers.at(reminder_form);
            return !number.empty();
        },
        [&] { return stored_where(db, reminder_table, sql_eq(db, "提醒编号", number)); });
    post.writes = [&] {
        if (!db_insert(db, reminder_table,
                       sql_values(db, reminder_table,
                                  {{"提醒编号", number},
                                   {"提醒标题", reminder.title},
                                   {"重要级别", reminder.importance},
                                   {"发起人", reminder.initiator},
                                   {"发起日期", reminder_date(reminder.start_date)},
                                   {"提醒日期", reminder_date(reminder.reminder_date)},
                                   {"提醒时间", reminder_datetime(reminder.reminder_time)},
                                   {"来源", "创建"},
                                   {"提醒方式", reminder.way},
                                   {"事务编号", reminder.transaction_number},
                                   {"提醒说明", reminder.description},
                                   {"月", reminder.month},
                                   {"日", reminder.day},
                                   {"周", reminder.week}})))
            return false;
        for (const std::string& user : users)
            if (!db_insert(db, receiver_table,
                           sql_values(db, receiver_table,
                                      {{"提醒用户", user}, {"提醒编号", number}, {"接收状态", ""}, {"完成状态", ""}})))
                return false;
        return true;
    };
    const bool written = run_posting(db, post);

    // The saved notice only for a reminder stored whole.
    if (written && message_kind && *message_kind == 1) show_record_done_message(1);
    return written;
}

void show_record_done_message(int kind) {
    if (kind == 1) show_message("数据记录保存成功！", message_info);
    else if (kind == 2) show_message("数据记录删除成功！", message_info);
}

} // namespace common
