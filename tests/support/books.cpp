#include "tests/support/books.h"

#include "tests/support/program_folder.h"

#include "common/data_access.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "till/posting/tender.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>

namespace testsupport {

namespace {

using platform::db::Database;
using platform::text::fixed_text;
using platform::text::to_number;
using Row = std::map<std::string, std::string>;

// The check's reads fail the test, naming the statement, when they cannot be made.
std::vector<Row> read(Database& db, const std::string& statement) { return rows_of(db, statement); }

long long last_id(Database& db, const std::string& table) {
    const std::vector<Row> found = read(db, "select max([ID]) as [n] from " + common::sql_table(table));
    return found.empty() ? 0 : platform::text::to_integer(found.front().at("n"));
}

// Two figures alike to the decimals their columns keep.
bool alike(double a, double b, int decimals) {
    return platform::text::is_zero(platform::text::round_half_away(a - b, decimals));
}

constexpr const char* stock_tables[][2] = {{"shop_num_hp", "jcb_shop_hp"}, {"shop_num_zp", "jcb_shop_zp"}};

// The four money tables of a checkout and the column of their amounts,
// with the header total that sums them.
struct MoneyTable {
    const char* suffix;
    const char* amount;
    const char* total;
};
constexpr MoneyTable money_tables[] = {{"_skxm", "应收金额", "应收帐款"},
                                       {"_sk", "收款金额", "实收帐款"},
                                       {"_tkxm", "应付金额", "应付帐款"},
                                       {"_tk", "付款金额", "实付帐款"}};

// A checkout as the books compare it: its header and money rows as one
// text, and the figures the check reads from them. Read field by field from
// the record sets, without a map per row: the books are read before and
// after every write of a test's own, and a test that plants a shop's
// history of checkouts row by row read them all, into maps, twice a row.
struct Checkout {
    bool has_header = false;
    std::string state;                  // the header's 状态
    double totals[4] = {0, 0, 0, 0};    // the header's totals, in money_tables' order
    std::vector<std::string> money[4];  // each money row's amount, by table
    std::string text;
};

// The position (1-based) of each of `names` among the record set's fields; 0
// when it has none of that name.
template <std::size_t N>
std::array<int, N> field_positions(const platform::db::RecordSet& records, const std::array<std::string, N>& names) {
    std::array<int, N> positions{};
    for (int field = 1; field <= records.field_count(); ++field)
        for (std::size_t n = 0; n < N; ++n)
            if (records.field_name(field) == names[n]) positions[n] = field;
    return positions;
}

// Appends the current row's fields to `text`, each "column=value;".
void append_row(const platform::db::RecordSet& records, std::string& text) {
    for (int field = 1; field <= records.field_count(); ++field) {
        text += records.field_name(field);
        text += '=';
        text += records.field(field).text;
        text += ';';
    }
}

std::map<std::string, Checkout> read_checkouts(Database& db) {
    const std::string header = common::header_table_of_form(db, "客户结帐");
    std::map<std::string, Checkout> checkouts;
    const auto query = [&](const std::string& statement) {
        platform::db::RecordSet records = db.query(statement);
        EXPECT_TRUE(records.is_open()) << statement << ": " << db.last_error();
        return records;
    };
    {
        platform::db::RecordSet records = query("select * from " + common::sql_table(header) + " order by [ID]");
        const std::array<int, 6> at = field_positions(
            records, std::array<std::string, 6>{"客户结帐单编号", "状态", money_tables[0].total, money_tables[1].total,
                                                money_tables[2].total, money_tables[3].total});
        for (bool more = records.first(); more; more = records.next()) {
            Checkout& checkout = checkouts[records.field(at[0]).text];
            checkout.has_header = true;
            checkout.state = at[1] ? records.field(at[1]).text : std::string();
            for (int table = 0; table < 4; ++table)
                checkout.totals[table] = at[2 + table] ? to_number(records.field(at[2 + table]).text) : 0;
            checkout.text.clear();
            append_row(records, checkout.text);
        }
    }
    for (int table = 0; table < 4; ++table) {
        platform::db::RecordSet records =
            query("select * from " + common::sql_table(header + money_tables[table].suffix) + " order by [ID]");
        const std::array<int, 2> at =
            field_positions(records, std::array<std::string, 2>{"客户结帐单编号", money_tables[table].amount});
        for (bool more = records.first(); more; more = records.next()) {
            Checkout& checkout = checkouts[records.field(at[0]).text];
            checkout.money[table].push_back(records.field(at[1]).text);
            checkout.text += '\n';
            checkout.text += std::to_string(table);
            checkout.text += ':';
            append_row(records, checkout.text);
        }
    }
    return checkouts;
}

// What is wrong with a stored checkout's money: its rows as the postings
// check them before they write them, then its header's totals.
// The money rows of one table as a grid whose amounts stand under `title`.
platform::ui::ListModel money_grid(const std::vector<std::string>& amounts, const char* title) {
    platform::ui::ListModel grid;
    grid.add_column(platform::ui::ListColumn{"*"});
    grid.add_column(platform::ui::ListColumn{title});
    for (const std::string& amount : amounts) grid.set_cell(grid.add_row("1"), title, amount);
    return grid;
}

std::optional<std::string> checkout_fault(const Checkout& checkout) {
    if (!checkout.has_header) return std::string("有收付款明细，没有结帐单");
    // A settled checkout's receipts make its receivable items and its
    // payments its payable items; one not settled yet (a held sale, a
    // document the office bills and settles later) may owe either, so each
    // of its grids stands against itself: every amount a number, none below
    // zero.
    const bool settled = checkout.state == "已结帐";
    // Each table's rows as the grid of `as` (an index into money_tables).
    const auto grid = [&](int table, int as) { return money_grid(checkout.money[table], money_tables[as].amount); };
    const std::vector<std::array<int, 4>> checks = settled
                                                       ? std::vector<std::array<int, 4>>{{0, 1, 2, 3}}
                                                       : std::vector<std::array<int, 4>>{{0, 0, 2, 2}, {1, 1, 3, 3}};
    for (const std::array<int, 4>& tables : checks) {
        const platform::ui::ListModel grids[4] = {grid(tables[0], 0), grid(tables[1], 1), grid(tables[2], 2),
                                                  grid(tables[3], 3)};
        if (std::optional<std::string> fault = till::money_rows_fault({grids[0], grids[1], grids[2], grids[3]}))
            return fault;
    }
    for (int table = 0; table < 4; ++table) {
        double sum = 0;
        for (const std::string& amount : checkout.money[table]) sum += to_number(amount);
        const double header_total = checkout.totals[table];
        if (!alike(sum, header_total, 2))
            return std::string(money_tables[table].total) + fixed_text(header_total, 2) + "，明细合计" +
                   fixed_text(sum, 2);
    }
    return std::nullopt;
}

std::map<std::string, double> stock_by_key(Database& db) {
    std::map<std::string, double> stock;
    for (const auto& tables : stock_tables)
        for (const Row& row : read(db, std::string("select [商品编号],[分仓],[数量] from ") + tables[0]))
            stock[std::string(tables[0]) + "|" + row.at("商品编号") + "|" + row.at("分仓")] +=
                to_number(row.at("数量"));
    return stock;
}

} // namespace

void Books::open(Database& db) {
    members_.clear();
    for (const Row& row : read(db, "select * from " + common::sql_table("会员")))
        members_[row.at("会员编号")] = {to_number(row.at("会员积分")), to_number(row.at("总积分")),
                                        to_number(row.at("减积分")), to_number(row.at("总消费额")),
                                        to_number(row.at("帐户金额"))};
    last_record_ = last_id(db, "会员记录");
    stock_ = stock_by_key(db);
    for (const auto& tables : stock_tables) last_ledger_[tables[1]] = last_id(db, tables[1]);
    checkouts_.clear();
    for (auto& [number, checkout] : read_checkouts(db)) checkouts_[number] = std::move(checkout.text);
    last_return_ = last_id(db, common::header_table_of_form(db, "销售退货"));
    open_ = true;
}

std::vector<std::string> Books::faults(Database& db) const {
    std::vector<std::string> faults;
    if (!open_) return faults;

    // Members: the values then plus the records since.
    std::map<std::string, Member> recorded;
    for (const Row& row :
         read(db, "select * from " + common::sql_table("会员记录") + " where [ID]>" + std::to_string(last_record_))) {
        Member& change = recorded[row.at("会员编号")];
        change.points += to_number(row.at("会员积分"));
        change.lifetime += to_number(row.at("总积分"));
        change.deducted += to_number(row.at("减积分"));
        change.spend += to_number(row.at("总消费额"));
        change.card += to_number(row.at("帐户金额"));
    }
    std::set<std::string> seen;
    for (const Row& row : read(db, "select * from " + common::sql_table("会员"))) {
        const std::string number = row.at("会员编号");
        seen.insert(number);
        const auto before_found = members_.find(number);
        const Member before = before_found == members_.end() ? Member{} : before_found->second;
        const auto change_found = recorded.find(number);
        const Member change = change_found == recorded.end() ? Member{} : change_found->second;
        const struct {
            const char* column;
            double before, change;
            int decimals;
        } figures[] = {{"会员积分", before.points, change.points, 4},
                       {"总积分", before.lifetime, change.lifetime, 4},
                       {"减积分", before.deducted, change.deducted, 4},
                       {"总消费额", before.spend, change.spend, 2},
                       {"帐户金额", before.card, change.card, 2}};
        for (const auto& figure : figures) {
            const double now = to_number(row.at(figure.column));
            if (!alike(now, figure.before + figure.change, figure.decimals))
                faults.push_back("会员" + number + "的" + figure.column + "为" + fixed_text(now, figure.decimals) +
                                 "，原为" + fixed_text(figure.before, figure.decimals) + "，会员记录变动" +
                                 fixed_text(figure.change, figure.decimals));
        }
    }
    for (const auto& [number, change] : recorded)
        if (!seen.count(number)) faults.push_back("会员记录的会员" + number + "不存在");

    // Checkouts written or changed since.
    for (const auto& [number, checkout] : read_checkouts(db)) {
        const auto before = checkouts_.find(number);
        if (before != checkouts_.end() && before->second == checkout.text) continue;
        if (std::optional<std::string> fault = checkout_fault(checkout))
            faults.push_back("客户结帐单" + number + "：" + *fault);
    }

    // Stock: the quantities then plus the ledger's movements since.
    std::map<std::string, double> expected = stock_;
    for (const auto& tables : stock_tables) {
        const auto last = last_ledger_.find(tables[1]);
        for (const Row& row :
             read(db, std::string("select [商品编号],[分仓],[入库数量],[出库数量] from ") + tables[1] + " where [ID]>" +
                          std::to_string(last == last_ledger_.end() ? 0 : last->second)))
            expected[std::string(tables[0]) + "|" + row.at("商品编号") + "|" + row.at("分仓")] +=
                to_number(row.at("入库数量")) - to_number(row.at("出库数量"));
    }
    const std::map<std::string, double> now = stock_by_key(db);
    std::set<std::string> keys;
    for (const auto& [key, quantity] : expected) keys.insert(key);
    for (const auto& [key, quantity] : now) keys.insert(key);
    for (const std::string& key : keys) {
        const auto found = now.find(key);
        const double quantity = found == now.end() ? 0 : found->second;
        const auto before = stock_.find(key);
        const double then = before == stock_.end() ? 0 : before->second;
        const double should = expected.count(key) ? expected.at(key) : then;
        if (!alike(quantity, should, 4))
            faults.push_back("库存" + key + "的数量为" + fixed_text(quantity, 4) + "，原为" + fixed_text(then, 4) +
                             "，流水变动" + fixed_text(should - then, 4));
    }
    // Sales that a return posted since left with nothing kept: whatever
    // window took the goods back, the spend the sale's records gave its
    // member has all come back. (Not so its points: where the rule carries
    // a remainder, a return takes back a step a later sale carried across.)
    const std::string R = common::sql_table(common::header_table_of_form(db, "销售退货"));
    const std::string RL = common::sql_table(common::line_table_of_form(db, "销售退货"));
    const std::string DL = common::sql_table(common::line_table_of_form(db, "销售送货"));
    const std::string C = common::sql_table(common::header_table_of_form(db, "客户结帐"));
    const std::string posted =
        "(" + R + ".[状态]=" + db.literal("已处理") + " or " + R + ".[状态]=" + db.literal("已锁定") + ")";
    std::set<std::string> deliveries;
    for (const Row& row : read(db, "select [销售送货单编号] from " + R + " where [ID]>" + std::to_string(last_return_) +
                                       " and " + posted))
        deliveries.insert(row.at("销售送货单编号"));
    for (const std::string& delivery : deliveries) {
        const auto sum = [&](const std::string& statement) {
            const std::vector<Row> found = read(db, statement);
            return found.empty() ? 0.0 : to_number(found.front().at("n"));
        };
        const double delivered =
            sum("select sum([数量]) as [n] from " + DL + " where [销售送货单编号]=" + db.literal(delivery));
        const double returned = sum("select sum(" + RL + ".[数量]) as [n] from " + R + "," + RL + " where " + RL +
                                    ".[销售退货单编号]=" + R + ".[销售退货单编号] and " + R +
                                    ".[销售送货单编号]=" + db.literal(delivery) + " and " + posted);
        if (!platform::text::above_zero(delivered) || platform::text::above_zero(delivered - returned)) continue;
        for (const Row& sale : read(db, "select [客户结帐单编号] from " + C + " where [货单编号]=" +
                                            db.literal(delivery) + " and [结帐类型]=" + db.literal("销售商品"))) {
            const std::string number = sale.at("客户结帐单编号");
            std::map<std::string, Member> given;
            for (const Row& record : read(db, "select * from " + common::sql_table("会员记录") +
                                                  " where [销售单编号]=" + db.literal(number))) {
                Member& member = given[record.at("会员编号")];
                member.spend += to_number(record.at("总消费额"));
            }
            for (const auto& [member, left] : given)
                // A member that is gone has nothing left to give back.
                if (seen.count(member) && !alike(left.spend, 0, 2))
                    faults.push_back("销售单" + number + "已全部退货，会员" + member + "仍留有总消费额" +
                                     fixed_text(left.spend, 2));
        }
    }
    return faults;
}

bool writes_books(const std::string& statement) {
    for (const char* watched : {"会员", "客户结帐", "shop_num_hp", "shop_num_zp", "jcb_shop"})
        if (statement.find(watched) != std::string::npos) return true;
    return false;
}

void KeptBooks::check(Database& db, const std::string& when) {
    if (!books_.is_open() || ::testing::Test::HasFatalFailure()) return;
    for (const std::string& fault : books_.faults(db))
        ADD_FAILURE() << "the books do not balance " << when << ": " << fault;
}

void KeptBooks::own_write_begins(Database& db, const std::string& statement) {
    if (planting_ > 0) return;
    own_write_kept_ = books_.is_open() && writes_books(statement);
    if (own_write_kept_) check(db, "before the test's own write " + statement);
}

void KeptBooks::own_write_ends(Database& db) {
    if (planting_ > 0) return;
    if (own_write_kept_) books_.open(db);
    own_write_kept_ = false;
}

void KeptBooks::planting_begins(Database& db) {
    if (planting_++ > 0) return;
    if (books_.is_open()) check(db, "before the test's own writes");
}

void KeptBooks::planting_ends(Database& db) {
    if (--planting_ > 0) return;
    if (books_.is_open()) books_.open(db);
}

} // namespace testsupport
