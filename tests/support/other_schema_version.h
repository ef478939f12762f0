// A database whose tables are of another version than the program's, as
// the sign-in checks of the till, the back office and the login meet it:
// older (an earlier version, no description stored) or newer (a
// description naming a table this program does not know), with what the
// program says about each.
#pragma once

#include "common/schema.h"
#include "platform/db/database.h"

#include <string>
#include <vector>

namespace testsupport {

struct OtherSchemaVersion {
    const char* what;
    std::string version, description, said;
};

inline std::vector<OtherSchemaVersion> other_schema_versions() {
    return {
        {"older", "old", "", common::older_database_text},
        {"newer", "future", common::schema_description() + "未来表\t编号\n", common::newer_database_text},
    };
}

// Stores the version and the description of `other` in the database.
inline bool store_schema_version(platform::db::Database& db, const OtherSchemaVersion& other) {
    return db.execute("update system_info set [项目值]=" + db.literal(other.version) + " where [项目]='数据库版本'") &&
           db.execute("update system_info_text set [内容]=" + db.literal(other.description) +
                      " where [项目]='数据库结构'");
}

} // namespace testsupport
