// Writes rows into one table with multi-row INSERT statements, every value
// through the connection's literal quoting. Used by the installation data,
// the demo shop and the large-shop generator.
#pragma once

#include "platform/db/database.h"

#include "db/schema.h"

#include <functional>
#include <string>
#include <vector>

namespace db {

// One value of a row: a text (quoted as it is) or NULL.
struct Value {
    std::string text;
    bool null = false;
};

inline Value text(std::string v) { return Value{std::move(v), false}; }
inline Value null_value() { return Value{{}, true}; }
// A number written with a fixed count of decimals ("12.50").
Value fixed(double v, int decimals);
inline Value whole(long long v) { return Value{std::to_string(v), false}; }

class RowWriter {
public:
    RowWriter(platform::db::Database& database, std::string table, std::vector<std::string> columns,
              std::size_t rows_per_statement = 200);

    // Queues a row (as many values as columns); writes a statement when the
    // batch is full. False once any statement has failed.
    bool add(const std::vector<Value>& values);
    // Writes what is queued.
    bool flush();

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    long long rows_written() const { return written_; }

private:
    platform::db::Database& db_;
    std::string table_;
    std::string head_;
    std::size_t columns_;
    std::size_t batch_;
    std::vector<std::string> pending_;
    std::string error_;
    long long written_ = 0;
};

// Runs `body` inside begin/commit; a body that answers an error text (or a
// failed commit) rolls back, and the text is reported.
Result run_in_transaction(platform::db::Database& database, const std::function<std::string()>& body);

} // namespace db
