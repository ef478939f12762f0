// Reading from a statement capture where a posting drew its numbers: a
// serial advanced inside the transaction that writes the documents holds the
// serial row, and with it every other till's numbers of the form, until that
// transaction ends. A posting reserves its numbers in a short transaction of
// its own, which writes nothing else.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The statements of each transaction in a capture (platform::db::StatementCapture),
// from the statement that began it to the one that ended it.
inline std::vector<std::vector<std::string>> captured_transactions(const std::vector<std::string>& statements) {
    std::vector<std::vector<std::string>> transactions;
    bool open = false;
    for (const std::string& statement : statements) {
        const bool begins = statement == "BEGIN" || statement == "BEGIN IMMEDIATE" || statement == "START TRANSACTION";
        if (begins) {
            transactions.emplace_back();
            open = true;
        }
        if (open) transactions.back().push_back(statement);
        if (statement == "COMMIT" || statement == "ROLLBACK") open = false;
    }
    return transactions;
}

// Advances a form's or a group's serial (every reservation updates its row).
inline bool advances_a_serial(const std::string& statement) {
    return statement.rfind("update", 0) == 0 && statement.find("setup_biaodan") != std::string::npos;
}

// Inserts a row of anything but the serials.
inline bool writes_a_document_row(const std::string& statement) {
    return statement.rfind("insert", 0) == 0 && statement.find("setup_biaodan") == std::string::npos;
}

// What the transactions that advanced a serial and wrote a document row as
// well advanced: empty when every number was reserved apart.
inline std::vector<std::string> serials_drawn_while_writing(const std::vector<std::string>& statements) {
    std::vector<std::string> drawn;
    for (const std::vector<std::string>& transaction : captured_transactions(statements)) {
        bool writes = false;
        for (const std::string& statement : transaction) writes = writes || writes_a_document_row(statement);
        if (!writes) continue;
        for (const std::string& statement : transaction)
            if (advances_a_serial(statement)) drawn.push_back(statement);
    }
    return drawn;
}

// How many captured transactions wrote a document row.
inline int writing_transactions(const std::vector<std::string>& statements) {
    int writing = 0;
    for (const std::vector<std::string>& transaction : captured_transactions(statements)) {
        for (const std::string& statement : transaction) {
            if (!writes_a_document_row(statement)) continue;
            ++writing;
            break;
        }
    }
    return writing;
}

} // namespace testsupport
