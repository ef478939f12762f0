// Whether a shop's books still add up after what a test posted: every
// member's points (会员积分), lifetime points (总积分), deducted points
// (减积分), spend (总消费额) and card balance (帐户金额) are their values
// when the books were opened plus what the member records (会员记录) written
// since say changed; every checkout written or changed since has money rows
// that pass the postings' own check (till::money_rows_fault: none below
// zero; once settled, receipts making the receivable items and payments the
// payable items)
// and a header whose four totals are its rows' sums; every goods and gift
// stock quantity (shop_num_hp, shop_num_zp) is its value then plus the
// movements its ledger (jcb_shop_hp, jcb_shop_zp) gained since; and a sale
// that returns posted since have taken back whole, through the till or the
// back office, has given its member back all the spend its records say it
// gave.
//
// The stock is balanced per item and warehouse: a ledger row names its key
// as the movement gave it (a line without a batch or spec moves the key's
// first row), not the row it moved, so rows of one item and warehouse are
// summed together.
//
// A path that writes a member, a card, a checkout's money or a stock row
// around its owner (the member account, the tender's booking, the stock
// mover) leaves no record or ledger row, or rows that do not add up, and is
// named here.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform::db { class Database; }

namespace testsupport {

class Books {
public:
    // Takes the values the books start from.
    void open(platform::db::Database& db);
    bool is_open() const { return open_; }
    void close() { open_ = false; }

    // What does not add up since open(), one text per fault naming the row
    // and its figures; empty when the books balance.
    std::vector<std::string> faults(platform::db::Database& db) const;

private:
    struct Member {
        double points = 0, lifetime = 0, deducted = 0, spend = 0, card = 0;
    };
    bool open_ = false;
    std::map<std::string, Member> members_;
    long long last_record_ = 0;
    // By "table|item|warehouse".
    std::map<std::string, double> stock_;
    std::map<std::string, long long> last_ledger_;  // by ledger table
    // Each checkout's header and money rows as one text, by number.
    std::map<std::string, std::string> checkouts_;
    long long last_return_ = 0;
};

// Whether a test's own statement may write rows the books watch (a member,
// its records, a checkout's money, a stock row or its ledger).
bool writes_books(const std::string& statement);

// The books a posting fixture keeps (ProgramFolder's, the till's
// administration fixture's): opened once the fixture's own data is in,
// checked when the test ends and before each of the test's own writes that
// may touch them, and opened again after such a write, so that what the
// test itself writes there counts as planted.
class KeptBooks {
public:
    void keep(platform::db::Database& db) { books_.open(db); }
    void leave() { books_.close(); }
    // Fails the running test with every fault the books show now; nothing
    // when they are not kept or the test already failed fatally.
    void check(platform::db::Database& db, const std::string& when);
    // Around a write of the test's own, `statement` naming what it writes.
    void own_write_begins(platform::db::Database& db, const std::string& statement);
    void own_write_ends(platform::db::Database& db);
    // A write of the test's own (`write`, answering whether it was made)
    // between the two; what it answered.
    template <typename Write> bool own_write(platform::db::Database& db, const std::string& statement, Write&& write) {
        own_write_begins(db, statement);
        const bool written = write();
        own_write_ends(db);
        return written;
    }
    // Around writes of the test's own made one after the other with nothing
    // else run between them (a history planted row by row): the books are
    // checked once before the first and opened once after the last, as
    // around one write, instead of around each (each check and opening
    // reads every checkout). Scopes may nest; the outermost counts.
    void planting_begins(platform::db::Database& db);
    void planting_ends(platform::db::Database& db);

private:
    Books books_;
    bool own_write_kept_ = false;
    int planting_ = 0;
};

// A planting scope of `books` (KeptBooks::planting_begins/_ends) on `db`.
class Planting {
public:
    Planting(KeptBooks& books, platform::db::Database& db) : books_(books), db_(db) { books_.planting_begins(db_); }
    ~Planting() { books_.planting_ends(db_); }
    Planting(const Planting&) = delete;
    Planting& operator=(const Planting&) = delete;

private:
    KeptBooks& books_;
    platform::db::Database& db_;
};

} // namespace testsupport
