/*
 * Builds and drives the line-entry panel of a sales document window: a row of bound boxes, a
 * button bar and a grid of document lines. Goods come in by name, by barcode or from a picker, and
 * goods_found then fills the number, name, spec, units, batch and customer price. Each figure box,
 * as it is typed, recomputes the others through the LineFigures steps and the package factor.
 * add_panel_line checks the boxes and copies them into a new grid row, while delete, edit and
 * import change rows directly; each of these ends in lines_changed. Every box is reached by name
 * through the owning DocumentWindow, and build must run before anything that touches grid().
 */
#include "saleslib/core/ui/line_panel.h"

#include "common/choosers.h"
#include "common/column_limits.h"
#include "common/data_access.h"
#include "common/datetime.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/ui/record_editor.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/widget_parts.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/lookups.h"
#include "saleslib/core/typed_figures.h"
#include "saleslib/core/ui/data_import_dialog.h"
#include "saleslib/core/ui/document_window.h"
#include "saleslib/core/ui/quote_selection_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>

namespace saleslib {

namespace {

using platform::text::number_text;
using platform::text::to_number;
using platform::ui::qt_text;

// PairGrid lays the panel's controls out three label/box pairs to a row, so the controls from
// line_panel_controls fill rows in binding order.
constexpr int line_panel_pairs_per_row = 3;

// The panel's date boxes show no date as the window's frame does.
const QDate& no_date = SalesWindowFrame::no_date;
// Used only to size the grid's minimum height in build.
constexpr int shown_line_rows = 8;

// The line grid's columns as wide as their usual contents, so the figures
// up to 金额 are in sight without scrolling.
int line_column_width(const std::string& title) {
    // Any title not in this map, including the three hidden columns, falls back to 80 in the
    // lookup below.
    static const std::map<std::string, int> widths{
        {"商品编号", 76}, {"商品名称", 110}, {"条形码", 96},   {"数量", 56},     {"单位", 44},
        {"包装规格", 72}, {"产品批号", 72},  {"生产日期", 84}, {"有效期至", 84}, {"单价", 64},
        {"其他", 50},     {"金额", 76},      {"备注", 100}};
    const auto found = widths.find(title);
    return found == widths.end() ? 80 : found->second;
}

} // namespace

// The grid's column titles in display order. make_line_grid adds a "*" marker column in front of
// them, so every lookup goes by column_index(title) rather than by position.
const std::vector<const char*>& sales_line_columns() {
    static const std::vector<const char*> columns{"商品编号", "商品名称", "条形码",   "数量",    "单位", "包装规格",
                                                  "产品批号", "生产日期", "有效期至", "总重量",  "单价", "单价/kg",
                                                  "其他",     "金额",     "备注",     "规格编号"};
    return columns;
}

// Columns that keep_hidden_columns holds at zero width once they are named in the description's
// hidden_grid_columns.
const std::vector<const char*>& sales_line_hidden_columns() {
    static const std::vector<const char*> columns{"规格编号", "总重量", "单价/kg"};
    return columns;
}

// Pairs each panel box name with its grid column. The order matters: line_panel_controls numbers
// the 16 pairs from 402001 to 402016 in this order, and add_panel_line copies exactly that binding
// range into a new row.
const std::vector<std::pair<const char*, const char*>>& line_panel_bindings() {
    static const std::vector<std::pair<const char*, const char*>> boxes{{"编号", "商品编号"},
                                                                        {"名称", "商品名称"},
                                                                        {"规格编号", "规格编号"},
                                                                        {"规格", "包装规格"},
                                                                        {"数量", "数量"},
                                                                        {"单位", "单位"},
                                                                        {"单价", "单价"},
                                                                        {"kg单价", "单价/kg"},
                                                                        {"其他", "其他"},
                                                                        {"金额", "金额"},
                                                                        {"总重量", "总重量"},
                                                                        {"备注", "备注"},
                                                                        {"条码输入框", "条形码"},
                                                                        {"生产日期_编辑框", "生产日期"},
                                                                        {"有效期至_编辑框", "有效期至"},
                                                                        {"产品批号", "产品批号"}};
    return boxes;
}

namespace {

// Where a window's panel captions a box otherwise than by its column: the
// figures a line needs marked "*", the small-unit figures by what they are.
const char* panel_caption(LinePanelKind kind, const std::string& box) {
    // A per-kind caption override for one box. Kinds with no entry, such as delivery, keep the
    // default labels.
    struct Caption {
        LinePanelKind kind;
        const char* box;
        const char* caption;
    };
    using K = LinePanelKind;
    static const Caption captions[] = {
        {K::wizard, "kg单价", "折合单价"},    {K::wizard, "总重量", "折合数量"},   {K::quotation, "单价", "*单价"},
        {K::quotation, "kg单价", "折合单价"}, {K::sample, "规格", "*规格"},        {K::sample, "数量", "*数量"},
        {K::sample, "kg单价", "折合单价"},    {K::sample, "总重量", "折合数量"},   {K::transfer, "规格", "*规格"},
        {K::transfer, "数量", "*数量"},       {K::transfer, "kg单价", "规格单价"}, {K::transfer, "总重量", "折合数量"},
        {K::exchange, "kg单价", "折合单价"},  {K::exchange, "总重量", "折合数量"},
    };
    // Linear scan where the first match wins. Each (kind, box) pair appears once, so the order of
    // the entries does not change the result.
    for (const Caption& c : captions)
        if (c.kind == kind && box == c.box) return c.caption;
    // nullptr tells line_panel_controls to fall back to its own renames or to the box name.
    return nullptr;
}

} // namespace

// Turns the bindings into control specs, then appends the variant's unbound extras: warehouse,
// small unit, the two visible date boxes and the keep check.
std::vector<ControlSpec> line_panel_controls(const LinePanelVariant& variant) {
    std::vector<ControlSpec> controls;
    // Incremented once per binding, so the 16 bound boxes take 402001 through 402016 in
    // line_panel_bindings order.
    int binding = 402001;
    for (const auto& [name, column] : line_panel_bindings()) {
        const std::string shown = name;
        // Filled by the lookups or from the date boxes, not typed.
        const bool kept =
            shown == "编号" || shown == "规格编号" || shown == "生产日期_编辑框" || shown == "有效期至_编辑框";
        // Label precedence runs as kind override, then fixed rename, then the box name itself. For
        // example, "kg单价" becomes "规格单价" on a transfer panel, "折合单价" on a wizard panel, and
        // "单价/kg" on a delivery panel, which has no entry.
        const char* label = panel_caption(variant.kind, shown) ? panel_caption(variant.kind, shown)
                            : shown == "名称"                  ? "商品名称"
                            : shown == "条码输入框"            ? "条形码"
                            : shown == "kg单价"                ? "单价/kg"
                                                               : name;
        // The lookup-filled boxes go to hidden_area but still carry a binding, so their values
        // reach the grid row.
        controls.push_back({.name = name,
                            .label = label,
                            .binding = binding++,
                            .column = column,
                            .area = kept ? hidden_area : header_area});
    }
    controls.push_back({.name = variant.warehouse_box, .area = hidden_area});
    controls.push_back({.name = variant.small_unit_box, .label = "小单位", .read_only = true});
    // The visible date pickers are separate from the bound "_编辑框" text boxes. add_panel_line
    // writes their dates into those boxes as text just before a row is appended.
    controls.push_back({.name = "生产日期", .kind = ControlKind::blank_date, .label = "生产日期"});
    controls.push_back({.name = "有效期至", .kind = ControlKind::blank_date, .label = "有效期至"});
    controls.push_back({.name = variant.keep_box, .kind = ControlKind::check, .label = "加入后不置空"});
    return controls;
}

// Builds the grid with a 20-wide "*" column in front of the given titles, each sized by the width
// callback. The model's tag is set from the caller's tag.
platform::ui::ListView* make_line_grid(QWidget* parent, const std::string& tag, const std::vector<const char*>& titles,
                                       const std::function<int(const std::string&)>& width) {
    auto* view = new platform::ui::ListView(parent, platform::ui::ListView::Look::Grid);
    view->setObjectName(QStringLiteral("框"));
    platform::ui::ListModel& lines = view->list();
    lines.set_tag(tag);
    platform::ui::ListColumn marker;
    marker.title = "*";
    marker.width = 20;
    lines.add_column(marker);
    for (const char* title : titles) {
        platform::ui::ListColumn column;
        column.title = title;
        column.width = width(title);
        lines.add_column(column);
    }
    return view;
}

// Resolves the text in the source box to goods through the "智能输入" picker. An empty box returns
// nothing. With refuse_unknown false (the barcode path), the lookup is also skipped while the
// panel already shows a number or a name. When the picker yields no item, the name path also warns
// and clears the box, and both paths put focus back on the source box.
std::optional<TypedGoods> goods_typed(SalesWindowFrame& window, const char* source, bool refuse_unknown) {
    const std::string typed = window.text(source);
    if (typed.empty()) return std::nullopt;
    // A barcode only looks goods up while none are on the panel.
    if (!refuse_unknown && (!window.text("编号").empty() || !window.text("名称").empty())) return std::nullopt;
    const std::string reply =
        platform::ui::prompter().pick("智能输入", {platform::db::publish_connection(window.database()), typed, ""});
    std::string item;
    const long long row = common::split_picker_reply(reply, &item);
    if (item.empty()) {
        if (refuse_unknown) {
            common::show_message("系统中没有此商品资料信息，请重新录入！");
            window.set_text(source, "");
        }
        window.box(source)->setFocus();
        return std::nullopt;
    }
    return TypedGoods{item, typed, row};
}

// Lets the user choose a per-warehouse stock line of the item. A row of zero or less from the
// picker reply means nothing was chosen.
std::optional<StockLine> pick_stock_line(platform::db::Database& db, const std::string& item,
                                         const std::string& typed) {
    StockLine line;
    line.row = common::split_picker_reply(
        platform::ui::prompter().pick("分仓详细商品选择", {platform::db::publish_connection(db), "", item, typed}),
        &line.barcode, &line.spec, &line.warehouse);
    if (line.row <= 0) return std::nullopt;
    return line;
}

LinePanel::LinePanel(DocumentWindow& window)
    : window_(window), description_(window.description()), variant_(window.variant()) {}

// The panel holds no boxes of its own; every accessor below looks the control up by name on the
// window.
std::string LinePanel::text(ControlName name) const { return window_.text(name); }
void LinePanel::set_text(ControlName name, const std::string& value) { window_.set_text(name, value); }
QLineEdit* LinePanel::box(ControlName name) const { return window_.box(name); }
QPushButton* LinePanel::button(ControlName name) const { return window_.button(name); }
QDateEdit* LinePanel::date(ControlName name) const { return window_.date(name); }
QCheckBox* LinePanel::check(ControlName name) const { return window_.check(name); }
platform::db::Database& LinePanel::database() const { return window_.database(); }
// Dereferences grid_view_, which only build sets, so build must run first.
platform::ui::ListModel& LinePanel::grid() { return grid_view_->list(); }
void LinePanel::recompute_total() { window_.recompute_total(); }
void LinePanel::show_grid_total() { window_.show_grid_total(); }

// The page must already have a QVBoxLayout, because page_layout is used without a null check.
void LinePanel::build(QWidget* page) {
    auto* page_layout = qobject_cast<QVBoxLayout*>(page->layout());
    auto* panel = new QGridLayout();
    PairGrid pairs{panel, line_panel_pairs_per_row};
    for (const ControlSpec& spec : line_panel_controls(variant_)) pairs.add(spec, page);

    auto* bar = new QHBoxLayout();
    const std::pair<const char*, const char*> buttons[] = {{"按钮4", "选商品"},
                                                           {variant_.stock_lines_button, "库存"},
                                                           {variant_.spec_button, "规格"},
                                                           {variant_.quote_button, "报价"},
                                                           {"超级按钮2", "加入"},
                                                           {"超级按钮4", "删除"}};
    // A variant with an empty button name (for example, no quote button) gets no widget for that
    // slot.
    for (const auto& [name, caption] : buttons)
        if (*name) bar->addWidget(platform::ui::make_button(page, name, qt_text(caption)));
    bar->addStretch(1);

    grid_view_ = make_line_grid(page, description_.grid_tag, description_.grid_columns, line_column_width);
    keep_hidden_columns();
    // At least eight lines in sight, however the window is sized.
    grid_view_->setMinimumHeight(grid_view_->horizontalHeader()->sizeHint().height() +
                                 shown_line_rows * grid_view_->verticalHeader()->defaultSectionSize() +
                                 grid_view_->horizontalScrollBar()->sizeHint().height() + 2 * grid_view_->frameWidth());
    // A layout change in the view can widen the hidden columns again, so they are zeroed after
    // each one.
    connect(grid_view_, &platform::ui::ListView::columnLayoutChanged, this, [this] { keep_hidden_columns(); });
    connect(grid_view_, &platform::ui::ListView::rowActivated, this, [this](int) { edit_grid_line(); });

    page_layout->addLayout(panel);
    page_layout->addLayout(bar);
    page_layout->addWidget(grid_view_, 1);

    connect(box("名称"), &QLineEdit::returnPressed, this, [this] { enter_goods_by_name(); });
    connect(box("条码输入框"), &QLineEdit::returnPressed, this, [this] { enter_goods_by_barcode(); });
    connect(box("规格"), &QLineEdit::returnPressed, this, [this] { enter_spec(); });
    connect(button("按钮4"), &QPushButton::clicked, this, [this] { pick_goods(); });
    connect(button(variant_.stock_lines_button), &QPushButton::clicked, this, [this] { show_stock_lines(); });
    connect(button(variant_.spec_button), &QPushButton::clicked, this, [this] { pick_spec(); });
    if (*variant_.quote_button)
        connect(button(variant_.quote_button), &QPushButton::clicked, this, [this] { price_from_quotes(); });
    connect(button("超级按钮2"), &QPushButton::clicked, this, [this] { add_panel_line(); });
    connect(button("超级按钮4"), &QPushButton::clicked, this, [this] { delete_grid_line(); });

    // Each character typed into a figure box.
    const auto typed = [this](const char* name, const char* column, std::function<void(LineFigures&, double)> step) {
        connect(box(name), &QLineEdit::textEdited, this, [this, name, column, step] {
            last_figure_typed_ = name;
            if (!figure_to_follow(name, column)) return;
            LineFigures values = figures();
            step(values, factor());
            show_figures(values);
            if (variant_.total_from_grid_on_recompute) recompute_total();
        });
    };
    typed("数量", "数量", quantity_typed);
    typed("其他", "其他", other_typed);
    typed("单价", "单价", unit_price_typed);
    typed("kg单价", "单价/kg", [this](LineFigures& values, double f) { kg_price_typed(values, f, variant_); });
    typed("总重量", "总重量", total_weight_typed);
}

// Blank text is followed, so clearing a box still recomputes the others. Text that is not a number
// is not followed. Otherwise the value must fit the line table's column range, and that table name
// is looked up on first use and kept in line_table_.
bool LinePanel::figure_to_follow(const char* name, const char* column) {
    const std::string typed = text(name);
    if (platform::text::trim(typed).empty()) return true;
    if (!platform::text::typed_number(typed)) return false;
    if (!line_table_) line_table_ = common::line_table_of_form(database(), description_.form);
    return !number_range_problem(database(), *line_table_, column, typed, column);
}

// Called after build, after every column layout change and after each appended row. Titles missing
// from the grid are skipped.
void LinePanel::keep_hidden_columns() {
    platform::ui::ListModel& lines = grid_view_->list();
    for (const char* title : description_.hidden_grid_columns) {
        const int column = lines.column_index(title);
        if (column >= 0 && lines.column_width(column) != 0) lines.set_column_width(column, 0);
    }
}

// Checks every bound box against its column's shape in the line table, in binding order, and stops
// at the first problem. Hidden boxes such as "编号" cannot take focus, so focus moves only when the
// box is visible.
bool LinePanel::panel_values_fit() {
    platform::db::Database& db = database();
    const std::string table = common::line_table_of_form(db, description_.form);
    for (const auto& [name, column] : line_panel_bindings()) {
        const std::string why = common::beyond_column_limit(column, text(name), db.column_shape(table, column));
        if (why.empty()) continue;
        common::show_message(why);
        if (QLineEdit* edit = box(name); edit && edit->isVisible()) edit->setFocus();
        return false;
    }
    return true;
}

// Checks four figures with their sign rules; "金额" and "总重量" are not checked. stable_partition
// moves the last-typed box to the front and keeps the others in order. For example, if "其他" was
// typed last, the order becomes 其他, 数量, 单价, kg单价; if the last box was "总重量", the order is
// unchanged.
bool LinePanel::panel_figures_sound() {
    platform::db::Database& db = database();
    const std::string table = common::line_table_of_form(db, description_.form);
    struct Figure {
        const char* box;
        const char* column;  // also the box's caption
        NumberRule rule;
    };
    std::vector<Figure> typed{{"数量", "数量", NumberRule::above_zero},
                              {"单价", "单价", NumberRule::at_least_zero},
                              {"kg单价", "单价/kg", NumberRule::at_least_zero},
                              {"其他", "其他", NumberRule::any_sign}};
    std::stable_partition(typed.begin(), typed.end(),
                          [this](const Figure& figure) { return last_figure_typed_ == figure.box; });
    for (const Figure& figure : typed) {
        const std::optional<std::string> problem =
            number_problem(db, table, figure.column, text(figure.box), figure.rule, figure.column);
        if (!problem) continue;
        common::show_message(*problem);
        if (QLineEdit* edit = box(figure.box); edit && edit->isVisible()) {
            edit->setFocus();
            edit->selectAll();
        }
        return false;
    }
    return true;
}

// ---- the line panel ------------------------------------------------------------------

LineFigures LinePanel::figures() const {
    // Aggregate order must match LineFigures' members: quantity, unit price, kg price, other,
    // amount, total weight.
    return {text("数量"), text("单价"), text("kg单价"), text("其他"), text("金额"), text("总重量")};
}

void LinePanel::show_figures(const LineFigures& values) {
    set_text("数量", values.数量);
    set_text("单价", values.单价);
    set_text("kg单价", values.kg单价);
    set_text("其他", values.其他);
    set_text("金额", values.金额);
    set_text("总重量", values.总重量);
}

// Zero means no goods are chosen. Callers such as goods_found skip dividing by it in that case.
double LinePanel::factor() {
    if (text("编号").empty()) return 0;
    return units_per_package(database(), text("编号"), text("规格"), text("规格编号"));
}

// Reads all six figures, settles them with the factor and writes them back. The total then comes
// either from the grid or from the window's total box, rewritten through fixed_text with two
// places.
void LinePanel::recompute_line_panel() {
    LineFigures values = figures();
    recompute_line_figures(values, factor());
    show_figures(values);
    if (variant_.total_from_grid_on_recompute) {
        show_grid_total();
    } else {
        set_text(description_.total_box, platform::text::fixed_text(to_number(text(description_.total_box)), 2));
    }
}

// Clears the batch number and resets both visible dates to the frame's no-date value.
void LinePanel::clear_batch() {
    set_text("产品批号", "");
    for (const char* name : {"生产日期", "有效期至"})
        if (QDateEdit* day = date(name)) day->setDate(no_date);
}

void LinePanel::enter_goods_by_name() {
    if (const std::optional<TypedGoods> goods = goods_typed(window_, "名称", true))
        goods_found(goods->item, goods->typed, std::to_string(goods->row));
}

void LinePanel::enter_goods_by_barcode() {
    if (const std::optional<TypedGoods> goods = goods_typed(window_, "条码输入框", false))
        goods_found(goods->item, goods->typed, std::to_string(goods->row));
}

// A picker reply with row 0 or no number leaves the panel unchanged. The goods number also stands
// in as the typed text passed to goods_found.
void LinePanel::pick_goods() {
    const std::string reply = common::pick_object(database(), "商品");
    std::string number, name, unit;
    const long long row = common::split_picker_reply(reply, &number, &name, &unit);
    if (row == 0 || number.empty()) return;
    set_text("编号", number);
    set_text("名称", name);
    if (variant_.pick_goods_sets_unit) set_text("单位", unit);
    goods_found(number, number, std::to_string(row));
}

// The order matters. The stock line can set spec, barcode and warehouse before the spec number is
// derived from them. The unit is written up to three times, and the last write wins. The customer
// price needs "规格" to be settled already. Only then is the kg price derived: for example, 单价 10
// with a factor of 3 gives 3.333, rounded half away to three places.
void LinePanel::goods_found(const std::string& item_number, const std::string& typed, const std::string& goods_row) {
    platform::db::Database& db = database();
    // Another goods: the previous goods' batch must not stay on this line.
    if (text("编号") != item_number) clear_batch();
    set_text("编号", item_number);
    if (const std::optional<ProductNameUnit> product = lookup_product_name_unit(db, item_number)) {
        set_text("名称", product->name);
        set_text("单位", product->unit);
    }
    take_stock_line(item_number, typed);
    set_text("规格编号",
             stock_row_spec_number(db, item_number, text(variant_.warehouse_box), text("规格"), text("条码输入框")));
    set_text("单位", package_unit_name(db, item_number, std::nullopt, text("规格"), text("规格编号")));
    // Neither a stock line nor a stock row gave a spec, so the goods row's own packaging is used.
    if (text("规格").empty() && text("规格编号").empty()) {
        const SpecPackaging packaging = lookup_spec_packaging(db, item_number, goods_row);
        if (packaging.spec_number) set_text("规格编号", *packaging.spec_number);
        if (packaging.spec_name) set_text("规格", *packaging.spec_name);
        set_text("单位", packaging.unit);
    }
    set_text(variant_.small_unit_box, small_unit_name(db, item_number, std::nullopt, text("规格"), text("规格编号")));
    price_for_customer();
    const double f = factor();
    if (!platform::text::is_zero(f))
        set_text("kg单价", number_text(platform::text::round_half_away(to_number(text("单价")) / f, 3)));
    if (QLineEdit* quantity = box("数量")) quantity->setFocus();
}

// If the user cancels the stock picker, nothing on the panel changes. Otherwise barcode, spec and
// warehouse are filled and the batch is read from the chosen row.
void LinePanel::take_stock_line(const std::string& item_number, const std::string& typed) {
    const std::optional<StockLine> line = pick_stock_line(database(), item_number, typed);
    if (!line) return;
    set_text("条码输入框", line->barcode);
    set_text("规格", line->spec);
    set_text(variant_.warehouse_box, line->warehouse);
    spec_chosen_from_stock_row(std::to_string(line->row));
}

// With no batch record, the previous batch values stay on the panel. A record without a date shows
// no_date in that picker.
void LinePanel::spec_chosen_from_stock_row(const std::string& row_id) {
    const std::optional<BatchRecord> batch = read_batch_record(database(), row_id);
    if (!batch) return;
    set_text("产品批号", batch->batch);
    const auto show = [this](const char* name, const std::optional<common::DateTime>& value) {
        if (QDateEdit* day = date(name)) day->setDate(value ? QDate(value->year, value->month, value->day) : no_date);
    };
    show("生产日期", batch->production_date);
    show("有效期至", batch->expiry_date);
}

// The price comes from the customer in the description's customer box, the goods number and the
// current spec, and it overwrites whatever 单价 held.
void LinePanel::price_for_customer() {
    common::UnitPriceQuery query;
    query.customer_number = text(description_.customer_box);
    query.package_spec = text("规格");
    set_text("单价", number_text(lookup_customer_item_price(database(), text("编号"), query)));
}

// Unlike take_stock_line, this path reads no batch and recomputes the figures afterwards. It does
// nothing without a goods number or when the picker returns row 0.
void LinePanel::show_stock_lines() {
    const std::string item_number = text("编号");
    if (item_number.empty()) return;
    platform::db::Database& db = database();
    std::string barcode, spec, warehouse;
    if (common::split_picker_reply(
            platform::ui::prompter().pick("分仓详细商品显示", {platform::db::publish_connection(db), "", item_number}),
            &barcode, &spec, &warehouse) == 0)
        return;
    set_text("条码输入框", barcode);
    set_text("规格", spec);
    set_text(variant_.warehouse_box, warehouse);
    set_text("规格编号", stock_row_spec_number(db, item_number, warehouse, spec, barcode));
    set_text("单位", package_unit_name(db, item_number, std::nullopt, spec, text("规格编号")));
    set_text(variant_.small_unit_box, small_unit_name(db, item_number, std::nullopt, spec, text("规格编号")));
    price_for_customer();
    recompute_line_panel();
}

// The unit is looked up from the spec number alone, and the small unit through spec_unit. A reply
// row below 1 counts as cancelled.
void LinePanel::pick_spec() {
    const std::string item_number = text("编号");
    if (item_number.empty()) return;
    std::string number, spec, unit;
    if (common::split_picker_reply(common::pick_object(database(), "规格"), &number, &spec, &unit) < 1) return;
    set_text("规格编号", number);
    set_text("规格", spec);
    set_text("单位", package_unit_name(database(), item_number, std::nullopt, std::nullopt, number));
    set_text(variant_.small_unit_box, spec_unit(database(), std::nullopt, number, true));
    price_for_customer();
    recompute_line_panel();
}

// Only sets the spec number and name; it does not refresh units, price or figures.
void LinePanel::enter_spec() {
    const std::string typed = text("规格");
    if (typed.empty()) return;
    std::string number, spec;
    if (common::split_picker_reply(platform::ui::prompter().pick(
                                       "智能对象输入", {platform::db::publish_connection(database()), "规格", typed}),
                                   &number, &spec) == 0)
        return;
    set_text("规格编号", number);
    set_text("规格", spec);
}

// library_context().quote is both input and output of the dialog. Its three result fields are
// cleared first, so a unit price that is still empty afterwards means no quote was taken and the
// panel is left as it was.
void LinePanel::price_from_quotes() {
    if (text("编号").empty()) {
        common::show_message("尚未选定商品！");
        return;
    }
    QuoteSelection& quote = library_context().quote;
    quote.customer_number = text(description_.customer_box);
    quote.item_number = text("编号");
    quote.item_name = text("名称");
    quote.unit_price.clear();
    quote.unit_price_spec.clear();
    quote.package_spec.clear();
    open_quote_selection_dialog(&window_);
    if (quote.unit_price.empty()) return;
    LineFigures values = figures();
    quoted_price_taken(values, factor(), quote.unit_price, quote.unit_price_spec, variant_);
    show_figures(values);
    recompute_line_panel();
}

// Checks run in order, and the first failure stops the add: goods chosen, figures sound, then
// line_can_be_added. The expiry check treats a date of today or earlier as wrong and skips goods
// with no date.
void LinePanel::add_panel_line() {
    platform::db::Database& db = database();
    if (text("编号").empty()) return;
    if (!panel_figures_sound()) return;
    if (!line_can_be_added(text("编号"), figures())) return;
    if (variant_.expiry_check) {
        // Goods without an expiry date have nothing to check.
        const QDateEdit* expiry = date("有效期至");
        if (expiry && expiry->date() != no_date && expiry->date() <= QDate::currentDate()) {
            common::show_message("您好，请检查商品[" + text("名称") + "]的有效期至是否正确！谢谢！");
            date("有效期至")->setFocus();
            return;
        }
    }
    // The stock picker is offered with the goods name as the typed text. If it yields no spec, the
    // standard spec picker's number and name are written, even when they are empty.
    if (variant_.asks_for_spec && text("规格").empty()) {
        take_stock_line(text("编号"), text("名称"));
        if (!text("规格").empty()) {
            set_text("规格编号", stock_row_spec_number(db, text("编号"), text(variant_.warehouse_box), text("规格"),
                                                       text("条码输入框")));
        } else {
            std::string number, spec_name;
            common::split_picker_reply(
                platform::ui::prompter().pick("选择标准规格", {platform::db::publish_connection(db), "", ""}), &number,
                &spec_name);
            set_text("规格编号", number);
            set_text("规格", spec_name);
        }
    }
    // The grid's dates zero-padded, as they line up in a column.
    for (const auto& [shown, kept] :
         {std::pair{"生产日期", "生产日期_编辑框"}, std::pair{"有效期至", "有效期至_编辑框"}}) {
        const QDateEdit* day = date(shown);
        set_text(kept, day && day->date() != no_date ? day->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString()
                                                     : std::string());
    }
    // Runs after the dates are copied, so their text is checked against the columns as well.
    if (!panel_values_fit()) return;
    LineFigures values = figures();
    settle_line_figures(values, factor());
    show_figures(values);
    const bool keep = check(variant_.keep_box) && check(variant_.keep_box)->isChecked();
    // Copies bindings 402001–402016, which are exactly the 16 boxes from line_panel_bindings, into
    // a new row. keep tells the window whether to leave the boxes filled.
    window_.append_row_from_controls(grid(), 402001, 402016, keep);
    keep_hidden_columns();
    // The unbound warehouse and small-unit boxes and the batch are cleared here only when the keep
    // check is off.
    if (!keep) {
        set_text(variant_.small_unit_box, "");
        set_text(variant_.warehouse_box, "");
        clear_batch();
    }
    // Selects the new row, which append places last.
    grid().set_current_row(grid().row_count() - 1);
    recompute_total();
    lines_changed();
    if (QLineEdit* name = box("名称")) name->setFocus();
}

// Every line change marks the document unsaved. Discount variants also refresh "编辑框3" from the
// grid, and the description's hook then runs, if one is set.
void LinePanel::lines_changed() {
    unsaved_lines_ = true;
    if (variant_.discount_box) set_text("编辑框3", number_text(grid_discount_total(database(), grid())));
    if (description_.after_lines_changed) description_.after_lines_changed(window_);
}

void LinePanel::delete_grid_line() {
    const int row = grid().current_row();
    // current_row is negative when nothing is selected, and that case is ignored.
    if (row < 0 || row >= grid().row_count()) return;
    grid().remove_row(row);
    // These kinds only tidy the number columns and total the grid as it is. Other kinds recompute
    // the total.
    if (variant_.kind == LinePanelKind::delivery || variant_.kind == LinePanelKind::transfer) {
        // The delivery and the transfer keep its rows' amounts as they stand.
        normalise_number_columns(grid(), line_number_columns());
        show_grid_total();
    } else {
        recompute_total();
    }
    lines_changed();
    if (QLineEdit* name = box("名称")) name->setFocus();
}

// After the row editor closes, 总重量 is rederived as 数量 × units per package. For example, 数量 4 with
// 12 units per package gives 48. Variants with edit_weighs_every_row redo every row; the others
// redo only the edited one. A grid without a 总重量 column is left alone, and missing columns read as
// empty text.
void LinePanel::edit_grid_line() {
    const int current = grid().current_row();
    if (current < 0 || current >= grid().row_count()) return;
    common::open_row_editor(grid(), current);
    recompute_total();
    platform::db::Database& db = database();
    const auto weigh = [&](int row) {
        const auto cell = [&](const char* title) {
            const int column = grid().column_index(title);
            return column < 0 ? std::string() : grid().cell(row, column);
        };
        const int weight = grid().column_index("总重量");
        if (weight < 0) return;
        const double f = units_per_package(db, cell("商品编号"), cell("包装规格"), cell("规格编号"));
        grid().set_cell(row, weight, number_text(to_number(cell("数量")) * f));
    };
    if (variant_.edit_weighs_every_row) {
        for (int row = 0; row < grid().row_count(); ++row) weigh(row);
    } else {
        weigh(current);
    }
    lines_changed();
    if (QLineEdit* name = box("名称")) name->setFocus();
}

// After the import dialog fills the grid, every row, including rows that were there before, has
// its blank cells filled: the number from the name, then name, spec and spec number from the
// number, and, for price-importing variants, the customer price and unit. fill never overwrites a
// non-empty cell, and rows still without a number are skipped.
void LinePanel::import_document_lines() {
    platform::db::Database& db = database();
    open_data_import_dialog(db, grid(), variant_.import_key);
    const std::string goods = common::object_table_name(db, "商品");
    platform::ui::ListModel& lines = grid();
    const auto column = [&](const char* title) { return lines.column_index(title); };
    for (int row = 0; row < lines.row_count(); ++row) {
        const auto cell = [&](const char* title) {
            return column(title) < 0 ? std::string() : lines.cell(row, column(title));
        };
        const auto fill = [&](const char* title, const std::string& value) {
            if (column(title) >= 0 && cell(title).empty()) lines.set_cell(row, column(title), value);
        };
        if (cell("商品编号").empty() && !cell("商品名称").empty())
            fill("商品编号", common::db_read_field_eq(db, goods, "商品编号", "商品名称", cell("商品名称")));
        const std::string item_number = cell("商品编号");
        if (item_number.empty()) continue;
        for (const char* title : {"商品名称", "包装规格", "规格编号"})
            fill(title, common::db_read_field_eq(db, goods, title, "商品编号", item_number));
        if (variant_.import_prices) {
            if (cell("单价").empty()) {
                common::UnitPriceQuery query;
                query.customer_number = text(description_.customer_box);
                fill("单价", number_text(lookup_customer_item_price(db, item_number, query)));
            }
            fill("单位", package_unit_name(db, item_number, goods));
        }
    }
    recompute_total();
    lines_changed();
}

} // namespace saleslib
