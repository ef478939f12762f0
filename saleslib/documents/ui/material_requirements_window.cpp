/*
 * Window where a clerk compiles a list of needed goods. The panel's boxes describe one line, the
 * add button appends them to the grid through the boxes' bindings 402001 to 402011, and submit
 * hands the grid to saleslib::submit_requirements. The item, spec, unit and small-unit boxes are
 * filled from an item lookup, a stock row or a standard spec. The two quantity boxes convert into
 * each other through the item's units per package. submitted_ holds the lines last sent so that
 * sending one again needs confirmation; reset clears the grid, the boxes, both dates and that
 * memory.
 */
#include "saleslib/documents/ui/material_requirements_window.h"

#include "common/data_access.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/stock/stock.h"
#include "common/ui/print_query_window.h"
#include "common/ui/record_editor.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/widget_parts.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/lookups.h"
#include "saleslib/core/ui/data_import_dialog.h"
#include "saleslib/core/ui/line_panel.h"
#include "saleslib/documents/material_requirements.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace saleslib {

namespace {

using platform::text::number_text;
using platform::ui::qt_text;

// The boxes reset empties. The date pickers are cleared separately, and the check box 选择框1 keeps
// its state.
const char* const emptied_boxes[] = {"编号",
                                     "名称",
                                     "数量",
                                     "单位",
                                     "备注",
                                     "编辑框1",
                                     "编辑框2",
                                     "编辑框3",
                                     "条码输入框",
                                     "规格框",
                                     "规格编号",
                                     "生产日期_编辑框",
                                     "有效期至_编辑框",
                                     "产品批号"};

} // namespace

const std::vector<ControlSpec>& material_requirement_controls() {
    // A binding ties a box to a grid column, and add_line copies bindings 402001 to 402011 into a
    // row. The hidden 编号 and date boxes therefore carry the item number and dates into the row.
    // 编辑框1, 编辑框2, 编辑框3 and the date pickers have no binding and never reach the grid.
    static const std::vector<ControlSpec> controls{
        {.name = "编号", .binding = 402001, .column = "商品编号", .area = hidden_area},
        {.name = "名称", .label = "商品名称", .binding = 402002, .column = "商品名称"},
        {.name = "条码输入框", .label = "条形码", .binding = 402006, .column = "条形码"},
        {.name = "规格框", .label = "规格", .binding = 402008, .column = "规格"},
        {.name = "规格编号", .label = "规格编号", .binding = 402007, .column = "规格编号", .read_only = true},
        {.name = "产品批号", .label = "产品批号", .binding = 402009, .column = "产品批号"},
        {.name = "数量", .label = "数量", .binding = 402003, .column = "需求数量"},
        {.name = "编辑框1", .label = "折合数量"},
        {.name = "单位", .label = "单位", .binding = 402004, .column = "单位"},
        {.name = "编辑框2", .label = "小单位", .read_only = true},
        {.name = "备注", .label = "备注", .binding = 402005, .column = "备注"},
        {.name = "编辑框3", .area = hidden_area},
        {.name = "生产日期_编辑框", .binding = 402010, .column = "生产日期", .area = hidden_area},
        {.name = "有效期至_编辑框", .binding = 402011, .column = "有效期至", .area = hidden_area},
        {.name = "生产日期", .kind = ControlKind::blank_date, .label = "生产日期"},
        {.name = "有效期至", .kind = ControlKind::blank_date, .label = "有效期至"},
        {.name = "选择框1", .kind = ControlKind::check, .label = "加入后不置空"},
    };
    return controls;
}

// The buttons are looked up again by object name through button(name) to connect their handlers,
// so a name here must match the one passed to on_click.
MaterialRequirementsWindow::MaterialRequirementsWindow(platform::db::Database& db, QWidget* parent)
    : SalesWindowFrame(db, QStringLiteral("商品需求"), parent) {
    resize(652, 554);
    QWidget* area = background();
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* panel = new QGridLayout();
    layout->addLayout(panel);
    PairGrid pairs{panel, 3};
    for (const ControlSpec& spec : material_requirement_controls()) pairs.add(spec, area);

    auto* panel_bar = new QHBoxLayout();
    for (const auto& [name, caption] : {std::pair<const char*, const char*>{"按钮4", "选商品"},
                                        {"按钮18", "库存"},
                                        {"按钮19", "标准规格"},
                                        {"超级按钮2", "加入"},
                                        {"超级按钮4", "删除"}})
        panel_bar->addWidget(platform::ui::make_button(area, name, qt_text(caption)));
    panel_bar->addStretch(1);
    layout->addLayout(panel_bar);

    // Every grid column gets the same width of 70.
    grid_view_ = make_line_grid(area, "商品需求", requirement_columns(), [](const std::string&) { return 70; });
    layout->addWidget(grid_view_, 1);

    auto* bar = new QHBoxLayout();
    for (const auto& [name, caption] : {std::pair<const char*, const char*>{"超级按钮3", "提交"},
                                        {"超级按钮6", "清空"},
                                        {"按钮16", "导入"},
                                        {"按钮6", "打印"},
                                        {"按钮1", "退出"}})
        bar->addWidget(platform::ui::make_button(area, name, qt_text(caption)));
    bar->addStretch(1);
    layout->addLayout(bar);

    const auto on_click = [this](const char* name, auto handler) {
        connect(button(name), &QPushButton::clicked, this, handler);
    };
    on_click("超级按钮3", [this] { submit_requirements(); });
    on_click("超级按钮6", [this] { reset_requirements_window(); });
    on_click("按钮16", [this] { import_lines(); });
    on_click("按钮6", [this] { print_list(); });
    on_click("按钮1", [this] { close(); });
    on_click("按钮4", [this] { pick_item(); });
    on_click("按钮18", [this] { pick_stock_row(); });
    on_click("按钮19", [this] { pick_standard_spec(); });
    on_click("超级按钮2", [this] { add_line(); });
    on_click("超级按钮4", [this] { delete_line(); });
    // A typed name must match known goods, while a typed barcode is looked up with refuse_unknown
    // false.
    connect(box("名称"), &QLineEdit::returnPressed, this, [this] { item_typed("名称", true); });
    connect(box("条码输入框"), &QLineEdit::returnPressed, this, [this] { item_typed("条码输入框", false); });
    connect(box("规格框"), &QLineEdit::returnPressed, this, [this] { spec_typed(); });
    // A quantity box converts into the other only when the clerk changed it:
    // passing through an empty box leaves the other as it is.
    connect(box("数量"), &QLineEdit::textEdited, this, [this] { packages_edited_ = true; });
    connect(box("编辑框1"), &QLineEdit::textEdited, this, [this] { small_units_edited_ = true; });
    // editingFinished also fires when focus merely passes through. The flags set by textEdited
    // limit conversion to boxes the clerk actually changed. set_text does not emit textEdited, so
    // the converted box does not convert back.
    connect(box("数量"), &QLineEdit::editingFinished, this, [this] { packages_changed(); });
    connect(box("编辑框1"), &QLineEdit::editingFinished, this, [this] { small_units_changed(); });
    connect(box("数量"), &QLineEdit::returnPressed, this, [this] { box("编辑框1")->setFocus(); });
    connect(box("编辑框1"), &QLineEdit::returnPressed, this, [this] { box("备注")->setFocus(); });
    connect(grid_view_, &platform::ui::ListView::rowActivated, this, [this](int) { edit_line(); });

    // The window opens empty with focus in 名称, the same state the 清空 button gives.
    reset_requirements_window();
}

platform::ui::ListModel& MaterialRequirementsWindow::grid() { return grid_view_->list(); }

void MaterialRequirementsWindow::reset_requirements_window() {
    grid().clear_rows();
    for (const char* name : emptied_boxes) set_text(name, "");
    clear_date("生产日期");
    clear_date("有效期至");
    packages_edited_ = small_units_edited_ = false;
    submitted_.clear();
    box("名称")->setFocus();
}

// Rows are compared without their first cell, which an empty row does not have. A line counts as
// sent again only if all its remaining cells equal a line in submitted_.
void MaterialRequirementsWindow::submit_requirements() {
    // The list stays as it is after a submit; lines sent already are only
    // sent again when the clerk says so.
    std::vector<std::vector<std::string>> lines;
    for (const platform::ui::ListRow& row : grid().rows())
        lines.emplace_back(row.cells.begin() + (row.cells.empty() ? 0 : 1), row.cells.end());
    const bool again = std::any_of(lines.begin(), lines.end(), [this](const std::vector<std::string>& line) {
        return std::find(submitted_.begin(), submitted_.end(), line) != submitted_.end();
    });
    // Cancel sends nothing. A failed submit keeps the earlier memory, because submitted_ is
    // replaced only when submit_requirements reports success.
    if (again && !common::confirm_ok_cancel(&database(), requirements_resubmit_question)) return;
    if (saleslib::submit_requirements(database(), grid())) submitted_ = std::move(lines);
}

// The boxes are read on every call, so a conversion uses the spec shown at that moment rather than
// the one in place when the item was chosen.
double MaterialRequirementsWindow::factor() {
    return units_per_package(database(), text("编号"), text("规格框"), text("规格编号"));
}

void MaterialRequirementsWindow::packages_changed() {
    // The flag is cleared before converting, so each edit converts once even when editingFinished
    // fires again on leaving the box.
    if (!packages_edited_) return;
    packages_edited_ = false;
    set_text("编辑框1", small_units_of(text("数量"), factor()));
}

void MaterialRequirementsWindow::small_units_changed() {
    if (!small_units_edited_) return;
    small_units_edited_ = false;
    set_text("数量", packages_of(text("编辑框1"), factor()));
}

void MaterialRequirementsWindow::item_typed(const char* source, bool refuse_unknown) {
    if (const std::optional<TypedGoods> goods = goods_typed(*this, source, refuse_unknown))
        item_found(goods->item, goods->typed);
}

// A chosen stock row supplies barcode, spec, warehouse and, when its batch record exists, the
// batch and any dates it holds. The spec number is then looked up from the stock row, and the unit
// from that spec. If the spec or its number is still empty, the item's own spec packaging fills
// them and replaces the unit. The small unit is read last, so it follows the final spec.
void MaterialRequirementsWindow::item_found(const std::string& item, const std::string& typed) {
    platform::db::Database& db = database();
    set_text("编号", item);
    if (const std::optional<ProductNameUnit> product = lookup_product_name_unit(db, item))
        set_text("名称", product->name);
    if (const std::optional<StockLine> line = pick_stock_line(db, item, typed)) {
        set_text("条码输入框", line->barcode);
        set_text("规格框", line->spec);
        set_text("编辑框3", line->warehouse);
        if (const std::optional<BatchRecord> batch = read_batch_record(db, std::to_string(line->row))) {
            set_text("产品批号", batch->batch);
            if (batch->production_date) set_date("生产日期", *batch->production_date);
            if (batch->expiry_date) set_date("有效期至", *batch->expiry_date);
        }
    }
    set_text("规格编号", stock_row_spec_number(db, item, text("编辑框3"), text("规格框"), text("条码输入框")));
    set_text("单位", package_unit_name(db, item, std::nullopt, text("规格框"), text("规格编号")));
    if (text("规格框").empty() || text("规格编号").empty()) {
        const SpecPackaging packaging = lookup_spec_packaging(db, item);
        if (packaging.spec_number) set_text("规格编号", *packaging.spec_number);
        if (packaging.spec_name) set_text("规格框", *packaging.spec_name);
        set_text("单位", packaging.unit);
    }
    set_text("编辑框2", small_unit_name(db, item, std::nullopt, text("规格框"), text("规格编号")));
    box("数量")->setFocus();
}

void MaterialRequirementsWindow::pick_item() {
    platform::db::Database& db = database();
    std::string number, name, unit;
    common::split_picker_reply(common::pick_object(db, "商品"), &number, &name, &unit);
    // An empty number means the picker was closed without a choice, and every box stays as it was.
    if (number.empty()) return;
    set_text("编号", number);
    set_text("名称", name);
    set_text("单位", unit);
    // Boxes that already hold both a spec and a spec number keep them, and the picker's unit then
    // stands.
    if (text("规格框").empty() || text("规格编号").empty()) {
        const SpecPackaging packaging = lookup_spec_packaging(db, number);
        if (packaging.spec_number) set_text("规格编号", *packaging.spec_number);
        if (packaging.spec_name) set_text("规格框", *packaging.spec_name);
        set_text("单位", packaging.unit);
    }
    set_text("编辑框2", small_unit_name(db, number, std::nullopt, text("规格框"), text("规格编号")));
    box("数量")->setFocus();
}

void MaterialRequirementsWindow::pick_stock_row() {
    platform::db::Database& db = database();
    const std::string item = text("编号");
    std::string barcode, spec, warehouse;
    // A reply of 0 parts means nothing was picked. The stock rows offered are those of the item
    // now in 编号.
    if (common::split_picker_reply(
            platform::ui::prompter().pick("分仓详细商品显示", {platform::db::publish_connection(db), "", item}),
            &barcode, &spec, &warehouse) == 0)
        return;
    set_text("条码输入框", barcode);
    set_text("规格框", spec);
    set_text("编辑框3", warehouse);
    set_text("规格编号", stock_row_spec_number(db, item, warehouse, spec, barcode));
    set_text("单位", package_unit_name(db, item, std::nullopt, spec, text("规格编号")));
    set_text("编辑框2", small_unit_name(db, item, std::nullopt, spec, text("规格编号")));
}

void MaterialRequirementsWindow::pick_standard_spec() {
    platform::db::Database& db = database();
    std::string number, spec;
    if (common::split_picker_reply(
            platform::ui::prompter().pick("选择标准规格", {platform::db::publish_connection(db), "", ""}), &number,
            &spec) == 0)
        return;
    set_text("规格编号", number);
    set_text("规格框", spec);
    // Only the spec and its units change; the item boxes stay as they are.
    set_text("单位", common::spec_package_unit(db, spec, std::nullopt, number));
    set_text("编辑框2", spec_unit(db, std::nullopt, number, true));
}

void MaterialRequirementsWindow::spec_typed() {
    const std::string typed = text("规格框");
    if (typed.empty()) return;
    std::string number, spec;
    // The typed spec is resolved in the 规格 category; the unit boxes are left as they are.
    if (common::split_picker_reply(platform::ui::prompter().pick(
                                       "智能对象输入", {platform::db::publish_connection(database()), "规格", typed}),
                                   &number, &spec) == 0)
        return;
    set_text("规格编号", number);
    set_text("规格框", spec);
}

void MaterialRequirementsWindow::add_line() {
    const std::string item = text("编号");
    if (item.empty()) {
        common::show_message("商品数据不全，请重新核对！");
        return;
    }
    // A quantity is a number above 0; text is refused here, never read as 0.
    if (!requirement_quantity(text("数量"))) {
        common::show_message(requirements_quantity_message, common::message_warning);
        box("数量")->setFocus();
        box("数量")->selectAll();
        return;
    }
    // Each earlier row of the same item is asked about in turn. OK moves on to the next row, while
    // Cancel selects and scrolls to that row and adds nothing; two earlier rows can mean two
    // questions.
    for (const int row : rows_of_item(grid(), item)) {
        if (common::confirm_ok_cancel(&database(), requirements_duplicate_question)) continue;
        grid().set_current_row(row);
        grid_view_->scrollTo(grid_view_->model()->index(row, 0));
        return;
    }
    // The picked dates go into the hidden bound boxes so the row receives them, and the quantity
    // is rewritten as number_text gives it before it is copied.
    set_text("生产日期_编辑框", text("生产日期"));
    set_text("有效期至_编辑框", text("有效期至"));
    set_text("数量", number_text(number("数量")));
    const bool keep = checked("选择框1");
    append_row_from_controls(grid(), 402001, 402011, keep);
    // When the boxes are not kept, the unbound boxes and date pickers are emptied here as well.
    // Both conversion flags are reset either way.
    if (!keep) {
        for (const char* name : {"编辑框1", "编辑框2", "编辑框3"}) set_text(name, "");
        clear_date("生产日期");
        clear_date("有效期至");
    }
    packages_edited_ = small_units_edited_ = false;
    // The appended row is the last one, so it becomes the current row.
    grid().set_current_row(grid().row_count() - 1);
    box("名称")->setFocus();
}

void MaterialRequirementsWindow::delete_line() {
    const int row = grid().current_row();
    // A delete with no valid current row removes nothing.
    if (row >= 0 && row < grid().row_count()) grid().remove_row(row);
    box("名称")->setFocus();
}

void MaterialRequirementsWindow::edit_line() {
    const int row = grid().current_row();
    if (row < 0 || row >= grid().row_count()) return;
    common::open_row_editor(grid(), row);
    box("名称")->setFocus();
}

void MaterialRequirementsWindow::import_lines() {
    platform::db::Database& db = database();
    // Imported lines are completed after the dialog closes, whether or not it added any.
    open_data_import_dialog(db, grid(), "Vasalesa");
    complete_imported_requirements(db, grid());
}

void MaterialRequirementsWindow::print_list() {
    // An empty list prints nothing; otherwise the header carries the current local date.
    if (grid().row_count() == 0) return;
    common::open_print_query(windowTitle().toStdString(), "日期：" + common::date_text(common::now_local()), grid(),
                             common::PrintVariant::saleslib, this);
}

// The entry is not used, and the window runs modally until the clerk closes it.
void open_material_requirements_window(const SalesEntry&, platform::db::Database& db) {
    MaterialRequirementsWindow window(db);
    window.exec();
}

} // namespace saleslib
