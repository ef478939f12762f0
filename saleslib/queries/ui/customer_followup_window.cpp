/*
 * Runs the 客户跟踪 service-case window: one page of boxes with no list, where a case is started
 * blank, filled from a chosen customer, opened from a stored case, saved and printed. The
 * constructor hides the main view, binds the buttons and typed lookups, then calls new_case so the
 * window opens on a blank case. library_context().document_saved records whether the boxes hold a
 * stored case: new_case sets it to 0, and open_case and a successful save set it to 1. save passes
 * that flag to save_followup. followup_boxes maps each box to its table column, so clearing,
 * loading and saving all use the same fields.
 */
#include "saleslib/queries/ui/customer_windows.h"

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

#include "saleslib/queries/ui/customer_window_parts.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

using namespace customer_ui;
using platform::ui::ListModel;

namespace {

// The data boxes by their numbers: 401xxx text fields, 601001 the date.
struct TaggedBox {
    int number;
    // Name of the box in the window; it differs from column for two boxes (客户服务说明 is stored as
    // 投诉事由, 跟踪处理意见 as 处理意见).
    const char* box;
    const char* column;
};
// Every text box of a case except 客服跟踪号, which each method handles on its own; the date is also
// handled apart.
const TaggedBox followup_boxes[] = {
    {401002, "客户编号", "客户编号"},
    {401003, "客户名称", "客户名称"},
    {401004, "电话", "电话"},
    {401005, "联系人", "联系人"},
    {401006, "传真", "传真"},
    {401007, "业务员", "业务员"},
    {401008, "客户服务说明", "投诉事由"},
    {401009, "跟踪处理意见", "处理意见"},
};

// No search bar (the from, to, keyword and search names are empty); one page with the read-only
// case number and customer number plus the two picker buttons; the footer ids are bound to
// handlers in the constructor.
QueryDescription followup_description() {
    QueryDescription d;
    d.caption = "客户跟踪";
    d.width = 720;
    d.height = 480;
    d.from_box = "";
    d.to_box = "";
    d.keyword_box = "";
    d.search_button = "";
    d.sort_on_header_click = false;
    d.pages = {{"客户跟踪回执",
                {{.name = "客服跟踪号", .label = "客服跟踪号", .read_only = true},
                 {.name = "客服日期", .kind = ControlKind::date, .label = "客服日期"},
                 {.name = "客户编号", .label = "客户编号", .read_only = true},
                 {.name = "客户名称", .label = "客户名称"},
                 {.name = "电话", .label = "电话"},
                 {.name = "联系人", .label = "联系人"},
                 {.name = "传真", .label = "传真"},
                 {.name = "业务员", .label = "业务员"},
                 {.name = "客户服务说明", .label = "投诉事由"},
                 {.name = "跟踪处理意见", .label = "处理意见"}},
                {},
                {{"按钮1", "选择客户"}, {"按钮2", "选择业务员"}}}};
    d.footer_buttons = {{"超级按钮6", "新建"}, {"超级按钮8", "打开"}, {"超级按钮2", "保存"}, {"超级按钮1", "打印"}};
    d.close_button = "按钮6";
    return d;
}

} // namespace

CustomerFollowupWindow::CustomerFollowupWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, followup_description(), parent) {
    // The window shows a single case on its page, so the list area is not used.
    if (main_view()) main_view()->hide();
    on_button("超级按钮6", [this] { new_case(); });
    on_button("超级按钮8", [this] { open_case(); });
    on_button("超级按钮2", [this] { save(); });
    on_button("超级按钮1", [this] { print(); });
    on_button("按钮1", [this] { pick_customer(); });
    on_button("按钮2", [this] { pick_salesperson_into(*this, "业务员"); });
    // Enter in 客户名称 runs the customer lookup, which fills 客户编号 and 客户名称; the contact fields are
    // then read by the trimmed customer number.
    on_typed_lookup(*this, "客户名称", "客户", "客户编号", "客户名称", [this] {
        fill_customer(common::sql_eq(database(), "客户编号", platform::text::trim(text("客户编号"))));
    });
    // The number box name is empty, so only the chosen salesperson's name lands in 业务员.
    on_typed_lookup(*this, "业务员", "业务员", "", "业务员");
    new_case();
}

void CustomerFollowupWindow::new_case() {
    // Marks the boxes as an unsaved case, so the next save reports stored as false.
    library_context().document_saved = 0;
    kept_numbers().forget();
    set_date("客服日期", today());
    // A preview: the saved case takes the number reserved when it is stored.
    set_text("客服跟踪号", common::next_document_number(database(), followup_form));
    // Also clears 客户编号 and the salesperson, not just the free text.
    for (const TaggedBox& b : followup_boxes) set_text(b.box, "");
    if (QLineEdit* name = box("客户名称")) name->setFocus();
}

void CustomerFollowupWindow::pick_customer() {
    long long id = 0;
    // The picker fills the number and name boxes and returns the row id, which is used to read the
    // remaining fields; cancelling leaves every box as it was.
    if (!pick_object_into(*this, "客户", "客户编号", "客户名称", &id)) return;
    fill_customer("[ID]=" + std::to_string(id));
}

// Reads the customer's 电话1, 联系人1, 传真1 and 业务员 into the boxes, one read per field with the same
// condition; for example, pick_customer passes "[ID]=42" for the row with id 42.
void CustomerFollowupWindow::fill_customer(const std::string& where) {
    platform::db::Database& db = database();
    const std::string table = common::object_table_name(db, "客户");
    set_text("电话", common::db_read_field_where(db, table, "电话1", where));
    set_text("联系人", common::db_read_field_where(db, table, "联系人1", where));
    set_text("传真", common::db_read_field_where(db, table, "传真1", where));
    set_text("业务员", common::db_read_field_where(db, table, "业务员", where));
}

void CustomerFollowupWindow::open_case() {
    platform::db::Database& db = database();
    std::string number;
    const long long id =
        common::apply_picker_reply(platform::ui::prompter().pick("选择业务", {handle(db), followup_form, ""}), &number);
    if (id <= 0) return;
    const std::string table = header_of(db, followup_form);
    // Empty when the form's tables do not pass the schema check, in which case the boxes stay
    // untouched.
    if (table.empty()) return;
    platform::db::RecordSet row = db.query("select * from " + table + " where [ID]=" + std::to_string(id));
    // If the id no longer finds a row, the window keeps its current case and saved flag.
    if (!row.first() || row.at_end()) return;
    // The boxes now hold a stored case, so a later save reports stored as true.
    library_context().document_saved = 1;
    kept_numbers().forget();
    set_text("客服跟踪号", row.text("客服跟踪号"));
    for (const TaggedBox& b : followup_boxes) set_text(b.box, row.text(b.column));
    // If the stored date text does not parse, the date box keeps its previous value.
    if (const std::optional<common::DateTime> date = common::parse_datetime(row.text("客服日期")))
        set_date("客服日期", *date);
}

void CustomerFollowupWindow::save() {
    FollowupCase record;
    record.number = platform::text::trim(text("客服跟踪号"));
    for (const TaggedBox& b : followup_boxes) record.texts.emplace_back(b.column, text(b.box));
    record.date = date_value("客服日期");
    record.kept = &kept_numbers();
    // Tells save_followup whether the boxes came from a stored case (open_case or an earlier save)
    // or from new_case.
    const bool stored = library_context().document_saved == 1;
    // On every failure the method returns after a message, leaving the boxes and the saved flag
    // unchanged, so the user can correct and retry.
    switch (save_followup(database(), record, stored)) {
    case FollowupSaveResult::incomplete: common::show_message("数据不完整，请重新核对！"); return;
    case FollowupSaveResult::not_found:
        common::show_message("该回执已不存在，没有保存！", common::message_warning);
        return;
    case FollowupSaveResult::failed:
        common::show_message("保存失败，没有写入任何数据！", common::message_error);
        return;
    case FollowupSaveResult::saved: break;
    }
    // Writes back record.number so the box shows the number the case was stored under, which may
    // differ from the preview set in new_case.
    set_text("客服跟踪号", record.number);
    library_context().document_saved = 1;
    common::show_message("操作完毕！");
    // Printing keeps the case on screen with the saved flag at 1, so saving again reports it as
    // stored; declining starts a blank case.
    if (common::confirm_ok_cancel(&database(), "是否打印客户跟踪回执单？")) print();
    else new_case();
}

void CustomerFollowupWindow::print() {
    // Prints the form record named by the number box's current text.
    platform::print::打印表单(handle(database()), followup_form, text("客服跟踪号"));
}

} // namespace saleslib
