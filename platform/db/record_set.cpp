/*
 * Holds a query result as shared rows with column names and per-column date marks, plus a cursor
 * that each copy moves on its own. assign() installs the rows and stands on the first one, and
 * first() and next() walk them. field() reads the current row by 1-based position or by name, and
 * returns a shared empty field when there is no current row or no such column.
 */
#include "platform/db/database.h"
#include "platform/text/text.h"

namespace platform::db {

namespace {
const Field empty_field{};
const std::string empty_name;
} // namespace

void RecordSet::assign(std::vector<std::string> names, std::vector<std::vector<Field>> rows) {
    auto data = std::make_shared<Rows>();
    data->dates.assign(names.size(), false);
    data->names = std::move(names);
    data->rows = std::move(rows);
    data_ = std::move(data);
    open_ = true;
    // Like the runtime's record sets: a fresh result stands on its first row.
    cursor_ = 0;
    // before_ is set only for an empty result, so at_end() and at_start() both report true for it.
    before_ = data_->rows.empty();
}

void RecordSet::set_date_fields(std::vector<bool> dates) {
    if (!data_) data_ = std::make_shared<Rows>();
    // The rows are shared with the copies: another's marks stay its own.
    else if (data_.use_count() > 1) data_ = std::make_shared<Rows>(*data_);
    data_->dates = std::move(dates);
}

void RecordSet::close() {
    open_ = false;
    data_.reset();
    cursor_ = 0;
    before_ = true;
}

bool RecordSet::first() {
    cursor_ = 0;
    before_ = row_count() == 0;
    return !before_;
}

// With two rows, assign leaves the cursor at 0. Then next() gives 1 (true), then 2 (false), and
// later calls stay at 2. After before_first(), the first next() stays on row 0 and returns true.
bool RecordSet::next() {
    if (before_) before_ = false;
    else if (cursor_ < row_count()) ++cursor_;
    return cursor_ < row_count();
}

bool RecordSet::at_end() const { return row_count() == 0 || (!before_ && cursor_ >= row_count()); }

bool RecordSet::at_start() const { return before_ || row_count() == 0; }

void RecordSet::before_first() {
    cursor_ = 0;
    before_ = true;
}

const std::string& RecordSet::field_name(int position) const {
    if (position < 1 || position > field_count()) return empty_name;
    return data_->names[static_cast<std::size_t>(position - 1)];
}

const Field& RecordSet::field(int position) const {
    if (before_ || cursor_ >= row_count() || position < 1 || position > field_count()) return empty_field;
    return data_->rows[cursor_][static_cast<std::size_t>(position - 1)];
}

const Field& RecordSet::field(std::string_view name) const {
    // Names match without regard to letter case, and when two columns share a name the first one
    // wins.
    for (int i = 0; i < field_count(); ++i)
        if (text::iequals(data_->names[static_cast<std::size_t>(i)], name)) return field(i + 1);
    return empty_field;
}

bool RecordSet::is_date_field(std::string_view name) const {
    if (!data_) return false;
    for (std::size_t i = 0; i < data_->names.size() && i < data_->dates.size(); ++i)
        if (text::iequals(data_->names[i], name)) return data_->dates[i];
    return false;
}

double RecordSet::number(std::string_view name) const { return text::to_number(field(name).text); }
double RecordSet::number(int position) const { return text::to_number(field(position).text); }

} // namespace platform::db
