/*
 * Builds a sales document window from its DocumentDescription and then runs the document's whole
 * life: a new document with a preview number, a stored one opened, a save or posting through the
 * description's store step, and printing. The constructor lays out the header boxes, the tab
 * pages, the line panel on page 0 and the button bar. The shared flags
 * library_context().document_saved and document_stamp tie the methods together. reset_document
 * sets the flag to 0 and clears the stamp, and document_opened sets it to 1 and reads the stored
 * stamp. Saving, posting, printing and reshowing all branch on these two values.
 */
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
#include "saleslib/core/typed_figures.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/popup_aside.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace saleslib {

namespace {

using platform::text::number_text;
using platform::text::to_number;
using platform::ui::qt_text;

// Label and box pairs per row, used by the header grid and by every page grid. A multi-line box
// spans all three pairs.
constexpr int header_pairs_per_row = 3;
// The smallest window width the constructor allows, whatever the description asks for.
constexpr int lines_width = 960;

// A header column's box as its row makes it: shown with the row's caption,
// a date box for a date column; the layout's own caption and kind win.
ControlSpec header_box(ControlSpec spec, const std::vector<HeaderControl>& columns) {
    // The match is by control name against spec.name. A spec with no row in `columns` comes back
    // unchanged.
    const auto row = std::find_if(columns.begin(), columns.end(),
                                  [&](const HeaderControl& c) { return std::string(c.control) == spec.name; });
    if (row == columns.end()) return spec;
    // Only a plain text box turns into a date box. A list, button or other kind the layout chose
    // stays as it is.
    if (row->date && spec.kind == ControlKind::text) spec.kind = ControlKind::date;
    // The caption is taken from the row only when the layout gave none. Hidden boxes never get
    // one.
    if (!*spec.label && spec.area != hidden_area) spec.label = row->caption;
    return spec;
}

} // namespace

DocumentWindow::DocumentWindow(platform::db::Database& db, DocumentDescription description, QWidget* parent)
    : SalesWindowFrame(db, QString::fromUtf8(description.caption), parent), description_(std::move(description)),
      variant_(line_panel_variant(description_.panel)), line_panel_(*this) {
    // The merge happens before any control is made, so the layout loop below and header_values_fit
    // both see the merged kinds and captions.
    for (ControlSpec& spec : description_.controls) spec = header_box(spec, description_.header_columns);
    resize(description_.width, description_.height);
    auto* layout = new QVBoxLayout(background());
    layout->setContentsMargins(6, 6, 6, 6);

    auto* header = new QWidget(background());
    auto* header_grid = new QGridLayout(header);
    header_grid->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);

    pages_ = new QTabWidget(background());
    pages_->setObjectName(QStringLiteral("选择"));
    // The index in page_pairs equals the tab index, which is what a control's or button's
    // non-negative area means.
    std::vector<PairGrid> page_pairs;
    for (const char* title : description_.pages) {
        auto* page = new QWidget(pages_);
        auto* page_layout = new QVBoxLayout(page);
        auto* fields = new QGridLayout();
        page_layout->addLayout(fields);
        page_pairs.push_back(PairGrid{fields, header_pairs_per_row});
        pages_->addTab(page, QString::fromUtf8(title));
    }
    layout->addWidget(pages_, 1);

    PairGrid header_pairs{header_grid, header_pairs_per_row};
    // A hidden control goes through the header pair grid with the background as parent. A header
    // control goes into the header widget, and a page area into that page's grid. An area that
    // names no existing page makes no control at all: a negative value other than hidden_area
    // becomes huge after the cast and fails the size check.
    for (ControlSpec spec : description_.controls) {
        // A multi-line box takes a row of its own.
        if (spec.kind == ControlKind::multi_line) spec.span = header_pairs_per_row;
        if (spec.area == hidden_area) {
            header_pairs.add(spec, background());
        } else if (spec.area == header_area) {
            header_pairs.add(spec, header);
        } else if (static_cast<std::size_t>(spec.area) < page_pairs.size()) {
            page_pairs[static_cast<std::size_t>(spec.area)].add(spec, pages_->widget(spec.area));
        }
    }

    // The lines page: the panel, then the grid.
    if (!description_.pages.empty()) line_panel_.build(pages_->widget(0));

    auto* bar = new QHBoxLayout();
    for (const ButtonSpec& spec : description_.buttons) {
        // The button is made without a parent and reparented below, either to its page or to the
        // window background.
        QPushButton* button = platform::ui::make_button(nullptr, spec.name, QString::fromUtf8(spec.caption));
        // The handler is copied into the lambda so it outlives the loop variable. An empty handler
        // makes the click do nothing.
        const WindowHandler handler = spec.on_click;
        connect(button, &QPushButton::clicked, this, [this, handler] {
            if (handler) handler(*this);
        });
        // The `spec.area >= 0` test matters because a negative area cast to size_t could otherwise
        // be compared as a page index.
        const auto page = static_cast<std::size_t>(spec.area);
        if (spec.area >= 0 && page < page_pairs.size()) {
            button->setParent(pages_->widget(spec.area));
            // A page button joins that page's pair grid with an empty caption, in layout order
            // with the page's fields.
            page_pairs[page].add("", button);
        } else {
            button->setParent(background());
            bar->addWidget(button);
        }
    }
    // The stretch after the last button keeps the bar's buttons packed to the left.
    bar->addStretch(1);
    layout->addLayout(bar);

    // The discount is checked as soon as editing finishes, but only when the description names a
    // box that exists.
    if (QLineEdit* discount = box(description_.receipt_discount_box))
        connect(discount, &QLineEdit::editingFinished, this, [this] { receipt_discount_sound(); });

    for (const EnterSpec& spec : description_.enter_handlers) {
        QLineEdit* edit = box(spec.box);
        if (!edit) {
            // A name that is a combo box uses its line edit. A combo without one, like a missing
            // box, is skipped.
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
    // The window grows by whatever height the layout lacks. For example, with height 554 and a
    // layout minimum 80 pixels taller than the background, the window is resized to 634 and laid
    // out again.
    if (const int missing = layout->minimumSize().height() - background()->height(); missing > 0) {
        resize(width, description_.height + missing);
        layoutSkin();
    }
}

// Every grid read and write in this window goes through this model of the line panel's grid view.
platform::ui::ListModel& DocumentWindow::grid() { return line_panel_.grid_view()->list(); }

// ---- the document ------------------------------------------------------------------

void DocumentWindow::reset_document() {
    platform::db::Database& db = database();
    // The grid is cleared and its lines marked stored first, so closing right after a reset asks
    // nothing.
    grid().clear_rows();
    line_panel_.mark_lines_stored();
    // Flag 0 with an empty stamp makes print_stored_form refuse and makes the next save fetch a
    // fresh preview number.
    library_context().document_saved = 0;
    library_context().document_stamp.clear();
    kept_numbers().forget();
    enable_saving(true);
    // The first status is chosen only when the list exists and has items.
    if (QComboBox* status = list(description_.status_box); status && status->count() > 0) status->setCurrentIndex(0);
    set_text(description_.group_box, common::role_group_number(db, description_.form));
    refresh_preview_number();
    // Each pick list is refilled from the database at every reset, and its text is left empty so
    // no person shows as chosen.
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
    // Every box bound to the line panel is emptied, along with the variant's small-unit and
    // warehouse boxes and the batch.
    for (const auto& [name, column] : line_panel_bindings()) set_text(name, "");
    set_text(variant_.small_unit_box, "");
    set_text(variant_.warehouse_box, "");
    line_panel_.clear_batch();
    set_text(description_.total_box, "");
    // The window's own reset runs after the common steps, so it can override any of them, and
    // before the focus moves.
    if (description_.after_reset) description_.after_reset(*this);
    if (QLineEdit* name = box("名称")) name->setFocus();
}

void DocumentWindow::refresh_preview_number() {
    // The number shown is only a preview until a save stores the document under a number.
    set_text(description_.number_box, common::next_document_number(database(), description_.form));
}

void DocumentWindow::document_stored(const std::string& number) {
    set_text(description_.number_box, number);
    // The lines count as stored before document_opened reads the stamp of what was just written.
    line_panel_.mark_lines_stored();
    document_opened(number);
}

void DocumentWindow::document_opened(const std::string& number) {
    kept_numbers().forget();
    library_context().document_saved = 1;
    // This stamp is what show_stored_if_changed compares against to tell whether someone else
    // changed the stored document since.
    library_context().document_stamp = document_stamp(database(), description_.form, number);
}

std::string DocumentWindow::stored_status() {
    // Empty when no stored document is on screen or the steps name no number column. Otherwise 状态
    // is read from the header row whose line_key equals the number box.
    if (library_context().document_saved != 1 || !*description_.steps.line_key) return {};
    platform::db::Database& db = database();
    return common::db_read_field_eq(db, common::header_table_of_form(db, description_.form), "状态",
                                    description_.steps.line_key, text(description_.number_box));
}

void DocumentWindow::load_stored_header(const std::string& table, const std::string& id) {
    for (const ControlSpec& spec : description_.controls) {
        if (spec.binding == 0 || !*spec.column || std::string(spec.name) == description_.number_box) continue;
        // The binding number picks the reader by range. For example, 601003 goes to reader c (date
        // boxes), 501001 to reader b (lists) and 401001 to reader a (text boxes). Each reads one
        // binding, from first to last of the same number.
        const int number = spec.binding;
        if (number >= 601000) read_record_by_id_c(table, id, number, number);
        else if (number >= 501000) read_record_by_id_b(table, id, number, number);
        else read_record_by_id_a(table, id, number, number);
    }
    // An empty control list means every loaded header column.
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
    // Field positions start at 1. The names are collected once so each header column can be
    // checked against them.
    for (int position = 1; position <= record.field_count(); ++position) fields.push_back(record.field_name(position));
    for (const HeaderControl& c : description_.header_columns) {
        if (!controls.empty() && std::find(controls.begin(), controls.end(), c.control) == controls.end()) continue;
        // A column the stored row lacks, compared case-insensitively, is skipped rather than read.
        // So is a column marked not loaded.
        if (!c.loaded || std::none_of(fields.begin(), fields.end(), [&](const std::string& field) {
                return platform::text::iequals(field, c.column);
            }))
            continue;
        const std::string value = record.text(c.column);
        if (!c.date) {
            set_text(c.control, value);
        } else if (QDateEdit* day = date(c.control)) {
            // A date that does not parse leaves the date box as it was.
            if (const std::optional<common::DateTime> read = common::parse_datetime(value))
                day->setDate(QDate(read->year, read->month, read->day));
        }
    }
}

void DocumentWindow::open_stored() {
    std::string number;
    const long long id = choose_stored_document(*this, description_.form, number);
    // An id of 0 or below, or an empty number, means nothing usable was chosen, and the screen is
    // left untouched.
    if (id <= 0 || number.empty()) return;
    show_stored(std::to_string(id), number);
}

void DocumentWindow::show_stored_if_changed() {
    const char* key_column = description_.steps.line_key;
    // There is nothing to compare when no stored document is on screen or no number column is
    // known.
    if (library_context().document_saved != 1 || !*key_column) return;
    platform::db::Database& db = database();
    const std::string number = text(description_.number_box);
    if (document_stamp(db, description_.form, number) == library_context().document_stamp) return;
    const std::string id =
        common::db_read_field_eq(db, common::header_table_of_form(db, description_.form), "ID", key_column, number);
    // When the row can no longer be found by its number, the typed document stays on screen.
    if (!id.empty()) show_stored(id, number);
}

void DocumentWindow::show_stored(const std::string& id, const std::string& number) {
    const DocumentSteps& steps = description_.steps;
    platform::db::Database& db = database();
    set_text(description_.number_box, number);
    // The stamp is read before the header and lines are loaded.
    document_opened(number);
    // Saving is enabled first, so the lock check and the closed statuses below decide from a fresh
    // state rather than from the previous document's.
    enable_saving(true);
    load_stored_header(common::header_table_of_form(db, description_.form), id);
    load_lines(common::line_table_of_form(db, description_.form), steps.line_key, number);
    line_panel_.mark_lines_stored();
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
        // Messages name a box by its caption, or by its control name when the layout gave no
        // caption.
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

bool DocumentWindow::receipt_discount_sound() {
    QLineEdit* discount = box(description_.receipt_discount_box);
    // A window without a discount box always passes.
    if (!discount) return true;
    const std::optional<std::string> problem =
        receipt_discount_problem(text(description_.receipt_discount_box), to_number(text(description_.total_box)));
    if (!problem) return true;
    common::show_message(*problem);
    discount->setFocus();
    // The refused text is selected so the clerk can retype it at once.
    discount->selectAll();
    return false;
}

void DocumentWindow::save_draft() {
    const DocumentSteps& steps = description_.steps;
    // The closed-status check runs only when the steps give a refusal message.
    if (*steps.closed_save_message) {
        // What is stored decides, as well as the status box.
        const std::string stored = stored_status();
        for (const char* status : steps.closed_statuses) {
            // Either the stored status or the status box being closed refuses the save, so
            // changing the box alone does not get round it.
            if (stored == status || text(description_.status_box) == status) {
                common::show_message(steps.closed_save_message);
                return;
            }
        }
    }
    if (!header_values_fit()) return;
    // An unsaved document fetches a fresh preview number just before the store, since the one
    // shown may be out of date.
    if (library_context().document_saved == 0) refresh_preview_number();
    const StoreOutcome outcome = store_while_busy(false);
    if (!outcome.stored) {
        // A refused save reshows the stored document when another clerk changed it meanwhile.
        show_stored_if_changed();
        return;
    }
    document_stored(outcome.number);
    // An empty outcome status leaves the status box as it is.
    if (!outcome.status.empty()) set_text(description_.status_box, outcome.status);
}

void DocumentWindow::post() {
    const DocumentSteps& steps = description_.steps;
    if (*steps.incomplete_message) {
        // Completeness is checked only when the steps give a message. Either no lines or any empty
        // required box refuses the posting.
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
    // A posting can store the document and still stop short of finishing. The number is then taken
    // as stored, so later saves update that document.
    if (outcome.stored) {
        document_stored(outcome.number);
        if (!outcome.status.empty()) set_text(description_.status_box, outcome.status);
    }
    if (!outcome.done) {
        // Nothing more was written: the document stays on screen as it was typed.
        // A warehouse not chosen is no refusal, nor a document found stored
        // as an earlier save's draft: the clerk may post again.
        process->setEnabled(outcome.cancelled || outcome.stored || !steps.refusal_disables_posting);
        // A withdrawal leaves the typed document on screen without checking for changes.
        if (!outcome.cancelled) show_stored_if_changed();
        return;
    }
    // The number is copied here because the reminder and print question come before the reset that
    // empties the boxes.
    const std::string number = outcome.number;
    set_text(description_.status_box, steps.posted_status);
    if (outcome.after_posting) outcome.after_posting();
    // The reminder is sent only when a reminder box is named, exists and is checked. Its title is
    // "form：number" and its text is built from the form, the number label and the number.
    if (*steps.reminder_box && check(steps.reminder_box) && check(steps.reminder_box)->isChecked()) {
        const std::string form = description_.form;
        send_posting_reminder(*this, form + "：" + number,
                              form + "已处理完成，" + steps.reminder_number_label + "：" + number);
    }
    process->setEnabled(true);
    // Printing is offered only when the steps give a question. In every completed posting the
    // window then resets to a new document.
    if (*steps.print_question && common::confirm_ok_cancel(&database(), steps.print_question))
        print_stored_form(steps.not_stored_message);
    reset_document();
}

void DocumentWindow::print_form() { print_stored_form(description_.steps.not_stored_message); }

void DocumentWindow::print_list() {
    const DocumentSteps& steps = description_.steps;
    // An empty grid prints no list.
    if (grid().row_count() == 0) return;
    // The title is the window title followed by "-" and the number box. The second line joins the
    // date label and date with the tail label and the tail box.
    common::open_print_query(windowTitle().toStdString() + "-" + text(description_.number_box),
                             std::string(steps.list_date_label) + "：" +
                                 common::date_text(date_of(date(steps.list_date_box))) + "-" + steps.list_tail_label +
                                 "：" + text(steps.list_tail_box),
                             grid(), common::PrintVariant::saleslib, this);
}

void DocumentWindow::reject() {
    // The close question is asked only when the panel has unsaved lines and the grid still holds
    // rows. Cancelling keeps the window open.
    if (line_panel_.has_unsaved_lines() && grid().row_count() > 0 &&
        !platform::ui::prompter().question_ok_cancel(unsaved_lines_question, common::module_message_title(), true))
        return;
    SalesWindowFrame::reject();
}

bool DocumentWindow::print_stored_form(const std::string& not_stored_message) {
    // Before a save or open, the number box holds only a preview, so the message is shown and
    // nothing is printed.
    if (library_context().document_saved == 0) {
        common::show_message(not_stored_message);
        return false;
    }
    // Only the grid's shown columns go to the form printer. The result is true when the print
    // reported ok.
    return platform::print::打印表单(platform::db::publish_connection(database()), description_.form,
                                     text(description_.number_box), platform::print::shown_columns(grid()))
        .ok;
}

void DocumentWindow::load_header(const std::string& id, std::pair<int, int> texts, std::pair<int, int> lists,
                                 std::pair<int, int> dates, const std::string& table) {
    // Each pair is a first and last binding number, given to the text, list and date readers in
    // turn.
    read_record_by_id_a(table, id, texts.first, texts.second);
    read_record_by_id_b(table, id, lists.first, lists.second);
    read_record_by_id_c(table, id, dates.first, dates.second);
}

void DocumentWindow::load_lines(const std::string& table, const std::string& key_column, const std::string& number) {
    platform::db::Database& db = database();
    // Stored lines look like typed ones: no row mark, every text whole.
    common::GridLoadOptions options;
    // Stored rows get no row mark, and their column widths are fitted to their whole texts.
    options.row_picture = -1;
    options.fit_widths = 1;
    load_grid_from_sql_basic(
        db, grid(), "select * from " + common::sql_table(table) + " where " + common::sql_eq(db, key_column, number),
        options);
    // The number columns are normalised so loaded figures match those the line panel writes.
    normalise_number_columns(grid(), line_number_columns());
    for (const char* title : {"生产日期", "有效期至"}) {
        const int column = grid().column_index(title);
        if (column < 0) continue;
        // Production and expiry dates are rewritten in the SQL date form, and cells that do not
        // parse keep their text. A grid without these columns is skipped.
        for (int row = 0; row < grid().row_count(); ++row)
            if (const std::optional<common::DateTime> day = common::parse_datetime(grid().cell(row, column)))
                grid().set_cell(row, column, common::sql_date_text(*day));
    }
    // Hidden columns are put back at width 0 after the load rebuilt the grid.
    line_panel_.keep_hidden_columns();
}

void DocumentWindow::show_grid_total() {
    // A grid with no 金额 column shows 0.00.
    const int amount = grid().column_index("金额");
    set_text(description_.total_box,
             platform::text::fixed_text(amount < 0 ? 0.0 : common::grid_column_sum(grid(), amount), 2));
}

void DocumentWindow::recompute_total() {
    // The total shown is the value recompute_grid_amounts returns, written with 2 decimals.
    set_text(description_.total_box, platform::text::fixed_text(recompute_grid_amounts(grid()), 2));
}

void DocumentWindow::enable_saving(bool enabled) {
    // A window lacking either button simply skips it.
    for (const char* name : {"保存", "处理"})
        if (QPushButton* b = button(name)) b->setEnabled(enabled);
}

} // namespace saleslib
