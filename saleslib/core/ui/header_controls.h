// A document window and a form's header column table (see
// common/documents/header_columns.h): the window loads a stored header and
// checks its boxes by the table, and reads itself into the form's header
// record by it.
#pragma once

#include "common/documents/header_columns.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/document_window.h"

#include <type_traits>
#include <vector>

namespace saleslib {

template <class Header>
std::vector<HeaderControl> header_controls(const std::vector<common::HeaderColumn<Header>>& columns) {
    std::vector<HeaderControl> controls;
    controls.reserve(columns.size());
    for (const common::HeaderColumn<Header>& c : columns)
        controls.push_back({c.control, c.column, c.caption, c.kind == common::HeaderKind::date, c.loaded});
    return controls;
}

// The window's header controls into the header record.
template <class Header>
void read_header(const DocumentWindow& window, const std::vector<common::HeaderColumn<Header>>& columns,
                 std::type_identity_t<Header>& header) {
    for (const common::HeaderColumn<Header>& c : columns) {
        if (c.kind == common::HeaderKind::date) header.*(c.date) = date_of(window.date(c.control));
        else header.*(c.text) = window.text(c.control);
    }
}

} // namespace saleslib
