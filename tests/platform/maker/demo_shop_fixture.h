// The demo shop, loaded once for the pickers' suites (they only read it),
// with a few rows whose texts hold the LIKE wildcards and a quote.
#pragma once

#include "db/demo_shop.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "tests/support/prepared_content.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace maker_test {

using Row = std::map<std::string, std::string>;

class DemoShop : public ::testing::Test {
protected:
    // The database is held in the static shop_, so every test of a suite sees the same rows; rows
    // written by one test would still be there for the tests that run after it.
    static void SetUpTestSuite() {
        shop_ = std::make_unique<testsupport::TestDatabase>();
        const std::string filled = testsupport::fill_test_database(*shop_, testsupport::Content::Demo);
        // fill_test_database returns an empty string on success and the error text otherwise, and
        // that text is streamed into the failure message.
        ASSERT_TRUE(filled.empty()) << filled;

        // Customers and goods whose names differ only where a wildcard
        // would match anything.
        insert("客户", {{"客户编号", "KH%_'9"}, {"客户名称", "百分之50%_折'扣店"}});
        // Searching for "50%" must find 百分之50%_折'扣店 and 百分之50%折扣店 but not this row; if the percent
        // sign were read as a wildcard, "50%" would match 百分之50X折扣店 as well.
        insert("客户", {{"客户编号", "KH9X9X"}, {"客户名称", "百分之50X折扣店"}});
        insert("客户", {{"客户编号", "KH9990"}, {"客户名称", "百分之50%折扣店"}});
        // The barcode works the same way: read literally, "99%_" matches only 99%_01, but as a
        // LIKE pattern it would also match 99XX01 in the next row.
        insert("商品", {{"商品编号", "990001"}, {"商品名称", "百分百%果汁"}, {"条形码", "99%_01"}, {"单位", "瓶"}});
        insert("商品", {{"商品编号", "990002"}, {"商品名称", "百分百X果汁"}, {"条形码", "99XX01"}, {"单位", "瓶"}});
    }

    // Drops the database after the suite's last test, and the next suite's SetUpTestSuite builds a
    // fresh one.
    static void TearDownTestSuite() { shop_.reset(); }

    platform::db::Database& db() { return shop_->db(); }
    // Pickers reached through pick() take this string as their first argument, and it points them
    // at this fixture's connection.
    std::string handle() { return platform::db::publish_connection(db()); }

    // Every row of a statement, each column by name.
    std::vector<Row> rows(const std::string& statement) {
        std::vector<Row> out;
        platform::db::RecordSet records = db().query(statement);
        // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions
        // that return void; a failed query is still reported and the loop runs on.
        EXPECT_TRUE(records.is_open()) << statement << ": " << db().last_error();
        for (records.first(); !records.at_end(); records.next()) {
            Row row;
            // Fields are numbered from 1, and every value is kept as text; if two columns share a
            // name, the later one overwrites the earlier.
            for (int f = 1; f <= records.field_count(); ++f) row[records.field_name(f)] = records.text(f);
            out.push_back(std::move(row));
        }
        return out;
    }
    Row first(const std::string& statement) {
        std::vector<Row> all = rows(statement);
        EXPECT_FALSE(all.empty()) << statement;
        // An empty Row, so a caller's .at() throws std::out_of_range and does not read past the
        // end of an empty vector.
        return all.empty() ? Row{} : all.front();
    }

    static std::string reply(const std::string& id, const std::string& p2, const std::string& p3,
                             const std::string& p4) {
        // Builds a picker's answer from four parts joined by '|'. For example, reply("7",
        // "KH0001", "阳光幼儿园", "") gives "7|KH0001|阳光幼儿园|", with the empty fourth part still
        // following a separator.
        return id + "|" + p2 + "|" + p3 + "|" + p4;
    }

private:
    // Each column name goes in brackets and each value goes through db.literal, so the quote in
    // KH%_'9 is stored as written. A failed ASSERT here returns from insert only, so the inserts
    // after it still run.
    static void insert(const std::string& table, const std::vector<std::pair<std::string, std::string>>& values) {
        platform::db::Database& db = shop_->db();
        std::string columns, literals;
        for (const auto& [column, value] : values) {
            columns += (columns.empty() ? "[" : ",[") + column + "]";
            literals += (literals.empty() ? "" : ",") + db.literal(value);
        }
        ASSERT_TRUE(db.execute("insert into [" + table + "] (" + columns + ") values (" + literals + ")"))
            << db.last_error();
    }

    // Declared inline so that the static member is defined inside the header.
    static inline std::unique_ptr<testsupport::TestDatabase> shop_;
};

} // namespace maker_test
