// What every benchmark sets up the same way: a program folder signed in as
// an operator over a fresh database on SQLite or on the private MariaDB or
// PostgreSQL server that scripts/test-db-server / scripts/test-pg-server
// start (their RETAIL_TEST_MARIADB_* / RETAIL_TEST_POSTGRESQL_* settings),
// optionally with the large shop in it; the folder and the server's
// database are removed when the benchmark program ends, also when it is
// stopped by a signal or an exception (bench_main.cpp), unless a bench
// keeps its shop for the next run (RETAIL_BENCH_KEEP).
#pragma once

#include "common/connection.h"
#include "common/data_files.h"
#include "db/demo_shop.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "tests/support/env_setting.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

enum class Target { SQLite, MariaDB, PostgreSQL };
inline constexpr int target_count = 3;

inline const char* target_name(Target target) {
    switch (target) {
    case Target::SQLite: return "sqlite";
    case Target::MariaDB: return "mariadb";
    case Target::PostgreSQL: return "postgresql";
    }
    return "";
}

inline std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// RETAIL_BENCH_SCALE, the large shop's scale (1: 100,000 goods), or `fallback`.
inline double bench_scale(double fallback) {
    const double scale = platform::text::to_number(env_or("RETAIL_BENCH_SCALE", ""));
    return scale > 0 ? scale : fallback;
}

// RETAIL_BENCH_KEEP, a folder where the shops that take long to build are
// kept between runs; empty: every run builds them afresh and removes them.
inline std::string kept_shops_folder() {
    const std::string folder = env_or("RETAIL_BENCH_KEEP", "");
    return folder.empty() ? folder : std::filesystem::absolute(folder).string();
}

// Where a server engine is reached; nullopt for SQLite and for a server
// whose port is not set.
struct Server {
    std::string host, port, user, password;
};

inline std::optional<Server> server(Target target) {
    if (target == Target::SQLite) return std::nullopt;
    const std::string prefix = target == Target::MariaDB ? "RETAIL_TEST_MARIADB_" : "RETAIL_TEST_POSTGRESQL_";
    auto setting = [&](const char* item, const char* fallback) { return env_or((prefix + item).c_str(), fallback); };
    Server s{setting("HOST", "127.0.0.1"), setting("PORT", ""), setting("USER", "retail"),
             setting("PASSWORD", "retail-test")};
    if (s.port.empty()) return std::nullopt;
    return s;
}

inline std::string no_server(Target target) {
    return target == Target::MariaDB ? "RETAIL_TEST_MARIADB_PORT is not set (start scripts/test-db-server)"
                                     : "RETAIL_TEST_POSTGRESQL_PORT is not set (start scripts/test-pg-server)";
}

// Whether a case's error says only that its server is not started (the
// case is skipped, not failed).
inline bool is_no_server(const std::string& error) {
    return error == no_server(Target::MariaDB) || error == no_server(Target::PostgreSQL);
}

// The connection text of a database on a server; `database` empty: the
// server's own (where databases are created and dropped).
inline std::string server_text(Target target, const Server& s, const std::string& database) {
    if (target == Target::MariaDB)
        return "DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + s.host + (database.empty() ? "" : ";DATABASE=" + database) +
               ";UID=" + s.user + ";PWD=" + s.password + ";PORT=" + s.port + ";";
    return "DRIVER={PostgreSQL ANSI};DATABASE=" + (database.empty() ? std::string("postgres") : database) +
           ";SERVER=" + s.host + ";PORT=" + s.port + ";UID=" + s.user + ";PWD=" + s.password + ";";
}

// What a folder leaves behind until it is removed: the folder and the
// server database (each may be empty). Every one that exists is noted in
// `leftovers()` from the moment it is made, so that a program stopped by a
// signal or an exception removes it too, even in the middle of a set-up.
struct Leftover {
    std::string folder, admin_text, database;
    bool postgresql = false;
};

// Drops the database on a connection of its own (a benchmark may still be
// using it) and removes the folder.
inline void remove_leftover(const Leftover& leftover) {
    if (!leftover.database.empty()) {
        platform::db::Database admin;
        if (admin.open(leftover.admin_text))
            admin.execute("DROP DATABASE IF EXISTS " + platform::db::quote_identifier(leftover.database) +
                          (leftover.postgresql ? " WITH (FORCE)" : ""));
    }
    std::error_code ec;
    if (!leftover.folder.empty()) std::filesystem::remove_all(leftover.folder, ec);
}

inline std::recursive_mutex& leftovers_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// By owner.
inline std::map<const void*, Leftover>& leftovers() {
    static std::map<const void*, Leftover> noted;
    return noted;
}

inline void note_leftover(const void* owner, const Leftover& leftover) {
    const std::lock_guard<std::recursive_mutex> lock(leftovers_mutex());
    leftovers()[owner] = leftover;
}

// Removes the owner's leftover and forgets it.
inline void remove_leftover_of(const void* owner) {
    const std::lock_guard<std::recursive_mutex> lock(leftovers_mutex());
    const auto found = leftovers().find(owner);
    if (found == leftovers().end()) return;
    remove_leftover(found->second);
    leftovers().erase(found);
}

// What a program that is being stopped does: every noted folder and
// database goes; the objects that own them stay, since a benchmark may still
// be using them.
inline void remove_every_leftover() {
    const std::lock_guard<std::recursive_mutex> lock(leftovers_mutex());
    for (const auto& [owner, leftover] : leftovers()) remove_leftover(leftover);
    leftovers().clear();
}

// One goods of the large shop as a sale line takes it.
struct Goods {
    std::string number, name, barcode;
    double price = 0;
};

// The operator signed in to a bench folder.
inline common::UserInfoRecord bench_user(const std::string& login, const std::string& role) {
    common::UserInfoRecord user;
    user.store_name = "测试店";
    user.login_name = login;
    user.role = role;
    return user;
}

// The large shop's first 2,000 goods, as sale lines take them.
inline std::vector<Goods> read_goods(platform::db::Database& db) {
    std::vector<Goods> goods;
    platform::db::RecordSet rows =
        db.query("select [商品编号],[商品名称],[条形码],[单价] from [商品] order by [ID] limit 2000");
    for (bool more = rows.first(); more; more = rows.next())
        goods.push_back({rows.text(1), rows.text(2), rows.text(3), rows.number(4)});
    return goods;
}

// A program folder (lib/ with the error log, the signed-in operator and the
// connection file) over a fresh database on one engine. `error` says why
// it could not be made; a benchmark then skips with it.
class BenchFolder {
public:
    // `keepable`: with RETAIL_BENCH_KEEP set, the folder is <that folder>/<name>
    // and, on a server, the database is `name`; both outlive the program, and
    // a database that a run finished (mark_finished()) on the same server is
    // used again as it is (`reused`); any other is made afresh.
    BenchFolder(Target target, const std::string& name, const std::string& login = db::cashier_login,
                const std::string& role = db::cashier_role, bool keepable = false)
        : target(target) {
        const std::string keep = keepable ? kept_shops_folder() : std::string();
        kept = !keep.empty();
        Leftover leftover;
        if (kept) {
            folder = keep + "/" + name;
        } else {
            std::string pattern = (std::filesystem::temp_directory_path() / ("retail-" + name + "-XXXXXX")).string();
            if (!mkdtemp(pattern.data())) {
                error = "cannot make a temporary folder";
                return;
            }
            folder = pattern;
            leftover.folder = folder;
            note_leftover(this, leftover);
        }
        std::error_code made;
        std::filesystem::create_directories(folder + "/lib", made);
        if (made) {
            error = "cannot make the program folder";
            return;
        }
        common::ConnectionSettings settings;
        if (target == Target::SQLite) {
            connection_text = "DRIVER={SQLite3};Database=" + folder + "/bench.db;Timeout=30000;";
            settings.kind = "4";
            settings.database = connection_text;
        } else {
            const std::optional<Server> s = server(target);
            if (!s) {
                error = no_server(target);
                return;
            }
            admin_text_ = server_text(target, *s, "");
            database = kept ? name : name + "_" + std::to_string(getpid());
            connection_text = server_text(target, *s, database);
            settings.kind = target == Target::MariaDB ? "0" : "7";
            settings.server = s->host;
            settings.database = database;
            settings.user = s->user;
            settings.password = s->password;
            settings.port = s->port;
        }
        reused = kept && finished_here() && db.open(connection_text);
        if (!reused) {
            std::error_code gone;
            std::filesystem::remove(finished_mark(), gone);
            if (target == Target::SQLite) {
                std::filesystem::remove(folder + "/bench.db", gone);
            } else {
                platform::db::Database admin;
                if (!admin.open(admin_text_)) {
                    error = admin.last_error();
                    return;
                }
                if (kept) {
                    admin.execute("DROP DATABASE IF EXISTS " + platform::db::quote_identifier(database) +
                                  (target == Target::PostgreSQL ? " WITH (FORCE)" : ""));
                } else {
                    leftover.admin_text = admin_text_;
                    leftover.database = database;
                    leftover.postgresql = target == Target::PostgreSQL;
                    note_leftover(this, leftover);
                }
                const std::string create =
                    "CREATE DATABASE " + platform::db::quote_identifier(database) +
                    (target == Target::MariaDB ? " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin" : "");
                if (!admin.execute(create)) {
                    error = admin.last_error();
                    return;
                }
            }
            if (!db.open(connection_text)) {
                error = db.last_error();
                return;
            }
        }
        user_ = bench_user(login, role);
        if (!common::write_connection_file(folder + "/lib/Connect.dat", settings) ||
            !platform::files::create_error_log(folder + "/lib/errorlog.dat") ||
            !common::write_current_user(folder + "/lib/userinfo.dat", user_))
            error = "cannot write the program folder";
        use();
    }

    virtual ~BenchFolder() {
        db.close();
        remove_leftover_of(this);
    }

    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    // A kept folder's database is whole: the next run may use it as it is.
    bool mark_finished() {
        if (!kept) return true;
        std::FILE* mark = std::fopen(finished_mark().c_str(), "w");
        if (!mark) return false;
        const bool written = std::fputs(connection_text.c_str(), mark) >= 0;
        return std::fclose(mark) == 0 && written;
    }

    // This folder becomes the program folder.
    // The folder becomes the program's, signed in as a till's sign-in leaves
    // it: the operator held in memory, not read from lib/userinfo.dat again.
    void use() const {
        if (folder.empty()) return;
        home_setting_.set(folder);
        common::hold_signed_in_user(user_);
    }

    // The schema and the installation data.
    bool install() {
        for (const db::Result& step : {db::create_schema(db), db::load_installation_data(db)})
            if (!step.ok) {
                error = step.error;
                return false;
            }
        return true;
    }

    // What a server's own statistics would know of a shop once it is
    // loaded. A server recounts a table's rows on its own only some time
    // after a bulk load: until then MariaDB plans reads from the statistics
    // of the empty tables the installation left. False with the error.
    bool analyse_tables() {
        if (target == Target::SQLite) return true;
        for (const db::TableDef& table : db::schema_tables()) {
            const std::string name = platform::db::quote_identifier(table.name);
            if (!db.execute(target == Target::PostgreSQL ? "ANALYZE " + name : "ANALYZE TABLE " + name)) {
                error = db.last_error();
                return false;
            }
        }
        return true;
    }

    // The installed schema with the large shop at `scale`, and the first
    // 2,000 of its goods in `goods`.
    bool build_large_shop(double scale) {
        const auto start = std::chrono::steady_clock::now();
        if (!install()) return false;
        const db::Result loaded = db::load_large_shop(db, scale);
        if (!loaded.ok) {
            error = loaded.error;
            return false;
        }
        if (!analyse_tables()) return false;
        build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        goods_count = static_cast<double>(db::large_shop_size(scale).goods);
        goods = read_goods(db);
        if (goods.size() < 200) error = "the large shop has too few goods";
        return error.empty();
    }

    const Target target;
    platform::db::Database db;
    std::string connection_text;
    std::string database; // on a server
    std::string folder;
    std::string error;
    std::vector<Goods> goods;
    double build_seconds = 0;
    double goods_count = 0;
    bool kept = false;   // under RETAIL_BENCH_KEEP
    bool reused = false; // a kept database a finished run left

private:
    std::string finished_mark() const { return folder + "/finished"; }

    // The mark names the database it was written for: a server started
    // afresh in another folder has a database of the same name, but not
    // this one.
    bool finished_here() const {
        std::FILE* mark = std::fopen(finished_mark().c_str(), "r");
        if (!mark) return false;
        std::string text;
        for (int c = std::fgetc(mark); c != EOF; c = std::fgetc(mark)) text += static_cast<char>(c);
        std::fclose(mark);
        return text == connection_text && (target != Target::SQLite || std::filesystem::exists(folder + "/bench.db"));
    }

    std::string admin_text_;
    // Restored when the folder goes, like every test's program folder.
    mutable testsupport::EnvSetting home_setting_{"RETAIL_HOME"};
    common::UserInfoRecord user_; // the operator signed in to the folder
};

// Keeps a folder until remove_folders(), which the benchmark programs' main
// calls before it returns: dropping a server database needs the drivers,
// which may be gone when static objects are destroyed.
inline std::vector<std::unique_ptr<BenchFolder>>& kept_folders() {
    static std::vector<std::unique_ptr<BenchFolder>> folders;
    return folders;
}

template <class Folder> Folder& keep_folder(std::unique_ptr<Folder> folder) {
    Folder& kept = *folder;
    kept_folders().push_back(std::move(folder));
    return kept;
}

inline void remove_folders() {
    auto& folders = kept_folders();
    while (!folders.empty()) folders.pop_back();
}

// The large shop of the sale benchmarks on one engine (RETAIL_BENCH_SCALE,
// default 0.1: 10,000 goods with their prices, 20,000 stock rows, 100,000
// order lines), built on first use and shared by every benchmark of the
// program, so that a scan, a pay and the tills run on the same shop.
inline BenchFolder& large_shop(Target target) {
    static BenchFolder* shops[target_count] = {};
    auto& shop = shops[static_cast<int>(target)];
    if (!shop) {
        shop = &keep_folder(std::make_unique<BenchFolder>(target, std::string("shop_") + target_name(target)));
        if (shop->error.empty()) shop->build_large_shop(bench_scale(0.1));
    }
    shop->use();
    return *shop;
}

// Stock for every sale of a case: the goods entry and the pays refuse goods
// the main warehouse has run out of, and the large shop's rows hold a few
// hundred units at most. An empty text, or the database's error.
inline std::string restock(BenchFolder& shop) {
    if (shop.db.execute("update [shop_num_hp] set [数量]=1000000 where [分仓]=" + shop.db.literal(db::main_warehouse)))
        return {};
    const std::string error = shop.db.last_error();
    return error.empty() ? std::string("the stock could not be restocked") : error;
}

// The large shop restocked for a case that sells; nullptr with `error` set
// when the shop could not be built or restocked.
inline BenchFolder* restocked_large_shop(Target target, std::string& error) {
    BenchFolder& shop = large_shop(target);
    error = shop.error.empty() ? restock(shop) : shop.error;
    return error.empty() ? &shop : nullptr;
}

// `count` lines of one of each goods from goods[first] on, quantity 1, as
// the goods entry leaves them; gives the sale's total.
inline double add_sale_lines(platform::ui::ListModel& grid, const std::vector<Goods>& goods, std::size_t first,
                             int count) {
    using platform::text::money_text;
    double total = 0;
    for (int line = 0; line < count; ++line) {
        const Goods& item = goods[(first + static_cast<std::size_t>(line)) % goods.size()];
        const int row = grid.add_row(std::to_string(grid.row_count() + 1));
        grid.set_cell(row, "商品编号", item.number);
        grid.set_cell(row, "商品名称", item.name);
        grid.set_cell(row, "包装规格", "标准");
        grid.set_cell(row, "条形码", item.barcode);
        grid.set_cell(row, "单位", "件");
        grid.set_cell(row, "数量", "1");
        grid.set_cell(row, "单价", money_text(item.price));
        grid.set_cell(row, "折扣", "0");
        grid.set_cell(row, "金额", money_text(item.price));
        total += platform::text::round_half_away(item.price, 2);
    }
    return total;
}

// A bench program runs as one of its own helper processes (a till of a
// case with several tills, each a program of its own as in a shop) when
// its first argument is `--bench-helper=<name>`: bench_main.cpp then runs
// the helper registered under that name with the other arguments, instead
// of the benchmarks. A helper talks to the case that started it in lines
// on its standard input and output (helper_process.h).
inline constexpr const char* helper_option = "--bench-helper=";
using Helper = int (*)(const std::vector<std::string>& arguments);

inline std::map<std::string, Helper>& helpers() {
    static std::map<std::string, Helper> registered;
    return registered;
}

// A static of the case's source file registers its helper.
struct HelperRegistration {
    HelperRegistration(const char* name, Helper helper) { helpers()[name] = helper; }
};

} // namespace bench
