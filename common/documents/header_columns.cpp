/*
 * Turns one header value into its stored text: a date through sql_date_text (empty when no date is
 * given), money rounded to 2 decimals, text unchanged.
 */
#include "common/documents/header_columns.h"

#include "platform/text/text.h"

namespace common {

std::string stored_header_value(HeaderKind kind, const std::string& text, const DateTime* date) {
    switch (kind) {
    case HeaderKind::date: return date ? sql_date_text(*date) : std::string();
    case HeaderKind::money: return platform::text::stored_number(platform::text::to_number(text), 2);
    case HeaderKind::text: break;
    }
    return text;
}

} // namespace common
