/*
 * Shared steps of a document window: reading a date box, filling customer, contact and staff boxes
 * from the object picker, choosing a stored document and storing a reminder. Each lookup goes
 * through object_reply, which either sends the typed text to the 智能对象输入 prompter or opens the
 * plain chooser. The reply is then read with split_picker_reply. A typed lookup with an empty box
 * does nothing, and a chooser closed without a choice leaves the window as it was.
 */
#include "saleslib/core/ui/document_steps.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/reminders.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/core/ui/document_window.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>

namespace saleslib {

// A null date box gives a default-constructed DateTime.
common::DateTime date_of(const QDateEdit* date) {
    common::DateTime value;
    if (!date) return value;
    value.year = date->date().year();
    value.month = date->date().month();
    value.day = date->date().day();
    return value;
}

namespace {

// by_text sends the published connection, the object name and the typed text to the prompter;
// otherwise typed is ignored and the user picks from the chooser.
std::string object_reply(DocumentWindow& window, const char* object, const std::string& typed, bool by_text) {
    platform::db::Database& db = window.database();
    if (by_text)
        return platform::ui::prompter().pick("智能对象输入", {platform::db::publish_connection(db), object, typed});
    return common::pick_object(db, object);
}

} // namespace

bool look_up_customer(DocumentWindow& window, const char* number_box, const char* name_box, bool typed,
                      const std::vector<const char*>& customer_boxes) {
    const std::string name = window.text(name_box);
    // A typed lookup with an empty name returns false without asking.
    if (typed && name.empty()) return false;
    std::string number, chosen_name;
    const long long chosen =
        common::split_picker_reply(object_reply(window, "客户", name, typed), &number, &chosen_name);
    // The picker closed without a choice: the customer on screen stays as it is.
    if (chosen == 0 && !typed) return false;
    if (chosen != 0) {
        window.set_text(number_box, number);
        window.set_text(name_box, chosen_name);
    } else {
        // A typed name that found nobody must not keep the previous customer's number.
        window.set_text(number_box, "");
    }
    // Reached by a typed name with no match, or with a match that has no number.
    if (typed && window.text(number_box).empty()) {
        common::show_message("系统中没有此客户资料信息，请重新录入！");
        window.set_text(name_box, "");
        // Nothing of the previous customer stays beside the empty name.
        for (const char* box : customer_boxes) window.set_text(box, "");
        if (QLineEdit* box = window.box(name_box)) box->setFocus();
        return false;
    }
    // A chooser pick with no number also fails, but leaves the boxes as they were set.
    if (window.text(number_box).empty()) return false;
    // On success the first page is shown and the 名称 box, if visible, gets the focus.
    if (QTabWidget* pages = window.pages()) pages->setCurrentIndex(0);
    if (QLineEdit* goods = window.box("名称"); goods && goods->isVisible()) goods->setFocus();
    return true;
}

void look_up_contact(DocumentWindow& window, const char* box, bool typed) {
    if (typed && window.text(box).empty()) return;
    std::string contact;
    // Only a non-zero reply changes the box; otherwise it keeps its text.
    if (common::split_picker_reply(object_reply(window, "联系人", window.text(box), typed), nullptr, &contact) != 0)
        window.set_text(box, contact);
}

void look_up_staff(DocumentWindow& window, const char* object, const char* relay_box, const char* list, bool typed) {
    if (typed && window.text(list).empty()) return;
    // relay_box carries the picked name. It is cleared, takes the reply, is copied to list only
    // when non-empty, and always ends empty, so an empty reply leaves list unchanged.
    window.set_text(relay_box, "");
    std::string person;
    common::split_picker_reply(object_reply(window, object, window.text(list), typed), nullptr, &person);
    window.set_text(relay_box, person);
    if (!window.text(relay_box).empty()) window.set_text(list, window.text(relay_box));
    window.set_text(relay_box, "");
}

long long choose_stored_document(DocumentWindow& window, const std::string& form, std::string& number,
                                 const std::string& kind, const std::string& purpose) {
    std::vector<std::string> arguments{platform::db::publish_connection(window.database()), form, kind};
    // purpose is appended only when given, so the picker gets three or four arguments.
    if (!purpose.empty()) arguments.push_back(purpose);
    const std::string reply = platform::ui::prompter().pick("选择业务", arguments);
    std::string chosen;
    const long long id = common::split_picker_reply(reply, &chosen);
    // A zero or negative id, or an empty number, returns 0 and leaves number untouched.
    if (id <= 0 || chosen.empty()) return 0;
    number = chosen;
    return id;
}

void send_posting_reminder(DocumentWindow& window, const std::string& title, const std::string& description) {
    // The start date, reminder date and reminder time all use this one moment.
    const common::DateTime now = common::now_local();
    common::ReminderRecord reminder;
    reminder.title = title;
    reminder.importance = "重要";
    reminder.initiator = common::read_current_user();
    reminder.start_date = common::date_text(now);
    reminder.reminder_date = common::date_text(now);
    reminder.reminder_time = common::datetime_text(now);
    reminder.way = "0";
    reminder.description = description;
    // The library tells the clerk the reminder was stored, as any saved record.
    common::create_reminder(window.database(), reminder, nullptr, 1);
}

} // namespace saleslib
