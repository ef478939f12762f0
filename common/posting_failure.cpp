/*
 * Writes a posting failure to the error log, appending the driver's last error after a full-width
 * colon when there is one. It then shows the storage-problem dialog for the last statement.
 */
#include "common/posting_failure.h"

#include "common/data_access.h"
#include "common/error_log.h"
#include "platform/db/database.h"

namespace common {

namespace {

    const char* const storage_problem = "系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。";

} // namespace

void report_posting_failure(platform::db::Database& db, const std::string& what) {
    const std::string reason = db.last_error();
    log_error(reason.empty() ? what : what + "：" + reason);
    show_storage_failure(db);
}

void show_storage_failure(platform::db::Database& db) { show_error_dialog(storage_problem, last_statement(), &db); }

} // namespace common
