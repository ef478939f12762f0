// Reading the query plans of the statements a test captured: which tables
// a statement's plan reads whole, and whether it reaches a table through an
// index on a column. A plan test runs what a window or a command sends on a
// large shop and lets no plan read a whole table that grows with the shop:
// such a statement gets slower with every row, and on a server it holds its
// locks for longer too.
//
// How each engine shows a read of a whole table:
//   SQLite      EXPLAIN QUERY PLAN says "SCAN <table>" (with or without an
//               index that only gives the order), or builds an automatic index.
//   MariaDB     EXPLAIN gives type ALL or index with no possible key: no
//               index can serve the condition (with a possible key the
//               optimiser may still read a small table whole, which is fine).
//   PostgreSQL  with sequential scans turned off (the test turns them off)
//               the planner takes any index that serves the condition, so a
//               "Seq Scan", or an index scan without an index condition,
//               means none does.
#pragma once

#include "platform/db/database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace testsupport::plans {

using platform::db::Database;
using platform::db::Engine;

// Tables whose size is the installation's, not the shop's: forms, objects,
// settings, accounts and rights, rules. A read of one of them whole costs
// the same in a shop of any size.
inline const std::set<std::string> installation_tables = {"system_info",
                                                          "system_info_text",
                                                          "system_setup",
                                                          "setup_sz",
                                                          "system_dx",
                                                          "setup_biaodan",
                                                          "setup_biaodan_z",
                                                          "setup_biaodan_z_js",
                                                          "setup_biaodan_zdy",
                                                          "system_password",
                                                          "system_user_zt",
                                                          "system_col_limit",
                                                          "guize",
                                                          "guize_cl_yw",
                                                          "system_varentis",
                                                          "system_soft_limit",
                                                          "system_bb"};

inline std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A table name as a plan shows it, without quotes.
inline std::string bare_name(std::string name) {
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    name.erase(std::remove(name.begin(), name.end(), '`'), name.end());
    return name;
}

// Statements that read or change rows through a condition; inserts of
// values and transaction control have no plan worth reading.
inline bool has_plan(const std::string& statement) {
    const std::string s = lower(trimmed(statement));
    if (s.rfind("select", 0) == 0 || s.rfind("update", 0) == 0 || s.rfind("delete", 0) == 0) return true;
    return s.rfind("insert", 0) == 0 && s.find("select") != std::string::npos;
}

// The tables a statement's plan reads whole.
inline std::vector<std::string> whole_table_reads(Database& db, const std::string& statement, std::string& error) {
    std::vector<std::string> tables;
    switch (db.engine()) {
    case Engine::SQLite: {
        platform::db::RecordSet plan = db.query("EXPLAIN QUERY PLAN " + statement);
        if (!plan.is_open()) break;
        // A subquery's result, read whole after its own plan read its
        // tables (which the lines under it show).
        std::set<std::string> results;
        for (bool more = plan.first(); more; more = plan.next()) {
            std::string detail = plan.text("detail");
            for (const char* made : {"MATERIALIZE ", "CO-ROUTINE "})
                if (detail.rfind(made, 0) == 0) results.insert(detail.substr(std::string(made).size()));
            if (detail.rfind("SCAN ", 0) == 0 && detail != "SCAN CONSTANT ROW") {
                detail = detail.substr(5);
                if (detail.rfind("TABLE ", 0) == 0) detail = detail.substr(6);
                if (results.count(detail.substr(0, detail.find(' ')))) continue;
                tables.push_back(detail.substr(0, detail.find(' ')));
            } else if (detail.rfind("SEARCH ", 0) == 0 && detail.find("AUTOMATIC") != std::string::npos) {
                detail = detail.substr(7);
                if (detail.rfind("TABLE ", 0) == 0) detail = detail.substr(6);
                tables.push_back(detail.substr(0, detail.find(' ')));
            }
        }
        break;
    }
    case Engine::MySQL: {
        platform::db::RecordSet plan = db.query("EXPLAIN " + statement);
        if (!plan.is_open()) break;
        for (bool more = plan.first(); more; more = plan.next()) {
            const std::string type = plan.text("type");
            if ((type == "ALL" || type == "index") && plan.field("possible_keys").is_null)
                tables.push_back(plan.text("table"));
        }
        break;
    }
    case Engine::PostgreSQL: {
        platform::db::RecordSet plan = db.query("EXPLAIN " + statement);
        if (!plan.is_open()) break;
        // Node lines start with the node's name (after "->" below the top);
        // the lines under a node name its conditions.
        std::string index_scan_table;
        bool has_index_condition = false;
        auto end_node = [&] {
            if (!index_scan_table.empty() && !has_index_condition) tables.push_back(index_scan_table);
            index_scan_table.clear();
            has_index_condition = false;
        };
        for (bool more = plan.first(); more; more = plan.next()) {
            std::string line = trimmed(plan.text(1));
            if (line.rfind("->", 0) == 0) line = trimmed(line.substr(2));
            const bool node = line.find("(cost=") != std::string::npos;
            if (!node) {
                if (line.rfind("Index Cond:", 0) == 0) has_index_condition = true;
                continue;
            }
            end_node();
            const auto on = line.find(" on ");
            if (on == std::string::npos) continue;
            std::string table = line.substr(on + 4);
            table = bare_name(table.substr(0, table.find(' ')));
            if (line.rfind("Seq Scan", 0) == 0) tables.push_back(table);
            else if (line.rfind("Index Scan", 0) == 0 || line.rfind("Index Only Scan", 0) == 0)
                index_scan_table = table;
        }
        end_node();
        break;
    }
    default: break;
    }
    if (db.last_error().empty()) return tables;
    error = db.last_error();
    return {};
}

// The statement's plan as the engine prints it, one step a line: what a
// failing plan test shows beside the statement.
inline std::string plan_text(Database& db, const std::string& statement) {
    std::string text;
    switch (db.engine()) {
    case Engine::SQLite: {
        platform::db::RecordSet plan = db.query("EXPLAIN QUERY PLAN " + statement);
        for (bool more = plan.first(); more; more = plan.next()) text += plan.text("detail") + "\n";
        break;
    }
    case Engine::MySQL: {
        platform::db::RecordSet plan = db.query("EXPLAIN " + statement);
        for (bool more = plan.first(); more; more = plan.next())
            text += plan.text("table") + " " + plan.text("type") + " key=" + plan.text("key") +
                    " rows=" + plan.text("rows") + " " + plan.text("Extra") + "\n";
        break;
    }
    case Engine::PostgreSQL: {
        platform::db::RecordSet plan = db.query("EXPLAIN " + statement);
        for (bool more = plan.first(); more; more = plan.next()) text += plan.text(1) + "\n";
        break;
    }
    default: break;
    }
    return text;
}

// Whether the statement's plan reads `table` through an index condition on
// `column`, an equality or a range (on MariaDB: through an index whose first
// column it is), rather than reading more of the table and filtering on the
// column.
inline bool reads_through(Database& db, const std::string& statement, const std::string& table,
                          const std::string& column) {
    switch (db.engine()) {
    case Engine::SQLite: {
        platform::db::RecordSet plan = db.query("EXPLAIN QUERY PLAN " + statement);
        for (bool more = plan.first(); more; more = plan.next()) {
            const std::string detail = plan.text("detail");
            if (detail.rfind("SEARCH " + table + " ", 0) != 0) continue;
            // An equality, or a range (">?", "<?").
            for (const char* op : {"=?", ">?", "<?"})
                if (detail.find("(" + column + op) != std::string::npos) return true;
        }
        return false;
    }
    case Engine::MySQL: {
        // Any read of the table (a statement may read it twice, as a
        // document and beside its lines).
        std::vector<std::string> keys;
        {
            platform::db::RecordSet plan = db.query("EXPLAIN " + statement);
            for (bool more = plan.first(); more; more = plan.next())
                if (plan.text("table") == table && !plan.text("key").empty()) keys.push_back(plan.text("key"));
        }
        for (const std::string& key : keys) {
            platform::db::RecordSet first = db.query(
                "select column_name from information_schema.statistics where table_schema=database() and table_name=" +
                db.literal(table) + " and index_name=" + db.literal(key) + " and seq_in_index=1");
            if (first.first() && first.text(1) == column) return true;
        }
        return false;
    }
    case Engine::PostgreSQL: {
        platform::db::RecordSet plan = db.query("EXPLAIN " + statement);
        for (bool more = plan.first(); more; more = plan.next()) {
            const std::string line = trimmed(plan.text(1));
            if (line.rfind("Index Cond:", 0) == 0 && line.find(column) != std::string::npos) return true;
        }
        return false;
    }
    default: return false;
    }
}

// The rows of `table` that running `statement` reads, as the engine counts
// them: on PostgreSQL EXPLAIN ANALYZE's rows of every scan of the table
// with the rows its filter removed, over all its loops; on MariaDB ANALYZE's
// r_rows of the table. -1 on SQLite, which counts none. A list's page that
// reads many more rows than its page walks rows that its range does not hold.
inline long long rows_read(Database& db, const std::string& statement, const std::string& table) {
    long long read = 0;
    switch (db.engine()) {
    case Engine::MySQL: {
        platform::db::RecordSet plan = db.query("ANALYZE " + statement);
        for (bool more = plan.first(); more; more = plan.next())
            if (plan.text("table") == table) read += std::llround(plan.number("r_rows"));
        break;
    }
    case Engine::PostgreSQL: {
        platform::db::RecordSet plan = db.query("EXPLAIN (ANALYZE, TIMING OFF) " + statement);
        // A scan's node line, then the lines of its conditions.
        bool in_scan = false;
        long long loops = 0;
        const auto number_after = [](const std::string& line, const std::string& word) {
            const auto at = line.find(word);
            return at == std::string::npos ? 0LL : std::atoll(line.c_str() + at + word.size());
        };
        for (bool more = plan.first(); more; more = plan.next()) {
            std::string line = trimmed(plan.text(1));
            if (line.rfind("->", 0) == 0) line = trimmed(line.substr(2));
            if (line.find("(cost=") != std::string::npos) {
                const auto on = line.find(" on ");
                // The scans that read the table's rows, not a subquery's.
                bool reads_rows = false;
                for (const char* scan : {"Seq Scan", "Index Scan", "Index Only Scan", "Bitmap Heap Scan"})
                    reads_rows = reads_rows || line.rfind(scan, 0) == 0;
                in_scan = reads_rows && on != std::string::npos &&
                          bare_name(line.substr(on + 4, line.find(' ', on + 4) - on - 4)) == table;
                loops = number_after(line, "loops=");
                if (in_scan) read += number_after(line, "(actual rows=") * loops;
            } else if (in_scan && line.rfind("Rows Removed by Filter:", 0) == 0) {
                read += number_after(line, "Rows Removed by Filter:") * loops;
            }
        }
        break;
    }
    default: return -1;
    }
    EXPECT_EQ(db.last_error(), "") << statement;
    return read;
}

// The subqueries of a statement's plan that run once for each row of an
// outer table (SQLite's CORRELATED subqueries, MariaDB's DEPENDENT ones,
// PostgreSQL's SubPlans; a subquery run once is none of them): a statement
// with one asks as many questions as its outer table has rows, however it
// was sent.
inline int per_row_subqueries(Database& db, const std::string& statement) {
    int found = 0;
    switch (db.engine()) {
    case Engine::SQLite: {
        platform::db::RecordSet plan = db.query("EXPLAIN QUERY PLAN " + statement);
        for (bool more = plan.first(); more; more = plan.next())
            if (plan.text("detail").rfind("CORRELATED ", 0) == 0) ++found;
        break;
    }
    case Engine::MySQL: {
        platform::db::RecordSet plan = db.query("EXPLAIN " + statement);
        for (bool more = plan.first(); more; more = plan.next())
            if (plan.text("select_type").find("DEPENDENT") != std::string::npos) ++found;
        break;
    }
    case Engine::PostgreSQL: {
        platform::db::RecordSet plan = db.query("EXPLAIN " + statement);
        for (bool more = plan.first(); more; more = plan.next())
            if (trimmed(plan.text(1)).rfind("SubPlan", 0) == 0) ++found;
        break;
    }
    default: break;
    }
    EXPECT_EQ(db.last_error(), "") << statement;
    return found;
}

// Every statement of `statements` (each once) with the tables its plan
// reads whole, as "table: statement", leaving out the installation's
// tables, `also_fixed` (tables whose size a test's shop does not grow) and
// SQLite's catalogue (pragma_table_info...). A statement whose plan cannot
// be read fails the test.
inline std::vector<std::string> whole_reads_of_growing_tables(Database& db, const std::vector<std::string>& statements,
                                                              const std::set<std::string>& also_fixed = {}) {
    std::vector<std::string> found;
    std::set<std::string> seen;
    for (const std::string& statement : statements) {
        if (!has_plan(statement) || !seen.insert(statement).second) continue;
        std::string error;
        for (const std::string& table : whole_table_reads(db, statement, error))
            if (!installation_tables.count(table) && !also_fixed.count(table) && table.rfind("pragma_", 0) != 0)
                found.push_back(table + ": " + statement);
        EXPECT_EQ(error, "") << statement;
    }
    return found;
}

} // namespace testsupport::plans
