// Rows of the pick lists (setup_sz), numbered as the item-type dialog numbers
// them: letters + yyyyMMdd + minute + second + a 5-digit sequence.
#pragma once

#include "db/row_writer.h"

#include <string>

namespace db {

class SetupItemWriter {
public:
    // `stamp` is yyyyMMdd + mm + ss; empty takes the local clock.
    SetupItemWriter(platform::db::Database& database, std::string letters, std::string stamp = "");
    // `pinyin` holds the upper-case first letters of the item's pinyin.
    bool add(const std::string& type, const std::string& item, const std::string& pinyin);
    bool flush() { return rows_.flush(); }
    const std::string& error() const { return rows_.error(); }

private:
    RowWriter rows_;
    std::string prefix_;
    int sequence_ = 0;
};

} // namespace db
