// What each picker offers for a request and what a row answers, on the
// demo shop.
#include "demo_shop_fixture.h"
#include "platform/maker/pickers.h"

#include <algorithm>

namespace maker_test {
namespace {

using platform::maker::PickerList;

std::vector<std::string> replies(const PickerList& list) {
    std::vector<std::string> out;
    for (const auto& row : list.rows) out.push_back(row.reply);
    return out;
}

// Returns the cells under the column with this title, one for each row in list order. A title that
// is not in list.columns gives an empty vector, the same result as a list with no rows.
std::vector<std::string> column(const PickerList& list, const std::string& title) {
    const auto at = std::find(list.columns.begin(), list.columns.end(), title);
    std::vector<std::string> out;
    if (at == list.columns.end()) return out;
    const std::size_t index = static_cast<std::size_t>(at - list.columns.begin());
    // at() throws if a row has fewer cells than there are column titles.
    for (const auto& row : list.rows) out.push_back(row.cells.at(index));
    return out;
}

using PickerQueries = DemoShop;

TEST_F(PickerQueries, AnObjectPickerOffersEveryRowOfTheObjectsTableWithItsNumberAndName) {
    struct Case {
        const char* object;
        const char* number;
        const char* name;
    };
    // Each object's table, ordered by number and then by ID, is the order the picker is expected
    // to follow; for these objects the fourth part of the reply is empty.
    for (const Case c : {Case{"客户", "客户编号", "客户名称"}, Case{"会员", "会员编号", "会员名称"},
                         Case{"员工", "员工编号", "员工名称"}, Case{"业务员", "业务员编号", "业务员名称"},
                         Case{"联系人", "联系人编号", "联系人名称"}, Case{"规格", "规格编号", "规格名称"}}) {
        SCOPED_TRACE(c.object);
        const std::vector<Row> stored =
            rows(std::string("select * from [") + c.object + "] order by [" + c.number + "],[ID]");
        ASSERT_FALSE(stored.empty());
        // An empty search offers every row of the table.
        const PickerList list = platform::maker::object_rows(db(), c.object, "");
        EXPECT_EQ(list.columns, (std::vector<std::string>{c.number, c.name}));
        std::vector<std::string> expected;
        for (const Row& r : stored) expected.push_back(reply(r.at("ID"), r.at(c.number), r.at(c.name), ""));
        EXPECT_EQ(replies(list), expected);
    }
}

TEST_F(PickerQueries, GoodsRowsCarryBarcodeSpecAndUnitAndAnswerTheUnitInPartFour) {
    const Row cola = first("select * from [商品] where [商品名称]='惠民可乐' order by [ID]");
    const PickerList list = platform::maker::object_rows(db(), "商品", "惠民可乐");
    EXPECT_EQ(list.columns, (std::vector<std::string>{"商品编号", "商品名称", "条形码", "包装规格", "单位"}));
    // The can and the case of 24: two package rows of one goods number.
    ASSERT_EQ(list.rows.size(), 2u);
    // Row 0 is the package row with the lowest ID, the same row that cola reads through "order by
    // [ID]".
    EXPECT_EQ(list.rows[0].reply, reply(cola.at("ID"), cola.at("商品编号"), "惠民可乐", cola.at("单位")));
    EXPECT_EQ(list.rows[0].cells[2], cola.at("条形码"));
    EXPECT_EQ(list.rows[1].cells[0], cola.at("商品编号"));
    // Cell 4 is the unit, and it tells the two package rows of one goods number apart.
    EXPECT_NE(list.rows[1].cells[4], list.rows[0].cells[4]);
}

TEST_F(PickerQueries, ASearchTextIsMatchedAsTypedWildcardsAndQuotesIncluded) {
    struct Case {
        const char* object;
        const char* search;
        std::vector<std::string> numbers;
    };
    // "50%" finds both stored names that contain it literally but not 百分之50X折扣店. "KH9X" finds only
    // KH9X9X, so the search also looks at the number. The unknown name expects an empty list.
    const Case cases[] = {
        {"客户", "50%_折'", {"KH%_'9"}}, {"客户", "%_", {"KH%_'9"}},   {"客户", "50%", {"KH%_'9", "KH9990"}},
        {"客户", "_", {"KH%_'9"}},       {"客户", "'", {"KH%_'9"}},    {"客户", "KH9X", {"KH9X9X"}},
        {"商品", "百%", {"990001"}},     {"商品", "99%_", {"990001"}},   // by barcode
        {"客户", "没有这个客户", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " / " + c.search);
        const PickerList list = platform::maker::object_rows(db(), c.object, c.search);
        // The numbers are compared as a sequence, so the order of the rows is checked as well as
        // which rows appear.
        EXPECT_EQ(column(list, std::string(c.object) + "编号"), c.numbers);
    }
    // The same in every picker that searches.
    EXPECT_EQ(column(platform::maker::smart_object_rows(db(), "客户", "50%_"), "客户编号"),
              std::vector<std::string>{"KH%_'9"});
    EXPECT_EQ(column(platform::maker::goods_rows(db(), "百%"), "商品编号"), std::vector<std::string>{"990001"});
    // "%" and "_" would match every row if they were read as wildcards, so an empty result shows
    // that these pickers take them literally too.
    EXPECT_TRUE(platform::maker::warehouse_rows(db(), "商品", "%").rows.empty());
    EXPECT_TRUE(platform::maker::operator_rows(db(), "_").rows.empty());
    // The fifth argument of stock_line_rows is the search text, as the batch search further down
    // also shows.
    EXPECT_TRUE(platform::maker::stock_line_rows(db(), "", "010101", "", "%_").rows.empty());
}

TEST_F(PickerQueries, SmartObjectInputPrefersAnExactNumberOrNameOverWhatContainsIt) {
    const Row kindergarten = first("select * from [客户] where [客户编号]='KH0001'");
    struct Case {
        const char* text;
        std::vector<std::string> numbers;
    };
    // object_rows offers every row when the search is empty, but smart_object_rows offers none.
    const Case cases[] = {
        {"KH0001", {"KH0001"}},                                   // exact number, although KH000x all contain it
        {"阳光幼儿园", {"KH0001"}},                               // exact name
        {"百分之50", {"KH%_'9", "KH9990", "KH9X9X"}},              // contained: ordered by number
        {"没有这个客户", {}},
        {"", {}},                                                 // nothing typed: nothing offered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PickerList list = platform::maker::smart_object_rows(db(), "客户", c.text);
        EXPECT_EQ(column(list, "客户编号"), c.numbers);
    }
    // rows.at(0) throws if the picker returned nothing, which stops the comparison from reading an
    // empty list.
    EXPECT_EQ(platform::maker::smart_object_rows(db(), "客户", "KH0001").rows.at(0).reply,
              reply(kindergarten.at("ID"), "KH0001", "阳光幼儿园", ""));
}

TEST_F(PickerQueries, SmartInputChoosesGoodsOneRowPerGoodsNumber) {
    const Row can = first("select * from [商品] where [商品名称]='惠民可乐' order by [ID]");
    // box is the other package row of the same goods, any ID except the can's.
    const Row box = first("select * from [商品] where [商品名称]='惠民可乐' and [ID]<>" + can.at("ID"));
    const std::string can_reply = reply(can.at("ID"), can.at("商品编号"), "惠民可乐", can.at("单位"));

    // The goods number names two package rows; the goods is offered once.
    EXPECT_EQ(replies(platform::maker::smart_goods_rows(db(), can.at("商品编号"))),
              std::vector<std::string>{can_reply});
    // A case barcode scanned: that package row.
    EXPECT_EQ(replies(platform::maker::smart_goods_rows(db(), box.at("条形码"))),
              std::vector<std::string>{reply(box.at("ID"), box.at("商品编号"), "惠民可乐", box.at("单位"))});
    // A part of a name: every goods that has it, once each.
    const PickerList colas = platform::maker::smart_goods_rows(db(), "可乐");
    std::vector<std::string> numbers = column(colas, "商品编号");
    EXPECT_EQ(numbers.size(), 5u);   // five brands
    // adjacent_find finds the first pair of equal neighbours; getting end() back means no number
    // repeats next to itself in the order returned.
    EXPECT_TRUE(std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end());
    EXPECT_TRUE(platform::maker::smart_goods_rows(db(), "没有这种商品").rows.empty());
    EXPECT_TRUE(platform::maker::smart_goods_rows(db(), "").rows.empty());
}

TEST_F(PickerQueries, StockLinePickerOffersTheCodesStockRowsOfTheWarehouse) {
    // A goods with an older batch next to the new one in the main warehouse.
    const Row goods =
        first("select [商品编号] from shop_num_hp where [分仓]='主仓库' and [商品编号] in (select [商品编号] from "
              "shop_num_hp where [分仓]='门店仓') group by [商品编号] having count(*)=2 order by [商品编号]");
    const std::string number = goods.at("商品编号");
    const std::vector<Row> main =
        rows("select * from shop_num_hp where [分仓]='主仓库' and [商品编号]='" + number + "' order by [ID]");
    const std::vector<Row> everywhere =
        rows("select * from shop_num_hp where [商品编号]='" + number + "' order by [ID]");
    ASSERT_EQ(main.size(), 2u);
    // More rows overall than in 主仓库 proves that 门店仓 holds rows too, so the no-warehouse call below
    // has to return more than one warehouse's rows.
    ASSERT_GT(everywhere.size(), main.size());

    const PickerList list = platform::maker::stock_line_rows(db(), "主仓库", number, number);
    ASSERT_EQ(list.rows.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The picker returns the warehouse's rows in ID order, and it answers with barcode, spec
        // and warehouse as parts two to four.
        EXPECT_EQ(list.rows[i].reply, reply(main[i].at("ID"), main[i].at("条形码"), main[i].at("规格"), "主仓库"));
        EXPECT_EQ(column(list, "产品批号")[i], main[i].at("产品批号"));
    }
    // No warehouse: every warehouse's rows, the warehouse in part 4.
    EXPECT_EQ(platform::maker::stock_line_rows(db(), "", number, "").rows.size(), everywhere.size());
    // The code may be the barcode.
    EXPECT_EQ(platform::maker::stock_line_rows(db(), "主仓库", main[0].at("条形码"), "").rows.size(), 2u);
    // A search narrows to the batch.
    EXPECT_EQ(replies(platform::maker::stock_line_rows(db(), "主仓库", number, "", main[1].at("产品批号"))),
              std::vector<std::string>{list.rows[1].reply});
    // An empty code, or a warehouse that does not exist, offers nothing.
    EXPECT_TRUE(platform::maker::stock_line_rows(db(), "主仓库", "", "").rows.empty());
    EXPECT_TRUE(platform::maker::stock_line_rows(db(), "没有的仓", number, "").rows.empty());
}

TEST_F(PickerQueries, AScannedCaseBarcodeNarrowsTheStockRowsToTheCase) {
    // The package row of 惠民可乐 whose unit is not 罐, which is the case of 24.
    const Row box = first("select [商品编号],[条形码] from [商品] where [商品名称]='惠民可乐' and [单位]<>'罐'");
    const std::vector<Row> stock = rows("select * from shop_num_hp where [分仓]='主仓库' and [商品编号]='" +
                                        box.at("商品编号") + "' order by [ID]");
    ASSERT_GT(stock.size(), 1u);
    const PickerList list = platform::maker::stock_line_rows(db(), "主仓库", box.at("商品编号"), box.at("条形码"));
    ASSERT_FALSE(list.rows.empty());
    for (const std::string& barcode : column(list, "条形码")) EXPECT_EQ(barcode, box.at("条形码"));
    // Fewer rows than this goods number holds in 主仓库, so passing the case barcode as the third
    // argument narrows the list.
    EXPECT_LT(list.rows.size(), stock.size());
}

TEST_F(PickerQueries, WarehouseAndOperatorPickersAnswerTheNameInPartTwo) {
    // The two warehouse rows of setup_sz in ID order; the picker answers in the same order, with
    // the name in part two and parts three and four empty.
    const std::vector<Row> warehouses = rows("select * from setup_sz where [类型]='商品分仓' order by [ID]");
    ASSERT_EQ(warehouses.size(), 2u);
    const PickerList list = platform::maker::warehouse_rows(db(), "商品", "");
    EXPECT_EQ(column(list, "分仓"), (std::vector<std::string>{"主仓库", "门店仓"}));
    EXPECT_EQ(list.rows[1].reply, reply(warehouses[1].at("ID"), "门店仓", "", ""));
    // An empty first argument still offers both warehouses.
    EXPECT_EQ(platform::maker::warehouse_rows(db(), "", "").rows.size(), 2u);
    EXPECT_EQ(column(platform::maker::warehouse_rows(db(), "商品", "门店"), "分仓"),
              std::vector<std::string>{"门店仓"});

    // Operators come back ordered by login name, and the reply gives login name, role and number
    // as parts two to four.
    const std::vector<Row> accounts = rows("select * from system_password order by [登陆名]");
    const PickerList operators = platform::maker::operator_rows(db(), "");
    ASSERT_EQ(operators.rows.size(), accounts.size());
    EXPECT_EQ(operators.columns, (std::vector<std::string>{"登陆名", "角色策略", "编号"}));
    for (std::size_t i = 0; i < accounts.size(); ++i)
        EXPECT_EQ(operators.rows[i].reply, reply(accounts[i].at("ID"), accounts[i].at("登陆名"),
                                                 accounts[i].at("角色策略"), accounts[i].at("编号")));
}

TEST_F(PickerQueries, AnUnknownObjectOffersNothing) {
    EXPECT_FALSE(platform::maker::object_table(db(), "没有的对象"));
    EXPECT_TRUE(platform::maker::object_rows(db(), "没有的对象", "").rows.empty());
    // An empty object name offers nothing, even when the number typed exists.
    EXPECT_TRUE(platform::maker::smart_object_rows(db(), "", "KH0001").rows.empty());
}

TEST_F(PickerQueries, TheAboutBoxReadsTheStoreName) {
    const platform::maker::AboutInfo info = platform::maker::read_about_info(db());
    EXPECT_EQ(info.company, "惠民便利超市");
    EXPECT_EQ(info.software, "");
}

} // namespace
} // namespace maker_test
