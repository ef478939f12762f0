// The schema created on a real database (SQLite, and MariaDB on its run).
#include "db/installation_data.h"
#include "db/schema.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::db::Database;

class SchemaOnDatabase : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        db::Result r = db::create_schema(db());
        ASSERT_TRUE(r) << r.error;
    }
    Database& db() { return tdb_.db(); }

    // An insert that sets `columns` to `value` and leaves the rest to their defaults.
    bool insert(const db::TableDef& t, const std::vector<std::string>& columns, const std::string& value) {
        std::vector<std::pair<std::string, std::string>> values;
        for (const auto& c : columns) values.emplace_back(c, value);
        return insert(t, values);
    }
    bool insert(const db::TableDef& t, const std::vector<std::pair<std::string, std::string>>& values) {
        std::string names, literals;
        for (const auto& [c, v] : values) {
            names += (names.empty() ? "" : ",") + platform::db::quote_identifier(c);
            literals += (literals.empty() ? "" : ",") + db().literal(v);
        }
        return db().execute("INSERT INTO " + platform::db::quote_identifier(t.name) + " (" + names + ") VALUES (" +
                            literals + ")");
    }

    testsupport::TestDatabase tdb_;
};

TEST_F(SchemaOnDatabase, EveryTableTakesARowWhoseTextsReadEmptyAndNothingElse) {
    for (const auto& t : db::schema_tables()) {
        SCOPED_TRACE(t.name);
        // The first column alone; '7' suits texts and numbers alike.
        ASSERT_TRUE(insert(t, {t.columns.front().name}, "7")) << db().last_error();
        auto rows = db().query("SELECT * FROM " + platform::db::quote_identifier(t.name));
        ASSERT_TRUE(rows.first()) << db().last_error();
        EXPECT_EQ(rows.field_count(), static_cast<int>(t.columns.size()) + 1);
        EXPECT_GE(rows.number("ID"), 1);
        for (std::size_t i = 1; i < t.columns.size(); ++i) {
            const auto& c = t.columns[i];
            const auto& f = rows.field(c.name);
            if (c.is_text()) {
                EXPECT_FALSE(f.is_null) << c.name;
                EXPECT_EQ(f.text, "") << c.name;
            } else {
                EXPECT_TRUE(f.is_null) << c.name;
            }
        }
    }
}

TEST_F(SchemaOnDatabase, EveryUniqueIndexRefusesADuplicateAndPlainOnesDoNot) {
    int unique = 0, plain = 0, serial = 0;
    for (const auto& t : db::schema_tables()) {
        for (const auto& ix : t.indexes) {
            SCOPED_TRACE(t.name + " index on " + ix.columns.front());
            // The same value under test twice; every other unique column of
            // the table gets a fresh value each time, so only this index decides.
            auto row = [&] {
                std::vector<std::pair<std::string, std::string>> values;
                // A value each column's type takes (a date or a number
                // column takes no "K").
                for (const auto& c : ix.columns) {
                    if (c == "ID") continue;   // numbered by the table itself
                    const db::ColumnDef* column = t.column(c);
                    const bool date = column && column->type == db::ColumnType::Date;
                    const bool integer = column && column->type == db::ColumnType::Integer;
                    values.emplace_back(c, date ? "2009-03-07" : integer ? "7" : "K");
                }
                for (const auto& other : t.indexes)
                    if (&other != &ix && other.unique)
                        for (const auto& c : other.columns)
                            if (std::find(ix.columns.begin(), ix.columns.end(), c) == ix.columns.end())
                                values.emplace_back(c, "U" + std::to_string(++serial));
                return values;
            };
            ASSERT_TRUE(db().execute("DELETE FROM " + platform::db::quote_identifier(t.name)));
            ASSERT_TRUE(insert(t, row())) << db().last_error();
            EXPECT_EQ(insert(t, row()), !ix.unique);
            (ix.unique ? unique : plain)++;
        }
    }
    EXPECT_EQ(unique, 28);
    EXPECT_GE(plain, 30);
}

TEST_F(SchemaOnDatabase, KeepsValuesOfEachTypeAsWritten) {
    struct Case {
        const char* table;
        const char* column;
        const char* written;
        double number; // compared as a number when the text differs by engine
        const char* text; // or compared as text (dates and times)
    };
    const Case cases[] = {
        {"商品", "单价", "2.675", 2.675, nullptr},                       // unit prices keep 3 decimals
        {"销售订货明细", "单价/kg", "12.345", 12.345, nullptr},
        {"shop_num_hp", "数量", "0.12345", 0.12345, nullptr},           // quantities keep 5
        {"客户结帐", "实收帐款", "1234567.89", 1234567.89, nullptr},
        {"setup_biaodan", "流水", "42", 42, nullptr},
        {"会员", "截止日期", "2009-03-07", 0, "2009-03-07"},
        {"list_tx", "提醒时间", "2009-03-07 09:05:03", 0, "2009-03-07 09:05:03"},
        {"客户结帐", "结帐时间", "09:05:03", 0, "09:05:03"},
        {"客户", "客户说明", "长文本 'quoted' \\ and ; more", 0, "长文本 'quoted' \\ and ; more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const db::TableDef* t = db::schema_table(c.table);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(db().execute("DELETE FROM " + platform::db::quote_identifier(c.table)));
        ASSERT_TRUE(insert(*t, {c.column}, c.written)) << db().last_error();
        auto rows = db().query("SELECT " + platform::db::quote_identifier(c.column) + " FROM " +
                               platform::db::quote_identifier(c.table));
        ASSERT_TRUE(rows.first());
        if (c.text) EXPECT_EQ(rows.text(1).substr(0, std::string(c.text).size()), c.text);
        else EXPECT_DOUBLE_EQ(rows.number(1), c.number);
    }
}

TEST_F(SchemaOnDatabase, CreatingItAgainReportsTheFirstFailure) {
    db::Result again = db::create_schema(db());
    EXPECT_FALSE(again);
    // The statement that failed (the first table) and the driver's words.
    EXPECT_NE(again.error.find("system_info"), std::string::npos) << again.error;
    EXPECT_GT(again.error.size(), db::render_schema(db().engine()).front().size() + 2);
}

// A creation that fails part-way (here at the last table, which is already
// there) names the failing statement and leaves none of the tables it made:
// on SQLite and PostgreSQL the rollback takes them, on MariaDB they are
// dropped again.
TEST(SchemaCreation, AFailurePartWayLeavesNoTableOfTheSchemaBehind) {
    testsupport::TestDatabase tdb;
    Database& db = tdb.db();
    const db::TableDef& last = db::schema_tables().back();
    const std::string in_the_way = platform::db::quote_identifier(last.name);
    ASSERT_TRUE(db.execute("CREATE TABLE " + in_the_way + " (x INTEGER)")) << db.last_error();

    db::Result r = db::create_schema(db);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error.find("CREATE TABLE " + platform::db::render_identifiers(db.engine(), in_the_way)),
              std::string::npos)
        << r.error;
    for (const auto& t : db::schema_tables()) {
        if (t.name == last.name) continue;
        EXPECT_FALSE(db.query("SELECT 1 FROM " + platform::db::quote_identifier(t.name)).is_open()) << t.name;
    }
    // The table that was there before is left alone.
    EXPECT_TRUE(db.query("SELECT x FROM " + in_the_way).is_open()) << db.last_error();
}

// A database made before the checkout kept its sale's member: the upgrade
// adds the column, fills it for the sales whose member the pay handed gifts
// to at the till (not for a gift redeemed later by someone), stores the new
// version, and run again changes nothing.
TEST_F(SchemaOnDatabase, AnUpgradeAddsTheSalesMemberToAnOlderDatabase) {
    ASSERT_TRUE(db().execute("ALTER TABLE [客户结帐] DROP COLUMN [会员编号]")) << db().last_error();
    const auto add = [&](const char* table, const std::vector<std::pair<std::string, std::string>>& values) {
        ASSERT_TRUE(insert(*db::schema_table(table), values)) << db().last_error();
    };
    add("system_info", {{"项目", "数据库版本"}, {"项目值", "old"}});
    for (const char* sale : {"S1", "S2", "S3"}) add("客户结帐", {{"客户结帐单编号", sale}, {"状态", "已结帐"}});
    add("会员赠品",
        {{"会员赠品领取单编号", "G1"}, {"客户结帐单编号", "S1"}, {"领取方式", "前台发放"}, {"会员编号", "M1"}});
    add("会员赠品",
        {{"会员赠品领取单编号", "G2"}, {"客户结帐单编号", "S2"}, {"领取方式", "后台发放"}, {"会员编号", "M2"}});

    std::vector<std::string> added;
    const db::Result r = db::upgrade_schema(db(), &added);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(added, std::vector<std::string>{"客户结帐.会员编号"});
    std::vector<std::string> members;
    auto rows = db().query("SELECT [会员编号] FROM [客户结帐] ORDER BY [客户结帐单编号]");
    for (bool more = rows.first(); more; more = rows.next()) members.push_back(rows.text("会员编号"));
    EXPECT_EQ(members, (std::vector<std::string>{"M1", "", ""}));
    auto version = db().query("SELECT [项目值] FROM system_info WHERE [项目]=" + db().literal("数据库版本"));
    ASSERT_TRUE(version.first());
    EXPECT_EQ(version.text("项目值"), db::schema_version());

    added.clear();
    ASSERT_TRUE(db::upgrade_schema(db(), &added));
    EXPECT_TRUE(added.empty());
}

// A database made before sales recorded what they did to their members:
// the upgrade makes the two record tables with their indexes (a record and
// its line can be stored and found), says so, and run again changes
// nothing.
TEST_F(SchemaOnDatabase, AnUpgradeMakesTheMemberRecordTablesOfAnOlderDatabase) {
    for (const char* table : {"会员记录明细", "会员记录"})
        ASSERT_TRUE(db().execute(std::string("DROP TABLE [") + table + "]")) << db().last_error();
    common::UpgradeReport report;
    const db::Result r = db::upgrade_schema(db(), &report);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(report.tables_added, (std::vector<std::string>{"会员记录", "会员记录明细"}));
    ASSERT_TRUE(
        insert(*db::schema_table("会员记录"), {{"记录类型", "销售"}, {"单据编号", "S1"}, {"会员积分", "0.125"}}))
        << db().last_error();
    ASSERT_TRUE(insert(*db::schema_table("会员记录明细"), {{"记录ID", "1"}, {"赠品表单", "会员赠品"}}))
        << db().last_error();
    auto stored = db().query("SELECT [会员积分] FROM [会员记录] WHERE [单据编号]='S1'");
    ASSERT_TRUE(stored.first());
    EXPECT_DOUBLE_EQ(stored.number(1), 0.125);
    // The indexes came with the tables: making them again finds them there.
    const db::TableDef* lines = db::schema_table("会员记录明细");
    ASSERT_NE(lines, nullptr);
    const std::string index = "ix_会员记录明细_" + std::to_string(lines->indexes.size());
    const std::string drop = db().engine() == platform::db::Engine::MySQL
                                 ? "DROP INDEX [" + index + "] ON [会员记录明细]"
                                 : "DROP INDEX [" + index + "]";
    EXPECT_TRUE(db().execute(drop)) << db().last_error();

    report = {};
    ASSERT_TRUE(db::upgrade_schema(db(), &report));
    EXPECT_TRUE(report.tables_added.empty());
    EXPECT_EQ(report.indexes_added.size(), 1u);
}

// An index added to a table since a shop was installed (the salesperson's
// orders of a period, the last of 销售订货's; a customer's prices in [ID]
// order, the last of cost_sale's) is made by the upgrade; the indexes the
// table has are left as they are.
TEST_F(SchemaOnDatabase, AnUpgradeMakesTheIndexesAnOlderDatabaseLacks) {
    for (const char* name : {"销售订货", "cost_sale"}) {
        SCOPED_TRACE(name);
        const db::TableDef* table = db::schema_table(name);
        ASSERT_NE(table, nullptr);
        const std::string index = "ix_" + std::string(name) + "_" + std::to_string(table->indexes.size());
        const std::string drop = db().engine() == platform::db::Engine::MySQL
                                     ? "DROP INDEX [" + index + "] ON [" + name + "]"
                                     : "DROP INDEX [" + index + "]";
        ASSERT_TRUE(db().execute(drop)) << db().last_error();
        ASSERT_FALSE(db().execute(drop)) << "the index is gone";
        const db::Result r = db::upgrade_schema(db());
        ASSERT_TRUE(r) << r.error;
        EXPECT_TRUE(db().execute(drop)) << "the upgrade made the index again: " << db().last_error();
    }
}

// The member of the older sales as the pay's gifts at the till tell it:
// S1's name one member, S2's two (which tells none), S3 has none, S4 only a
// gift handed out later in the office.
class OlderSales : public SchemaOnDatabase {
protected:
    void SetUp() override {
        SchemaOnDatabase::SetUp();
        add("system_info", {{"项目", "数据库版本"}, {"项目值", "old"}});
        for (const char* sale : {"S1", "S2", "S3", "S4"}) add("客户结帐", {{"客户结帐单编号", sale}});
        const struct {
            const char *gift, *sale, *how, *member;
        } gifts[] = {{"G1", "S1", "前台发放", "M1"},
                     {"G2", "S1", "前台发放", "M1"},
                     {"G3", "S2", "前台发放", "M2"},
                     {"G4", "S2", "前台发放", "M3"},
                     {"G5", "S4", "后台发放", "M4"}};
        for (const auto& g : gifts)
            add("会员赠品", {{"会员赠品领取单编号", g.gift},
                             {"客户结帐单编号", g.sale},
                             {"领取方式", g.how},
                             {"会员编号", g.member}});
    }
    void add(const char* table, const std::vector<std::pair<std::string, std::string>>& values) {
        ASSERT_TRUE(insert(*db::schema_table(table), values)) << db().last_error();
    }
    std::vector<std::string> members() {
        std::vector<std::string> found;
        auto rows = db().query("SELECT [会员编号] FROM [客户结帐] ORDER BY [客户结帐单编号]");
        for (bool more = rows.first(); more; more = rows.next()) found.push_back(rows.text("会员编号"));
        return found;
    }
    std::string stored_version() {
        auto rows = db().query("SELECT [项目值] FROM system_info WHERE [项目]=" + db().literal("数据库版本"));
        return rows.first() ? rows.text(1) : "?";
    }
};

// The upgrade says what it added (the table, the column, the index) and what it could
// and could not fill in for the stored sales, and why.
TEST_F(OlderSales, TheUpgradeReportsTheColumnsIndexesAndFilledRows) {
    ASSERT_TRUE(db().execute("ALTER TABLE [客户结帐] DROP COLUMN [会员编号]")) << db().last_error();
    const db::TableDef& orders = *db::schema_table("销售订货");
    const std::string index = "ix_销售订货_" + std::to_string(orders.indexes.size());
    ASSERT_TRUE(db().execute(db().engine() == platform::db::Engine::MySQL ? "DROP INDEX [" + index + "] ON [销售订货]"
                                                                          : "DROP INDEX [" + index + "]"))
        << db().last_error();
    ASSERT_TRUE(db().execute("DROP TABLE [list_bzt]")) << db().last_error();
    // The indexes as the report names them: the table made again has all
    // of its own, 销售订货 its last; in the description's order.
    const auto shown = [](const std::string& table, const db::IndexDef& index) {
        std::string text = table + " (";
        for (const std::string& column : index.columns) text += (text.back() == '(' ? "" : ", ") + column;
        return text + ")";
    };
    std::vector<std::string> indexes_made;
    for (const db::TableDef& table : db::schema_tables()) {
        if (table.name == "list_bzt")
            for (const db::IndexDef& index : table.indexes) indexes_made.push_back(shown(table.name, index));
        if (table.name == "销售订货") indexes_made.push_back(shown(table.name, orders.indexes.back()));
    }

    common::UpgradeReport report;
    const db::Result r = db::upgrade_schema(db(), &report);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(report.tables_added, std::vector<std::string>{"list_bzt"});
    EXPECT_TRUE(db().query("SELECT [外借数量] FROM [list_bzt]").is_open()) << db().last_error();
    EXPECT_EQ(report.columns_added, std::vector<std::string>{"客户结帐.会员编号"});
    EXPECT_EQ(report.indexes_added, indexes_made);
    // The sales' members, then the member records of the older member
    // sales (none here: no sale is settled at the till).
    ASSERT_EQ(report.fills.size(), 2u);
    EXPECT_EQ(report.fills[0].column, "客户结帐.会员编号");
    EXPECT_EQ(report.fills[1].filled, 0);
    EXPECT_TRUE(report.fills[1].left.empty());
    EXPECT_EQ(report.fills[0].filled, 1);
    ASSERT_EQ(report.fills[0].left.size(), 2u);
    EXPECT_EQ(report.fills[0].left[0].first, 1); // S2: two members
    EXPECT_NE(report.fills[0].left[0].second.find("more than one member"), std::string::npos);
    EXPECT_EQ(report.fills[0].left[1].first, 2); // S3, S4: no gift at the till
    EXPECT_EQ(members(), (std::vector<std::string>{"M1", "", "", ""}));
    EXPECT_EQ(stored_version(), db::schema_version());

    // Done: a second run finds nothing to do.
    ASSERT_TRUE(db::upgrade_schema(db(), &report));
    EXPECT_TRUE(report.tables_added.empty() && report.columns_added.empty() && report.indexes_added.empty() &&
                report.fills.empty());
}

// A run that stopped after its ALTER (MariaDB commits each by itself): the
// column is there, unfilled, the version still the old one. The next run
// adds nothing and fills every row still lacking the member.
TEST_F(OlderSales, AnUpgradeThatStoppedAfterAddingTheColumnIsFinishedByTheNextRun) {
    ASSERT_EQ(members(), (std::vector<std::string>{"", "", "", ""}));
    common::UpgradeReport report;
    const db::Result r = db::upgrade_schema(db(), &report);
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(report.columns_added.empty());
    ASSERT_EQ(report.fills.size(), 2u);
    EXPECT_EQ(report.fills[0].filled, 1);
    EXPECT_EQ(members(), (std::vector<std::string>{"M1", "", "", ""}));
    EXPECT_EQ(stored_version(), db::schema_version());
}

// Older and newer told apart by the description the database stores with
// its version; a newer database is refused by the upgrade, nothing changed.
TEST_F(OlderSales, TheStoredDescriptionTellsAnOlderDatabaseFromANewer) {
    const std::string ours = common::schema_description();
    const std::string first_line = ours.substr(0, ours.find('\n'));
    const struct {
        const char* what;
        std::string version, description;
        common::SchemaAge age;
    } cases[] = {
        {"this version", db::schema_version(), ours, common::SchemaAge::current},
        {"no description: before it was stored", "old", "", common::SchemaAge::older},
        {"a column or index fewer", "old",
         ours.substr(0, ours.rfind('\t', ours.find('\n'))) + ours.substr(ours.find('\n')), common::SchemaAge::older},
        {"a column more", "future", first_line + "\t未来列" + ours.substr(first_line.size()), common::SchemaAge::newer},
        {"a table more", "future", ours + "未来表\t编号\n", common::SchemaAge::newer},
        {"an index more", "future", first_line + "\tindex:未来列" + ours.substr(first_line.size()),
         common::SchemaAge::newer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().execute("DELETE FROM system_info_text")) << db().last_error();
        if (!c.description.empty()) add("system_info_text", {{"项目", "数据库结构"}, {"内容", c.description}});
        ASSERT_TRUE(db().execute("UPDATE system_info SET [项目值]=" + db().literal(c.version) +
                                 " WHERE [项目]=" + db().literal("数据库版本")));
        const common::SchemaStanding standing = common::schema_standing(db());
        EXPECT_EQ(standing.age, c.age);
        EXPECT_EQ(standing.version, c.version);
        if (c.age != common::SchemaAge::newer) continue;
        const db::Result refused = db::upgrade_schema(db());
        EXPECT_FALSE(refused);
        EXPECT_NE(refused.error.find("older than the database"), std::string::npos) << refused.error;
        EXPECT_EQ(stored_version(), "future");
        EXPECT_EQ(members(), (std::vector<std::string>{"", "", "", ""}));
    }
}

TEST(SchemaCreation, RefusesAClosedDatabase) {
    Database closed;
    db::Result r = db::create_schema(closed);
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
}

} // namespace
