/*
 * Builds multi-row INSERT statements for one table. The constructor renders the fixed head with
 * quoted identifiers once. add turns each value into the connection's literal, or NULL, and queues
 * the row. flush appends the queued rows after the head and executes the result as one statement.
 * After any failed statement, the writer keeps its error and refuses further adds and flushes.
 * run_in_transaction wraps a body that reports failure as a non-empty text.
 */
#include "db/row_writer.h"

#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <cstdio>

namespace db {

Value fixed(double v, int decimals) {
    char buffer[64];
    // printf rounding decides the digits: fixed(12.5, 2) gives "12.50", and the text is later
    // quoted as a literal like any other value.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return Value{buffer, false};
}

RowWriter::RowWriter(platform::db::Database& database, std::string table, std::vector<std::string> columns,
                     std::size_t rows_per_statement)
    : db_(database), table_(std::move(table)), columns_(columns.size()),
      batch_(rows_per_statement ? rows_per_statement : 1) {
    head_ = "INSERT INTO " + platform::db::quote_identifier(table_) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
        head_ += (i ? "," : "") + platform::db::quote_identifier(columns[i]);
    head_ += ") VALUES ";
}

bool RowWriter::add(const std::vector<Value>& values) {
    if (!ok()) return false;
    // A row of the wrong width is refused before anything is queued and sets the error.
    if (values.size() != columns_) {
        error_ = table_ + ": a row with " + std::to_string(values.size()) + " values for " + std::to_string(columns_) +
                 " columns";
        return false;
    }
    std::string row = "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) row += ",";
        row += values[i].null ? std::string("NULL") : db_.literal(values[i].text);
    }
    row += ")";
    pending_.push_back(std::move(row));
    // With a batch of 500, the 500th add writes the statement, and the add then returns that
    // statement's result.
    if (pending_.size() >= batch_) return flush();
    return true;
}

bool RowWriter::flush() {
    if (!ok()) return false;
    if (pending_.empty()) return true;
    std::string statement = head_;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (i) statement += ",";
        statement += pending_[i];
    }
    if (!db_.execute(statement)) {
        error_ = "cannot write into " + table_ + ": " + db_.last_error();
        // On failure, the queued rows are dropped. written_ counts only rows from successful
        // statements.
        pending_.clear();
        return false;
    }
    written_ += static_cast<long long>(pending_.size());
    pending_.clear();
    return true;
}

Result run_in_transaction(platform::db::Database& database, const std::function<std::string()>& body) {
    if (!database.is_open()) return {false, "the database is not open"};
    platform::db::Transaction transaction(database);
    if (!transaction.active()) return {false, "cannot begin a transaction: " + database.last_error()};
    std::string error = body();
    // An error from the body skips the commit. A failed commit turns into the reported error.
    if (error.empty() && !transaction.commit()) error = "cannot commit: " + database.last_error();
    if (!error.empty()) return {false, error};
    return {};
}

} // namespace db
