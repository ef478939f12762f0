/*
 * Builds a query window from a QueryDescription: a search bar, a main list, optional tabbed pages
 * with their own controls and grids, and a footer, each wired to the description's handlers. Grids
 * and tab widgets are kept by name in grids_ and tabs_, so that handlers reach them through grid,
 * grid_view and tabs. A search runs the window's own handler, or else loads the main list in one
 * query. page_description_list or set_paged_list switch the main list to paged reading: read_page
 * fetches one row more than a page shows. Scrolling to the bottom, printing or sorting by a
 * computed column then reads further rows. Profit columns are hidden unless may_audit allows them,
 * and that is asked once per window.
 */
#include "saleslib/core/ui/query_window.h"

#include "common/list_query.h"
#include "common/report_print.h"
#include "common/ui/print_query_window.h"
#include "platform/db/database.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "platform/ui/widget_parts.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/profit_columns.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace saleslib {

namespace {

constexpr int pairs_per_row = 4; // label and control pairs in a row of a page or the footer
// The characters a box or list shows at least (a name such as 业务员 or 管理员, a number).
constexpr int min_box_characters = 6;

// Rebuilds the model's columns from designed titles: a 20-wide mark column "*" first, then each
// title 90 wide. An empty title list leaves the model untouched, so a grid without designed
// columns can take them from its records when loaded.
void lay_out_designed_columns(platform::ui::ListModel& model, const std::vector<const char*>& columns) {
    if (columns.empty()) return;
    platform::ui::ListModel::Batch batch(model);
    model.clear();
    platform::ui::ListColumn marker;
    marker.title = "*";
    marker.width = 20;
    model.add_column(marker);
    for (const char* title : columns) {
        platform::ui::ListColumn column;
        column.title = title;
        column.width = 90;
        // A number column by its name sorts by value and exports as a number.
        if (common::is_numeric_column(title)) {
            column.alignment = platform::ui::Alignment::Right;
            column.kind = platform::ui::numeric_kind;
        }
        model.add_column(column);
    }
}

} // namespace

QueryWindow::QueryWindow(platform::db::Database& db, QueryDescription description, QWidget* parent)
    : SalesWindowFrame(db, QString::fromUtf8(description.caption), parent), description_(std::move(description)) {
    resize(description_.width, description_.height);
    auto* layout = new QVBoxLayout(background());
    layout->setContentsMargins(6, 6, 6, 6);

    // The search bar.
    auto* bar = new QHBoxLayout();
    for (const ControlSpec& spec : description_.search_controls) {
        QWidget* control = make_control(spec, background());
        // A hidden control is still made on the window's background, but takes no label or place
        // in the bar.
        if (spec.area == hidden_area) {
            control->hide();
            continue;
        }
        if (spec.label && *spec.label) bar->addWidget(new QLabel(QString::fromUtf8(spec.label), background()));
        bar->addWidget(control);
    }
    for (const QueryButton& spec : description_.search_buttons) {
        QPushButton* b = platform::ui::make_button(background(), spec.name, QString::fromUtf8(spec.caption));
        bar->addWidget(b);
        // A button with a handler passes the window to it on each click; one without a handler can
        // be wired later through on_button.
        if (spec.on_click) connect(b, &QPushButton::clicked, this, [this, h = spec.on_click] { h(*this); });
    }
    bar->addStretch(1);
    layout->addLayout(bar);

    // The main list.
    auto* main = new platform::ui::ListView(background());
    main->setObjectName(QString::fromUtf8(description_.list_name));
    // Registered under the description's list name, which is how main_view and main_list find it
    // through grid_view.
    grids_[description_.list_name] = main;
    {
        std::vector<const char*> titles;
        // Stored columns come first, then computed ones; the c_str pointers are used only during
        // the layout call below.
        for (const std::string& title : description_.list.columns) titles.push_back(title.c_str());
        for (const std::string& title : description_.list.computed_columns) titles.push_back(title.c_str());
        lay_out_designed_columns(main->list(), titles);
        // The columns the window says hold numbers (a computed one too).
        for (const std::string& title : description_.list.number_columns) {
            const int column = main->list().column_index(title);
            // A number column whose title is not in the list (-1) is skipped.
            if (column < 0) continue;
            main->list().set_column_kind(column, platform::ui::numeric_kind);
            main->list().set_column_alignment(column, platform::ui::Alignment::Right);
        }
    }
    if (description_.sort_on_header_click) {
        main->horizontalHeader()->setSectionsClickable(true);
        connect(main->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int column) { sort_main_list(column); });
    }
    connect(main, &platform::ui::ListView::currentRowChanged, this, [this](int row) { current_row_changed(row); });
    layout->addWidget(main, 1);

    // The pages.
    if (!description_.pages.empty()) {
        auto* pages = new QTabWidget(background());
        pages->setObjectName(QString::fromUtf8(description_.pages_name));
        tabs_[description_.pages_name] = pages;
        for (const QueryPage& page : description_.pages) {
            auto* widget = new QWidget(pages);
            pages->addTab(widget, QString::fromUtf8(page.title));
            build_page(page, widget);
        }
        layout->addWidget(pages, 1);
    }

    // The footer.
    auto* footer = new QHBoxLayout();
    for (const ControlSpec& spec : description_.footer_controls) {
        QWidget* control = make_control(spec, background());
        if (spec.area == hidden_area) {
            control->hide();
            continue;
        }
        if (spec.label && *spec.label) footer->addWidget(new QLabel(QString::fromUtf8(spec.label), background()));
        // A footer box shows a total the window works out: wide enough for
        // the largest a money column holds.
        if (auto* edit = qobject_cast<QLineEdit*>(control); edit && spec.read_only)
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-9999999999999999.99")) + 12);
        footer->addWidget(control);
    }
    footer->addStretch(1);
    for (const QueryButton& spec : description_.footer_buttons) {
        QPushButton* b = platform::ui::make_button(background(), spec.name, QString::fromUtf8(spec.caption));
        footer->addWidget(b);
        if (spec.on_click) connect(b, &QPushButton::clicked, this, [this, h = spec.on_click] { h(*this); });
    }
    // A close button is made only when the description names one and no footer button already has
    // that name. Either way, the button of that name then rejects the dialog.
    if (description_.close_button && *description_.close_button && !button(description_.close_button)) {
        QPushButton* b = platform::ui::make_button(background(), description_.close_button, QStringLiteral("关闭"));
        footer->addWidget(b);
    }
    if (QPushButton* b = button(description_.close_button)) connect(b, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(footer);

    // Print buttons are looked up by name among those already made, and a print without its button
    // is skipped. The subtitle is worked out at click time, so it reflects the window's state when
    // printing.
    for (const QueryPrint& print : description_.prints) {
        QPushButton* b = button(print.button);
        if (!b) continue;
        connect(b, &QPushButton::clicked, this, [this, print] {
            print_grid(print.list, print.title, print.subtitle ? print.subtitle(*this) : std::string());
        });
    }

    // The search: its button, Enter in the keyword box, or every change of it.
    if (QPushButton* b = button(description_.search_button))
        connect(b, &QPushButton::clicked, this, [this] { search_with_busy_sign(); });
    if (QLineEdit* keyword = box(description_.keyword_box)) {
        // With a pause set, each edit starts the timer again with that pause, and its handler
        // stops the timer before searching. Enter stops the pending timer, so one Enter does not
        // search twice.
        if (description_.search_on_typing && description_.typing_pause_ms > 0) {
            // A search of a long period per typed character would keep the
            // clerk waiting at every key: the search runs once the typing
            // pauses, or at once on Enter.
            typing_pause_ = platform::ui::make_timer();
            typing_pause_->set_handler([this] {
                typing_pause_->stop();
                search_with_busy_sign();
            });
            connect(keyword, &QLineEdit::textEdited, this,
                    [this] { typing_pause_->start(description_.typing_pause_ms); });
            connect(keyword, &QLineEdit::returnPressed, this, [this] {
                typing_pause_->stop();
                search_with_busy_sign();
            });
        } else if (description_.search_on_typing) {
            // Without a pause, every edit searches at once and without the busy sign.
            connect(keyword, &QLineEdit::textEdited, this, [this] { search(); });
        } else {
            connect(keyword, &QLineEdit::returnPressed, this, [this] { search_with_busy_sign(); });
        }
    }
    // A description handler replaces the default one-query load; a later on_search, as in
    // page_description_list, replaces it again.
    if (description_.on_search) search_ = [this] { description_.on_search(*this); };
    if (description_.on_current_row) current_row_ = [this] { description_.on_current_row(*this); };
}

QWidget* QueryWindow::make_control(const ControlSpec& spec, QWidget* parent) {
    QWidget* control = saleslib::make_control(spec, parent);
    // Wide enough for a name, a state or a number, whatever the layout leaves it.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // The minimum width is the advance of min_box_characters copies of one character, plus 8
        // pixels of margin.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(min_box_characters, QChar(0x6d4b))) + 8);
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(min_box_characters);
    }
    return control;
}

void QueryWindow::build_page(const QueryPage& page, QWidget* widget) {
    auto* layout = new QVBoxLayout(widget);
    auto* fields = new QGridLayout();
    layout->addLayout(fields);
    // PairGrid lays out label and control pairs, pairs_per_row to a grid row.
    PairGrid pairs{fields, pairs_per_row};
    for (const ControlSpec& spec : page.controls) {
        QWidget* control = make_control(spec, widget);
        if (spec.area == hidden_area) control->hide();
        else pairs.add(spec.label, control);
    }
    for (const QueryButton& spec : page.buttons) {
        QPushButton* b = platform::ui::make_button(widget, spec.name, QString::fromUtf8(spec.caption));
        // A page button takes a pair's place with an empty label.
        pairs.add("", b);
        if (spec.on_click) connect(b, &QPushButton::clicked, this, [this, h = spec.on_click] { h(*this); });
    }
    for (const QueryGrid& spec : page.grids) {
        auto* view = new platform::ui::ListView(widget);
        view->setObjectName(QString::fromUtf8(spec.name));
        grids_[spec.name] = view;
        lay_out_designed_columns(view->list(), spec.columns);
        // The hidden titles are stored per grid name, so keep_hidden_columns can apply them again
        // after every load or layout change.
        std::vector<std::string>& hidden = hidden_columns_[spec.name];
        for (const char* title : spec.hidden_columns) hidden.emplace_back(title);
        keep_hidden_columns(spec.name);
        if (spec.sort_on_header_click) sortOnHeaderClick(view);
        // A column the user widens or a load that lays columns out again
        // never shows the hidden ones.
        const std::string name = spec.name;
        connect(view, &platform::ui::ListView::columnLayoutChanged, this, [this, name] { keep_hidden_columns(name); });
        // A hidden grid is still registered by name and can be loaded and read, but is never
        // placed in the layout.
        if (spec.hidden) view->hide();
        else layout->addWidget(view, 1);
    }
    if (!page.pages.empty()) {
        auto* tabs = new QTabWidget(widget);
        tabs->setObjectName(QString::fromUtf8(page.tabs_name));
        tabs_[page.tabs_name] = tabs;
        for (const QueryPage& inner : page.pages) {
            auto* inner_widget = new QWidget(tabs);
            tabs->addTab(inner_widget, QString::fromUtf8(inner.title));
            // Pages nest: an inner page is built the same way, with its tab widget registered by
            // its own name.
            build_page(inner, inner_widget);
        }
        layout->addWidget(tabs, 1);
    }
}

void QueryWindow::keep_hidden_columns(const std::string& name) {
    const auto found = hidden_columns_.find(name);
    platform::ui::ListView* view = grid_view(name);
    if (found == hidden_columns_.end() || !view) return;
    for (const std::string& title : found->second) {
        const int column = view->list().column_index(title);
        // Only widths not already 0 are set, so a repeated call changes nothing once the columns
        // are hidden.
        if (column >= 0 && view->list().column_width(column) != 0) view->list().set_column_width(column, 0);
    }
}

QTabWidget* QueryWindow::tabs(const std::string& name) const {
    const auto found = tabs_.find(name);
    return found == tabs_.end() ? nullptr : found->second;
}

platform::ui::ListView* QueryWindow::grid_view(const std::string& name) const {
    const auto found = grids_.find(name);
    return found == grids_.end() ? nullptr : found->second;
}

platform::ui::ListModel& QueryWindow::grid(const std::string& name) {
    platform::ui::ListView* view = grid_view(name);
    if (view) return view->list();
    // An unknown name gets a fresh empty scratch model, reset on each such call. Whatever is
    // written to it is never shown.
    scratch_ = platform::ui::ListModel();
    return scratch_;
}

platform::ui::ListView* QueryWindow::main_view() const { return grid_view(description_.list_name); }

platform::ui::ListModel& QueryWindow::main_list() { return grid(description_.list_name); }

QueryCriteria QueryWindow::criteria() const {
    QueryCriteria c;
    // The dates and keyword come from the boxes the description names.
    c.from = date_value(description_.from_box);
    c.to = date_value(description_.to_box);
    c.keyword = text(description_.keyword_box);
    return c;
}

void QueryWindow::search() {
    if (search_) search_();
    else load_main_list();
}

void QueryWindow::search_with_busy_sign() {
    // A long period keeps the clerk waiting: the sign says so, over the
    // search button, until the list is in.
    platform::ui::show_busy_window(button(description_.search_button));
    search();
    platform::ui::close_busy_popup();
}

int QueryWindow::load_main_list() {
    const int rows = load_query_list(database(), main_list(), description_.list, criteria());
    if (!shows_profit()) hide_profit_columns(main_list());
    return rows;
}

bool QueryWindow::shows_profit() {
    // The optional holds may_audit's first answer for the window's life.
    if (!shows_profit_) shows_profit_ = may_audit(database());
    return *shows_profit_;
}

int QueryWindow::load_grid(const std::string& name, const std::string& statement) {
    platform::ui::ListModel& model = grid(name);
    common::GridLoadOptions options;
    // A grid without designed columns takes them from the records.
    if (model.column_count() <= 1) options.columns_from_records = std::string();
    // One window shows its grids with one reading of the setting.
    if (!weight_places_) weight_places_ = common::weight_decimals(database());
    options.weight_places = weight_places_;
    const int rows = load_grid_from_sql_basic(database(), model, statement, options);
    keep_hidden_columns(name);
    if (!shows_profit()) hide_profit_columns(model);
    return rows;
}

std::optional<FormTables> QueryWindow::form_tables(const std::string& form, bool with_lines) {
    // The key joins the form name with "|lines" or "|header", so both readings of one form are
    // cached apart. A failed lookup (nullopt) is cached too and not asked again.
    const std::string key = form + (with_lines ? "|lines" : "|header");
    const auto found = form_tables_.find(key);
    if (found != form_tables_.end()) return found->second;
    return form_tables_[key] = checked_form_tables(database(), form, with_lines);
}

std::string QueryWindow::current(const std::string& column) const {
    const platform::ui::ListView* view = main_view();
    // No main view gives an empty string.
    return view ? current_cell(view->list(), column) : std::string();
}

void QueryWindow::print_grid(const std::string& name, const std::string& title, const std::string& subtitle) {
    // The print and its export hold the whole result, not the pages read.
    if (grid_view(name) == main_view()) load_every_page();
    common::open_print_query(title, subtitle, grid(name), common::PrintVariant::saleslib, this);
}

void QueryWindow::set_paged_list(PagedList paged) {
    // first is true only for the first paged list set. The scroll-bar connection is made only
    // then, so switching paged lists never connects it twice.
    const bool first = !paged_;
    paged_ = std::move(paged);
    // By default, the query columns are the description's stored columns: those sort_main_list may
    // have the database order by.
    if (paged_->query_columns.empty()) paged_->query_columns = description_.list.columns;
    page_order_.clear();
    rows_read_ = 0;
    more_rows_ = false;
    platform::ui::ListView* view = main_view();
    if (!first || !view) return;
    QScrollBar* bar = view->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // Reaching the bottom of the scroll bar asks for the next page; load_next_page does
        // nothing once no unread rows remain.
        if (value >= bar->maximum()) load_next_page();
    });
}

void QueryWindow::page_description_list(const std::string& key_column, int page_rows) {
    PagedList paged;
    paged.key_column = key_column;
    paged.page_rows = page_rows;
    paged.read = [this](platform::ui::ListModel& page, const PageRequest& request) {
        // The step is handed into each read, and the value the read leaves is kept for the next
        // page; each new search resets it to -1.
        QueryListPage bounds{request.order, request.offset, request.limit, paged_step_};
        const bool read = load_query_list(database(), page, description_.list, paged_criteria_, &bounds) >= 0;
        paged_step_ = bounds.step;
        return read;
    };
    set_paged_list(std::move(paged));
    on_search([this] {
        // Criteria are taken at search time, so every later page of one result uses the same dates
        // and keyword even if the boxes change.
        paged_criteria_ = criteria();
        paged_step_ = -1;
        load_first_page();
    });
}

int QueryWindow::load_first_page() {
    if (!paged_) return -1;
    // A fresh search is ordered by the key column alone, with the direction flag false.
    page_order_ = {{paged_->key_column, false}};
    // Asks for page_rows + 1 rows: with page_rows 100, a reply of 101 rows means more follow, and
    // only 100 are shown.
    return read_page(0, paged_->page_rows + 1, true);
}

bool QueryWindow::load_next_page() {
    if (!has_unread_rows()) return false;
    // Continues from rows_read_; true only when at least one row was added.
    return read_page(rows_read_, paged_->page_rows + 1, false) > 0;
}

void QueryWindow::load_every_page() {
    if (!has_unread_rows()) return;
    // One read of the rest, however long; the busy sign meanwhile.
    platform::ui::show_busy_window();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A limit of -1 reads every remaining row, and since the limit is negative, more_rows_ ends
    // false.
    read_page(rows_read_, -1, false);
    QApplication::restoreOverrideCursor();
    platform::ui::close_busy_popup();
}

int QueryWindow::read_page(long long offset, long long limit, bool replace) {
    platform::ui::ListModel& list = main_list();
    platform::ui::ListModel page;
    // A missing reader or a failed read ends paging: a replacing read empties the list, and
    // more_rows_ false stops further pages.
    if (!paged_->read || !paged_->read(page, PageRequest{page_order_, offset, limit})) {
        if (replace) list.clear_rows();
        rows_read_ = list.row_count();
        more_rows_ = false;
        return -1;
    }
    // One more row than a page asked tells that more follow.
    long long count = page.row_count();
    // With limit 101 and 101 rows back, more_rows_ is true and count becomes 100. With 60 back it
    // is false and count stays 60. With limit -1 every row counts.
    more_rows_ = limit >= 0 && count >= limit;
    if (more_rows_) count = limit - 1;

    // The page under the list's columns, completed before it is shown.
    platform::ui::ListModel shaped;
    for (const platform::ui::ListColumn& column : list.columns()) shaped.add_column(column);
    std::vector<int> from(static_cast<std::size_t>(list.column_count()), -1);
    // from maps each list column to the page column of the same title. The mark column and titles
    // the page lacks stay at -1.
    for (int column = 1; column < list.column_count(); ++column)
        from[static_cast<std::size_t>(column)] = page.column_index(list.column_title(column));
    std::vector<platform::ui::ListRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        platform::ui::ListRow shown;
        shown.cells.assign(static_cast<std::size_t>(list.column_count()), std::string());
        // The mark column holds the running row number: at offset 100, the page's first row shows
        // "101".
        if (!shown.cells.empty()) shown.cells[0] = std::to_string(offset + row + 1);
        for (std::size_t column = 1; column < from.size(); ++column)
            if (from[column] > 0) shown.cells[column] = page.cell(row, from[column]);
        shown.item = page.item(row);
        shown.picture = page.picture(row);
        rows.push_back(std::move(shown));
    }
    shaped.replace_rows(std::move(rows));
    // The complete hook sees only the shaped page, before it joins the list.
    if (paged_->complete) paged_->complete(shaped, 0);
    if (!shows_profit()) hide_profit_columns(shaped);
    std::vector<platform::ui::ListRow> done = shaped.rows();
    if (replace) {
        list.replace_rows(std::move(done));
        // A fresh result starts at its top, so that scrolling down reaches
        // its end (and the next page) again.
        if (platform::ui::ListView* view = main_view()) view->scrollToTop();
        if (!shows_profit()) hide_profit_columns(list);
        rows_read_ = list.row_count();
        if (paged_->first_row_current && list.row_count() > 0) list.set_current_row(0);
    } else {
        list.append_rows(std::move(done));
        // An appended page adds its own count, which excludes the extra look-ahead row.
        rows_read_ += count;
    }
    // The fitted columns are widened again after every read, since a new page may hold longer
    // values.
    widen_to_contents(list, description_.list.fitted_columns);
    return static_cast<int>(count);
}

void QueryWindow::sort_main_list(int column) {
    platform::ui::ListModel& list = main_list();
    if (column < 1 || column >= list.column_count()) return;
    // With every row already read, the list is sorted in place without a query.
    if (!has_unread_rows()) {
        sort_by_clicked_column(list, column);
        return;
    }
    const std::string title = list.column_title(column);
    const std::vector<std::string>& ordered = paged_->query_columns;
    // A title outside the query columns cannot be ordered by the database.
    if (std::find(ordered.begin(), ordered.end(), title) == ordered.end()) {
        // A column the window computes: every row first, then sorted here.
        load_every_page();
        sort_by_clicked_column(list, column);
        return;
    }
    // Each click turns the direction, as on a list read whole.
    list.set_tag(list.tag() == "真" ? "假" : "真");
    const bool down = list.tag() == "真";
    page_order_ = {{title, down}};
    // The key column breaks ties in the same direction, so rows with equal values keep one order
    // across pages.
    if (title != paged_->key_column) page_order_.emplace_back(paged_->key_column, down);
    // Reads again from the first page in the new order, replacing the list.
    read_page(0, paged_->page_rows + 1, true);
}

void QueryWindow::on_button(const std::string& name, std::function<void()> handler) {
    // A name with no button does nothing, and the handler is dropped.
    if (QPushButton* b = button(name)) connect(b, &QPushButton::clicked, this, [h = std::move(handler)] { h(); });
}

void QueryWindow::on_search(std::function<void()> handler) { search_ = std::move(handler); }

void QueryWindow::on_current_row(std::function<void()> handler) { current_row_ = std::move(handler); }

void QueryWindow::on_combo_chosen(const std::string& name, std::function<void()> handler) {
    // QComboBox::activated fires only on a user's choice, not when code changes the index.
    if (QComboBox* list = this->list(name))
        connect(list, &QComboBox::activated, this, [h = std::move(handler)](int) { h(); });
}

void QueryWindow::current_row_changed(int row) {
    // With no current row (-1) or no handler, nothing runs.
    if (row < 0 || !current_row_) return;
    current_row_();
}

void QueryWindow::keyPressEvent(QKeyEvent* event) {
    // Escape with no modifiers rejects the dialog here; with any modifier it goes to the frame.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        reject();
        return;
    }
    SalesWindowFrame::keyPressEvent(event);
}

} // namespace saleslib
