/*
 * Reads, checks and stores rows of the customer table that belongs to the object 客户, and runs the
 * editor dialog and its two picker commands. customer_columns fixes one column order, and the
 * select, the insert, the update and the dialog's boxes all use it. save_customer checks the
 * values first. Then, in one transaction, it locks the dictionary row, makes sure no other
 * customer has the number, and updates or inserts the row. The dialog calls save_customer when 保存
 * is pressed and builds the picker reply from the saved [ID] and number.
 */
#include "platform/maker/customer_editor.h"

#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/maker/maker_window.h"
#include "platform/maker/pickers.h"
#include "platform/maker/row_locks.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_prompter.h"

#include <QLineEdit>

namespace platform::maker {

namespace {

using platform::db::Database;
using platform::db::RecordSet;

// The insert depends on this list and the literals built in save_customer following the same
// customer_columns order.
std::string column_list() {
    std::string list;
    for (const CustomerColumn& c : customer_columns())
        list += (list.empty() ? "" : ",") + platform::db::quote_identifier(c.column);
    return list;
}

// The literal of a column's value: a number column as its stored money
// text, or NULL when empty.
std::string value_of(Database& db, const CustomerColumn& column, const std::string& text) {
    if (!column.number) return db.literal(text);
    if (platform::text::trim(text).empty()) return "NULL";
    // The result of typed_number is used without a check, so the text must already read as a
    // number; save_customer checks every number column before it writes.
    return db.literal(platform::text::money_text(*typed_number(text)));
}

} // namespace

const std::vector<CustomerColumn>& customer_columns() {
    static const std::vector<CustomerColumn> columns = {
        {"客户编号", false}, {"客户名称", false},    {"联系人1", false},     {"电话1", false},
        {"传真1", false},    {"地址1", false},       {"地址2", false},       {"地址3", false},
        {"业务员", false},   {"累计信用额度", true}, {"当月信用额度", true}, {"客户说明", false},
    };
    return columns;
}

StoredCustomer read_customer(Database& db, const std::string& customer_number) {
    StoredCustomer customer;
    const std::optional<ObjectTable> table = object_table(db, customer_object);
    // With no customer table or no number, the result keeps id 0, which callers read as "no such
    // customer".
    if (!table || customer_number.empty()) return customer;
    RecordSet records = db.query("select [ID]," + column_list() + " from " + table->table +
                                 " where [客户编号]=" + db.literal(customer_number) + " order by [ID]");
    if (!records.first()) return customer;
    customer.id = platform::text::to_integer(records.text("ID"));
    for (const CustomerColumn& c : customer_columns()) {
        const std::string text = records.text(c.column);
        customer.values[c.column] =
            c.number && !text.empty() ? platform::text::number_text(records.number(c.column)) : text;
    }
    return customer;
}

CustomerSave save_customer(Database& db, long long id, const CustomerValues& given) {
    CustomerValues values;
    // Every column gets a value, empty when it is missing from `given`; keys that are not columns
    // are dropped.
    for (const CustomerColumn& c : customer_columns()) {
        const auto found = given.find(c.column);
        values[c.column] = found == given.end() ? std::string() : found->second;
    }
    // Only the number and the name are trimmed; other text columns are stored as typed.
    values["客户编号"] = platform::text::trim(values["客户编号"]);
    values["客户名称"] = platform::text::trim(values["客户名称"]);
    if (values["客户编号"].empty() || values["客户名称"].empty()) return {CustomerResult::incomplete};
    // A blank number column passes and is stored as NULL; only filled text that is not a number is
    // refused.
    for (const CustomerColumn& c : customer_columns())
        if (c.number && !platform::text::trim(values[c.column]).empty() && !typed_number(values[c.column]))
            return {CustomerResult::not_a_number};

    const std::optional<ObjectTable> table = object_table(db, customer_object);
    if (!table) return {CustomerResult::failed};
    platform::db::Transaction transaction(db);
    // Every return from here on that comes before the commit leaves the transaction uncommitted.
    if (!transaction.active()) return {CustomerResult::failed};
    // New numbers are checked one saver at a time: the dictionary's row of
    // the object is the lock every saver takes first.
    RecordSet lock = lock_for_save(db, "select [ID] from system_dx where [对象名称]=" + db.literal(customer_object));
    if (!lock.is_open()) return {CustomerResult::failed};

    // This runs after the lock is held, so another saver cannot add the same number between this
    // check and the write.
    RecordSet holders =
        db.query("select [ID] from " + table->table + " where [客户编号]=" + db.literal(values["客户编号"]));
    if (!holders.is_open()) return {CustomerResult::failed};
    // Any row with the number whose [ID] differs from `id` makes the number taken. For a new
    // customer (id 0), any holder at all refuses it; when editing [ID] 5, a match with row 5 alone
    // passes.
    for (holders.first(); !holders.at_end(); holders.next())
        if (platform::text::to_integer(holders.text("ID")) != id) return {CustomerResult::number_taken};

    if (id > 0) {
        // The row being edited is locked too; if it has been deleted meanwhile, the result is
        // not_found instead of an update that changes no rows.
        RecordSet own =
            lock_for_save(db, "select [ID] from " + table->table + " where [ID]=" + db.literal(std::to_string(id)));
        if (!own.is_open()) return {CustomerResult::failed};
        if (!own.first()) return {CustomerResult::not_found};
        std::string assignments;
        for (const CustomerColumn& c : customer_columns())
            assignments += (assignments.empty() ? "" : ",") + platform::db::quote_identifier(c.column) + "=" +
                           value_of(db, c, values[c.column]);
        if (!db.execute("update " + table->table + " set " + assignments +
                        " where [ID]=" + db.literal(std::to_string(id))))
            return {CustomerResult::failed};
    } else {
        std::string literals;
        for (const CustomerColumn& c : customer_columns())
            literals += (literals.empty() ? "" : ",") + value_of(db, c, values[c.column]);
        if (!db.execute("insert into " + table->table + " (" + column_list() + ") values (" + literals + ")"))
            return {CustomerResult::failed};
        // A new row's [ID] comes from last_insert_id; a value of 0 or less counts as a failed
        // save.
        id = db.last_insert_id();
        if (id <= 0) return {CustomerResult::failed};
    }
    if (!transaction.commit()) return {CustomerResult::failed};
    return {CustomerResult::saved, id};
}

std::string customer_result_text(CustomerResult result) {
    switch (result) {
    case CustomerResult::saved: return "客户资料已保存！";
    case CustomerResult::incomplete: return "客户编号和客户名称不能为空！";
    case CustomerResult::number_taken: return "该客户编号已存在，请重新输入！";
    case CustomerResult::not_a_number: return "信用额度不是有效的数字！";
    case CustomerResult::not_found: return "客户不存在！";
    case CustomerResult::failed: return "客户资料保存失败，未作任何修改！";
    }
    return {};
}

CustomerEditorDialog::CustomerEditorDialog(Database& db, const StoredCustomer& customer, QWidget* parent)
    : SkinnedDialog(parent,
                    platform::ui::layout_skin(design_width, design_height, platform::ui::standard_skin_design())),
      db_(db), id_(customer.id) {
    setTitle(id_ > 0 ? QStringLiteral("编辑客户") : QStringLiteral("新建客户"));
    resize(design_width, design_height);
    // The form starts 8 from the left and is 16 narrower than the dialog, leaving an equal margin
    // on each side.
    MakerForm form(background(), 8, design_width - 16);
    for (const CustomerColumn& c : customer_columns()) {
        // Box names are the column name with 框 appended, so tests and scripts can find 客户编号框 and
        // the other boxes by name.
        const std::string name = std::string(c.column) + "框";
        QLineEdit* box = form.line(name.c_str(), c.column);
        const auto value = customer.values.find(c.column);
        if (value != customer.values.end()) box->setText(QString::fromStdString(value->second));
        boxes_[c.column] = box;
    }
    // Both buttons sit 74 above the bottom edge: 保存 180 from the right edge of the form and 取消 90
    // from it.
    保存按钮 = form.button("保存按钮", "保存", design_width - 16 - 180, design_height - 74);
    connect(保存按钮, &platform::ui::PictureButton::clicked, this, [this] { save(); });
    取消按钮 = form.button("取消按钮", "取消", design_width - 16 - 90, design_height - 74);
    connect(取消按钮, &platform::ui::PictureButton::clicked, this, &QDialog::reject);
    layoutSkin();
}

QLineEdit* CustomerEditorDialog::box(const std::string& column) const {
    const auto found = boxes_.find(column);
    return found == boxes_.end() ? nullptr : found->second;
}

void CustomerEditorDialog::save() {
    CustomerValues values;
    // The raw box texts are passed on; save_customer does the trimming and the checks.
    for (const auto& [column, box] : boxes_) values[column] = box->text().toStdString();
    const CustomerSave saved = save_customer(db_, id_, values);
    if (saved.result != CustomerResult::saved) {
        tell(customer_result_text(saved.result));
        return;
    }
    id_ = saved.id;
    // The reply holds the saved [ID] and the trimmed number, matching what save_customer stored.
    reply_ = picker_reply(std::to_string(saved.id), platform::text::trim(values["客户编号"]), "", "");
    accept();
}

void register_customer_editor_commands() {
    const auto command = [](bool edit) {
        return [edit](const std::vector<std::string>& arguments) -> std::string {
            std::optional<Database> db = attach_caller(arguments);
            if (!db) return {};
            StoredCustomer customer;
            // A new customer starts from an empty StoredCustomer with id 0, which makes save
            // insert a row; editing needs an existing row.
            if (edit) {
                customer = read_customer(*db, argument(arguments, 1));
                if (customer.id <= 0) {
                    tell(customer_result_text(CustomerResult::not_found));
                    return {};
                }
            }
            CustomerEditorDialog dialog(*db, customer, caller_window());
            platform::ui::centre_on_screen(&dialog);
            platform::ui::show_modal(dialog);
            // A dialog closed without saving leaves the reply empty.
            return dialog.reply();
        };
    };
    platform::ui::register_picker("新建客户", command(false));
    platform::ui::register_picker("编辑客户", command(true));
}

} // namespace platform::maker
