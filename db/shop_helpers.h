// Small helpers of the demo and large-shop data: calendar dates and
// EAN-13 barcodes.
#pragma once

#include <cstdio>
#include <string>

namespace db {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
constexpr long days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// "YYYY-MM-DD", zero-padded, as dates are written inside statements.
inline std::string date_of_day(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp + (mp < 10 ? 3 : -9);
    const long y = yoe + era * 400 + (m <= 2);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04ld-%02ld-%02ld", y, m, d);
    return buffer;
}

// Twelve digits followed by their EAN-13 check digit.
inline std::string ean13(const std::string& twelve_digits) {
    int sum = 0;
    for (std::size_t i = 0; i < twelve_digits.size(); ++i) sum += (twelve_digits[i] - '0') * (i % 2 ? 3 : 1);
    return twelve_digits + static_cast<char>('0' + (10 - sum % 10) % 10);
}

inline std::string zero_padded(long long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    return buffer;
}

} // namespace db
