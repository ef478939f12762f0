#include "common/numbering.h"

#include "common/configuration.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/messages.h"
#include "common/role.h"
#include "platform/db/database.h"
#include "platform/db/row_lock.h"
#include "platform/db/transaction.h"
#include "platform/text/text.h"
#include "platform/ui/core/busy_window.h"
#include "platform/ui/core/clock.h"

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <utility>

namespace common {

namespace {

using platform::db::Database;
using platform::db::RecordSet;

// A locked request less than this many seconds after the last one (by the
// server's clock) finds the lock taken.
constexpr long long lock_seconds = 4;

// How often an advance that runs in its own transaction is tried again when
// the transaction could not be started or finished (a busy SQLite file, a
// transaction the server ended as a deadlock victim).
constexpr int advance_tries = 5;

std::mt19937 clock_seeded_generator() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::random_device device;
    return std::mt19937(static_cast<std::mt19937::result_type>(ticks) ^ device());
}

int random_between(int low, int high) {
    std::mt19937 generator = clock_seeded_generator();
    return std::uniform_int_distribution<int>(low, high)(generator);
}

std::string two_digits(int value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

std::string group_where(Database& db, const std::string& business_name, const std::string& group) {
    return sql_eq(db, "业务名称", business_name) + " and " + sql_eq(db, "分组号", group);
}

std::string form_where(Database& db, const std::string& form_name) { return sql_eq(db, "表单名称", form_name); }

// The numbering rule of a form: its setup_biaodan row.
struct FormRule {
    std::string prefix;
    bool year = false, month = false, day = false;
    int digits = 0;
};

// nullopt when the row cannot be read or the form has none: then no number
// can be issued for it.
std::optional<FormRule> read_form_rule(Database& db, const std::string& form_name) {
    // The rule is configuration, kept for the session; its serial is not
    // (read_form_serial).
    RecordSet records = configuration_query(db, "select * from setup_biaodan where " + form_where(db, form_name) + ";");
    if (!records.is_open() || !records.first()) return std::nullopt;
    FormRule rule;
    rule.prefix = records.text("码头");
    rule.year = records.text("年") == "Y";
    rule.month = records.text("月") == "Y";
    rule.day = records.text("日") == "Y";
    rule.digits = static_cast<int>(platform::text::to_integer(records.text("流水位数")));
    records.close();
    return rule;
}

// The form's own serial as it stands now.
std::optional<std::string> read_form_serial(Database& db, const std::string& form_name) {
    RecordSet records = db.query("select [流水] from setup_biaodan where " + form_where(db, form_name) + ";");
    if (!records.is_open()) return std::nullopt;
    records.first();
    return records.text("流水");
}

std::string document_group(Database& db, const std::string& form_name) {
    return group_code(role_group_number(db, form_name));
}

// A group that has no setup_biaodan_z row yet numbers from 1: its first
// advance creates the row, so that the group's numbers never repeat.
constexpr long long new_group_first_serial = 1;

// The number the form's next document gets, without reserving it; empty
// when the form's rule or the group's serial cannot be read.
DocumentNumber preview_number(Database& db, const std::string& form_name) {
    const std::optional<FormRule> rule = read_form_rule(db, form_name);
    if (!rule) return {};
    const std::string group = document_group(db, form_name);
    std::string serial;
    if (group.empty()) {
        const std::optional<std::string> current = read_form_serial(db, form_name);
        if (!current) return {};
        serial = *current;
    } else {
        RecordSet records =
            db.query("select [流水] from setup_biaodan_z where " + group_where(db, form_name, group) + ";");
        if (!records.is_open()) return {};
        serial = records.first() ? records.text("流水") : std::to_string(new_group_first_serial);
    }
    return compose_document_number(group, rule->prefix, rule->year, rule->month, rule->day, serial, rule->digits,
                                   now_local());
}

struct AdvanceResult {
    std::optional<long long> reserved;
    bool try_again = false; // the statement failed in a way another transaction may resolve
    bool reported = false;  // the failure was logged and shown where it happened
};

// Makes the group's serial row, numbering from its first serial, unless it
// is there already. Two machines may make it at the same moment: the unique
// index lets one insert through, and the other's insert waits for that one
// to end and then leaves the row alone instead of failing, so that both go
// on to lock and advance the one row.
bool add_group_row(Database& db, const std::string& form_name, const std::string& group) {
    const std::string table = "setup_biaodan_z";
    const std::string values = sql_values(
        db, table, {{"业务名称", form_name}, {"分组号", group}, {"流水", std::to_string(new_group_first_serial)}});
    std::string unless_there;
    switch (db.engine()) {
    case platform::db::Engine::MySQL: unless_there = " on duplicate key update [流水]=[流水]"; break;
    case platform::db::Engine::PostgreSQL:
    case platform::db::Engine::SQLite: unless_there = " on conflict do nothing"; break;
    default: break; // the engines without the clause: a second machine's insert fails and is tried again
    }
    return db.execute("insert into " + sql_table(table) + " " + values + unless_there + ";");
}

// Reads the serial under a row lock and writes it back advanced by one;
// must run inside a transaction.
AdvanceResult advance_locked(Database& db, const std::string& form_name, const std::string& group) {
    const bool grouped = !group.empty();
    const std::string table = grouped ? "setup_biaodan_z" : "setup_biaodan";
    const std::string where = grouped ? group_where(db, form_name, group) : form_where(db, form_name);
    const std::string lock = "select [流水] from " + sql_table(table) + " where " + where + ";";
    RecordSet records = platform::db::RowLock::read(db, lock);
    if (!records.is_open()) return {std::nullopt, true};
    if (!records.first()) {
        if (!grouped) return {}; // a form without its row has no serial to advance
        records.close();
        // The group's first number: its row is made, by this machine or
        // another one at the same moment, and then read again under the lock.
        if (!add_group_row(db, form_name, group)) return {std::nullopt, true};
        records = platform::db::RowLock::read(db, lock);
        if (!records.is_open() || !records.first()) return {std::nullopt, true};
    }
    // An empty serial reads as 0, so the first advance writes 1.
    const long long reserved = platform::text::to_integer(records.text("流水"));
    records.close();
    if (!db_update(db, table, sql_assign(db, table, {{"流水", std::to_string(reserved + 1)}}), where))
        return {std::nullopt, false, true};
    return {reserved, false};
}

AdvanceResult advance_serial(Database& db, const std::string& form_name, const std::string& group) {
    // Inside the caller's transaction the advance becomes part of it: the
    // caller's commit keeps it and its rollback gives the serial back.
    if (db.in_transaction()) return advance_locked(db, form_name, group);
    for (int attempt = 0; attempt < advance_tries && db.is_open(); ++attempt) {
        platform::db::Transaction transaction(db);
        if (!transaction.active()) continue;
        const AdvanceResult result = advance_locked(db, form_name, group);
        if (result.reserved) {
            if (transaction.commit()) return result;
            continue; // the guard rolls back what the failed commit left
        }
        if (!result.try_again) return result;
    }
    return {};
}

} // namespace

// The group code as numbers and serial rows use it: without its final "."
// (setup_biaodan_z keeps it that way); "" for no group, "." included.
std::string group_code(const std::string& group) {
    if (group.empty() || group == ".") return {};
    if (group.back() == '.') return group.substr(0, group.size() - 1);
    return group;
}

DocumentNumber compose_document_number(const std::string& group, const std::string& prefix, bool year, bool month,
                                       bool day, const std::string& serial, int digits, const DateTime& date) {
    const std::string code = group_code(group);
    DocumentNumber number = code.empty() ? std::string() : code + ".";
    number += prefix;
    if (year) {
        const std::string text = std::to_string(date.year);
        number += text.size() > 2 ? text.substr(text.size() - 2) : text;
    }
    if (month) number += two_digits(date.month);
    if (day) number += two_digits(date.day);
    // Padded to the width; a longer serial is kept whole.
    if (digits > 0 && serial.size() < static_cast<std::size_t>(digits))
        number += std::string(static_cast<std::size_t>(digits) - serial.size(), '0');
    number += serial;
    return number;
}

std::string role_group_number(Database& db, const std::string& form_name, const std::optional<std::string>& role) {
    const std::string who = role && !role->empty() ? *role : current_user_role(db, true);
    if (who == administrator_role) return {};
    return configuration_field(db,
                               "select * from setup_biaodan_z_js where " + sql_eq(db, "角色策略", who) + " and " +
                                   sql_eq(db, "业务名称", form_name) + ";",
                               "分组号");
}

std::optional<DateTime> query_server_time(Database& db, std::optional<int> kind) {
    std::string text;
    if (!kind) {
        // The connection's own statement, so that every engine answers.
        text = db.server_time();
    } else {
        const char* statement = *kind == 0   ? "select now()"
                                : *kind == 1 ? "select curdate()"
                                : *kind == 2 ? "select curtime()"
                                             : "select sysdate()";
        RecordSet records = db.query(statement);
        records.first();
        text = records.text(1);
        if (*kind == 2 && !text.empty()) text = "1000-01-01 " + text;
    }
    if (text.empty()) return std::nullopt;
    return parse_datetime(text);
}

std::string read_group_serial(Database& db, const std::string& business_name, const std::string& group) {
    return db_read_field_where(db, "setup_biaodan_z", "流水", group_where(db, business_name, group));
}

bool next_group_serial(Database& db, const std::string& business_name, const std::string& group) {
    // One statement, so that two machines advancing at once both count.
    return db_update(db, "setup_biaodan_z", "[流水]=coalesce([流水],0)+1", group_where(db, business_name, group));
}

std::optional<long long> advance_document_serial(Database& db, const std::string& form_name) {
    return advance_serial(db, form_name, document_group(db, form_name)).reserved;
}

NumberReservation reserve_document_number_once(Database& db, const std::string& form_name) {
    const std::optional<FormRule> rule = read_form_rule(db, form_name);
    if (!rule) return {};
    const std::string group = document_group(db, form_name);
    const AdvanceResult serial = advance_serial(db, form_name, group);
    if (!serial.reserved) return {std::nullopt, serial.reported};
    return {compose_document_number(group, rule->prefix, rule->year, rule->month, rule->day,
                                    std::to_string(*serial.reserved), rule->digits, now_local()),
            false};
}

std::optional<DocumentNumber> reserve_document_number(Database& db, const std::string& form_name) {
    return reserve_document_number_once(db, form_name).number;
}

std::vector<NumberReservation> reserve_document_numbers_once(Database& db, const std::vector<std::string>& form_names) {
    std::vector<NumberReservation> reserved(form_names.size());
    if (!db.in_transaction()) {
        for (std::size_t i = 0; i < form_names.size(); ++i)
            reserved[i] = reserve_document_number_once(db, form_names[i]);
        return reserved;
    }
    std::vector<std::optional<FormRule>> rules;
    std::vector<std::string> groups;
    std::map<std::string, long long> asked;   // the forms without a group, by how many numbers each
    for (const std::string& form_name : form_names) {
        rules.push_back(read_form_rule(db, form_name));
        groups.push_back(rules.back() ? document_group(db, form_name) : std::string());
        if (rules.back() && groups.back().empty()) ++asked[form_name];
    }
    std::string own_serials;   // as an IN list
    std::string steps;         // a form asked more than once advances by as many
    for (const auto& [form_name, count] : asked) {
        own_serials += (own_serials.empty() ? "" : ",") + db.literal(form_name);
        if (count > 1) steps += " when " + db.literal(form_name) + " then " + std::to_string(count);
    }
    const std::string step = steps.empty() ? std::string("1") : "case [表单名称]" + steps + " else 1 end";
    std::map<std::string, long long> serials; // by form, before the advance
    if (!own_serials.empty()) {
        const std::string where = "[表单名称] in (" + own_serials + ")";
        if (db.engine() == platform::db::Engine::PostgreSQL) {
            // Locked in name order, advanced and read back in one statement:
            // the rows every till shares are then held only until the commit.
            // An empty serial reads as 0, so the first advance writes 1.
            RecordSet records =
                db_update_returning(db, "setup_biaodan",
                                    "update [setup_biaodan] set [流水]=coalesce([流水],0)+" + step +
                                        " where [表单名称] in (select [表单名称] from setup_biaodan where " + where +
                                        " order by [表单名称] for update) returning [表单名称],[流水];");
            if (!records.is_open()) {
                for (NumberReservation& failed : reserved) failed.reported = true;
                return reserved;
            }
            for (records.first(); !records.at_end(); records.next()) {
                const std::string form_name = records.text("表单名称");
                const auto count = asked.find(form_name);
                serials[form_name] =
                    platform::text::to_integer(records.text("流水")) - (count == asked.end() ? 1 : count->second);
            }
            records.close();
        } else {
            RecordSet records = platform::db::RowLock::read(db, "select [表单名称],[流水] from setup_biaodan where " +
                                                                    where + " order by [表单名称];");
            if (!records.is_open()) return reserved;
            for (records.first(); !records.at_end(); records.next())
                serials[records.text("表单名称")] = platform::text::to_integer(records.text("流水"));
            records.close();
            // An empty serial reads as 0, so the first advance writes 1.
            if (!serials.empty() && !db_update(db, "setup_biaodan", "[流水]=coalesce([流水],0)+" + step, where)) {
                for (NumberReservation& failed : reserved) failed.reported = true;
                return reserved;
            }
        }
    }
    std::map<std::string, long long> handed;   // further numbers of a form asked again
    for (std::size_t i = 0; i < form_names.size(); ++i) {
        const std::optional<FormRule>& rule = rules[i];
        if (!rule) continue;
        std::optional<long long> serial;
        if (groups[i].empty()) {
            // A form without its row has no serial to advance.
            const auto found = serials.find(form_names[i]);
            if (found != serials.end()) serial = found->second + handed[form_names[i]]++;
        } else {
            const AdvanceResult advanced = advance_locked(db, form_names[i], groups[i]);
            if (advanced.reported) {
                reserved[i].reported = true;
                return reserved;
            }
            serial = advanced.reserved;
        }
        if (!serial) return reserved;
        reserved[i].number = compose_document_number(groups[i], rule->prefix, rule->year, rule->month, rule->day,
                                                     std::to_string(*serial), rule->digits, now_local());
    }
    return reserved;
}

GroupSerials advance_group_serials(Database& db, const std::vector<std::pair<std::string, std::string>>& groups) {
    std::vector<std::string> serials;
    const std::set<std::pair<std::string, std::string>> distinct(groups.begin(), groups.end());
    if (!db.in_transaction() || distinct.size() != groups.size()) {
        // One at a time: each advance is one statement of its own, and a pair
        // asked twice is advanced twice.
        for (const auto& [form, group] : groups) {
            if (!next_group_serial(db, form, group)) return {std::nullopt, true};
            serials.push_back(read_group_serial(db, form, group));
        }
        return {serials, false};
    }
    if (groups.empty()) return {serials, false};
    std::string rows;
    for (const auto& [form, group] : groups)
        rows += (rows.empty() ? "(" : " or (") + group_where(db, form, group) + ")";
    const std::string lock =
        "select [业务名称],[分组号],[流水] from setup_biaodan_z where " + rows + " order by [业务名称],[分组号];";
    RecordSet records = platform::db::RowLock::read(db, lock);
    if (!records.is_open()) return GroupSerials{};
    std::map<std::pair<std::string, std::string>, std::string> advanced;
    for (records.first(); !records.at_end(); records.next())
        advanced[{records.text("业务名称"), records.text("分组号")}] =
            std::to_string(platform::text::to_integer(records.text("流水")) + 1);
    records.close();
    // An empty serial reads as 0, so the first advance writes 1; a pair
    // without its row has nothing to advance.
    if (!advanced.empty() && !db_update(db, "setup_biaodan_z", "[流水]=coalesce([流水],0)+1", rows))
        return {std::nullopt, true};
    for (const auto& pair : groups) {
        const auto found = advanced.find(pair);
        serials.push_back(found == advanced.end() ? std::string() : found->second);
    }
    return {serials, false};
}

bool group_serials_in_use(Database& db, const std::vector<std::string>& forms,
                          const std::vector<std::pair<std::string, std::string>>& groups) {
    if (groups.empty()) return false;
    for (const std::string& form_name : forms)
        if (read_form_rule(db, form_name) && !document_group(db, form_name).empty()) return true;
    std::string rows;
    for (const auto& [form, group] : groups)
        rows += (rows.empty() ? "(" : " or (") + group_where(db, form, group) + ")";
    RecordSet records = db.query("select [业务名称] from setup_biaodan_z where " + rows + ";");
    return !records.is_open() || records.row_count() > 0;
}

NumberAttempt attempt_locked_number(Database& db, const std::string& form_name) {
    const std::string login_name = read_current_user();
    const std::optional<DateTime> server_now = query_server_time(db);
    // A short pause of random length, so that machines that ask at the same
    // moment do not find the form row free together.
    platform::ui::program_clock().sleep_for(std::chrono::milliseconds(random_between(1, 200)));
    // Without the server's clock the lock can be neither checked nor taken;
    // the number is then composed without it rather than waited for.
    if (server_now) {
        RecordSet records = db.query("select [获取时间] from setup_biaodan where " + form_where(db, form_name) + ";");
        if (!records.is_open() || !records.first()) return {};
        // A stamp that does not read as a date-time holds no lock.
        const std::optional<DateTime> stamp = parse_datetime(records.text("获取时间"));
        records.close();
        if (stamp && seconds_between(*stamp, *server_now) < lock_seconds) return {NumberAttemptStatus::locked, {}};
        db_update(
            db, "setup_biaodan",
            sql_assign(db, "setup_biaodan", {{"当前获取帐号", login_name}, {"获取时间", datetime_text(*server_now)}}),
            form_where(db, form_name));
        if (platform::ui::busy_window_open()) platform::ui::set_busy_window_topmost(true);
    }
    DocumentNumber number = preview_number(db, form_name);
    if (number.empty()) return {};
    return {NumberAttemptStatus::obtained, std::move(number)};
}

DocumentNumber next_document_number(Database& db, const std::string& form_name, bool take_lock) {
    set_remembered_database(&db);
    if (!take_lock) return preview_number(db, form_name);
    return attempt_locked_number(db, form_name).number;
}

} // namespace common
