#include "saleslib/core/ui/document_window.h"

#include "common/choosers.h"
#include "common/column_limits.h"
#include "common/data_access.h"
#include "common/datetime.h"
#include "common/maker_commands.h"
#include "common/message_title.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/ui/print_query_window.h"
#include "common/ui/record_editor.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/widget_parts.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/lookups.h"
#include "saleslib/core/typed_figures.h"
#include "saleslib/core/ui/data_import_dialog.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/quote_selection_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace saleslib {

namespace {

using platform::text::number_text;
using platform::text::to_number;
using platform::ui::qt_text;

constexpr int columns_per_row = 3;
constexpr int shown_line_rows = 8;
constexpr int lines_width = 960;

// The line grid's columns as wide as their usual contents, so the figures
// up to 金额 are in sight without scrolling.
int line_column_width(const std::string& title) {
    static const std::map<std::string, int> widths{
        {"商品编号", 76}, {"商品名称", 110}, {"条形码", 96},   {"数量", 56},     {"单位", 44},
        {"包装规格", 72}, {"产品批号", 72},  {"生产日期", 84}, {"有效期至", 84}, {"单价", 64},
        {"其他", 50},     {"金额", 76},      {"备注", 100}};
    const auto found = widths.find(title);
    return found == widths.end() ? 80 : found->second;
}

// Runs `box` with the busy popup hidden while it is up.
template <class Box> auto with_popup_aside(Box&& box) {
    QPointer<QWidget> popup = platform::ui::busy_popup();
    const bool shown = popup && popup->isVisible();
    if (shown) popup->hide();
    struct Back {
        QPointer<QWidget>& popup;
        bool shown;
        ~Back() {
            if (shown && popup) popup->show();
        }
    } back{popup, shown};
    return box();
}

// Hides the busy popup while a modal window of the work (the stock-out
// warehouse dialog, a message box) is up, and shows it again after.
class PopupAsideForDialogs : public QObject {
public:
    PopupAsideForDialogs() { qApp->installEventFilter(this); }
    ~PopupAsideForDialogs() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        QWidget* popup = platform::ui::busy_popup();
        if (!window || !window->isWindow() || !popup || window == popup) return false;
        if (event->type() == QEvent::Show && window->isModal() && popup->isVisible()) {
            popup->hide();
            hidden_for_ = window;
        } else if (event->type() == QEvent::Hide && window == hidden_for_) {
            hidden_for_ = nullptr;
            popup->show();
        }
        return false;
    }

private:
    QPointer<QWidget> hidden_for_;
};

// Passes every box to the prompter underneath with the busy popup hidden
// while the box is up, so no question or message is ever under it.
class PopupSteppingAside : public platform::ui::Prompter {
public:
    explicit PopupSteppingAside(platform::ui::Prompter& inner) : inner_(inner) {}

    void message(const std::string& text, const std::string& caption, platform::ui::MessageIcon icon,
                 bool topmost) override {
        with_popup_aside([&] { inner_.message(text, caption, icon, topmost); });
    }
    bool question_ok_cancel(const std::string& text, const std::string& caption, bool cancel_is_default) override {
        return with_popup_aside([&] { return inner_.question_ok_cancel(text, caption, cancel_is_default); });
    }
    bool question_yes_no(const std::string& text, const std::string& caption) override {
        return with_popup_aside([&] { return inner_.question_yes_no(text, caption); });
    }
    std::optional<std::string> input_text(const std::string& prompt, const std::string& caption,
                                          const std::string& initial, bool password) override {
        return with_popup_aside([&] { return inner_.input_text(prompt, caption, initial, password); });
    }
    std::optional<double> input_number(const std::string& prompt, const std::string& caption,
                                       const std::string& initial, bool integer_only) override {
        return with_popup_aside([&] { return inner_.input_number(prompt, caption, initial, integer_only); });
    }
    std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override {
        return with_popup_aside([&] { return inner_.pick(picker, arguments); });
    }

private:
    platform::ui::Prompter& inner_;
};

} // namespace

const std::vector<const char*>& sales_line_columns() {
    static const std::vector<const char*> columns{"商品编号", "商品名称", "条形码",   "数量",    "单位", "包装规格",
                                                  "产品批号", "生产日期", "有效期至", "总重量",  "单价", "单价/kg",
                                                  "其他",     "金额",     "备注",     "规格编号"};
    return columns;
}

const std::vector<const char*>& sales_line_hidden_columns() {
    static const std::vector<const char*> columns{"规格编号", "总重量", "单价/kg"};
    return columns;
}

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

std::vector<ControlSpec> line_panel_controls(const LinePanelVariant& variant) {
    std::vector<ControlSpec> controls;
    int binding = 402001;
    for (const auto& [name, column] : line_panel_bindings()) {
        const std::string shown = name;
        // Filled by the lookups or from the date boxes, not typed.
        const bool kept =
            shown == "编号" || shown == "规格编号" || shown == "生产日期_编辑框" || shown == "有效期至_编辑框";
        const char* label = shown == "名称"         ? "商品名称"
                            : shown == "条码输入框" ? "条形码"
                            : shown == "kg单价"     ? "单价/kg"
                                                    : name;
        controls.push_back({.name = name,
                            .label = label,
                            .binding = binding++,
                            .column = column,
                            .area = kept ? hidden_area : header_area});
    }
    controls.push_back({.name = variant.warehouse_box, .area = hidden_area});
    controls.push_back({.name = variant.small_unit_box, .label = "小单位", .read_only = true});
    controls.push_back({.name = "生产日期", .kind = ControlKind::blank_date, .label = "生产日期"});
    controls.push_back({.name = "有效期至", .kind = ControlKind::blank_date, .label = "有效期至"});
    controls.push_back({.name = variant.keep_box, .kind = ControlKind::check, .label = "加入后不置空"});
    return controls;
}

DocumentWindow::DocumentWindow(platform::db::Database& db, DocumentDescription description, QWidget* parent)
    : SalesWindowFrame(db, QString::fromUtf8(description.caption), parent), description_(std::move(description)),
      variant_(line_panel_variant(description_.panel)) {
    resize(description_.width, description_.height);
    auto* layout = new QVBoxLayout(background());
    layout->setContentsMargins(6, 6, 6, 6);

    auto* header = new QWidget(background());
    auto* header_grid = new QGridLayout(header);
    header_grid->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);

    pages_ = new QTabWidget(background());
    pages_->setObjectName(QStringLiteral("选择"));
    std::vector<PairGrid> page_pairs;
    for (const char* title : description_.pages) {
        auto* page = new QWidget(pages_);
        auto* page_layout = new QVBoxLayout(page);
        auto* fields = new QGridLayout();
        page_layout->addLayout(fields);
        page_pairs.push_back(PairGrid{fields, columns_per_row});
        pages_->addTab(page, QString::fromUtf8(title));
    }
    layout->addWidget(pages_, 1);

    PairGrid header_pairs{header_grid, columns_per_row};
    for (ControlSpec spec : description_.controls) {
        // A multi-line box takes a row of its own.
        if (spec.kind == ControlKind::multi_line) spec.span = columns_per_row;
        if (spec.area == hidden_area) {
            header_pairs.add(spec, background());
        } else if (spec.area == header_area) {
            header_pairs.add(spec, header);
        } else if (static_cast<std::size_t>(spec.area) < page_pairs.size()) {
            page_pairs[static_cast<std::size_t>(spec.area)].add(spec, pages_->widget(spec.area));
        }
    }

    // The lines page: the panel, then the grid.
    if (!description_.pages.empty()) build_line_panel(pages_->widget(0));

    auto* bar = new QHBoxLayout();
    for (const ButtonSpec& spec : description_.buttons) {
        QPushButton* button = platform::ui::make_button(nullptr, spec.name, QString::fromUtf8(spec.caption));
        const WindowHandler handler = spec.on_click;
        connect(button, &QPushButton::clicked, this, [this, handler] {
            if (handler) handler(*this);
        });
        const auto page = static_cast<std::size_t>(spec.area);
        if (spec.area >= 0 && page < page_pairs.size()) {
            button->setParent(pages_->widget(spec.area));
            page_pairs[page].add("", button);
        } else {
            button->setParent(background());
            bar->addWidget(button);
        }
    }
    bar->addStretch(1);
    layout->addLayout(bar);

    if (QLineEdit* discount = box(description_.receipt_discount_box))
        connect(discount, &QLineEdit::editingFinished, this, [this] { receipt_discount_sound(); });

    for (const EnterSpec& spec : description_.enter_handlers) {
        QLineEdit* edit = box(spec.box);
        if (!edit) {
            if (QComboBox* combo = list(spec.box)) edit = combo->lineEdit();
        }
        if (!edit) continue;
        const WindowHandler handler = spec.on_enter;
        connect(edit, &QLineEdit::returnPressed, this, [this, handler] { handler(*this); });
    }

    // Wide enough for the line grid's figures, tall enough for its eight lines.
    const int width = std::max(description_.width, lines_width);
    resize(width, description_.height);
    layoutSkin();
    if (const int missing = layout->minimumSize().height() - background()->height(); missing > 0) {
        resize(width, description_.height + missing);
        layoutSkin();
    }
}

void DocumentWindow::build_line_panel(QWidget* page) {
    auto* page_layout = qobject_cast<QVBoxLayout*>(page->layout());
    auto* panel = new QGridLayout();
    PairGrid pairs{panel, columns_per_row};
    for (const ControlSpec& spec : line_panel_controls(variant_)) pairs.add(spec, page);

    auto* bar = new QHBoxLayout();
    const std::pair<const char*, const char*> buttons[] = {{"按钮4", "选商品"},
                                                           {variant_.stock_lines_button, "库存"},
                                                           {variant_.spec_button, "规格"},
                                                           {variant_.quote_button, "报价"},
                                                           {"超级按钮2", "加入"},
                                                           {"超级按钮4", "删除"}};
    for (const auto& [name, caption] : buttons)
        if (*name) bar->addWidget(platform::ui::make_button(page, name, qt_text(caption)));
    bar->addStretch(1);

    grid_view_ = new platform::ui::ListView(page, platform::ui::ListView::Look::Grid);
    grid_view_->setObjectName(QStringLiteral("框"));
    platform::ui::ListModel& lines = grid_view_->list();
    lines.set_tag(description_.grid_tag);
    platform::ui::ListColumn marker;
    marker.title = "*";
    marker.width = 20;
    lines.add_column(marker);
    for (const char* title : description_.grid_columns) {
        platform::ui::ListColumn column;
        column.title = title;
        column.width = line_column_width(title);
        lines.add_column(column);
    }
    keep_hidden_columns();
    // At least eight lines in sight, however the window is sized.
    grid_view_->setMinimumHeight(grid_view_->horizontalHeader()->sizeHint().height() +
                                 shown_line_rows * grid_view_->verticalHeader()->defaultSectionSize() +
                                 grid_view_->horizontalScrollBar()->sizeHint().height() + 2 * grid_view_->frameWidth());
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
    const auto typed = [this](const char* name, std::function<void(LineFigures&, double)> step) {
        connect(box(name), &QLineEdit::textEdited, this, [this, name, step] {
            last_figure_typed_ = name;
            LineFigures values = figures();
            step(values, factor());
            show_figures(values);
            if (variant_.total_from_grid_on_recompute) recompute_total();
        });
    };
    typed("数量", quantity_typed);
    typed("其他", other_typed);
    typed("单价", unit_price_typed);
    typed("kg单价", [this](LineFigures& values, double f) { kg_price_typed(values, f, variant_); });
    typed("总重量", total_weight_typed);
}

void DocumentWindow::keep_hidden_columns() {
    platform::ui::ListModel& lines = grid_view_->list();
    for (const char* title : description_.hidden_grid_columns) {
        const int column = lines.column_index(title);
        if (column >= 0 && lines.column_width(column) != 0) lines.set_column_width(column, 0);
    }
}

platform::ui::ListModel& DocumentWindow::grid() { return grid_view_->list(); }

// ---- the document ------------------------------------------------------------------

void DocumentWindow::reset_document() {
    platform::db::Database& db = database();
    grid().clear_rows();
    unsaved_lines_ = false;
    library_context().document_saved = 0;
    library_context().document_stamp.clear();
    enable_saving(true);
    if (QComboBox* status = list(description_.status_box); status && status->count() > 0) status->setCurrentIndex(0);
    set_text(description_.group_box, common::role_group_number(db, description_.form));
    refresh_preview_number();
    for (const auto& [name, type] : description_.pick_lists) {
        QComboBox* combo = list(name);
        if (!combo) continue;
        std::vector<common::PickListItem> items;
        common::fill_pick_list_combo(db, items, type);
        combo->clear();
        for (const common::PickListItem& item : items) combo->addItem(qt_text(item.text));
        combo->setCurrentText(QString());
    }
    for (const char* name : description_.emptied_on_reset) {
        set_text(name, "");
        if (QCheckBox* box = check(name)) box->setChecked(false);
    }
    for (const auto& [name, column] : line_panel_bindings()) set_text(name, "");
    set_text(variant_.small_unit_box, "");
    set_text(variant_.warehouse_box, "");
    clear_batch();
    set_text(description_.total_box, "");
    if (description_.after_reset) description_.after_reset(*this);
    if (QLineEdit* name = box("名称")) name->setFocus();
}

void DocumentWindow::refresh_preview_number() {
    set_text(description_.number_box, common::next_document_number(database(), description_.form));
}

void DocumentWindow::document_stored(const std::string& number) {
    set_text(description_.number_box, number);
    unsaved_lines_ = false;
    document_opened(number);
}

void DocumentWindow::document_opened(const std::string& number) {
    library_context().document_saved = 1;
    library_context().document_stamp = document_stamp(database(), description_.form, number);
}

std::string DocumentWindow::stored_status() {
    if (library_context().document_saved != 1 || !*description_.steps.line_key) return {};
    platform::db::Database& db = database();
    return common::db_read_field_eq(db, common::header_table_of_form(db, description_.form), "状态",
                                    description_.steps.line_key, text(description_.number_box));
}

void DocumentWindow::load_stored_header(const std::string& table, const std::string& id) {
    for (const ControlSpec& spec : description_.controls) {
        if (spec.binding == 0 || !*spec.column || std::string(spec.name) == description_.number_box) continue;
        const int number = spec.binding;
        if (number >= 601000) read_record_by_id_c(table, id, number, number);
        else if (number >= 501000) read_record_by_id_b(table, id, number, number);
        else read_record_by_id_a(table, id, number, number);
    }
    load_header_boxes(table, id, {});
}

void DocumentWindow::load_header_boxes(const std::string& table, const std::string& id,
                                       const std::vector<std::string>& controls) {
    if (description_.header_columns.empty()) return;
    // A record id is a whole number; anything else names no row.
    if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return;
    platform::db::Database& db = database();
    platform::db::RecordSet record =
        db.query("select * from " + common::sql_table(table) + " where " + common::sql_eq(db, "ID", id));
    record.first();
    if (record.at_end()) return;
    std::vector<std::string> fields;
    for (int position = 1; position <= record.field_count(); ++position) fields.push_back(record.field_name(position));
    for (const HeaderControl& c : description_.header_columns) {
        if (!controls.empty() && std::find(controls.begin(), controls.end(), c.control) == controls.end()) continue;
        if (!c.loaded || std::none_of(fields.begin(), fields.end(), [&](const std::string& field) {
                return platform::text::iequals(field, c.column);
            }))
            continue;
        const std::string value = record.text(c.column);
        if (!c.date) {
            set_text(c.control, value);
        } else if (QDateEdit* day = date(c.control)) {
            if (const std::optional<common::DateTime> read = common::parse_datetime(value))
                day->setDate(QDate(read->year, read->month, read->day));
        }
    }
}

void DocumentWindow::open_stored() {
    std::string number;
    const long long id = choose_stored_document(*this, description_.form, number);
    if (id <= 0 || number.empty()) return;
    show_stored(std::to_string(id), number);
}

void DocumentWindow::show_stored_if_changed() {
    const char* key_column = description_.steps.line_key;
    if (library_context().document_saved != 1 || !*key_column) return;
    platform::db::Database& db = database();
    const std::string number = text(description_.number_box);
    if (document_stamp(db, description_.form, number) == library_context().document_stamp) return;
    const std::string id =
        common::db_read_field_eq(db, common::header_table_of_form(db, description_.form), "ID", key_column, number);
    if (!id.empty()) show_stored(id, number);
}

void DocumentWindow::show_stored(const std::string& id, const std::string& number) {
    const DocumentSteps& steps = description_.steps;
    platform::db::Database& db = database();
    set_text(description_.number_box, number);
    document_opened(number);
    enable_saving(true);
    load_stored_header(common::header_table_of_form(db, description_.form), id);
    load_lines(common::line_table_of_form(db, description_.form), steps.line_key, number);
    unsaved_lines_ = false;
    check_document_locked(description_.form, number, list(description_.status_box), button("保存"), button("处理"));
    const std::string stored = stored_status();
    const bool closed = std::any_of(steps.closed_statuses.begin(), steps.closed_statuses.end(),
                                    [&](const char* status) { return stored == status; });
    // A closed document opens to be looked at and printed.
    if (closed || stored == locked_status) enable_saving(false);
    if (steps.after_open) steps.after_open(*this);
}

StoreOutcome DocumentWindow::store_while_busy(bool post) {
    // The popup enables the button again when it closes.
    platform::ui::show_busy_window(button(post ? "处理" : "保存"));
    StoreOutcome outcome;
    {
        PopupSteppingAside aside(platform::ui::prompter());
        const platform::ui::PrompterScope scope(aside);
        const PopupAsideForDialogs dialogs;
        outcome = description_.steps.store(*this, post);
    }
    platform::ui::close_busy_popup();
    return outcome;
}

bool DocumentWindow::header_values_fit() {
    platform::db::Database& db = database();
    const std::string table = common::header_table_of_form(db, description_.form);
    for (const ControlSpec& spec : description_.controls) {
        if (spec.binding == 0 || !*spec.column || spec.kind == ControlKind::date) continue;
        const std::string label = *spec.label ? spec.label : spec.name;
        const std::string why =
            common::beyond_column_limit(label, text(spec.name), db.column_shape(table, spec.column));
        if (why.empty()) continue;
        common::show_message(why);
        if (QWidget* control = findChild<QWidget*>(QString::fromUtf8(spec.name))) control->setFocus();
        return false;
    }
    for (const HeaderControl& c : description_.header_columns) {
        if (c.date) continue;
        const std::string why =
            common::beyond_column_limit(c.caption, text(c.control), db.column_shape(table, c.column));
        if (why.empty()) continue;
        common::show_message(why);
        if (QWidget* control = findChild<QWidget*>(QString::fromUtf8(c.control))) control->setFocus();
        return false;
    }
    return true;
}

bool DocumentWindow::panel_values_fit() {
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

bool DocumentWindow::panel_figures_sound() {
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

bool DocumentWindow::receipt_discount_sound() {
    QLineEdit* discount = box(description_.receipt_discount_box);
    if (!discount) return true;
    const std::optional<std::string> problem =
        receipt_discount_problem(text(description_.receipt_discount_box), to_number(text(description_.total_box)));
    if (!problem) return true;
    common::show_message(*problem);
    discount->setFocus();
    discount->selectAll();
    return false;
}

void DocumentWindow::save_draft() {
    const DocumentSteps& steps = description_.steps;
    if (*steps.closed_save_message) {
        // What is stored decides, as well as the status box.
        const std::string stored = stored_status();
        for (const char* status : steps.closed_statuses) {
            if (stored == status || text(description_.status_box) == status) {
                common::show_message(steps.closed_save_message);
                return;
            }
        }
    }
    if (!header_values_fit()) return;
    if (library_context().document_saved == 0) refresh_preview_number();
    const StoreOutcome outcome = store_while_busy(false);
    if (!outcome.stored) {
        show_stored_if_changed();
        return;
    }
    document_stored(outcome.number);
    if (!outcome.status.empty()) set_text(description_.status_box, outcome.status);
}

void DocumentWindow::post() {
    const DocumentSteps& steps = description_.steps;
    if (*steps.incomplete_message) {
        const bool incomplete =
            grid().row_count() == 0 || std::any_of(steps.required_boxes.begin(), steps.required_boxes.end(),
                                                   [this](const char* name) { return text(name).empty(); });
        if (incomplete) {
            common::show_message(steps.incomplete_message);
            return;
        }
    }
    if (!header_values_fit()) return;
    QPushButton* process = button("处理");
    process->setEnabled(false);
    if (library_context().document_saved == 0) refresh_preview_number();
    if (steps.recompute_before_posting) recompute_total();
    const StoreOutcome outcome = store_while_busy(true);
    if (outcome.stored) {
        document_stored(outcome.number);
        if (!outcome.status.empty()) set_text(description_.status_box, outcome.status);
    }
    if (!outcome.done) {
        // Nothing more was written: the document stays on screen as it was typed.
        // A warehouse not chosen is no refusal: the clerk may post again.
        process->setEnabled(outcome.cancelled || !steps.refusal_disables_posting);
        if (!outcome.cancelled) show_stored_if_changed();
        return;
    }
    const std::string number = outcome.number;
    set_text(description_.status_box, steps.posted_status);
    if (outcome.after_posting) outcome.after_posting();
    if (*steps.reminder_box && check(steps.reminder_box) && check(steps.reminder_box)->isChecked()) {
        const std::string form = description_.form;
        send_posting_reminder(*this, form + "：" + number,
                              form + "已处理完成，" + steps.reminder_number_label + "：" + number);
    }
    process->setEnabled(true);
    if (*steps.print_question && common::confirm_ok_cancel(&database(), steps.print_question))
        print_stored_form(steps.not_stored_message);
    reset_document();
}

void DocumentWindow::print_form() { print_stored_form(description_.steps.not_stored_message); }

void DocumentWindow::print_list() {
    const DocumentSteps& steps = description_.steps;
    if (grid().row_count() == 0) return;
    common::open_print_query(windowTitle().toStdString() + "-" + text(description_.number_box),
                             std::string(steps.list_date_label) + "：" +
                                 common::date_text(date_of(date(steps.list_date_box))) + "-" + steps.list_tail_label +
                                 "：" + text(steps.list_tail_box),
                             grid(), common::PrintVariant::saleslib, this);
}

void DocumentWindow::reject() {
    if (unsaved_lines_ && grid().row_count() > 0 &&
        !platform::ui::prompter().question_ok_cancel(unsaved_lines_question, common::module_message_title(), true))
        return;
    SalesWindowFrame::reject();
}

bool DocumentWindow::print_stored_form(const std::string& not_stored_message) {
    if (library_context().document_saved == 0) {
        common::show_message(not_stored_message);
        return false;
    }
    return platform::print::打印表单(platform::db::publish_connection(database()), description_.form,
                                     text(description_.number_box), platform::print::shown_columns(grid()))
        .ok;
}

void DocumentWindow::load_header(const std::string& id, std::pair<int, int> texts, std::pair<int, int> lists,
                                 std::pair<int, int> dates, const std::string& table) {
    read_record_by_id_a(table, id, texts.first, texts.second);
    read_record_by_id_b(table, id, lists.first, lists.second);
    read_record_by_id_c(table, id, dates.first, dates.second);
}

void DocumentWindow::load_lines(const std::string& table, const std::string& key_column, const std::string& number) {
    platform::db::Database& db = database();
    // Stored lines look like typed ones: no row mark, every text whole.
    common::GridLoadOptions options;
    options.row_picture = -1;
    options.fit_widths = 1;
    load_grid_from_sql_basic(
        db, grid(), "select * from " + common::sql_table(table) + " where " + common::sql_eq(db, key_column, number),
        options);
    normalise_number_columns(grid(), line_number_columns());
    for (const char* title : {"生产日期", "有效期至"}) {
        const int column = grid().column_index(title);
        if (column < 0) continue;
        for (int row = 0; row < grid().row_count(); ++row)
            if (const std::optional<common::DateTime> day = common::parse_datetime(grid().cell(row, column)))
                grid().set_cell(row, column, common::sql_date_text(*day));
    }
    keep_hidden_columns();
}

void DocumentWindow::show_grid_total() {
    const int amount = grid().column_index("金额");
    set_text(description_.total_box,
             platform::text::fixed_text(amount < 0 ? 0.0 : common::grid_column_sum(grid(), amount), 2));
}

void DocumentWindow::recompute_total() {
    set_text(description_.total_box, platform::text::fixed_text(recompute_grid_amounts(grid()), 2));
}

void DocumentWindow::enable_saving(bool enabled) {
    for (const char* name : {"保存", "处理"})
        if (QPushButton* b = button(name)) b->setEnabled(enabled);
}

// ---- the line panel ------------------------------------------------------------------

LineFigures DocumentWindow::figures() const {
    return {text("数量"), text("单价"), text("kg单价"), text("其他"), text("金额"), text("总重量")};
}

void DocumentWindow::show_figures(const LineFigures& values) {
    set_text("数量", values.数量);
    set_text("单价", values.单价);
    set_text("kg单价", values.kg单价);
    set_text("其他", values.其他);
    set_text("金额", values.金额);
    set_text("总重量", values.总重量);
}

double DocumentWindow::factor() {
    if (text("编号").empty()) return 0;
    return units_per_package(database(), text("编号"), text("规格"), text("规格编号"));
}

void DocumentWindow::recompute_line_panel() {
    LineFigures values = figures();
    recompute_line_figures(values, factor());
    show_figures(values);
    if (variant_.total_from_grid_on_recompute) {
        show_grid_total();
    } else {
        set_text(description_.total_box, platform::text::fixed_text(to_number(text(description_.total_box)), 2));
    }
}

void DocumentWindow::clear_batch() {
    set_text("产品批号", "");
    for (const char* name : {"生产日期", "有效期至"})
        if (QDateEdit* day = date(name)) day->setDate(no_date);
}

void DocumentWindow::enter_goods_by_name() {
    const std::string typed = text("名称");
    if (typed.empty()) return;
    const std::string reply =
        platform::ui::prompter().pick("智能输入", {platform::db::publish_connection(database()), typed, ""});
    const std::string number = common::smart_input_goods(reply);
    if (number.empty()) {
        common::show_message("系统中没有此商品资料信息，请重新录入！");
        set_text("名称", "");
        box("名称")->setFocus();
        return;
    }
    goods_found(number, typed, std::to_string(common::split_picker_reply(reply)));
}

void DocumentWindow::enter_goods_by_barcode() {
    const std::string typed = text("条码输入框");
    if (!text("编号").empty() || !text("名称").empty() || typed.empty()) return;
    const std::string reply =
        platform::ui::prompter().pick("智能输入", {platform::db::publish_connection(database()), typed, ""});
    const std::string number = common::smart_input_goods(reply);
    if (number.empty()) {
        box("条码输入框")->setFocus();
        return;
    }
    goods_found(number, typed, std::to_string(common::split_picker_reply(reply)));
}

void DocumentWindow::pick_goods() {
    const std::string reply = common::pick_object(database(), "商品");
    std::string number, name, unit;
    const long long row = common::split_picker_reply(reply, &number, &name, &unit);
    if (row == 0 || number.empty()) return;
    set_text("编号", number);
    set_text("名称", name);
    if (variant_.pick_goods_sets_unit) set_text("单位", unit);
    goods_found(number, number, std::to_string(row));
}

void DocumentWindow::goods_found(const std::string& item_number, const std::string& typed,
                                 const std::string& goods_row) {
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

void DocumentWindow::take_stock_line(const std::string& item_number, const std::string& typed) {
    std::string barcode, spec, warehouse;
    const long long row = common::split_picker_reply(
        platform::ui::prompter().pick("分仓详细商品选择",
                                      {platform::db::publish_connection(database()), "", item_number, typed}),
        &barcode, &spec, &warehouse);
    if (row <= 0) return;
    set_text("条码输入框", barcode);
    set_text("规格", spec);
    set_text(variant_.warehouse_box, warehouse);
    spec_chosen_from_stock_row(std::to_string(row));
}

void DocumentWindow::spec_chosen_from_stock_row(const std::string& row_id) {
    const std::optional<BatchRecord> batch = read_batch_record(database(), row_id);
    if (!batch) return;
    set_text("产品批号", batch->batch);
    const auto show = [this](const char* name, const std::optional<common::DateTime>& value) {
        if (QDateEdit* day = date(name)) day->setDate(value ? QDate(value->year, value->month, value->day) : no_date);
    };
    show("生产日期", batch->production_date);
    show("有效期至", batch->expiry_date);
}

void DocumentWindow::price_for_customer() {
    common::UnitPriceQuery query;
    query.customer_number = text(description_.customer_box);
    query.package_spec = text("规格");
    set_text("单价", number_text(lookup_customer_item_price(database(), text("编号"), query)));
}

void DocumentWindow::show_stock_lines() {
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

void DocumentWindow::pick_spec() {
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

void DocumentWindow::enter_spec() {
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

void DocumentWindow::price_from_quotes() {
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
    open_quote_selection_dialog(this);
    if (quote.unit_price.empty()) return;
    LineFigures values = figures();
    quoted_price_taken(values, factor(), quote.unit_price, quote.unit_price_spec, variant_);
    show_figures(values);
    recompute_line_panel();
}

void DocumentWindow::add_panel_line() {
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
    if (!panel_values_fit()) return;
    LineFigures values = figures();
    settle_line_figures(values, factor());
    show_figures(values);
    const bool keep = check(variant_.keep_box) && check(variant_.keep_box)->isChecked();
    append_row_from_controls(grid(), 402001, 402016, keep);
    keep_hidden_columns();
    if (!keep) {
        set_text(variant_.small_unit_box, "");
        set_text(variant_.warehouse_box, "");
        clear_batch();
    }
    grid().set_current_row(grid().row_count() - 1);
    recompute_total();
    lines_changed();
    if (QLineEdit* name = box("名称")) name->setFocus();
}

void DocumentWindow::lines_changed() {
    unsaved_lines_ = true;
    if (variant_.discount_box) set_text("编辑框3", number_text(grid_discount_total(database(), grid())));
    if (description_.after_lines_changed) description_.after_lines_changed(*this);
}

void DocumentWindow::delete_grid_line() {
    const int row = grid().current_row();
    if (row < 0 || row >= grid().row_count()) return;
    grid().remove_row(row);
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

void DocumentWindow::edit_grid_line() {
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

void DocumentWindow::import_document_lines() {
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
