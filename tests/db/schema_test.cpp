// The schema description and its rendering, without a database.
#include "db/schema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>

namespace {

using db::ColumnType;
using platform::db::Engine;

// Throws std::runtime_error naming the missing table or table.column, so a test that names a wrong
// one fails with that message instead of dereferencing a null pointer.
const db::ColumnDef& column(const std::string& table, const std::string& name) {
    const db::TableDef* t = db::schema_table(table);
    if (!t) throw std::runtime_error("no table " + table);
    const db::ColumnDef* c = t->column(name);
    if (!c) throw std::runtime_error("no column " + table + "." + name);
    return *c;
}

// True only for a Decimal of precision 18 and exactly the given scale; a DECIMAL(18,3) unit price
// passes with scale 3 and fails with 2.
bool is_decimal(const db::ColumnDef& c, int scale) {
    return c.type == ColumnType::Decimal && c.precision == 18 && c.scale == scale;
}

// The column list must match in order as well as content, and uniqueness must match too. The table
// must be in the schema, since the result of schema_table is used directly.
bool has_index(const std::string& table, std::vector<std::string> columns, bool unique) {
    for (const auto& ix : db::schema_table(table)->indexes)
        if (ix.columns == columns && ix.unique == unique) return true;
    return false;
}

TEST(SchemaDescription, HoldsEveryTableOnce) {
    const auto& tables = db::schema_tables();
    // The reference's 83, the packaging loans (list_bzt) and the member
    // records (会员记录 with its lines).
    EXPECT_EQ(tables.size(), 86u);
    std::set<std::string> names;
    for (const auto& t : tables) {
        // insert(...).second is false for a name already seen, so a table listed twice fails under
        // its own name.
        EXPECT_TRUE(names.insert(t.name).second) << t.name;
        EXPECT_FALSE(t.columns.empty()) << t.name;
    }
    // The checkout's six money tables are named after its header table.
    for (const char* suffix : {"_skxm", "_sk", "_tkxm", "_tk", "_ml", "_fx"})
        EXPECT_TRUE(names.count(std::string("客户结帐") + suffix)) << suffix;
    for (const char* fixed_name :
         {"list_baojia", "list_baojia_grd", "list_hpwx", "list_hpwx_grd", "list_tx", "list_tx_js"})
        EXPECT_TRUE(names.count(fixed_name)) << fixed_name;
}

// The type rules hold for every column of a kind, wherever it appears.
TEST(SchemaDescription, FollowsTheTypeRulesInEveryTable) {
    // These three sets match columns by exact name; all other columns are judged by a name suffix
    // or skipped.
    const std::set<std::string> unit_prices = {"单价",         "单价/kg",  "折合单位单价",
                                               "单位重量单价", "公共报价", "商品成本"};
    const std::set<std::string> money = {"金额",     "其他",     "应收帐款", "实收帐款",       "应付帐款",
                                         "实付帐款", "帐户金额", "返",       "最新积分后余额", "总消费额"};
    const std::set<std::string> points = {"会员积分", "总积分", "减积分", "积分", "最低积分", "最高积分", "需要积分"};
    // Compares the bytes at the end of s; for a UTF-8 tail such as 日期, a match covers whole
    // characters only.
    auto ends_with = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    int checked = 0;
    for (const auto& t : db::schema_tables()) {
        for (const auto& c : t.columns) {
            SCOPED_TRACE(t.name + "." + c.name);
            bool rule = true;
            // The order of the branches decides which rule a column gets: a name in a set is
            // judged by that set before any suffix test. A column that matches no rule reaches
            // continue and is not counted.
            if (unit_prices.count(c.name)) rule = is_decimal(c, 3);
            else if (money.count(c.name)) rule = is_decimal(c, 2);
            else if (points.count(c.name) || c.name == "数量") rule = is_decimal(c, 5);
            else if (ends_with(c.name, "日期")) rule = c.type == ColumnType::Date;
            else if (ends_with(c.name, "单编号") || c.name == "商品编号" || c.name == "客户编号" ||
                     c.name == "会员编号")
                rule = c.type == ColumnType::Varchar && c.length == 40;
            else if (c.name == "条形码" || c.name == "商品条码") rule = c.type == ColumnType::Varchar && c.length == 64;
            else continue;
            EXPECT_TRUE(rule);
            ++checked;
        }
    }
    // More than 200 columns must have met a rule, so the sets and suffixes cannot silently stop
    // matching anything.
    EXPECT_GT(checked, 200);

    struct Case {
        const char* table;
        const char* column;
        ColumnType type;
        int length;
    };
    const Case cases[] = {
        {"list_tx", "提醒时间", ColumnType::DateTime, 0},
        {"客户结帐", "结帐时间", ColumnType::Time, 0},
        {"客户结帐_ml", "结帐时间", ColumnType::Time, 0},
        {"setup_biaodan", "获取时间", ColumnType::Varchar, 30},
        {"system_password", "上次获取时间", ColumnType::Varchar, 100},
        {"system_password", "密码", ColumnType::Varchar, 255},
        {"setup_biaodan", "流水", ColumnType::Integer, 0},
        {"会员", "消费次数", ColumnType::Integer, 0},
        {"setup_biaodan", "模块身份证", ColumnType::Varchar, 8},
        {"客户", "客户说明", ColumnType::Text, 0},
        {"销售订货", "条款", ColumnType::Text, 0},
        {"list_hpwx", "维修原因", ColumnType::Text, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const auto& col = column(c.table, c.column);
        EXPECT_EQ(col.type, c.type);
        // A length of 0 in a case means the length is not compared, as for dates, times, integers
        // and texts.
        if (c.length) {
            EXPECT_EQ(col.length, c.length);
        }
    }
}

TEST(SchemaDescription, SharedColumnSetsAreExpanded) {
    // The sales line set behind each line table, after its key.
    for (const char* table : {"销售订货明细", "销售送货明细", "销售退货明细", "样品送货明细", "调拨送货明细"}) {
        const auto* t = db::schema_table(table);
        ASSERT_NE(t, nullptr) << table;
        // At least 17 columns: the table's key plus the shared sales line set.
        EXPECT_GE(t->columns.size(), 17u) << table;
        EXPECT_TRUE(is_decimal(column(table, "单价/kg"), 3)) << table;
        EXPECT_TRUE(is_decimal(column(table, "总重量"), 5)) << table;
        // The first column is the table's document number key, so its name holds 单编号.
        EXPECT_EQ(t->columns.front().name.find("单编号") != std::string::npos, true) << table;
    }
    EXPECT_TRUE(is_decimal(column("销售送货明细", "毛利率"), 5));
    // 商品赠品明细 keeps its own document number column and not the member gift one. jcb_shop_zp has no
    // 型号 and exactly 14 columns.
    EXPECT_NE(db::schema_table("商品赠品明细")->column("商品赠品领取单编号"), nullptr);
    EXPECT_EQ(db::schema_table("商品赠品明细")->column("会员赠品领取单编号"), nullptr);
    EXPECT_EQ(db::schema_table("jcb_shop_zp")->column("型号"), nullptr);
    EXPECT_EQ(db::schema_table("jcb_shop_zp")->columns.size(), 14u);
}

TEST(SchemaDescription, IndexesDocumentNumbersAndKeys) {
    struct Case {
        const char* table;
        std::vector<std::string> columns;
        bool unique;
    };
    const Case cases[] = {
        {"客户结帐", {"客户结帐单编号"}, true},
        {"客户结帐_fx", {"客户结帐单编号"}, false},
        {"list_hpwx", {"维修编号"}, true},
        {"list_hpwx_grd", {"维修编号"}, false},
        {"客户跟踪回执", {"客服跟踪号"}, true},
        {"销售订货", {"销售送货单编号"}, false},
        {"会员", {"会员编号"}, true},
        {"system_user_zt", {"帐号"}, true},
        {"setup_biaodan_z", {"业务名称", "分组号"}, true},
        {"shop_num_hp", {"商品编号", "分仓"}, false},
        {"cost_sale", {"客户编号", "商品编号", "包装规格", "条形码", "产品批号"}, true},
        {"list_sk_skyh", {"货单编号"}, true},
        {"cost_shop", {"商品编号", "规格"}, false},
        {"shop_gift", {"商品编号", "商品分仓"}, false},
        {"member_gift", {"分类码", "分类名称"}, false},
    };
    // Each listed index must exist with exactly these columns in this order and this uniqueness.
    for (const auto& c : cases) EXPECT_TRUE(has_index(c.table, c.columns, c.unique)) << c.table;
    // A line table never holds a unique document number.
    for (const auto& t : db::schema_tables())
        if (t.name.find("明细") != std::string::npos || t.name.find("_grd") != std::string::npos) {
            // Tables whose names contain 明细 or _grd count as line tables here, and none of their
            // indexes may be unique.
            for (const auto& ix : t.indexes) EXPECT_FALSE(ix.unique) << t.name;
        }
}

TEST(SchemaRendering, WritesEachEngineItsOwnForm) {
    struct Case {
        Engine engine;
        const char* id;
        const char* slash_column;
        const char* datetime;
        const char* table_tail;
    };
    const Case cases[] = {
        {Engine::SQLite, "[ID] INTEGER PRIMARY KEY AUTOINCREMENT", "[单价/kg] DECIMAL(18,3)", "[提醒时间] DATETIME",
         ")"},
        {Engine::MySQL, "`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY", "`单价/kg` DECIMAL(18,3)",
         "`提醒时间` DATETIME", ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin"},
        {Engine::PostgreSQL, "\"ID\" INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY", "\"单价/kg\" DECIMAL(18,3)",
         "\"提醒时间\" TIMESTAMP", ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::db::engine_name(c.engine));
        auto statements = db::render_schema(c.engine);
        int tables = 0, unique_indexes = 0;
        bool slash = false, datetime = false;
        for (const auto& s : statements) {
            // rfind(prefix, 0) == 0 tests whether the statement starts with the prefix.
            if (s.rfind("CREATE TABLE", 0) == 0) {
                ++tables;
                EXPECT_NE(s.find(c.id), std::string::npos) << s;
                // Compares the statement's last strlen(tail) characters with the engine's table
                // tail. For example, SQLite must end in ")" and MySQL in the InnoDB and
                // utf8mb4_bin clause.
                EXPECT_EQ(s.compare(s.size() - std::strlen(c.table_tail), std::string::npos, c.table_tail), 0) << s;
                slash = slash || s.find(c.slash_column) != std::string::npos;
                datetime = datetime || s.find(c.datetime) != std::string::npos;
            } else {
                // Any statement that does not create a table must still start with CREATE; only
                // those starting with CREATE UNIQUE INDEX are counted as unique.
                EXPECT_EQ(s.rfind("CREATE ", 0), 0u) << s;
                if (s.rfind("CREATE UNIQUE INDEX", 0) == 0) ++unique_indexes;
            }
            // Only SQLite output may keep bracketed names. For MySQL and PostgreSQL, every bracket
            // must have been rendered into the engine's own quoting.
            if (c.engine != Engine::SQLite) {
                EXPECT_EQ(s.find('['), std::string::npos) << s;
            }
        }
        EXPECT_EQ(tables, 86);
        EXPECT_EQ(unique_indexes, 28); // 18 document numbers, 10 other keys
        EXPECT_TRUE(slash);
        EXPECT_TRUE(datetime);
    }
    // Engines without a rendering get an empty list of statements rather than a partial schema.
    EXPECT_TRUE(db::render_schema(Engine::SQLServer).empty());
    EXPECT_TRUE(db::render_schema(Engine::Unknown).empty());
}

TEST(SchemaRendering, TextColumnsDefaultToEmptyAndOthersStayNullable) {
    for (Engine engine : {Engine::SQLite, Engine::MySQL, Engine::PostgreSQL}) {
        SCOPED_TRACE(platform::db::engine_name(engine));
        auto statements = db::render_schema(engine);
        std::string member;
        // The member table is taken as the CREATE TABLE statement that names both 会员积分 and 会员密码;
        // if several did, the last one would be kept.
        for (const auto& s : statements)
            if (s.find("会员积分") != std::string::npos && s.rfind("CREATE TABLE", 0) == 0 &&
                s.find("会员密码") != std::string::npos)
                member = s;
        ASSERT_FALSE(member.empty());
        EXPECT_NE(member.find("会员名称"), std::string::npos);
        // Returns the text from the column's name up to the next comma, which is roughly that
        // column's definition.
        auto after = [&](const std::string& name) {
            auto at = member.find(name);
            auto end = member.find(',', at);
            return member.substr(at, end - at);
        };
        // A text column is rendered NOT NULL DEFAULT ''. Date, decimal and integer columns carry
        // no NOT NULL, so they stay nullable.
        EXPECT_NE(after("会员名称").find("VARCHAR(100) NOT NULL DEFAULT ''"), std::string::npos);
        EXPECT_EQ(after("截止日期").find("NOT NULL"), std::string::npos);
        EXPECT_EQ(after("会员积分").find("NOT NULL"), std::string::npos);
        EXPECT_EQ(after("消费次数").find("NOT NULL"), std::string::npos);
    }
}

TEST(SchemaRendering, IndexNamesAreUniqueAndFitPostgreSQL) {
    std::set<std::string> names;
    for (const auto& s : db::render_schema(Engine::PostgreSQL)) {
        if (s.rfind("CREATE TABLE", 0) == 0) continue;
        // The index name is taken as the first double-quoted identifier in the statement.
        auto open = s.find('"');
        auto close = s.find('"', open + 1);
        std::string name = s.substr(open + 1, close - open - 1);
        // PostgreSQL's default identifier limit is 63 bytes. size() counts bytes, so each Chinese
        // character in UTF-8 uses three of them.
        EXPECT_LE(name.size(), 63u) << name;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    // More than 60 distinct index names must have been seen, so the loop cannot pass by finding no
    // index statements.
    EXPECT_GT(names.size(), 60u);
}

} // namespace
