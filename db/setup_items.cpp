/*
 * Writes pick-list rows into setup_sz through a RowWriter; each row's number is the writer's
 * letters, a stamp fixed once at construction, and a sequence counted per writer.
 */
#include "db/setup_items.h"

#include <cstdio>
#include <ctime>

namespace db {

SetupItemWriter::SetupItemWriter(platform::db::Database& database, std::string letters, std::string stamp)
    : rows_(database, "setup_sz", {"类型", "项目", "拼音", "五笔", "项目编号"}), prefix_(std::move(letters)) {
    if (stamp.empty()) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y%m%d%M%S", &local);
        stamp = buffer;
    }
    prefix_ += stamp;
}

bool SetupItemWriter::add(const std::string& type, const std::string& item, const std::string& pinyin) {
    char sequence[16];
    // The count is incremented before use, so the first row ends in "00001" and the second in
    // "00002".
    std::snprintf(sequence, sizeof sequence, "%05d", ++sequence_);
    return rows_.add({text(type), text(item), text(pinyin), text(""), text(prefix_ + sequence)});
}

} // namespace db
