// A form's header columns, each named once: the control of the library's
// window that shows and takes it, the column of the form's header table it
// is stored in, the caption a message names the box by, and the member of
// the header record that carries it from the window to the writer. The
// window loads a stored header and reads itself into the record by the
// table, and the writer writes the record's columns by it, so a column is
// added or renamed in one row.
#pragma once

#include "common/datetime.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace common {

// How a header value is carried and stored.
enum class HeaderKind {
    text,   // a box or list: stored as typed
    date,   // a date box: stored as a date
    money,  // a figure shown with 2 decimals: stored as its number
};

template <class Header> struct HeaderColumn {
    const char* control;  // the window control's objectName
    const char* column;   // the header table's column
    HeaderKind kind;
    const char* caption;  // the box as a message names it
    std::string Header::* text = nullptr;  // text and money
    DateTime Header::* date = nullptr;     // date
    // Opening a stored document shows the stored value (a value the window
    // works out itself, such as the group or the total, is not loaded).
    bool loaded = true;
};

template <class Header>
HeaderColumn<Header> text_column(const char* control, const char* column, const char* caption,
                                 std::string Header::* member, bool loaded = true) {
    return {control, column, HeaderKind::text, caption, member, nullptr, loaded};
}

template <class Header>
HeaderColumn<Header> money_column(const char* control, const char* column, const char* caption,
                                  std::string Header::* member, bool loaded = true) {
    return {control, column, HeaderKind::money, caption, member, nullptr, loaded};
}

template <class Header>
HeaderColumn<Header> date_column(const char* control, const char* column, const char* caption,
                                 DateTime Header::* member) {
    return {control, column, HeaderKind::date, caption, nullptr, member, true};
}

// The header's columns as the writer stores them (column, value): a text as
// it is, a date as written in statements, money rounded to 2 decimals.
template <class Header>
std::vector<std::pair<std::string, std::string>> stored_header_values(const std::vector<HeaderColumn<Header>>& columns,
                                                                      const std::type_identity_t<Header>& header);

// The header's texts (column, text, caption), as a length check reads them.
struct HeaderText {
    std::string column, text;
    std::string caption = {};  // "" the column's name
};
template <class Header>
std::vector<HeaderText> header_texts(const std::vector<HeaderColumn<Header>>& columns,
                                     const std::type_identity_t<Header>& header) {
    std::vector<HeaderText> texts;
    for (const HeaderColumn<Header>& c : columns)
        if (c.kind == HeaderKind::text) texts.push_back({c.column, header.*(c.text), c.caption});
    return texts;
}

// How a header value is stored (see stored_header_values).
std::string stored_header_value(HeaderKind kind, const std::string& text, const DateTime* date);

template <class Header>
std::vector<std::pair<std::string, std::string>> stored_header_values(const std::vector<HeaderColumn<Header>>& columns,
                                                                      const std::type_identity_t<Header>& header) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(columns.size());
    for (const HeaderColumn<Header>& c : columns) {
        if (c.kind == HeaderKind::date)
            values.emplace_back(c.column, stored_header_value(c.kind, {}, &(header.*(c.date))));
        else values.emplace_back(c.column, stored_header_value(c.kind, header.*(c.text), nullptr));
    }
    return values;
}

} // namespace common
