#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/posting.h"
#include "common/messages.h"
#include "common/number_retry.h"
#include "common/numbering.h"
#include "platform/ui/core/clock.h"
#include "tests/support/at_once.h"
#include "tests/support/env_setting.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using common::DateTime;
using common::NumberRetry;
using platform::db::Database;
using platform::db::Engine;

const char* const form = "销售订货";

class NumberingTest : public testsupport::ProgramTest {
protected:
    testsupport::TestDatabase test_db;
    Database& db = test_db.db();
    testsupport::EnvSetting home{"RETAIL_HOME"};

    void SetUp() override {
        home.set(test_db.folder());
        std::filesystem::create_directories(test_db.folder() + "/lib");
        const std::string id = testsupport::id_column_declaration(db.engine());
        run("CREATE TABLE setup_biaodan (" + id +
            ", [表单名称] VARCHAR(40), [库] VARCHAR(60), [表] VARCHAR(60), [索引] VARCHAR(40),"
            " [码头] VARCHAR(10), [年] VARCHAR(10), [月] VARCHAR(10), [日] VARCHAR(10),"
            " [流水位数] INTEGER, [流水] INTEGER, [当前获取帐号] VARCHAR(40), [获取时间] VARCHAR(30))");
        run("CREATE UNIQUE INDEX ux_setup_biaodan ON setup_biaodan ([表单名称])");
        run("CREATE TABLE setup_biaodan_z (" + id + ", [业务名称] VARCHAR(40), [分组号] VARCHAR(20), [流水] INTEGER)");
        run("CREATE UNIQUE INDEX ux_setup_biaodan_z ON setup_biaodan_z ([业务名称],[分组号])");
        run("CREATE TABLE setup_biaodan_z_js (" + id +
            ", [角色策略] VARCHAR(40), [业务名称] VARCHAR(40), [分组号] VARCHAR(20))");
        run("CREATE TABLE system_password (" + id +
            ", [登陆名] VARCHAR(40), [密码] VARCHAR(255), [角色策略] VARCHAR(40), [编号] VARCHAR(40),"
            " [帐号状态] VARCHAR(20))");
        run("CREATE UNIQUE INDEX ux_system_password ON system_password ([登陆名])");
        sign_in("clerk1", "收银员");
    }

    void run(const std::string& statement) {
        ASSERT_TRUE(db.execute(statement)) << statement << ": " << db.last_error();
    }
    std::string lit(const std::string& value) { return db.literal(value); }

    // Writes lib/userinfo.dat for the login and gives the account its role.
    void sign_in(const std::string& login, const std::string& role) {
        common::UserInfoRecord user;
        user.store_name = "本店";
        user.login_name = login;
        user.role = role;
        ASSERT_TRUE(common::write_current_user(test_db.folder() + "/lib/userinfo.dat", user));
        run("delete from system_password where [登陆名]=" + lit(login));
        run("insert into system_password ([登陆名],[角色策略],[帐号状态]) values (" + lit(login) + "," + lit(role) +
            ",'正常')");
    }

    // A form row; a serial of nullopt stays NULL.
    void add_form(const std::string& name, const std::string& prefix, bool dates, int digits,
                  std::optional<long long> serial) {
        const std::string y = dates ? "'Y'" : "''";
        run("insert into setup_biaodan ([表单名称],[码头],[年],[月],[日],[流水位数],[流水]) values (" + lit(name) +
            "," + lit(prefix) + "," + y + "," + y + "," + y + "," + std::to_string(digits) + "," +
            (serial ? std::to_string(*serial) : "NULL") + ")");
    }
    void add_role_group(const std::string& role, const std::string& business, const std::string& group) {
        run("insert into setup_biaodan_z_js ([角色策略],[业务名称],[分组号]) values (" + lit(role) + "," +
            lit(business) + "," + lit(group) + ")");
    }
    void add_group_serial(const std::string& business, const std::string& group, std::optional<long long> serial) {
        run("insert into setup_biaodan_z ([业务名称],[分组号],[流水]) values (" + lit(business) + "," + lit(group) +
            "," + (serial ? std::to_string(*serial) : "NULL") + ")");
    }

    // 乙单 from serial 7, 甲单 with an empty serial, 丙单 numbered by the
    // cashier role's group G1 from 5.
    void add_three_forms() {
        add_form("乙单", "YD", false, 4, 7);
        add_form("甲单", "JD", false, 4, std::nullopt);
        add_form("丙单", "BD", false, 4, 30);
        add_role_group("收银员", "丙单", "G1");
        add_group_serial("丙单", "G1", 5);
    }

    std::string form_column(const std::string& name, const std::string& column) {
        auto rows = db.query("select [" + column + "] from setup_biaodan where [表单名称]=" + lit(name));
        rows.first();
        return rows.text(1);
    }
    // The group row's serial, or "missing".
    std::string group_serial(const std::string& business, const std::string& group) {
        auto rows = db.query("select [流水] from setup_biaodan_z where [业务名称]=" + lit(business) +
                             " and [分组号]=" + lit(group));
        if (!rows.first()) return "missing";
        return rows.text(1);
    }
    void set_lock_stamp(const std::string& name, const std::string& stamp) {
        run("update setup_biaodan set [获取时间]=" + lit(stamp) + " where [表单名称]=" + lit(name));
    }
    // Two machines, each on a connection of its own, each calling `take`
    // `times` times at the same moment, both seen waiting for the rows
    // `held` reads before either gets them. `take(own, machine, taken)` adds
    // what one call took and says whether it went through. Hands back the
    // values both machines took, each once, and the calls that did not go
    // through.
    struct TakenAtOnce {
        std::set<std::string> distinct;
        int failures = 0;
        std::string overlap_failure;
    };
    template <class Take> TakenAtOnce two_machines_at_once(const std::string& held, int times, Take take) {
        std::vector<std::string> taken[2];
        int failures[2] = {times, times};
        const testsupport::Overlap overlap =
            testsupport::run_overlapping(test_db.connection_text(), held, 2, [&](int m) {
                return testsupport::AtOnce{{}, [&, m](Database& own) {
                                               failures[m] = 0;
                                               for (int i = 0; i < times; ++i)
                                                   if (!take(own, m, taken[m])) ++failures[m];
                                           }};
            });
        TakenAtOnce result;
        result.distinct.insert(taken[0].begin(), taken[0].end());
        result.distinct.insert(taken[1].begin(), taken[1].end());
        result.failures = failures[0] + failures[1];
        result.overlap_failure = overlap.failure;
        return result;
    }

    std::string server_time_text(long long shift_seconds = 0) {
        const auto now = common::query_server_time(db);
        EXPECT_TRUE(now.has_value());
        return now ? common::datetime_text(common::add_seconds(*now, shift_seconds)) : std::string();
    }
};

std::string yymmdd(const DateTime& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", d.year % 100, d.month, d.day);
    return text;
}

// ---- composition from the form row and the role's group ---------------------

TEST_F(NumberingTest, NumberFollowsTheFormRowAndTheRoleGroup) {
    struct Case {
        const char* what;
        std::string login, role;
        std::optional<std::string> role_group; // setup_biaodan_z_js row for the role
        std::optional<long long> group_serial; // setup_biaodan_z row under the group without "."
        int digits;
        long long serial;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"role without group", "clerk1", "收银员", std::nullopt, std::nullopt, 6, 42, "XS000042"},
        {"group A1", "clerk1", "收银员", "A1", 7, 6, 42, "A1.XS000007"},
        {"group stored with its point", "clerk1", "收银员", "A1.", 7, 6, 42, "A1.XS000007"},
        {"group \".\" is none", "clerk1", "收银员", ".", std::nullopt, 6, 42, "XS000042"},
        {"管理员 never has a group", "boss", "管理员", "A1", 7, 6, 42, "XS000042"},
        {"built-in account is 管理员", "VARENTIS", "", std::nullopt, 7, 6, 42, "XS000042"},
        {"group without its serial row starts at 1", "clerk1", "收银员", "B2", std::nullopt, 6, 42, "B2.XS000001"},
        {"serial longer than its width", "clerk1", "收银员", std::nullopt, std::nullopt, 2, 123, "XS123"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "表单" + std::to_string(++n);
        sign_in(c.login, c.role);
        add_form(name, "XS", false, c.digits, c.serial);
        if (c.role_group) {
            add_role_group(c.role.empty() ? "管理员" : c.role, name, *c.role_group);
            std::string code = *c.role_group;
            if (!code.empty() && code.back() == '.') code.pop_back();
            if (c.group_serial) add_group_serial(name, code, *c.group_serial);
        } else if (c.group_serial) {
            add_role_group("管理员", name, "A1");
            add_group_serial(name, "A1", *c.group_serial);
        }
        EXPECT_EQ(common::next_document_number(db, name), c.expected);
        // A preview reserves nothing.
        EXPECT_EQ(common::next_document_number(db, name), c.expected);
        EXPECT_EQ(form_column(name, "流水"), std::to_string(c.serial));
    }
}

TEST_F(NumberingTest, DateFlagsTakeTheLocalDate) {
    add_form(form, "XS", true, 6, 42);
    const DateTime before = common::now_local();
    const std::string number = common::next_document_number(db, form);
    const DateTime after = common::now_local();
    EXPECT_TRUE(number == "XS" + yymmdd(before) + "000042" || number == "XS" + yymmdd(after) + "000042") << number;
}

TEST_F(NumberingTest, RoleGroupNumberTakesTheGivenRoleOrTheCurrentOne) {
    add_role_group("收银员", form, "A1.");
    add_role_group("店长", form, "C3");
    add_role_group("管理员", form, "Z9");
    EXPECT_EQ(common::role_group_number(db, form), "A1.");
    EXPECT_EQ(common::role_group_number(db, form, std::string()), "A1.");
    EXPECT_EQ(common::role_group_number(db, form, std::string("店长")), "C3");
    EXPECT_EQ(common::role_group_number(db, form, std::string("管理员")), "");
    EXPECT_EQ(common::role_group_number(db, form, std::string("无此角色")), "");
    EXPECT_EQ(common::role_group_number(db, "其它表单"), "");
    // A quote in a role is a value, not part of the statement.
    EXPECT_EQ(common::role_group_number(db, form, std::string("x' or '1'='1")), "");
}

TEST_F(NumberingTest, FormWithoutItsRowGetsNoNumber) {
    EXPECT_EQ(common::next_document_number(db, "无此表单"), "");
    EXPECT_EQ(common::advance_document_serial(db, "无此表单"), std::nullopt);
    EXPECT_EQ(common::reserve_document_number(db, "无此表单"), std::nullopt);
    EXPECT_FALSE(db.in_transaction());
}

// ---- advancing and reserving ------------------------------------------------------

TEST_F(NumberingTest, AdvanceReservesTheSerialAndStoresTheNext) {
    add_form("空流水", "XS", false, 6, std::nullopt);
    EXPECT_EQ(common::advance_document_serial(db, "空流水"), 0);
    EXPECT_EQ(form_column("空流水", "流水"), "1");

    add_form(form, "XS", false, 6, 42);
    EXPECT_EQ(common::advance_document_serial(db, form), 42);
    EXPECT_EQ(common::advance_document_serial(db, form), 43);
    EXPECT_EQ(form_column(form, "流水"), "44");
    EXPECT_FALSE(db.in_transaction());
}

TEST_F(NumberingTest, AdvanceMovesTheGroupSerialOnly) {
    add_form(form, "XS", false, 6, 42);
    add_role_group("收银员", form, "A1.");
    add_group_serial(form, "A1", 7);
    EXPECT_EQ(common::advance_document_serial(db, form), 7);
    EXPECT_EQ(group_serial(form, "A1"), "8");
    EXPECT_EQ(form_column(form, "流水"), "42");
    EXPECT_EQ(common::next_document_number(db, form), "A1.XS000008");
}

TEST_F(NumberingTest, GroupWithoutItsRowGetsOneOnTheFirstAdvance) {
    add_form(form, "XS", false, 6, 42);
    add_role_group("收银员", form, "B2");
    EXPECT_EQ(group_serial(form, "B2"), "missing");
    EXPECT_EQ(common::reserve_document_number(db, form), "B2.XS000001");
    EXPECT_EQ(group_serial(form, "B2"), "2");
    EXPECT_EQ(common::reserve_document_number(db, form), "B2.XS000002");
    EXPECT_EQ(common::next_document_number(db, form), "B2.XS000003");
    EXPECT_EQ(form_column(form, "流水"), "42");
}

TEST_F(NumberingTest, AdvanceInsideTheCallersTransactionBelongsToIt) {
    add_form(form, "XS", false, 6, 42);

    ASSERT_TRUE(db.begin());
    EXPECT_EQ(common::advance_document_serial(db, form), 42);
    EXPECT_TRUE(db.in_transaction());
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(form_column(form, "流水"), "42");

    ASSERT_TRUE(db.begin());
    EXPECT_EQ(common::reserve_document_number(db, form), "XS000042");
    EXPECT_TRUE(db.in_transaction());
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(form_column(form, "流水"), "43");
}

TEST_F(NumberingTest, SeveralFormsReservedTogetherEachTakeTheirOwnSerial) {
    // Asked out of the order of their names; one of them numbered by its
    // role's group, one with an empty serial, one without its row.
    add_three_forms();
    const std::vector<std::string> forms = {"乙单", "甲单", "丙单"};

    ASSERT_TRUE(db.begin());
    const std::vector<common::NumberReservation> reserved = common::reserve_document_numbers_once(db, forms);
    ASSERT_TRUE(db.commit());
    ASSERT_EQ(reserved.size(), 3u);
    EXPECT_EQ(reserved[0].number, "YD0007");
    EXPECT_EQ(reserved[1].number, "JD0000");
    EXPECT_EQ(reserved[2].number, "G1.BD0005");
    EXPECT_EQ(form_column("乙单", "流水"), "8");
    EXPECT_EQ(form_column("甲单", "流水"), "1");
    EXPECT_EQ(form_column("丙单", "流水"), "30");
    EXPECT_EQ(group_serial("丙单", "G1"), "6");

    // Rolled back with the caller's transaction.
    ASSERT_TRUE(db.begin());
    EXPECT_EQ(common::reserve_document_numbers_once(db, forms)[0].number, "YD0008");
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(form_column("乙单", "流水"), "8");

    // Outside a transaction each is reserved (and kept) on its own; a form
    // without its row gets no number and the others still theirs.
    const std::vector<common::NumberReservation> apart =
        common::reserve_document_numbers_once(db, {"乙单", "丁单", "甲单"});
    EXPECT_EQ(apart[0].number, "YD0008");
    EXPECT_FALSE(apart[1].number);
    EXPECT_EQ(apart[2].number, "JD0001");
    EXPECT_EQ(form_column("甲单", "流水"), "2");
}

// A posting that writes several documents of one form (a sale's gift
// issues, one per earning line) asks for that form again: it gets the next
// numbers, and a form of its own serial costs no statement more.
TEST_F(NumberingTest, AFormAskedAgainTakesTheNextNumbersInTheSameStatements) {
    add_three_forms();
    const auto numbers_of = [](const std::vector<common::NumberReservation>& reserved) {
        std::vector<std::string> numbers;
        for (const common::NumberReservation& r : reserved) numbers.push_back(r.number.value_or("none"));
        return numbers;
    };

    ASSERT_TRUE(db.begin());
    // The first reservation of the session reads the forms' rules it keeps.
    EXPECT_EQ(numbers_of(common::reserve_document_numbers_once(db, {"乙单", "甲单"})),
              (std::vector<std::string>{"YD0007", "JD0000"}));
    long long before = db.statement_count();
    EXPECT_EQ(numbers_of(common::reserve_document_numbers_once(db, {"乙单", "甲单"})),
              (std::vector<std::string>{"YD0008", "JD0001"}));
    const long long once = db.statement_count() - before;
    before = db.statement_count();
    EXPECT_EQ(numbers_of(common::reserve_document_numbers_once(db, {"乙单", "甲单", "乙单", "乙单", "甲单"})),
              (std::vector<std::string>{"YD0009", "JD0002", "YD0010", "YD0011", "JD0003"}));
    EXPECT_EQ(db.statement_count() - before, once);
    // A form numbered by its role's group advances its group's row once per
    // number, in the order asked.
    EXPECT_EQ(numbers_of(common::reserve_document_numbers_once(db, {"丙单", "乙单", "丙单"})),
              (std::vector<std::string>{"G1.BD0005", "YD0012", "G1.BD0006"}));
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(form_column("乙单", "流水"), "13");
    EXPECT_EQ(form_column("甲单", "流水"), "4");
    EXPECT_EQ(form_column("丙单", "流水"), "30");
    EXPECT_EQ(group_serial("丙单", "G1"), "7");
}

TEST_F(NumberingTest, ReserveHandsBackTheNumberItReserved) {
    add_form(form, "XS", false, 6, 42);
    EXPECT_EQ(common::next_document_number(db, form), "XS000042");
    EXPECT_EQ(common::reserve_document_number(db, form), "XS000042");
    EXPECT_EQ(common::reserve_document_number(db, form), "XS000043");
    EXPECT_EQ(common::next_document_number(db, form), "XS000044");
}

TEST_F(NumberingTest, TwoMachinesReservingAtOnceNeverGetTheSameNumber) {
    struct Case {
        const char* what;
        std::optional<std::string> group;
        std::optional<long long> group_serial;
        std::string serial_group; // where the advanced serial lives ("" = the form row)
        long long first;
    };
    const std::vector<Case> cases = {
        {"form serial", std::nullopt, std::nullopt, "", 42},
        {"group serial", "A1", 7, "A1", 7},
        {"group row created by the first advance", "B2", std::nullopt, "B2", 1},
    };
    constexpr int per_machine = 200;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "并发" + std::to_string(++n);
        add_form(name, "XS", false, 6, 42);
        if (c.group) add_role_group("收银员", name, *c.group);
        if (c.group_serial) add_group_serial(name, *c.group, *c.group_serial);

        // Both machines wait on the serial's row before either gets it; the
        // group's row the first advance makes cannot be held before it
        // exists: those machines are only released together.
        const std::string held = c.group_serial ? "select * from setup_biaodan_z where [业务名称]=" + lit(name)
                                 : c.group      ? std::string()
                                                : "select * from setup_biaodan where [表单名称]=" + lit(name);
        std::vector<std::string> numbers[2];
        int failures[2] = {0, 0};
        const auto machine = [&](int m) {
            return testsupport::AtOnce{{}, [&, m](Database& own) {
                                           for (int i = 0; i < per_machine; ++i) {
                                               const auto number = common::reserve_document_number(own, name);
                                               if (number) numbers[m].push_back(*number);
                                               else ++failures[m];
                                           }
                                       }};
        };
        if (held.empty()) {
            ASSERT_EQ(testsupport::run_at_once(test_db.connection_text(), 2, machine), 2);
        } else {
            const testsupport::Overlap overlap =
                testsupport::run_overlapping(test_db.connection_text(), held, 2, machine);
            ASSERT_EQ(overlap.failure, "");
            ASSERT_EQ(overlap.opened, 2);
        }
        EXPECT_EQ(failures[0] + failures[1], 0);
        std::set<std::string> distinct(numbers[0].begin(), numbers[0].end());
        distinct.insert(numbers[1].begin(), numbers[1].end());
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(2 * per_machine));
        const std::string prefix = c.group ? *c.group + ".XS" : "XS";
        char expected_first[32], expected_last[32];
        std::snprintf(expected_first, sizeof expected_first, "%s%06lld", prefix.c_str(), c.first);
        std::snprintf(expected_last, sizeof expected_last, "%s%06lld", prefix.c_str(), c.first + 2 * per_machine - 1);
        EXPECT_EQ(*distinct.begin(), expected_first);
        EXPECT_EQ(*distinct.rbegin(), expected_last);
        const std::string stored =
            c.serial_group.empty() ? form_column(name, "流水") : group_serial(name, c.serial_group);
        EXPECT_EQ(stored, std::to_string(c.first + 2 * per_machine));
    }
}

// ---- per-group serials of the sales documents ----------------------------------

TEST_F(NumberingTest, NextGroupSerialAddsOneToTheGroupRow) {
    add_group_serial(form, "A1", std::nullopt);
    add_group_serial(form, "C3", 5);
    EXPECT_EQ(common::read_group_serial(db, form, "A1"), "");
    common::next_group_serial(db, form, "A1");
    EXPECT_EQ(common::read_group_serial(db, form, "A1"), "1");
    common::next_group_serial(db, form, "C3");
    common::next_group_serial(db, form, "C3");
    EXPECT_EQ(common::read_group_serial(db, form, "C3"), "7");
    EXPECT_EQ(common::read_group_serial(db, form, "A1"), "1");
    // No row: nothing to advance, nothing created.
    common::next_group_serial(db, form, "X9");
    EXPECT_EQ(common::read_group_serial(db, form, "X9"), "");
    EXPECT_EQ(group_serial(form, "X9"), "missing");
}

TEST_F(NumberingTest, GroupSerialsAdvancedTogetherEachGetTheirOwn) {
    add_group_serial("乙单", "A1", 5);
    add_group_serial("甲单", "A1", std::nullopt);
    const std::vector<std::pair<std::string, std::string>> pairs = {{"乙单", "A1"}, {"甲单", "A1"}, {"乙单", "X9"}};

    // Asked out of the order of their names; a pair without its row gets
    // nothing and no row is made for it.
    ASSERT_TRUE(db.begin());
    const common::GroupSerials inside = common::advance_group_serials(db, pairs);
    ASSERT_TRUE(db.commit());
    ASSERT_TRUE(inside.serials);
    EXPECT_EQ(*inside.serials, (std::vector<std::string>{"6", "1", ""}));
    EXPECT_EQ(group_serial("乙单", "A1"), "6");
    EXPECT_EQ(group_serial("甲单", "A1"), "1");
    EXPECT_EQ(group_serial("乙单", "X9"), "missing");

    // Given back with the caller's rollback; outside a transaction each is
    // advanced on its own, and a pair asked twice twice.
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(common::advance_group_serials(db, pairs).serials);
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(group_serial("乙单", "A1"), "6");
    const common::GroupSerials apart = common::advance_group_serials(db, {{"乙单", "A1"}, {"乙单", "A1"}});
    ASSERT_TRUE(apart.serials);
    EXPECT_EQ(*apart.serials, (std::vector<std::string>{"7", "8"}));
}

TEST_F(NumberingTest, TwoMachinesAdvancingGroupSerialsAtOnceNeverShareOne) {
    add_group_serial("乙单", "A1", 1);
    add_group_serial("甲单", "A1", 1);
    constexpr int per_machine = 100;
    const TakenAtOnce at_once = two_machines_at_once(
        "select * from setup_biaodan_z where [分组号]=" + lit("A1"), per_machine,
        [](Database& own, int m, std::vector<std::string>& taken) {
            // The two machines ask for the pairs in opposite orders.
            const std::vector<std::pair<std::string, std::string>> pairs =
                m == 0 ? std::vector<std::pair<std::string, std::string>>{{"乙单", "A1"}, {"甲单", "A1"}}
                       : std::vector<std::pair<std::string, std::string>>{{"甲单", "A1"}, {"乙单", "A1"}};
            if (!own.begin()) return false;
            const common::GroupSerials serials = common::advance_group_serials(own, pairs);
            if (!serials.serials || !own.commit()) {
                own.rollback();
                return false;
            }
            for (std::size_t p = 0; p < pairs.size(); ++p) taken.push_back(pairs[p].first + (*serials.serials)[p]);
            return true;
        });
    ASSERT_EQ(at_once.overlap_failure, "");
    EXPECT_EQ(at_once.failures, 0);
    EXPECT_EQ(at_once.distinct.size(), static_cast<std::size_t>(4 * per_machine));
    EXPECT_EQ(group_serial("乙单", "A1"), std::to_string(1 + 2 * per_machine));
    EXPECT_EQ(group_serial("甲单", "A1"), std::to_string(1 + 2 * per_machine));
}

// A reservation reads whether the group serial rows it asks for are in use
// before it locks anything, and locks and advances them only then: a shop
// without group serials never locks setup_biaodan_z.
TEST_F(NumberingTest, ReservationLocksGroupSerialRowsOnlyWhereTheyAreInUse) {
    add_form("乙单", "YD", false, 4, 7);
    add_form("甲单", "JD", false, 4, 1);
    const std::vector<std::pair<std::string, std::string>> pairs = {{"乙单", ""}, {"甲单", ""}};
    const auto z_statements = [](const platform::db::StatementCapture& capture) {
        int count = 0;
        for (const std::string& statement : capture.statements())
            if (statement.find("setup_biaodan_z") != std::string::npos) ++count;
        return count;
    };

    EXPECT_FALSE(common::group_serials_in_use(db, {"乙单"}, {}));
    EXPECT_FALSE(common::group_serials_in_use(db, {"乙单", "甲单"}, pairs));
    {
        platform::db::StatementCapture capture;
        const common::ReservedNumbers reserved = common::reserve_numbers_apart(db, {"乙单", "甲单"}, pairs);
        ASSERT_TRUE(reserved.ok);
        EXPECT_EQ(reserved.numbers.at("乙单"), "YD0007");
        EXPECT_EQ(reserved.numbers.at("甲单"), "JD0001");
        EXPECT_EQ(reserved.group_serials.at("乙单"), "");
        EXPECT_EQ(reserved.group_serials.at("甲单"), "");
        EXPECT_EQ(z_statements(capture), 1); // the one read without a lock
    }

    // A pair's row in use: advanced as before, and the pair without its row
    // still gets nothing.
    add_group_serial("乙单", "", 4);
    EXPECT_TRUE(common::group_serials_in_use(db, {"乙单", "甲单"}, pairs));
    const common::ReservedNumbers reserved = common::reserve_numbers_apart(db, {"乙单", "甲单"}, pairs);
    ASSERT_TRUE(reserved.ok);
    EXPECT_EQ(reserved.numbers.at("乙单"), "YD0008");
    EXPECT_EQ(reserved.group_serials.at("乙单"), "5");
    EXPECT_EQ(reserved.group_serials.at("甲单"), "");
    EXPECT_EQ(group_serial("乙单", ""), "5");

    // A form numbered by the role's group may create its group's row in the
    // same reservation: its group serials are locked whatever the read finds.
    add_form("丁单", "DD", false, 4, 1);
    add_role_group("收银员", "丁单", "G1");
    EXPECT_TRUE(common::group_serials_in_use(db, {"丁单"}, {{"丙单", "Q"}}));
}

// Two machines reserving the numbers and group serials of a sale at once,
// as tills do before each pay: every number and serial is taken once.
TEST_F(NumberingTest, TwoMachinesReservingSalesNumbersAtOnceNeverShareOne) {
    add_form("乙单", "YD", false, 6, 1);
    add_form("甲单", "JD", false, 6, std::nullopt);
    add_group_serial("乙单", "A1", 1);
    constexpr int per_machine = 100;
    const TakenAtOnce at_once = two_machines_at_once(
        "select * from setup_biaodan where [表单名称] in (" + lit("乙单") + "," + lit("甲单") + ")", per_machine,
        [](Database& own, int m, std::vector<std::string>& taken) {
            // The two machines ask for the forms in opposite orders.
            // 甲单 asked twice, as a sale asks for each of its gift issues.
            const std::vector<std::string> forms = m == 0 ? std::vector<std::string>{"乙单", "甲单", "甲单"}
                                                          : std::vector<std::string>{"甲单", "乙单", "甲单"};
            const common::ReservedNumbers reserved = common::reserve_numbers_apart(own, forms, {{"乙单", "A1"}});
            if (!reserved.ok) return false;
            for (const std::string& number : reserved.in_order) taken.push_back(number);
            taken.push_back("A1-" + reserved.group_serials.at("乙单"));
            return true;
        });
    ASSERT_EQ(at_once.overlap_failure, "");
    EXPECT_EQ(at_once.failures, 0);
    EXPECT_EQ(at_once.distinct.size(), static_cast<std::size_t>(8 * per_machine));
    EXPECT_EQ(form_column("乙单", "流水"), std::to_string(1 + 2 * per_machine));
    EXPECT_EQ(form_column("甲单", "流水"), std::to_string(4 * per_machine));
    EXPECT_EQ(group_serial("乙单", "A1"), std::to_string(1 + 2 * per_machine));
}

// Two machines take the first number of a group that has no serial row yet:
// both find no row, and the second one's insert of it comes after the first
// one's, which meanwhile made the row and committed its number. Both get a
// number, one after the other. The second machine is held in its insert (a
// trigger, for its session only, that waits for a lock the test holds) while
// the first one reserves, and let go once the first one has its number.
TEST_F(NumberingTest, TwoMachinesTakingTheFirstNumberOfANewGroupBothGetOne) {
    if (db.engine() == Engine::SQLite) GTEST_SKIP() << "SQLite has one writer at a time: no race";
    add_form(form, "XS", false, 6, 42);
    add_role_group("收银员", form, "N1");
    const bool postgresql = db.engine() == Engine::PostgreSQL;
    // The gate: an advisory lock of this database (PostgreSQL's are per
    // database; MariaDB's are the server's, so its name holds the database's).
    // The trigger gives up on it after a minute, so that a first machine
    // that waited for the second could not hang the test.
    if (postgresql) {
        run("CREATE FUNCTION hold_group_row() RETURNS trigger SET lock_timeout = '60s' AS $$ BEGIN"
            " IF current_setting('retail.hold_group_row', true) = 'on' THEN"
            " PERFORM pg_advisory_lock(4242); PERFORM pg_advisory_unlock(4242); END IF;"
            " RETURN NEW; END $$ LANGUAGE plpgsql");
        run("CREATE TRIGGER hold_group_row BEFORE INSERT ON setup_biaodan_z FOR EACH ROW EXECUTE FUNCTION "
            "hold_group_row()");
    } else {
        run("CREATE TRIGGER hold_group_row BEFORE INSERT ON setup_biaodan_z FOR EACH ROW BEGIN"
            " IF @hold_group_row = 1 THEN DO GET_LOCK(CONCAT('hold_group_row.', DATABASE()), 60);"
            " DO RELEASE_LOCK(CONCAT('hold_group_row.', DATABASE())); END IF; END");
    }
    Database gate;
    ASSERT_TRUE(gate.open(test_db.connection_text())) << gate.last_error();
    const auto gate_statement = [&](bool close) {
        if (postgresql) return std::string(close ? "select pg_advisory_lock(4242)" : "select pg_advisory_unlock(4242)");
        return std::string(close ? "select GET_LOCK(CONCAT('hold_group_row.', DATABASE()), 0)"
                                 : "select RELEASE_LOCK(CONCAT('hold_group_row.', DATABASE()))");
    };
    ASSERT_EQ(gate.query(gate_statement(true)).text(1), postgresql ? "" : "1") << gate.last_error();
    // Whether another connection of this database waits for the gate in
    // its insert of a group row (MariaDB names the trigger's statement, not
    // the insert).
    const std::string held_insert =
        postgresql ? "select count(*) from pg_stat_activity where datname = current_database() and pid <> "
                     "pg_backend_pid() and state = 'active' and wait_event_type = 'Lock' and query like "
                     "'insert into %setup_biaodan_z%'"
                   : "select count(*) from information_schema.processlist where db = database() and id <> "
                     "connection_id() and state = 'User lock'";

    Database second;
    ASSERT_TRUE(second.open(test_db.connection_text())) << second.last_error();
    ASSERT_TRUE(second.execute(postgresql ? "set retail.hold_group_row = 'on'" : "set @hold_group_row = 1"))
        << second.last_error();
    common::ReservedNumbers second_took;
    std::thread second_machine([&] { second_took = common::reserve_numbers_apart(second, {form}, {}); });
    bool held = false;
    for (int look = 0; look < 500 && !held; ++look) {
        held = db.query(held_insert).number(1) > 0;
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(held) << "the second machine never reached its insert";
    const common::ReservedNumbers first_took = common::reserve_numbers_apart(db, {form}, {});
    EXPECT_TRUE(gate.query(gate_statement(false)).is_open()) << gate.last_error();
    second_machine.join();

    ASSERT_TRUE(first_took.ok);
    EXPECT_EQ(first_took.numbers.at(form), "N1.XS000001");
    ASSERT_TRUE(second_took.ok);
    EXPECT_EQ(second_took.numbers.at(form), "N1.XS000002");
    EXPECT_EQ(group_serial(form, "N1"), "3");
}

// ---- server time ----------------------------------------------------------------

TEST_F(NumberingTest, ServerTimeReadsOnEveryEngine) {
    const auto now = common::query_server_time(db);
    ASSERT_TRUE(now.has_value());
    EXPECT_GT(now->year, 2000);
    if (db.engine() == Engine::MySQL) {
        EXPECT_TRUE(common::query_server_time(db, 0).has_value());
        const auto today = common::query_server_time(db, 1);
        ASSERT_TRUE(today.has_value());
        EXPECT_EQ(today->hour + today->minute + today->second, 0);
        const auto time_of_day = common::query_server_time(db, 2);
        ASSERT_TRUE(time_of_day.has_value());
        EXPECT_EQ(time_of_day->year, 1000);
        EXPECT_TRUE(common::query_server_time(db, 3).has_value());
    } else if (db.engine() == Engine::PostgreSQL) {
        // now() is PostgreSQL's too; MySQL's other clock functions are not.
        EXPECT_TRUE(common::query_server_time(db, 0).has_value());
        for (int kind : {1, 2, 3}) EXPECT_EQ(common::query_server_time(db, kind), std::nullopt) << kind;
    } else {
        // A statement the engine does not know reads no time, not a made-up one.
        EXPECT_EQ(common::query_server_time(db, 0), std::nullopt);
    }
    Database closed;
    EXPECT_EQ(common::query_server_time(closed), std::nullopt);
}

// ---- the soft lock ------------------------------------------------------------------

TEST_F(NumberingTest, LockedRequestStampsTheFormRowWithTheServerTime) {
    add_form(form, "XS", false, 6, 42);
    int windows = 0;
    common::set_number_wait_window([&](Database&, const std::string&) {
        ++windows;
        return std::string();
    });
    // The request pauses a moment first, on the program's clock.
    platform::ui::ManualClock clock;
    const platform::ui::ClockScope on_clock(clock);
    const platform::ui::Clock::time_point asked = clock.now();
    EXPECT_EQ(common::wait_for_locked_number(db, form), "XS000042");
    EXPECT_GE(clock.now() - asked, std::chrono::milliseconds(1));
    EXPECT_LE(clock.now() - asked, std::chrono::milliseconds(200));
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(form_column(form, "当前获取帐号"), "clerk1");
    const auto stamp = common::parse_datetime(form_column(form, "获取时间"));
    ASSERT_TRUE(stamp.has_value()) << form_column(form, "获取时间");
    const auto now = common::query_server_time(db);
    ASSERT_TRUE(now.has_value());
    EXPECT_GE(common::seconds_between(*stamp, *now), 0);
    EXPECT_EQ(form_column(form, "流水"), "42");
}

TEST_F(NumberingTest, UnreadableLockStampDoesNotHoldTheLock) {
    add_form(form, "XS", false, 6, 42);
    int windows = 0;
    common::set_number_wait_window([&](Database&, const std::string&) {
        ++windows;
        return std::string();
    });
    for (std::optional<std::string> stamp : {std::optional<std::string>("kaputt"), std::optional<std::string>(""),
                                             std::optional<std::string>("--:--"), std::optional<std::string>()}) {
        SCOPED_TRACE(stamp.value_or("NULL"));
        if (stamp) set_lock_stamp(form, *stamp);
        else run("update setup_biaodan set [获取时间]=NULL");
        EXPECT_EQ(common::wait_for_locked_number(db, form), "XS000042");
        EXPECT_TRUE(common::parse_datetime(form_column(form, "获取时间")).has_value());
    }
    EXPECT_EQ(windows, 0);
}

// A second machine asks for a locked number right after the first: it waits
// in the retry popup and gets its number once the lock no longer holds.
TEST_F(NumberingTest, SecondLockedRequestWaitsUntilTheLockNoLongerHolds) {
    struct Case {
        const char* what;
        bool unreadable; // the stamp becomes unreadable instead of lapsing
    };
    for (const Case& c : {Case{"lock lapses", false}, Case{"stamp becomes unreadable", true}}) {
        SCOPED_TRACE(c.what);
        add_form(form, "XS", false, 6, 42);
        Database other;
        ASSERT_TRUE(other.open(test_db.connection_text())) << other.last_error();

        ASSERT_EQ(common::next_document_number(db, form, true), "XS000042");

        int windows = 0;
        std::string stamp_when_obtained;
        common::set_number_wait_window([&](Database& waiting_db, const std::string& waiting_form) {
            ++windows;
            EXPECT_EQ(waiting_form, form);
            EXPECT_EQ(&waiting_db, &other);
            NumberRetry retry(waiting_db, waiting_form);
            for (int i = 0; i < 4; ++i) retry.tick();
            EXPECT_EQ(retry.countdown(), "1");
            // Still within the 4 seconds, whatever the test's pace.
            set_lock_stamp(form, server_time_text());
            retry.tick();
            EXPECT_TRUE(retry.paused());
            EXPECT_EQ(retry.message(), NumberRetry::refused_text);
            // A locked request made while the popup waits gets nothing at once.
            EXPECT_EQ(common::wait_for_locked_number(other, form), "");
            EXPECT_EQ(windows, 1);

            set_lock_stamp(form, c.unreadable ? std::string("??") : server_time_text(-10));
            retry.resume();
            for (int i = 0; i < 5; ++i) retry.tick();
            EXPECT_TRUE(retry.finished());
            stamp_when_obtained = form_column(form, "获取时间");
            return retry.number();
        });

        EXPECT_EQ(common::wait_for_locked_number(other, form), "XS000042");
        EXPECT_EQ(windows, 1);
        EXPECT_TRUE(common::parse_datetime(stamp_when_obtained).has_value()) << stamp_when_obtained;
        common::set_number_wait_window(nullptr);
        run("delete from setup_biaodan");
    }
}

// Numbering itself never waits: a plain locked request, or one with no wait
// window installed, gets no number while another account holds the lock,
// and leaves the lock and the serial as they were.
TEST_F(NumberingTest, LockedRequestWithoutAWaitWindowGetsNoNumber) {
    add_form(form, "XS", false, 6, 42);
    Database other;
    ASSERT_TRUE(other.open(test_db.connection_text())) << other.last_error();
    ASSERT_EQ(common::next_document_number(db, form, true), "XS000042");
    const std::string held = server_time_text();
    set_lock_stamp(form, held);

    int windows = 0;
    common::set_number_wait_window([&](Database&, const std::string&) {
        ++windows;
        return std::string("XS999999");
    });
    EXPECT_EQ(common::next_document_number(other, form, true), "");
    EXPECT_EQ(windows, 0);
    common::set_number_wait_window(nullptr);
    EXPECT_EQ(common::wait_for_locked_number(other, form), "");

    EXPECT_EQ(form_column(form, "获取时间"), held);
    EXPECT_EQ(form_column(form, "流水"), "42");
    // The preview does not look at the lock.
    EXPECT_EQ(common::next_document_number(other, form), "XS000042");
}

TEST_F(NumberingTest, RetryEndsWithoutANumberWhenTheDatabaseIsGone) {
    enum class Gone { closed_component, table_dropped, database_dropped };
    struct Case {
        const char* what;
        Gone how;
    };
    std::vector<Case> cases = {{"component closed", Gone::closed_component}, {"table dropped", Gone::table_dropped}};
    if (testsupport::is_mariadb()) cases.push_back({"database dropped", Gone::database_dropped});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TestDatabase fresh;
        Database& first = fresh.db();
        first.execute("CREATE TABLE setup_biaodan ([ID] INTEGER, [表单名称] VARCHAR(40), [码头] VARCHAR(10),"
                      " [年] VARCHAR(10), [月] VARCHAR(10), [日] VARCHAR(10), [流水位数] INTEGER, [流水] INTEGER,"
                      " [当前获取帐号] VARCHAR(40), [获取时间] VARCHAR(30))");
        first.execute("CREATE TABLE setup_biaodan_z_js ([ID] INTEGER, [角色策略] VARCHAR(40), [业务名称] VARCHAR(40),"
                      " [分组号] VARCHAR(20))");
        first.execute("CREATE TABLE system_password ([ID] INTEGER, [登陆名] VARCHAR(40), [角色策略] VARCHAR(40))");
        ASSERT_TRUE(first.execute("insert into setup_biaodan ([表单名称],[码头],[流水位数],[流水]) values (" +
                                  first.literal(form) + ",'XS',6,42)"))
            << first.last_error();
        Database second;
        ASSERT_TRUE(second.open(fresh.connection_text())) << second.last_error();
        ASSERT_EQ(common::next_document_number(first, form, true), "XS000042");

        int windows = 0, attempts = 0;
        common::set_number_wait_window([&](Database& waiting_db, const std::string& waiting_form) {
            ++windows;
            switch (c.how) {
            case Gone::closed_component: second.close(); break;
            case Gone::table_dropped: EXPECT_TRUE(first.execute("drop table setup_biaodan")); break;
            case Gone::database_dropped:
                EXPECT_TRUE(first.execute("drop database [" + fresh.database + "]")) << first.last_error();
                break;
            }
            NumberRetry retry(waiting_db, waiting_form);
            const std::string number = common::run_number_retry(retry, [](int) {});
            attempts = retry.attempts();
            return number;
        });
        EXPECT_EQ(common::wait_for_locked_number(second, form), "");
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(attempts, NumberRetry::max_failed_attempts);
        common::set_number_wait_window(nullptr);
        common::set_remembered_database(nullptr);
    }
}

} // namespace
