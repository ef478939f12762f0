/*
 * Edits one product repair record: the repaired product with its customer, sale voucher, repairer,
 * states and dates, plus a grid of the parts used. A part found in the parts panel, typed or
 * picked, is added to the grid, and each add, delete or edit recomputes the repair cost from the
 * grid. Saving or processing goes through saleslib::save_product_maintenance. The library
 * context's document_saved flag marks the record on screen as stored, which decides whether it may
 * be printed and is handed to the save. unsaved_parts_ makes closing ask first when grid changes
 * were not saved.
 */
#include "saleslib/documents/ui/product_maintenance_window.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/documents/posting_mode.h"
#include "common/maker_commands.h"
#include "common/message_title.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/ui/print_query_window.h"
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
#include "saleslib/core/lookups.h"
#include "saleslib/core/ui/line_panel.h"
#include "saleslib/core/ui/pick_lists.h"
#include "saleslib/documents/postings.h"
#include "saleslib/documents/product_maintenance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace saleslib {

namespace {

using platform::text::number_text;
using platform::ui::qt_text;

// The header boxes emptied by reset. 维修编号, 维修费用, the two state lists and the dates are set
// separately there.
const char* const header_boxes_emptied[] = {"凭证单号", "客户编号框", "客户名称框", "商品编号框", "商品名称框",
                                            "维修人",   "条形码",     "联系电话",   "规格",       "属性",
                                            "维修说明", "型号",       "颜色",       "备注框",     "维修原因"};
// The parts-panel boxes emptied by reset. The keep-filled check box 选择框1 is left as it is.
const char* const part_boxes[] = {"编号", "名称",       "数量",        "单价",        "单位",
                                  "备注", "条码输入框", "串号_编辑框", "颜色_编辑框", "规格_编辑框"};

} // namespace

// Bindings follow the control kind: 401xxx for text boxes, 501xxx for lists and 601xxx for dates.
// open_stored_record reads the ranges 401002–401017, 501001–501002 and 601001–601003, so 维修编号
// (401001) comes from the picker, not from the stored row.
const std::vector<ControlSpec>& product_maintenance_controls() {
    using enum ControlKind;
    static const std::vector<ControlSpec> controls{
        {.name = "维修编号", .label = "维修编号", .binding = 401001, .column = "维修编号", .read_only = true},
        {.name = "凭证单号",
         .label = "凭证单号",
         .binding = 401002,
         .column = "凭证单号",
         .button = "按钮6",
         .button_caption = "选单"},
        {.name = "状态",
         .kind = list,
         .label = "状态",
         .binding = 501002,
         .column = "状态",
         .items = {"未确认", "已确认"}},
        {.name = "维修状态",
         .kind = list,
         .label = "维修状态",
         .binding = 501001,
         .column = "维修状态",
         .button = "按钮3",
         .button_caption = "设置"},
        {.name = "客户名称框",
         .label = "客户名称",
         .binding = 401004,
         .column = "客户名称",
         .button = "按钮1",
         .button_caption = "选客户"},
        {.name = "客户编号框", .label = "客户编号", .binding = 401003, .column = "客户编号"},
        {.name = "联系电话", .label = "联系电话", .binding = 401013, .column = "联系电话"},
        {.name = "维修人",
         .label = "维修人",
         .binding = 401012,
         .column = "维修人",
         .button = "按钮2",
         .button_caption = "选员工"},
        {.name = "商品名称框",
         .label = "商品名称",
         .binding = 401006,
         .column = "商品名称",
         .button = "按钮7",
         .button_caption = "选商品"},
        {.name = "商品编号框", .label = "商品编号", .binding = 401005, .column = "商品编号"},
        {.name = "条形码", .label = "条形码", .binding = 401007, .column = "条形码"},
        {.name = "规格", .label = "规格", .binding = 401014, .column = "规格"},
        {.name = "型号", .label = "型号", .binding = 401008, .column = "型号"},
        {.name = "颜色",
         .label = "颜色",
         .binding = 401009,
         .column = "颜色",
         .button = "按钮5",
         .button_caption = "选颜色"},
        {.name = "属性", .label = "配置", .binding = 401015, .column = "属性"},
        {.name = "维修费用", .label = "维修费用", .binding = 401016, .column = "维修费用", .read_only = true},
        {.name = "送修日期", .kind = date, .label = "送修日期", .binding = 601001, .column = "送修日期"},
        {.name = "维修日期", .kind = date, .label = "维修日期", .binding = 601002, .column = "维修日期"},
        {.name = "取件日期", .kind = date, .label = "取件日期", .binding = 601003, .column = "取件日期"},
        {.name = "备注框", .label = "备注", .binding = 401011, .column = "备注"},
        {.name = "维修原因",
         .kind = multi_line,
         .label = "维修原因",
         .binding = 401010,
         .column = "维修原因",
         .span = 2},
        {.name = "维修说明",
         .kind = multi_line,
         .label = "维修说明",
         .binding = 401017,
         .column = "维修说明",
         .span = 2},
    };
    return controls;
}

// The bound part boxes run from 402001 to 402010. add_part copies exactly that range into a grid
// row. 选择框1 has no binding: its state is passed to append_row_from_controls and also decides
// whether part_stock_row_ survives an add.
const std::vector<ControlSpec>& maintenance_part_controls() {
    static const std::vector<ControlSpec> controls{
        {.name = "编号", .label = "配件编号", .binding = 402001, .column = "配件编号", .read_only = true},
        {.name = "名称", .label = "配件名称", .binding = 402002, .column = "配件名称"},
        {.name = "条码输入框", .label = "条形码", .binding = 402003, .column = "条形码"},
        {.name = "串号_编辑框", .label = "型号", .binding = 402004, .column = "型号"},
        {.name = "颜色_编辑框",
         .label = "颜色",
         .binding = 402005,
         .column = "颜色",
         .button = "按钮10",
         .button_caption = "选颜色"},
        {.name = "数量", .label = "数量", .binding = 402006, .column = "数量"},
        {.name = "单位", .label = "单位", .binding = 402007, .column = "单位"},
        {.name = "单价", .label = "单价", .binding = 402008, .column = "单价"},
        {.name = "备注", .label = "备注", .binding = 402009, .column = "备注"},
        {.name = "规格_编辑框", .label = "规格", .binding = 402010, .column = "规格"},
        {.name = "选择框1", .kind = ControlKind::check, .label = "加入后不置空"},
    };
    return controls;
}

ProductMaintenanceWindow::ProductMaintenanceWindow(platform::db::Database& db, QWidget* parent)
    : SalesWindowFrame(db, QStringLiteral("商品维护"), parent) {
    resize(800, 554);
    auto* layout = new QVBoxLayout(background());
    layout->setContentsMargins(6, 6, 6, 6);
    QWidget* area = background();

    // The record.
    auto* header = new QGridLayout();
    layout->addLayout(header);
    PairGrid pairs{header, 4};
    for (const ControlSpec& spec : product_maintenance_controls()) pairs.add(spec, area);
    // Only the two multi-line boxes are capped in height, keeping room for the parts grid, which
    // takes the stretch.
    for (const char* name : {"维修原因", "维修说明"}) text_area(name)->setMaximumHeight(48);

    // The parts panel.
    auto* panel = new QGridLayout();
    layout->addLayout(panel);
    PairGrid parts{panel, 5};
    for (const ControlSpec& spec : maintenance_part_controls()) parts.add(spec, area);
    auto* part_bar = new QHBoxLayout();
    for (const auto& [name, caption] :
         {std::pair<const char*, const char*>{"按钮4", "选配件"}, {"加入按钮", "加入"}, {"超级按钮4", "删除"}})
        part_bar->addWidget(platform::ui::make_button(area, name, qt_text(caption)));
    part_bar->addStretch(1);
    layout->addLayout(part_bar);

    // Every part column starts 70 wide, whatever its title.
    grid_view_ = make_line_grid(area, maintenance_parts_table, maintenance_part_columns(),
                                [](const std::string&) { return 70; });
    layout->addWidget(grid_view_, 1);

    auto* bar = new QHBoxLayout();
    const std::pair<const char*, const char*> buttons[] = {
        {"超级按钮6", "新单"},     {"超级按钮8", "调单"}, {"保存", "保存"}, {"处理", "处理"},
        {"超级按钮1", "打印单据"}, {"按钮9", "打印配件"}, {"按钮8", "退出"}};
    for (const auto& [name, caption] : buttons) bar->addWidget(platform::ui::make_button(area, name, qt_text(caption)));
    bar->addStretch(1);
    layout->addLayout(bar);

    // Buttons are looked up by object name. Those named in the control specs (按钮1, 按钮3, 按钮5, 按钮6,
    // 按钮7, 按钮10, 按钮2) were created by PairGrid::add above, so the connections must come after the
    // controls are laid out.
    const auto on_click = [this](const char* name, auto handler) {
        connect(button(name), &QPushButton::clicked, this, handler);
    };
    on_click("超级按钮6", [this] { reset_maintenance_window(); });
    on_click("超级按钮8", [this] { open_stored_record(); });
    on_click("保存", [this] { save_product_maintenance("保存", common::save_mode); });
    on_click("处理", [this] { save_product_maintenance("处理", common::post_mode); });
    on_click("超级按钮1", [this] { print_form(); });
    on_click("按钮9", [this] { print_parts(); });
    on_click("按钮8", [this] { close(); });
    on_click("按钮1", [this] { pick_customer(); });
    on_click("按钮6", [this] { choose_sale(); });
    on_click("按钮7", [this] { pick_product(); });
    on_click("按钮5", [this] { pick_colour("颜色"); });
    on_click("按钮10", [this] { pick_colour("颜色_编辑框"); });
    on_click("按钮2", [this] { pick_repairer(); });
    on_click("按钮3", [this] { edit_repair_states(); });
    on_click("按钮4", [this] { pick_part(); });
    on_click("加入按钮", [this] { add_part(); });
    on_click("超级按钮4", [this] { delete_part(); });
    const auto on_enter = [this](const char* name, auto handler) {
        connect(box(name), &QLineEdit::returnPressed, this, handler);
    };
    on_enter("客户名称框", [this] { customer_typed(); });
    on_enter("商品名称框", [this] { product_typed("商品名称框", false); });
    on_enter("条形码", [this] { product_typed("条形码", true); });
    on_enter("型号", [this] { product_typed("型号", true); });
    // In the parts panel, a typed name refuses unknown goods, while a typed barcode does not.
    on_enter("名称", [this] { part_typed("名称", true); });
    on_enter("条码输入框", [this] { part_typed("条码输入框", false); });
    // Each change of the 维修状态 selection re-evaluates which date boxes are enabled.
    connect(list("维修状态"), &QComboBox::currentIndexChanged, this, [this] { set_maintenance_date_boxes(); });
    connect(grid_view_, &platform::ui::ListView::rowActivated, this, [this](int) { edit_part(); });

    // The state list is filled before reset, because reset only selects index 0 when the list has
    // entries.
    std::vector<common::PickListItem> states;
    common::fill_pick_list_combo(db, states, "维修状态");
    for (const common::PickListItem& item : states) list("维修状态")->addItem(qt_text(item.text));
    reset_maintenance_window();
}

platform::ui::ListModel& ProductMaintenanceWindow::grid() { return grid_view_->list(); }

// Starts a new record. document_saved goes back to 0, so printing is refused and the next save is
// not treated as an update of a stored record. The kept numbers are forgotten, and a fresh number
// is drawn from the form's numbering.
void ProductMaintenanceWindow::reset_maintenance_window() {
    grid().clear_rows();
    unsaved_parts_ = false;
    list("状态")->setCurrentIndex(0);
    if (list("维修状态")->count() > 0) list("维修状态")->setCurrentIndex(0);
    set_text("维修费用", "0.00");
    library_context().document_saved = 0;
    kept_numbers().forget();
    button("保存")->setEnabled(true);
    button("处理")->setEnabled(true);
    set_text("维修编号", common::next_document_number(database(), maintenance_form));
    const common::DateTime today = common::now_local();
    for (const char* name : {"维修日期", "送修日期", "取件日期"}) set_date(name, today);
    for (const char* name : header_boxes_emptied) set_text(name, "");
    for (const char* name : part_boxes) set_text(name, "");
    set_maintenance_date_boxes();
    box("名称")->setFocus();
}

// The date boxes enabled are those maintenance_date_boxes gives for the text of 状态.
void ProductMaintenanceWindow::set_maintenance_date_boxes() {
    const MaintenanceDateBoxes boxes = maintenance_date_boxes(text("状态"));
    date("送修日期")->setEnabled(boxes.送修日期);
    date("维修日期")->setEnabled(boxes.维修日期);
    date("取件日期")->setEnabled(boxes.取件日期);
}

void ProductMaintenanceWindow::recompute_repair_cost() {
    set_text("维修费用", saleslib::recompute_repair_cost(grid()));
}

// The pressed button stays disabled while the save runs and after success, so a second click
// cannot post the same record twice.
void ProductMaintenanceWindow::save_product_maintenance(const char* pressed, common::PostingMode mode) {
    platform::db::Database& db = database();
    MaintenanceRecord record;
    record.维修编号 = text("维修编号");
    record.凭证单号 = text("凭证单号");
    record.状态 = text("状态");
    record.维修状态 = text("维修状态");
    record.客户编号 = text("客户编号框");
    record.客户名称 = text("客户名称框");
    record.商品编号 = text("商品编号框");
    record.商品名称 = text("商品名称框");
    record.联系电话 = text("联系电话");
    record.条形码 = text("条形码");
    record.规格 = text("规格");
    record.型号 = text("型号");
    record.颜色 = text("颜色");
    record.属性 = text("属性");
    record.送修日期 = date_value("送修日期");
    record.维修日期 = date_value("维修日期");
    record.取件日期 = date_value("取件日期");
    record.维修原因 = text("维修原因");
    record.维修说明 = text("维修说明");
    record.维修人 = text("维修人");
    record.备注 = text("备注框");
    // A document_saved of 1 marks the record as already stored; any other value counts as new.
    record.document_saved = library_context().document_saved == 1;
    record.kept = &kept_numbers();

    QPushButton* button_pressed = button(pressed);
    button_pressed->setEnabled(false);
    const PostingResult result = saleslib::save_product_maintenance(db, record, grid(), mode);
    // Any result other than saved or posted leaves the boxes, the grid and the unsaved flag
    // untouched, and only re-enables the button.
    if (result != posting_saved && result != posting_posted) {
        // Nothing was written: the record stays as it was typed.
        button_pressed->setEnabled(true);
        return;
    }
    // From now on the record on screen is the stored one: a later save
    // updates it and it can be printed.
    library_context().document_saved = 1;
    unsaved_parts_ = false;
    // These fields are read back from record after the save call, which may have assigned the
    // number, the customer and product numbers, the state and the cost.
    set_text("维修编号", record.维修编号);
    set_text("客户编号框", record.客户编号);
    set_text("商品编号框", record.商品编号);
    set_text("状态", record.状态);
    set_text("维修费用", record.维修费用);
    set_maintenance_date_boxes();
    // Once the state is no longer 未确认, the record can no longer be saved, only processed.
    if (record.状态 != "未确认") button("保存")->setEnabled(false);
    // A plain save resets the window for the next record, which also drops document_saved to 0.
    // Only 处理 leaves the stored record on screen, ready to print.
    if (mode == common::save_mode) reset_maintenance_window();
}

void ProductMaintenanceWindow::open_stored_record() {
    platform::db::Database& db = database();
    std::string number;
    const long long id = common::split_picker_reply(
        platform::ui::prompter().pick("选择业务", {platform::db::publish_connection(db), maintenance_form, ""}),
        &number);
    // Cancelling, or a reply without an id above zero or without a number, changes nothing.
    if (id <= 0 || number.empty()) return;
    set_text("维修编号", number);
    library_context().document_saved = 1;
    kept_numbers().forget();
    unsaved_parts_ = false;
    const std::string header = common::header_table_of_form(db, maintenance_form);
    read_record_by_id_a(header, std::to_string(id), 401002, 401017);
    read_record_by_id_b(header, std::to_string(id), 501001, 501002);
    read_record_by_id_c(header, std::to_string(id), 601001, 601003);
    // The part lines are those of the form's line table whose 维修编号 equals the picked number,
    // replacing what the grid held.
    load_grid_from_sql_basic(db, grid(),
                             "select * from " + common::sql_table(common::line_table_of_form(db, maintenance_form)) +
                                 " where " + common::sql_eq(db, "维修编号", number));
    normalise_number_columns(grid(), {"数量", "单价"});
    // The stored cost is shown with 2 decimals, as reset's "0.00" is.
    set_text("维修费用", platform::text::fixed_text(this->number("维修费用"), 2));
    button("保存")->setEnabled(true);
    button("处理")->setEnabled(true);
    set_maintenance_date_boxes();
    // As after a save, a record past 未确认 keeps only 处理 enabled.
    if (text("状态") != "未确认") button("保存")->setEnabled(false);
}

void ProductMaintenanceWindow::print_form() {
    // Only a stored record, saved or processed, can be printed: document_saved is 0 after reset.
    if (library_context().document_saved == 0) {
        common::show_message("表单尚未处理或保存！");
        return;
    }
    platform::print::打印表单(platform::db::publish_connection(database()), maintenance_form, text("维修编号"));
}

void ProductMaintenanceWindow::print_parts() {
    // An empty parts grid prints nothing. The title joins the window title and the record number.
    // The subtitle gives the repair date, the customer and the product.
    if (grid().row_count() == 0) return;
    common::open_print_query(windowTitle().toStdString() + "-" + text("维修编号"),
                             "维护日期：" + common::date_text(date_value("维修日期")) + " - 客户：" +
                                 text("客户名称框") + " - 商品：" + text("商品名称框"),
                             grid(), common::PrintVariant::saleslib, this);
}

// ---- customer, sale, repairer -------------------------------------------------

void ProductMaintenanceWindow::customer_typed() {
    // Smart input on the typed customer name. An unknown customer is kept as free text: typing "X"
    // with no match puts "X" into both the number and the name box.
    const std::string typed = text("客户名称框");
    if (typed.empty()) return;
    std::string number, name;
    common::split_picker_reply(
        platform::ui::prompter().pick("智能对象输入", {platform::db::publish_connection(database()), "客户", typed}),
        &number, &name);
    set_text("客户编号框", number);
    if (!number.empty()) set_text("客户名称框", name);
    // A customer who is not in the customer table.
    if (number.empty()) {
        set_text("客户编号框", typed);
        set_text("客户名称框", typed);
    }
    box("商品名称框")->setFocus();
}

void ProductMaintenanceWindow::pick_customer() {
    std::string number, name;
    // A zero reply means the picker was cancelled, and both boxes keep their text.
    if (common::split_picker_reply(common::pick_object(database(), "客户"), &number, &name) == 0) return;
    set_text("客户编号框", number);
    set_text("客户名称框", name);
}

void ProductMaintenanceWindow::choose_sale() {
    platform::db::Database& db = database();
    std::string number;
    // Picks a 客户结帐 document. Its number goes into 凭证单号, and bindings 401003–401004 (customer
    // number and name) are read from that document's header row.
    const long long id = common::split_picker_reply(
        platform::ui::prompter().pick("选择业务", {platform::db::publish_connection(db), "客户结帐", ""}), &number);
    if (id <= 0) return;
    set_text("凭证单号", number);
    read_record_by_id_a(common::header_table_of_form(db, "客户结帐"), std::to_string(id), 401003, 401004);
}

void ProductMaintenanceWindow::pick_repairer() {
    std::string number, name;
    // Only the employee's name is kept; the number is discarded.
    if (common::split_picker_reply(common::pick_object(database(), "员工"), &number, &name) == 0) return;
    set_text("维修人", name);
}

void ProductMaintenanceWindow::pick_colour(const char* target) {
    std::string colour;
    // The picked colour goes into whichever box is given: 颜色 in the header or 颜色_编辑框 in the parts
    // panel.
    if (common::split_picker_reply(platform::ui::prompter().pick(
                                       "调用选择项目", {platform::db::publish_connection(database()), "颜色", "颜色"}),
                                   &colour) == 0)
        return;
    set_text(target, colour);
}

void ProductMaintenanceWindow::edit_repair_states() {
    edit_pick_list_as_admin(database(), list("维修状态"), "维修状态");
}

// ---- the product under repair ------------------------------------------------------

void ProductMaintenanceWindow::read_stock_row_fields(long long row, const char* model_box, const char* colour_box) {
    // Row ids of zero or less, and ids with no stock row, change nothing. A blank 型号 or 颜色 in the
    // stock row leaves the box as typed.
    if (row <= 0) return;
    platform::db::Database& db = database();
    platform::db::RecordSet stock =
        db.query("select * from shop_num_hp where " + common::sql_eq(db, "ID", std::to_string(row)));
    if (!stock.first()) return;
    for (const auto& [column, target] : {std::pair<const char*, const char*>{"型号", model_box}, {"颜色", colour_box}})
        if (!platform::text::trim(stock.text(column)).empty()) set_text(target, stock.text(column));
}

// Barcode and model (refuse_unknown true) must match known goods. An unknown one is cleared with a
// message. An unknown product name is kept as free text in both boxes.
void ProductMaintenanceWindow::product_typed(const char* source, bool refuse_unknown) {
    const std::string typed = text(source);
    if (typed.empty()) return;
    std::string item;
    common::split_picker_reply(
        platform::ui::prompter().pick("智能输入", {platform::db::publish_connection(database()), typed, ""}), &item);
    if (item.empty()) {
        if (refuse_unknown) {
            common::show_message("系统中没有此商品资料信息，请重新录入！");
            set_text(source, "");
        } else {
            // A product that is not in the goods table.
            set_text("商品编号框", typed);
            set_text("商品名称框", typed);
        }
        box(source)->setFocus();
        return;
    }
    set_text("商品编号框", item);
    // The name box is overwritten only when the item has a name and unit on file; otherwise it
    // keeps what was typed.
    if (const std::optional<ProductNameUnit> product = lookup_product_name_unit(database(), item))
        set_text("商品名称框", product->name);
    product_found(item, typed);
}

void ProductMaintenanceWindow::pick_product() {
    std::string number, name;
    // Picked goods use the item number as the typed text for the stock-line choice.
    common::split_picker_reply(common::pick_object(database(), "商品"), &number, &name);
    if (number.empty()) return;
    set_text("商品编号框", number);
    set_text("商品名称框", name);
    product_found(number, number);
}

void ProductMaintenanceWindow::product_found(const std::string& item, const std::string& typed) {
    // No stock line chosen leaves barcode, spec, model and colour as they were.
    const std::optional<StockLine> line = pick_stock_line(database(), item, typed);
    if (!line) return;
    set_text("条形码", line->barcode);
    set_text("规格", line->spec);
    read_stock_row_fields(line->row, "型号", "颜色");
}

// ---- the parts ----------------------------------------------------------------------

void ProductMaintenanceWindow::part_typed(const char* source, bool refuse_unknown) {
    // goods_typed resolves the typed text and returns nothing when it could not, leaving the panel
    // unchanged.
    const std::optional<TypedGoods> goods = goods_typed(*this, source, refuse_unknown);
    if (!goods) return;
    set_text("编号", goods->item);
    if (const std::optional<ProductNameUnit> product = lookup_product_name_unit(database(), goods->item)) {
        set_text("名称", product->name);
        set_text("单位", product->unit);
    }
    part_found(goods->item, goods->typed);
}

void ProductMaintenanceWindow::pick_part() {
    std::string number, name, unit;
    common::split_picker_reply(common::pick_object(database(), "商品"), &number, &name, &unit);
    if (number.empty()) return;
    set_text("编号", number);
    set_text("名称", name);
    set_text("单位", unit);
    part_found(number, number);
}

void ProductMaintenanceWindow::part_found(const std::string& item, const std::string& typed) {
    platform::db::Database& db = database();
    // Cleared first, so a part with no chosen stock line is not tied to the stock row of the
    // previous part.
    part_stock_row_ = 0;
    if (const std::optional<StockLine> line = pick_stock_line(db, item, typed)) {
        part_stock_row_ = line->row;
        set_text("条码输入框", line->barcode);
        set_text("规格_编辑框", line->spec);
        read_stock_row_fields(line->row, "串号_编辑框", "颜色_编辑框");
    }
    common::UnitPriceQuery query;
    query.package_spec = text("规格_编辑框");
    query.barcode = text("条码输入框");
    // An empty model or colour is no condition: stock rows hold NULL there.
    std::size_t at = 0;
    for (const auto& [column, source] :
         {std::pair<const char*, const char*>{"型号", "串号_编辑框"}, {"颜色", "颜色_编辑框"}})
        if (!text(source).empty()) query.filters[at++] = {column, text(source)};
    // The price is looked up from item, package spec, barcode and any filters, then shown as a
    // number text. Focus moves on to the quantity.
    set_text("单价", number_text(lookup_customer_item_price(db, item, query)));
    box("数量")->setFocus();
}

void ProductMaintenanceWindow::add_part() {
    // A part needs a number and a non-zero quantity, or nothing is added.
    if (text("编号").empty() || platform::text::is_zero(number("数量"))) return;
    if (platform::text::is_zero(number("单价"))) set_text("单价", "0");
    set_text("数量", number_text(number("数量")));
    set_text("单价", number_text(number("单价")));
    // The new row comes from bindings 402001–402010 in that order.
    append_row_from_controls(grid(), 402001, 402010, checked("选择框1"));
    // The stock row id, or 0 if none was chosen, is attached to the new row as its item data.
    grid().set_item(grid().row_count() - 1, part_stock_row_);
    // With 选择框1 checked, the stock row is kept for the next add of the same part; otherwise it is
    // cleared.
    if (!checked("选择框1")) part_stock_row_ = 0;
    unsaved_parts_ = true;
    grid().set_current_row(grid().row_count() - 1);
    recompute_repair_cost();
    box("名称")->setFocus();
}

void ProductMaintenanceWindow::delete_part() {
    // No current row, or an index out of range, leaves the grid and the unsaved flag untouched.
    const int row = grid().current_row();
    if (row < 0 || row >= grid().row_count()) return;
    grid().remove_row(row);
    unsaved_parts_ = true;
    recompute_repair_cost();
    box("名称")->setFocus();
}

void ProductMaintenanceWindow::edit_part() {
    // As with delete, the row editor opens only on a valid current row. The cost is recomputed
    // after it closes.
    const int row = grid().current_row();
    if (row < 0 || row >= grid().row_count()) return;
    common::open_row_editor(grid(), row);
    unsaved_parts_ = true;
    recompute_repair_cost();
    box("名称")->setFocus();
}

void ProductMaintenanceWindow::reject() {
    // Closing asks only when grid changes are unsaved and rows exist. Cancel keeps the window
    // open.
    if (unsaved_parts_ && grid().row_count() > 0 &&
        !platform::ui::prompter().question_ok_cancel(unsaved_lines_question, common::module_message_title(), true))
        return;
    SalesWindowFrame::reject();
}

void open_product_maintenance_window(const SalesEntry&, platform::db::Database& db) {
    // The window is modal and lives on the stack, so it is gone once exec returns.
    ProductMaintenanceWindow window(db);
    window.exec();
}

} // namespace saleslib
