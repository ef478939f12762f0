/*
 * Keeps columns and rows in two vectors that stay in step: every row holds one cell per column, so
 * inserting or removing a column edits every row, and the bulk row paths pad or cut the incoming
 * cells. Each change reaches observers through notify, which copies the observer list, skips any
 * observer removed meanwhile and stays silent while a Batch is open. Changes to the row or column
 * structure are bracketed by an about-to call and a done call. The current row is shifted on
 * inserts and removals so it keeps pointing at the same row.
 */
#include "platform/ui/core/list_model.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Room a list control leaves around a cell's text, and the picture in
// column 0 (16 pixels and a small gap).
constexpr int cell_padding = 12;
// Added to column 0's width only when some row has a picture; a widest text of 70 with pictures
// gives 70 + 12 + 20 = 102.
constexpr int picture_room = 20;

} // namespace

ListModel::ListModel() = default;

// Observers are called directly here, not through notify, so they are told even while a Batch is
// open.
ListModel::~ListModel() {
    // An observer may remove itself while it is told.
    auto observers = observers_;
    for (ListObserver* observer : observers) observer->model_destroyed();
}

// Nobody is notified: the new model has no observers yet, and its text measure stays empty, so
// widths fall back to the estimate.
ListModel::ListModel(const ListModel& other) { copy_data(other); }

ListModel& ListModel::operator=(const ListModel& other) {
    // Self-assignment returns early, so observers get no needless reset.
    if (this == &other) return *this;
    // This model's observers, text measure and batch depth stay; only the data changes, and it is
    // told as one reset.
    notify([](ListObserver& o) { o.about_to_reset(); });
    copy_data(other);
    notify([](ListObserver& o) { o.reset_done(); });
    return *this;
}

void ListModel::copy_data(const ListModel& other) {
    columns_ = other.columns_;
    rows_ = other.rows_;
    current_row_ = other.current_row_;
    tag_ = other.tag_;
    visible_ = other.visible_;
    font_name_ = other.font_name_;
    font_size_ = other.font_size_;
}

// Inside a Batch nothing is sent, because its end sends one reset. The list is copied because an
// observer may add or remove observers while it is told.
template <typename F> void ListModel::notify(F&& call) {
    if (batch_depth_ > 0) return;
    auto observers = observers_;
    for (ListObserver* observer : observers) {
        // Skip one that removed itself while an earlier one was told.
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) call(*observer);
    }
}

// ---------------------------------------------------------------- columns

int ListModel::add_column(const ListColumn& column) {
    // Inserting at the count appends, so the new column's index is count - 1.
    insert_column(column_count(), column);
    return column_count() - 1;
}

void ListModel::insert_column(int position, const ListColumn& column) {
    // Out-of-range positions are clamped: -3 becomes 0, and 99 with 4 columns becomes 4, an
    // append.
    position = std::clamp(position, 0, column_count());
    notify([&](ListObserver& o) { o.columns_about_to_be_inserted(position, position); });
    ListColumn added = column;
    // A negative width is stored as 0, which hides the column.
    added.width = std::max(0, added.width);
    columns_.insert(columns_.begin() + position, added);
    // Every row gets an empty cell at the same position, so each row keeps one cell per column.
    for (ListRow& row : rows_) row.cells.insert(row.cells.begin() + position, std::string());
    notify([&](ListObserver& o) { o.columns_inserted(position, position); });
}

void ListModel::remove_column(int column) {
    // An invalid index does nothing and tells nobody.
    if (!valid_column(column)) return;
    notify([&](ListObserver& o) { o.columns_about_to_be_removed(column, column); });
    columns_.erase(columns_.begin() + column);
    for (ListRow& row : rows_) row.cells.erase(row.cells.begin() + column);
    notify([&](ListObserver& o) { o.columns_removed(column, column); });
}

// Searches from index 0, so with duplicate titles the lowest index wins.
int ListModel::column_index(const std::string& title) const {
    for (int c = 0; c < column_count(); ++c) {
        if (columns_[c].title == title) return c;
    }
    return -1;
}

std::string ListModel::column_title(int column) const {
    return valid_column(column) ? columns_[column].title : std::string();
}

// Observers are told even when the title is unchanged, unlike the width and blanked setters.
void ListModel::set_column_title(int column, const std::string& title) {
    if (!valid_column(column)) return;
    columns_[column].title = title;
    notify([&](ListObserver& o) { o.column_changed(column); });
}

Alignment ListModel::column_alignment(int column) const {
    return valid_column(column) ? columns_[column].alignment : Alignment::Left;
}

void ListModel::set_column_alignment(int column, Alignment alignment) {
    if (!valid_column(column)) return;
    columns_[column].alignment = alignment;
    notify([&](ListObserver& o) { o.column_changed(column); });
}

int ListModel::column_width(int column) const { return valid_column(column) ? columns_[column].width : 0; }

void ListModel::set_column_width(int column, int width) {
    if (!valid_column(column)) return;
    width = std::max(0, width);
    // An unchanged width returns before notifying, so fitting a column that already fits tells no
    // one.
    if (columns_[column].width == width) return;
    columns_[column].width = width;
    notify([&](ListObserver& o) { o.column_changed(column); });
}

bool ListModel::column_blanked(int column) const { return valid_column(column) && columns_[column].blanked; }

void ListModel::set_column_blanked(int column, bool blanked) {
    if (!valid_column(column) || columns_[column].blanked == blanked) return;
    columns_[column].blanked = blanked;
    notify([&](ListObserver& o) { o.column_changed(column); });
}

int ListModel::column_kind(int column) const { return valid_column(column) ? columns_[column].kind : 0; }

void ListModel::set_column_kind(int column, int kind) {
    if (!valid_column(column)) return;
    columns_[column].kind = kind;
    notify([&](ListObserver& o) { o.column_changed(column); });
}

// Measures this column's cell in every row with text_width and keeps the widest; the title is not
// measured. With no rows the result is the padding alone, 12.
int ListModel::content_width(int column) const {
    if (!valid_column(column)) return 0;
    int widest = 0;
    bool pictures = false;
    for (const ListRow& row : rows_) {
        widest = std::max(widest, text_width(row.cells[column]));
        // Pictures are looked for in every row, but they only add width for column 0.
        pictures = pictures || row.picture >= 0;
    }
    int width = widest + cell_padding;
    if (column == 0 && pictures) width += picture_room;
    return width;
}

void ListModel::fit_column_to_contents(int column) {
    if (valid_column(column)) set_column_width(column, content_width(column));
}

// ------------------------------------------------------------------- rows

int ListModel::add_row(const std::string& title, int picture) {
    // Inserting at the row count appends, so the new row's index is count - 1.
    insert_row(row_count(), title, picture);
    return row_count() - 1;
}

void ListModel::insert_row(int position, const std::string& title, int picture) {
    // The position is clamped like a column position, so an out-of-range position inserts at an
    // end.
    position = std::clamp(position, 0, row_count());
    notify([&](ListObserver& o) { o.rows_about_to_be_inserted(position, position); });
    ListRow row;
    row.cells.resize(columns_.size());
    // With no columns the row has no cells, and the title is dropped.
    if (!row.cells.empty()) row.cells[0] = title;
    row.picture = picture;
    rows_.insert(rows_.begin() + position, std::move(row));
    const int before = current_row_;
    // A current row at or after the insertion point moves down one to stay on the same row:
    // current 2, insert at 2, becomes 3. A current row of -1 stays -1.
    if (current_row_ >= position) ++current_row_;
    notify([&](ListObserver& o) { o.rows_inserted(position, position); });
    // The current-row notice comes after rows_inserted, so observers already see the new row when
    // the current row moves.
    if (current_row_ != before) notify([&](ListObserver& o) { o.current_row_changed(current_row_); });
}

void ListModel::remove_row(int row) {
    if (!valid_row(row)) return;
    notify([&](ListObserver& o) { o.rows_about_to_be_removed(row, row); });
    rows_.erase(rows_.begin() + row);
    // Removing the current row leaves none, as the list control did.
    const int before = current_row_;
    // A current row after the removed one moves up one: current 5, remove 2, becomes 4.
    if (current_row_ == row) current_row_ = -1;
    else if (current_row_ > row) --current_row_;
    notify([&](ListObserver& o) { o.rows_removed(row, row); });
    if (current_row_ != before) notify([&](ListObserver& o) { o.current_row_changed(current_row_); });
}

void ListModel::clear_rows() {
    // When there is nothing to clear, no reset is sent.
    if (rows_.empty() && current_row_ == -1) return;
    notify([](ListObserver& o) { o.about_to_reset(); });
    rows_.clear();
    current_row_ = -1;
    notify([](ListObserver& o) { o.reset_done(); });
}

void ListModel::clear() {
    notify([](ListObserver& o) { o.about_to_reset(); });
    rows_.clear();
    columns_.clear();
    current_row_ = -1;
    notify([](ListObserver& o) { o.reset_done(); });
}

void ListModel::replace_rows(std::vector<ListRow> rows) {
    notify([](ListObserver& o) { o.about_to_reset(); });
    // Each incoming row is padded with empty cells or cut to the column count; its picture and
    // item stay as given.
    for (ListRow& row : rows) row.cells.resize(columns_.size());
    rows_ = std::move(rows);
    current_row_ = -1;
    notify([](ListObserver& o) { o.reset_done(); });
}

void ListModel::append_rows(std::vector<ListRow> rows) {
    // An empty list returns before any notice, since last would otherwise be first - 1.
    if (rows.empty()) return;
    const int first = row_count();
    // first..last covers the new rows: 3 rows appended to 10 give 10..12.
    const int last = first + static_cast<int>(rows.size()) - 1;
    notify([&](ListObserver& o) { o.rows_about_to_be_inserted(first, last); });
    rows_.reserve(rows_.size() + rows.size());
    for (ListRow& row : rows) {
        row.cells.resize(columns_.size());
        rows_.push_back(std::move(row));
    }
    notify([&](ListObserver& o) { o.rows_inserted(first, last); });
}

// An invalid row reads as -1, the same as a row with no picture.
int ListModel::picture(int row) const { return valid_row(row) ? rows_[row].picture : -1; }

void ListModel::set_picture(int row, int picture) {
    if (!valid_row(row)) return;
    rows_[row].picture = picture;
    notify([&](ListObserver& o) { o.row_changed(row); });
}

// An invalid row reads as item 0.
std::int64_t ListModel::item(int row) const { return valid_row(row) ? rows_[row].item : 0; }

void ListModel::set_item(int row, std::int64_t item) {
    if (!valid_row(row)) return;
    rows_[row].item = item;
    notify([&](ListObserver& o) { o.row_changed(row); });
}

std::string ListModel::cell(int row, int column) const {
    if (!valid_row(row) || !valid_column(column)) return {};
    return rows_[row].cells[column];
}

// An unknown title gives index -1, which the index overload treats as outside and answers with an
// empty text.
std::string ListModel::cell(int row, const std::string& column_title) const {
    return cell(row, column_index(column_title));
}

void ListModel::set_cell(int row, int column, const std::string& text) {
    if (!valid_row(row) || !valid_column(column)) return;
    std::string& stored = rows_[row].cells[column];
    // Storing identical text sends no notice.
    if (stored == text) return;
    stored = text;
    notify([&](ListObserver& o) { o.cell_changed(row, column); });
}

// An unknown title gives -1, so the write does nothing.
void ListModel::set_cell(int row, const std::string& column_title, const std::string& text) {
    set_cell(row, column_index(column_title), text);
}

void ListModel::set_current_row(int row) {
    // Any row outside the model, -1 included, becomes -1; a notice goes out only on a real change.
    if (!valid_row(row)) row = -1;
    if (row == current_row_) return;
    current_row_ = row;
    notify([&](ListObserver& o) { o.current_row_changed(row); });
}

// -------------------------------------------------------------- properties

void ListModel::set_tag(const std::string& tag) {
    // The tag notifies on every call, even when the tag is unchanged.
    tag_ = tag;
    notify([](ListObserver& o) { o.appearance_changed(); });
}

void ListModel::set_visible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    notify([](ListObserver& o) { o.appearance_changed(); });
}

void ListModel::set_font(const std::string& name, int size) {
    font_name_ = name;
    font_size_ = size;
    notify([](ListObserver& o) { o.appearance_changed(); });
}

// ------------------------------------------------------------ text measure

void ListModel::set_text_measure(TextMeasure measure) { measure_ = std::move(measure); }

int ListModel::text_width(const std::string& text) const {
    // Uses the measure the view installed, otherwise the byte estimate.
    return measure_ ? measure_(text) : estimated_text_width(text);
}

int ListModel::estimated_text_width(const std::string& text) {
    int width = 0;
    // Counts per UTF-8 character: an ASCII byte adds 7, a lead byte of a longer character adds 12,
    // and continuation bytes add nothing. "ab" plus one three-byte character gives 7 + 7 + 12 =
    // 26.
    for (unsigned char byte : text) {
        if (byte < 0x80) width += 7;
        else if ((byte & 0xC0) != 0x80)   // the lead byte of a longer character
            width += 12;
    }
    return width;
}

// --------------------------------------------------------------- observers

void ListModel::add_observer(ListObserver* observer) {
    // Null and already registered observers are ignored, so each observer is told once per change.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void ListModel::remove_observer(ListObserver* observer) {
    // Removing an observer that is not registered does nothing.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

ListModel::Batch::Batch(ListModel& model) : model_(model) {
    // Only the outermost Batch sends about_to_reset, and it sends it before the depth rises, so
    // notify does not hold it back.
    if (model_.batch_depth_ == 0) model_.notify([](ListObserver& o) { o.about_to_reset(); });
    ++model_.batch_depth_;
}

ListModel::Batch::~Batch() {
    // The depth falls before notify runs, so the outermost Batch's reset gets through; inner
    // batches send nothing.
    if (--model_.batch_depth_ == 0) model_.notify([](ListObserver& o) { o.reset_done(); });
}

} // namespace platform::ui
