/*
 * Builds the quotation window from the description assembled here: its controls, price grid,
 * buttons, Enter handlers and a store step that reads the header into a QuotationInput and passes
 * it with the grid to save_quotation. The constructor then changes the shared line panel. It hides
 * the quantity, amount and weight boxes and their labels, puts add_quotation_line in place of the
 * panel's own add, and sends focus to the price once goods are found. Choosing a customer fills
 * the contact boxes and can load the customer's latest prices from cost_sale.
 */
#include "saleslib/documents/ui/sales_quotation_window.h"

#include "common/data_access.h"
#include "common/documents/posting_mode.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/lookups.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/header_controls.h"
#include "saleslib/documents/quotation_posting.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace saleslib {

namespace {

constexpr const char* quotation_form = "销售报价";

// The cast is unchecked: every handler below that uses it relies on the window having been built
// as a SalesQuotationWindow.
SalesQuotationWindow& quotation(DocumentWindow& window) { return static_cast<SalesQuotationWindow&>(window); }

// The header columns go through read_header first, then the number and status boxes.
// document_saved is true only when the library context's flag is exactly 1, and the context's
// stamp is passed along unchanged.
QuotationInput quotation_input(DocumentWindow& w) {
    QuotationInput input;
    read_header(w, quotation_header_columns(), input);
    input.销售报价单编号 = w.text("报价单编号");
    input.状态 = w.text("状态框");
    input.document_saved = library_context().document_saved == 1;
    input.seen_stamp = library_context().document_stamp;
    return input;
}

DocumentDescription quotation_description() {
    DocumentDescription d;
    d.form = quotation_form;
    d.caption = "销售报价";
    d.number_box = "报价单编号";
    d.customer_box = "客户编号框";
    d.status_box = "状态框";
    d.total_box = "报价合计";
    d.pages = {" 报价明细  "};
    d.controls = {
        {.name = "报价单编号", .label = "报价单号", .binding = 401001, .column = "销售报价单编号"},
        {.name = "客户编号框", .area = hidden_area},
        {.name = "客户名称框"},
        {.name = "联系人框"},
        {.name = "电话框"},
        {.name = "传真"},
        {.name = "状态框",
         .kind = ControlKind::list,
         .label = "状态",
         .binding = 501001,
         .column = "状态",
         .items = {"未确认", "已确认"}},
        {.name = "业务员框", .kind = ControlKind::list},
        {.name = "报价日期框"},
        {.name = "销售组", .area = hidden_area},
        {.name = "编辑框1", .area = hidden_area},
        // The window has no total; the common steps keep one here.
        {.name = "报价合计", .area = hidden_area},
    };
    // Made from the same column list that quotation_input reads, so the shown header and the
    // stored header name the same columns.
    d.header_columns = header_controls(quotation_header_columns());
    d.grid_tag = "list_baojia_grd";
    d.grid_columns = {"商品编号", "商品名称", "条形码", "单位",    "包装规格", "产品批号",
                      "生产日期", "有效期至", "单价",   "单价/kg", "备注",     "规格编号"};
    // The spec number is the program's own key: neither shown nor printed.
    d.hidden_grid_columns = {"规格编号"};
    d.panel = LinePanelKind::quotation;
    d.buttons = {
        {"按钮1", "选客户", [](DocumentWindow& w) { quotation(w).customer_chosen(false); }},
        {"按钮6", "联系人", [](DocumentWindow& w) { look_up_contact(w, "联系人框", false); }},
        {"按钮7", "业务员", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员框", false); }},
        {"按钮5", "清规格", [](DocumentWindow& w) { quotation(w).clear_spec(); }},
        {"超级按钮6", "新单", [](DocumentWindow& w) { w.reset_document(); }},
        {"超级按钮8", "调单", [](DocumentWindow& w) { w.open_stored(); }},
        {"超级按钮7", "最新报价", [](DocumentWindow& w) { quotation(w).fill_latest_prices(); }},
        {"保存", "保存", [](DocumentWindow& w) { w.save_draft(); }},
        {"超级按钮3", "报价查询",
         [](DocumentWindow& w) {
             // The lookup gets a published handle to this window's database and two empty
             // arguments.
             platform::ui::prompter().pick("货品报价查询", {platform::db::publish_connection(w.database()), "", ""});
         }},
        {"处理", "处理", [](DocumentWindow& w) { w.post(); }},
        {"超级按钮1", "打印单据", [](DocumentWindow& w) { w.print_form(); }},
        {"按钮16", "导入", [](DocumentWindow& w) { w.line_panel().import_document_lines(); }},
        {"按钮8", "退出", [](DocumentWindow& w) { w.close(); }},
    };
    // Enter in a box runs the typed form of the lookup (true); the buttons above run the chooser
    // form (false).
    d.enter_handlers = {
        {"客户名称框", [](DocumentWindow& w) { quotation(w).customer_chosen(true); }},
        {"联系人框", [](DocumentWindow& w) { look_up_contact(w, "联系人框", true); }},
        {"业务员框", [](DocumentWindow& w) { look_up_staff(w, "业务员", "编辑框1", "业务员框", true); }},
    };
    // A new quotation forgets the customer's contact with the customer.
    d.emptied_on_reset = {"客户编号框", "客户名称框", "联系人框", "电话框", "传真"};
    d.pick_lists = {{"业务员框", "业务员"}};
    d.steps = {
        .store =
            [](DocumentWindow& w, bool post) {
                // The mode follows the flag: post_mode for posting, save_mode otherwise.
                QuotationInput input = quotation_input(w);
                // Points into the window, which outlives this call.
                input.kept = &w.kept_numbers();
                const PostingResult result =
                    save_quotation(w.database(), input, w.grid(), post ? common::post_mode : common::save_mode);
                // done needs the result that matches the request: posting_posted when posting,
                // posting_saved when saving. For example, a posting that returns posting_saved
                // gives done false but stored true, and any other result gives both false.
                const bool done = result == (post ? posting_posted : posting_saved);
                // A posting that found an earlier save's draft stored stores it, undone.
                const bool stored = done || result == posting_saved;
                StoreOutcome outcome{.done = done, .stored = stored, .number = input.销售报价单编号};
                // Only a save reports the status typed in the box; a posting leaves it to
                // posted_status below.
                if (!post) outcome.status = input.状态;
                return outcome;
            },
        .line_key = "销售报价单编号",
        .posted_status = "已确认",
        .print_question = "是否打印销售报价单？",
        .closed_statuses = {"已确认"},
    };
    return d;
}

} // namespace

DocumentDescription sales_quotation_window_description() { return quotation_description(); }

SalesQuotationWindow::SalesQuotationWindow(platform::db::Database& db, QWidget* parent)
    : DocumentWindow(db, quotation_description(), parent) {
    // A quotation offers prices: the panel's quantity, amount and weight are
    // not its business.
    for (const char* name : {"数量", "其他", "金额", "总重量"}) box(name)->hide();
    // Labels are matched on their whole text, so a label whose text differs at all from the box
    // name stays visible.
    for (QLabel* label : findChildren<QLabel*>())
        for (const char* name : {"数量", "其他", "金额", "总重量"})
            if (label->text() == QString::fromUtf8(name)) label->hide();
    // Its own add: a line needs goods only; a goods already quoted is asked about.
    disconnect(button("超级按钮2"), &QPushButton::clicked, &line_panel(), nullptr);
    connect(button("超级按钮2"), &QPushButton::clicked, this, [this] { add_quotation_line(); });
    // Goods found: the price is what is typed next.
    const auto to_price = [this] {
        // An empty 编号 means no goods were found, and focus stays where it was.
        if (!text("编号").empty()) box("单价")->setFocus();
    };
    connect(box("名称"), &QLineEdit::returnPressed, this, to_price);
    connect(box("条码输入框"), &QLineEdit::returnPressed, this, to_price);
    connect(button("按钮4"), &QPushButton::clicked, this, to_price);
    // Runs last, after the panel's boxes are hidden and rewired.
    reset_document();
}

void SalesQuotationWindow::customer_chosen(bool typed) {
    // A failed or cancelled customer lookup leaves every box as it was and asks nothing.
    if (!look_up_customer(*this, "客户编号框", "客户名称框", typed, {"电话框", "联系人框", "业务员框", "传真"})) return;
    const CustomerContact contact = read_customer_contact(database(), text("客户编号框"));
    set_text("电话框", contact.telephone);
    set_text("联系人框", contact.contact);
    set_text("业务员框", contact.salesperson);
    set_text("传真", contact.fax);
    // The question comes only after the contact boxes are filled; on cancel the grid is not
    // touched.
    if (common::confirm_ok_cancel(&database(), "是否自动填写最新报价表？")) fill_latest_prices();
}

void SalesQuotationWindow::fill_latest_prices() {
    platform::db::Database& db = database();
    // The customer number goes into the condition through sql_eq on this database.
    load_grid_from_sql_basic(db, grid(),
                             "select * from cost_sale where " + common::sql_eq(db, "客户编号", text("客户编号框")));
}

void SalesQuotationWindow::clear_spec() {
    for (const char* name : {"规格编号", "规格", "kg单价", "备注", "编辑框3"}) set_text(name, "");
    // 规格 stays disabled until something enables it again.
    box("规格")->setEnabled(false);
}

void SalesQuotationWindow::add_quotation_line() {
    // Without a goods number nothing is added, whatever the other boxes hold.
    if (text("编号").empty()) {
        common::show_message("报价数据不全，请重新核对！");
        return;
    }
    platform::ui::ListModel& lines = grid();
    // Each earlier line with the same goods asks once. With two such lines, the user must answer
    // OK twice to add the line. A cancel selects that line and adds nothing.
    for (int row = 0; row < lines.row_count(); ++row) {
        if (lines.cell(row, "商品编号") != text("编号")) continue;
        if (!common::confirm_ok_cancel(&database(), "重复录入，请核对！是否继续？")) {
            lines.set_current_row(row);
            return;
        }
    }
    // The panel adds a line with a quantity; a quotation's is one, unseen.
    set_text("数量", "1");
    line_panel().add_panel_line();
    set_text("数量", "");
}

void open_sales_quotation_window(const SalesEntry&, platform::db::Database& db) {
    // Modal: the window lives on the stack until exec returns; the entry is not used.
    SalesQuotationWindow window(db);
    window.exec();
}

} // namespace saleslib
