/*
 * Converts DateTime values to and from a count of seconds since 1970-01-01, so adding days or
 * seconds and measuring differences is plain integer arithmetic done with day-count formulas, not
 * local-time routines. Only now_local asks the system for the local time. Parsing trims blanks,
 * then tries a bare time before a dashed or year/month/day-marker date with an optional time. The
 * formatters pad differently: date_text leaves month and day unpadded, while datetime_text and
 * sql_date_text pad them.
 */
#include "common/datetime.h"

#include <cstdio>
#include <ctime>
#include <string_view>

namespace common {

namespace {

// Days since 1970-01-01 in the proleptic Gregorian calendar, for any year;
// calendar arithmetic never goes through the local time zone.
long long days_from_civil(long long y, unsigned m, unsigned d) {
    // Counts from March so the leap day ends the shifted year, and January and February belong to
    // the previous year. Trace for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 4*146097+135080-719468 gives 0.
    y -= m <= 2;
    // Floor division for negative years, so each 400-year era starts at a multiple of 400.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of days_from_civil: day 0 gives 1970-01-01 and day -1 gives 1969-12-31.
void civil_from_days(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(y + (m <= 2));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap(year)) return 29;
    return days[month - 1];
}

long long total_seconds(const DateTime& v) {
    return days_from_civil(v.year, static_cast<unsigned>(v.month), static_cast<unsigned>(v.day)) * 86400LL +
           v.hour * 3600LL + v.minute * 60LL + v.second;
}

DateTime from_total_seconds(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division truncates toward zero, so a negative remainder borrows a day. For example, -1
    // second gives day -1 with rest 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime out;
    civil_from_days(days, out.year, out.month, out.day);
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest % 3600 / 60);
    out.second = static_cast<int>(rest % 60);
    return out;
}

// A small cursor over the text being parsed.
struct Reader {
    std::string_view s;
    std::size_t pos = 0;

    bool done() const { return pos >= s.size(); }
    bool literal(std::string_view what) {
        if (s.substr(pos, what.size()) != what) return false;
        pos += what.size();
        return true;
    }
    // 1 to max_digits decimal digits.
    bool number(int& out, std::size_t max_digits) {
        std::size_t start = pos;
        long long value = 0;
        // Stops after max_digits digits, so 123 read with a limit of 2 leaves the 3 for the next
        // step; with no digit the cursor does not move.
        while (pos < s.size() && pos - start < max_digits && s[pos] >= '0' && s[pos] <= '9')
            value = value * 10 + (s[pos++] - '0');
        if (pos == start) return false;
        out = static_cast<int>(value);
        return true;
    }
};

bool valid_date(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

bool valid_time(int h, int mi, int s) { return h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59; }

// H:MM[:SS[.fraction]] to the end of the text.
bool read_time(Reader& r, DateTime& out) {
    int h = 0, mi = 0, s = 0;
    if (!r.number(h, 2) || !r.literal(":") || !r.number(mi, 2)) return false;
    if (r.literal(":")) {
        if (!r.number(s, 2)) return false;
        if (r.literal(".")) {
            int fraction = 0;
            // The fraction is only checked for digits and then dropped; only whole seconds are
            // stored.
            if (!r.number(fraction, 9)) return false;
        }
    }
    // The time must end the text, so any trailing character rejects the whole value.
    if (!r.done() || !valid_time(h, mi, s)) return false;
    out.hour = h;
    out.minute = mi;
    out.second = s;
    return true;
}

std::string two(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

} // namespace

DateTime now_local() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTime out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    // tm_sec can be 60 on a leap second; it is clamped into the 0-59 range that valid_time
    // accepts.
    out.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    return out;
}

std::optional<DateTime> parse_datetime(const std::string& text) {
    const std::string_view s = trimmed(text);
    if (s.empty()) return std::nullopt;

    // A time alone keeps the default date.
    {
        // A fresh reader each time: 2024-03-05 fails here because 20 is followed by 2, not a
        // colon, so the date parse below restarts at position 0.
        Reader r{s};
        DateTime out;
        if (read_time(r, out)) return out;
    }

    Reader r{s};
    int y = 0, m = 0, d = 0;
    // The year takes one to four digits and month and day one or two, so 2024-3-5 is accepted as
    // well as 2024-03-05.
    if (!r.number(y, 4)) return std::nullopt;
    // The form with year, month and day marker characters takes no time and must end right after
    // the day marker.
    if (r.literal("年")) {
        if (!r.number(m, 2) || !r.literal("月") || !r.number(d, 2) || !r.literal("日") || !r.done())
            return std::nullopt;
        if (!valid_date(y, m, d)) return std::nullopt;
        DateTime out;
        out.year = y;
        out.month = m;
        out.day = d;
        return out;
    }
    if (!r.literal("-") || !r.number(m, 2) || !r.literal("-") || !r.number(d, 2)) return std::nullopt;
    if (!valid_date(y, m, d)) return std::nullopt;
    DateTime out;
    out.year = y;
    out.month = m;
    out.day = d;
    if (r.done()) return out;
    // A single space or T separates date and time; further spaces are then skipped, even after a
    // T.
    if (!r.literal(" ") && !r.literal("T")) return std::nullopt;
    while (r.literal(" ")) {}
    if (!read_time(r, out)) return std::nullopt;
    return out;
}

DateTime add_days(const DateTime& value, int days) { return from_total_seconds(total_seconds(value) + days * 86400LL); }

DateTime add_seconds(const DateTime& value, long long seconds) {
    return from_total_seconds(total_seconds(value) + seconds);
}

long long seconds_between(const DateTime& a, const DateTime& b) { return total_seconds(b) - total_seconds(a); }

std::string date_text(const DateTime& value, int days) {
    // Example: 2024-03-05 with days 1 gives 2024-3-6, with month and day unpadded.
    const DateTime d = days == 0 ? value : add_days(value, days);
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

std::string time_text(const DateTime& value, bool omit_seconds) {
    std::string out = two(value.hour) + ":" + two(value.minute);
    if (!omit_seconds) out += ":" + two(value.second);
    return out;
}

std::string datetime_text(const DateTime& value) {
    return std::to_string(value.year) + "-" + two(value.month) + "-" + two(value.day) + " " + time_text(value);
}

std::string sql_date_text(const DateTime& value) {
    char buf[48];
    // Four-digit year and two-digit month and day, so 2024-3-5 becomes 2024-03-05.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", value.year, value.month, value.day);
    return buf;
}

} // namespace common
