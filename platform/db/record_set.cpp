#include "platform/db/database.h"
#include "platform/text/text.h"

namespace platform::db {

namespace {
const Field empty_field{};
const std::string empty_name;
} // namespace

void RecordSet::assign(std::vector<std::string> names, std::vector<std::vector<Field>> rows) {
    names_ = std::move(names);
    dates_.assign(names_.size(), false);
    rows_ = std::move(rows);
    open_ = true;
    // Like the runtime's record sets: a fresh result stands on its first row.
    cursor_ = 0;
    before_ = rows_.empty();
}

void RecordSet::close() {
    open_ = false;
    names_.clear();
    dates_.clear();
    rows_.clear();
    cursor_ = 0;
    before_ = true;
}

bool RecordSet::first() {
    cursor_ = 0;
    before_ = rows_.empty();
    return !rows_.empty();
}

bool RecordSet::next() {
    if (before_) before_ = false;
    else if (cursor_ < rows_.size()) ++cursor_;
    return cursor_ < rows_.size();
}

bool RecordSet::at_end() const { return rows_.empty() || (!before_ && cursor_ >= rows_.size()); }

bool RecordSet::at_start() const { return before_ || rows_.empty(); }

void RecordSet::before_first() {
    cursor_ = 0;
    before_ = true;
}

const std::string& RecordSet::field_name(int position) const {
    if (position < 1 || position > field_count()) return empty_name;
    return names_[static_cast<std::size_t>(position - 1)];
}

const Field& RecordSet::field(int position) const {
    if (before_ || cursor_ >= rows_.size() || position < 1 || position > field_count()) return empty_field;
    return rows_[cursor_][static_cast<std::size_t>(position - 1)];
}

const Field& RecordSet::field(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (text::iequals(names_[i], name)) return field(static_cast<int>(i) + 1);
    return empty_field;
}

bool RecordSet::is_date_field(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size() && i < dates_.size(); ++i)
        if (text::iequals(names_[i], name)) return dates_[i];
    return false;
}

double RecordSet::number(std::string_view name) const { return text::to_number(field(name).text); }
double RecordSet::number(int position) const { return text::to_number(field(position).text); }

} // namespace platform::db
