// The books check itself (tests/support/books.h): a member sale paid
// through the pay leaves them balanced, and each write around an owner
// that a path could make (a member's figure or card changed without a
// record, stock moved without its ledger or a ledger row without its
// stock, a checkout's money rows that do not make its totals or fall below
// zero) is named with its row and figures.
#include "tests/till/posting/posting_fixture.h"

#include <algorithm>

namespace posting_test {
namespace {

struct PlantedCase {
    const char* name;
    const char* statement;  // {sale}: the paid sale's checkout number, quoted; {warehouse}: the main warehouse
    const char* named;      // what the books' fault says
};

void PrintTo(const PlantedCase& planted, std::ostream* out) { *out << planted.name; }

std::string filled(std::string text, const std::string& mark, const std::string& value) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

class BooksCheck : public PostingFixture, public ::testing::WithParamInterface<PlantedCase> {
protected:
    // A cash sale of two waters to the member, paid through the pay: its
    // checkout number.
    std::string paid_member_sale() {
        till::SaleScreen screen = sale({water_line(2)});
        attach_member(screen);
        const till::PostingResult paid = pay_in_cash(screen, db);
        EXPECT_TRUE(paid.ok);
        return paid.checkout_number;
    }
};

TEST_F(BooksCheck, APaidMemberSaleBalances) {
    testsupport::Books books;
    books.open(db);
    paid_member_sale();
    EXPECT_EQ(books.faults(db), std::vector<std::string>{});
}

TEST_P(BooksCheck, AWriteAroundItsOwnerIsNamed) {
    const PlantedCase& planted = GetParam();
    const std::string number = paid_member_sale();
    ASSERT_FALSE(number.empty());
    testsupport::Books books;
    books.open(db);
    const std::string statement =
        filled(filled(planted.statement, "{sale}", db.literal(number)), "{warehouse}", db.literal(db::main_warehouse));
    ASSERT_TRUE(db.execute(statement)) << statement << ": " << db.last_error();
    // The fixture's own books would name the planted write too.
    leave_books();

    const std::vector<std::string> faults = books.faults(db);
    const std::string expected = filled(planted.named, "{sale}", number);
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(),
                            [&](const std::string& fault) { return fault.find(expected) != std::string::npos; }))
        << "expected a fault naming " << expected << "; got " << testing::PrintToString(faults);
}

// Every statement names the paid sale ({sale}), so each case plants exactly
// one write after it.
INSTANTIATE_TEST_SUITE_P(
    Planted, BooksCheck,
    ::testing::Values(
        PlantedCase{"Points", "update [会员] set [会员积分]=[会员积分]+5 where [会员编号]='M001' and {sale}<>''",
                    "会员M001的会员积分为5.0000，原为0.0000，会员记录变动0.0000"},
        PlantedCase{"Lifetime", "update [会员] set [总积分]=3 where [会员编号]='M001' and {sale}<>''",
                    "会员M001的总积分为3.0000"},
        PlantedCase{"Deducted", "update [会员] set [减积分]=2 where [会员编号]='M001' and {sale}<>''",
                    "会员M001的减积分为2.0000"},
        PlantedCase{"Spend", "update [会员] set [总消费额]=[总消费额]+5 where [会员编号]='M001' and {sale}<>''",
                    "会员M001的总消费额"},
        PlantedCase{"Card", "update [会员] set [帐户金额]=7 where [会员编号]='M001' and {sale}<>''",
                    "会员M001的帐户金额为7.00，原为0.00，会员记录变动0.00"},
        PlantedCase{"RecordWithoutItsMember",
                    "insert into [会员记录] ([会员编号],[单据编号],[会员积分]) values ('M001',{sale},4)",
                    "会员M001的会员积分为0.0000，原为0.0000，会员记录变动4.0000"},
        PlantedCase{"StockWithoutLedger", "update shop_num_hp set [数量]=[数量]-1 where [商品编号]='A' and {sale}<>''",
                    "库存shop_num_hp|A|"},
        PlantedCase{"LedgerWithoutStock",
                    "insert into jcb_shop_hp ([商品编号],[分仓],[入库数量],[出库数量],[流水号]) "
                    "values ('C',{warehouse},0,2,{sale})",
                    "库存shop_num_hp|C|"},
        PlantedCase{"ReceiptsAboveTheReceivable",
                    "update [客户结帐_sk] set [收款金额]=[收款金额]+1 where [客户结帐单编号]={sale}",
                    "客户结帐单{sale}：实收6.00，应收5.00"},
        PlantedCase{"HeaderTotalOffItsRows", "update [客户结帐] set [实收帐款]=4 where [客户结帐单编号]={sale}",
                    "客户结帐单{sale}：实收帐款4.00，明细合计5.00"},
        PlantedCase{"MoneyRowBelowZero",
                    "insert into [客户结帐_tk] ([客户结帐单编号],[付款金额],[收付方式]) values ({sale},-2,'现金')",
                    "客户结帐单{sale}：付款金额小于零"}),
    [](const ::testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace posting_test
