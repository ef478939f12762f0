/*
 * Helpers the document writers share: reserving a form's number, advancing and reading back a
 * group serial, turning numbers and dates into their stored text, and reporting a storage failure.
 * Failures are logged with the connection's last error, then shown in one dialog for the last
 * statement.
 */
#include "common/documents/document_parts.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "common/error_log.h"
#include "common/numbering.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

namespace common::documents {

namespace {
const char* const storage_problem = "系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。";
}

void report_failure(platform::db::Database& db, const std::string& what) {
    const std::string reason = db.last_error();
    // The connection's error is appended only when there is one, so an empty reason leaves the
    // caller's text alone.
    log_error(reason.empty() ? what : what + "：" + reason);
    show_error_dialog(storage_problem, last_statement(), &db);
}

std::string reserve_number(platform::db::Database& db, const std::string& form_name) {
    const std::optional<DocumentNumber> number = reserve_document_number(db, form_name);
    // A number that comes back empty counts as a failure, just like no number at all.
    if (number && !number->empty()) return *number;
    report_failure(db, "无法取得" + form_name + "单据编号");
    return {};
}

std::optional<std::string> advance_group_serial(platform::db::Database& db, const std::string& form_name,
                                                const std::string& group) {
    // next_group_serial hands back nothing; the connection's last error
    // tells whether its update went through (a failure was reported there).
    next_group_serial(db, form_name, group);
    // Reading back after a failed advance would return a serial that was never advanced.
    if (!db.last_error().empty()) return std::nullopt;
    return read_group_serial(db, form_name, group);
}

std::string stored_number(double value, int decimals) {
    // Rounding comes before the text, so 1.5 at 0 decimals gives 2 and -1.5 gives -2.
    return platform::text::number_text(platform::text::round_half_away(value, decimals));
}

std::string stored_date(const std::string& text) {
    const std::optional<DateTime> date = parse_datetime(text);
    // Text that does not parse gives an empty string rather than a guessed date.
    return date ? sql_date_text(*date) : std::string();
}

} // namespace common::documents
