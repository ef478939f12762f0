// Date-times as the system handles them: the local clock, conversion from
// the texts databases give back, and the texts the system writes.
#pragma once

#include <optional>
#include <string>

namespace common {

struct DateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

DateTime now_local();
// Reads "2009-3-7", "2009-03-07 09:05:03", "2009-03-07T09:05:03",
// "2009年3月7日", "09:05:03" (a time alone keeps the default date) and a
// trailing fraction of seconds; nullopt for anything else.
std::optional<DateTime> parse_datetime(const std::string& text);
DateTime add_days(const DateTime& value, int days);
DateTime add_seconds(const DateTime& value, long long seconds);
// Whole seconds from a to b (b - a).
long long seconds_between(const DateTime& a, const DateTime& b);

// 2009-3-7 (no leading zeros), after adding `days`.
std::string date_text(const DateTime& value, int days = 0);
// 09:05:03, or 09:05 when seconds are omitted.
std::string time_text(const DateTime& value, bool omit_seconds = false);
// 2009-03-07 09:05:03
std::string datetime_text(const DateTime& value);
// 2009-03-07: the zero-padded date written inside statements, which every
// engine compares correctly.
std::string sql_date_text(const DateTime& value);

} // namespace common
