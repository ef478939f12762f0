/*
 * Helpers shared by the customer and salesperson windows. They produce midnight dates, resolve a
 * form's header table, fill the salesperson combo, and run object pickers and typed lookups that
 * copy a chosen number and name into named boxes. keep_kg_hidden re-hides the 单价/kg column
 * whenever a grid's layout changes. Each picker helper treats a reply id of 0 or less as nothing
 * chosen and then leaves the boxes alone.
 */
#include "saleslib/queries/ui/customer_window_parts.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/ui/record_editor.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/widget_parts.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/descriptive_item_windows.h"
#include "saleslib/queries/customer_queries.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib::customer_ui {

// The connection handle string passed to prompter picks and form printing.
std::string handle(platform::db::Database& db) { return platform::db::publish_connection(db); }

common::DateTime today() {
    common::DateTime now = common::now_local();
    // The time is zeroed so date boxes and date conditions start at the beginning of the day.
    now.hour = now.minute = now.second = 0;
    return now;
}

// January 1 of the current year, at midnight like today().
common::DateTime first_of_year() {
    common::DateTime day = today();
    day.month = 1;
    day.day = 1;
    return day;
}

// The header table of a form, checked against the schema ("" when missing).
std::string header_of(platform::db::Database& db, const std::string& form) {
    // Missing or unchecked tables give "", which callers test before building SQL.
    const std::optional<FormTables> tables = checked_form_tables(db, form, false);
    return tables ? common::sql_table(tables->header) : std::string();
}

// The salesperson combo: the pick list's names, the picker button.
void fill_salespeople(QueryWindow& window) {
    // The items are read even when the window has no 业务员 combo; the combo is cleared and left with
    // no current entry.
    std::vector<common::PickListItem> items;
    common::fill_pick_list_combo(window.database(), items, "业务员");
    if (QComboBox* combo = window.list("业务员")) {
        combo->clear();
        for (const common::PickListItem& item : items) combo->addItem(QString::fromStdString(item.text));
        combo->setCurrentIndex(-1);
    }
}

bool pick_object_into(QueryWindow& window, const char* object, const char* number_box, const char* name_box,
                      long long* id) {
    std::string number, name;
    // The picker returns the row id and splits out the number and name.
    const long long picked = common::apply_picker_reply(common::pick_object(window.database(), object), &number, &name);
    if (picked <= 0) return false;
    // A null or empty box name skips that box, so a caller can fill only the number or only the
    // name.
    if (number_box && *number_box) window.set_text(number_box, number);
    if (name_box && *name_box) window.set_text(name_box, name);
    if (id) *id = picked;
    return true;
}

void pick_salesperson_into(QueryWindow& window, const char* box) {
    std::string number, name;
    if (common::apply_picker_reply(common::pick_object(window.database(), "业务员"), &number, &name) <= 0) return;
    // The salesperson's name is preferred, with the number used when the name is empty.
    window.set_text(box, name.empty() ? number : name);
}

// Enter in a non-empty box asks the typed lookup (智能对象输入, or the goods'
// 智能输入) and puts the reply's number and name into the boxes; `then`
// runs after a choice.
void on_typed_lookup(QueryWindow& window, const char* typed_box, const char* object, const char* number_box,
                     const char* name_box, std::function<void()> then) {
    // Accepts a line edit or the line edit of an editable combo; if neither exists, no handler is
    // connected.
    QLineEdit* edit = window.box(typed_box);
    QComboBox* list = edit ? nullptr : window.list(typed_box);
    if (list && list->lineEdit()) edit = list->lineEdit();
    if (!edit) return;
    // The names are kept as raw pointers, so callers pass strings that outlive the window; the
    // window is the context object, so the connection ends with it.
    QObject::connect(edit, &QLineEdit::returnPressed, &window, [&window, edit, object, number_box, name_box, then] {
        const std::string typed = platform::text::trim(edit->text().toStdString());
        if (typed.empty()) return;
        platform::db::Database& db = window.database();
        // Goods use 智能输入 with the typed text; every other object uses 智能对象输入 with the object name
        // and the text.
        const std::string reply = std::string(object) == "商品"
                                      ? platform::ui::prompter().pick("智能输入", {handle(db), typed, ""})
                                      : platform::ui::prompter().pick("智能对象输入", {handle(db), object, typed});
        std::string number, name;
        if (common::apply_picker_reply(reply, &number, &name) <= 0) return;
        if (number_box && *number_box) window.set_text(number_box, number);
        if (name_box && *name_box) window.set_text(name_box, name);
        // then runs only after a choice, not on an empty box or a cancelled pick.
        if (then) then();
    });
}

std::string customer_name(platform::db::Database& db, const std::string& number) {
    // Reads 客户名称 from the customer table where 客户编号 equals number.
    return common::db_read_field_eq(db, common::object_table_name(db, "客户"), "客户名称", "客户编号", number);
}

// The 单价/kg column stays out of sight however the grid is laid out.
void keep_kg_hidden(QueryWindow& window, const char* grid) {
    platform::ui::ListView* view = window.grid_view(grid);
    // A grid without a view gets no handler.
    if (!view) return;
    // Each column layout change hides the column again; grid is held as a pointer, so it must
    // outlive the window.
    QObject::connect(view, &platform::ui::ListView::columnLayoutChanged, &window,
                     [&window, grid] { hide_kg_price_column(window.grid(grid)); });
}

} // namespace saleslib::customer_ui
