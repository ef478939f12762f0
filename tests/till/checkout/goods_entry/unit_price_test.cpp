// The unit price chain, the pack factor and the line rate on real databases.
#include "tests/till/checkout/goods_entry/goods_entry_fixture.h"

#include "till/checkout/unit_price.h"

namespace goods_entry_test {
namespace {

using till::lookup_unit_price;
using till::pack_unit_factor;
using till::UnitPriceQuery;

class UnitPriceTest : public GoodsEntryFixture {
protected:
    // Reads the stored [单价] of a goods number, to see whether a lookup wrote a derived price back.
    std::string goods_price(const std::string& number) {
        return common::db_read_field_eq(db(), "商品", "单价", "商品编号", number);
    }
    // Inserts a 规格 row whose [数量] is the factor that pack_unit_factor finds for that spec.
    void spec_row(const std::string& number, const std::string& name, const std::string& quantity) {
        insert("规格", {{"规格编号", number}, {"规格名称", name}, {"数量", quantity}});
    }
};

// ---- the chain ----------------------------------------------------------------------------

TEST_F(UnitPriceTest, ChainTakesTheFirstPriceFound) {
    struct Case {
        const char* what;
        Goods goods;
        std::vector<Values> public_prices;   // cost_shop rows
        std::vector<Stock> stock_rows;
        double price;
    };
    // A positive public price from cost_shop beats the goods price; a public price of 0, below 0
    // or empty falls through. Derived cases: 2.5 × 12 small units = 30, and weight 0.5 × 18 per
    // weight = 9. A stock row with no price, or no row at all, gives 0.
    const Case cases[] = {
        {"public price wins", {.price = "12.5"}, {{{"公共报价", "11"}}}, {}, 11},
        {"public price 0 falls through to the goods price", {.price = "12.5"}, {{{"公共报价", "0"}}}, {}, 12.5},
        {"negative public price counts as none", {.price = "12.5"}, {{{"公共报价", "-3"}}}, {}, 12.5},
        {"empty public price counts as none", {.price = "12.5"}, {{{"公共报价", ""}}}, {}, 12.5},
        {"small-unit price times the small units", {.small_price = "2.5", .small_units = "12"}, {}, {}, 30},
        {"stock row's price, any warehouse", {}, {}, {{.price = "7.2", .warehouse = db::store_warehouse}}, 7.2},
        {"weight times price per weight", {}, {}, {{.weight = "0.5", .weight_price = "18"}}, 9},
        {"no source has a price", {}, {}, {{}}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Goods g = c.goods;
        // Each case gets its own goods number (P1, P2, ...) so rows of earlier cases never match.
        g.number = "P" + std::to_string(++n);
        g.name = "甲";
        goods(g);
        // Each public price row is tied to this case's goods number.
        for (Values values : c.public_prices) {
            values.push_back({"商品编号", g.number});
            insert("cost_shop", values);
        }
        for (Stock s : c.stock_rows) {
            s.number = g.number;
            stock(s);
        }
        EXPECT_DOUBLE_EQ(lookup_unit_price(db(), g.number), c.price);
    }
}

TEST_F(UnitPriceTest, CustomerPriceOnlyWithACustomer) {
    goods({.number = "P1", .name = "甲", .price = "10"});
    insert("cost_sale", {{"商品编号", "P1"}, {"客户编号", "K1"}, {"包装规格", "箱"}, {"条形码", "B"}, {"单价", "8"}});
    insert("cost_shop", {{"商品编号", "P1"}, {"规格", "瓶"}, {"条形码", "B"}, {"公共报价", "9"}});

    // With no customer, cost_sale is skipped and the public price 9 wins over the goods price 10.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1"), 9);
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", {.customer_number = "K1"}), 8);
    // K2 has no cost_sale row, so the lookup falls through to the public price.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", {.customer_number = "K2"}), 9);
    // The customer step matches the spec on [包装规格], the others on [规格].
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", {.customer_number = "K1", .package_spec = "箱"}), 8);
    // 瓶 does not match cost_sale's [包装规格] 箱 but does match cost_shop's [规格] 瓶, so the result is 9.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", {.customer_number = "K1", .package_spec = "瓶"}), 9);
    // Barcode X matches neither price row (both are B), so only the goods price 10 is left.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", {.customer_number = "K1", .barcode = "X"}), 10);
    // A given empty spec takes part.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", {.package_spec = ""}), 10);
}

TEST_F(UnitPriceTest, FiltersTakePartOnlyWithAColumnName) {
    goods({.number = "P1", .name = "甲"});
    stock({.number = "P1", .batch = "A", .price = "5"});
    stock({.number = "P1", .batch = "B", .price = "6", .warehouse = db::store_warehouse});

    UnitPriceQuery query;
    // Slot 1 filters stock rows on [产品批号] = B, which picks the 6 row.
    query.filters[1] = {"产品批号", "B"};
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", query), 6);
    // With no column name the filter is ignored and the first stock row's 5 is found.
    query.filters[1] = {"", "B"};
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", query), 5);
    query.filters[1] = {"产品批号", ""};   // an omitted value is the empty text
    // No stock row has an empty batch and the goods row has no price, so the result is 0.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", query), 0);
    query.filters[1] = {"产品批号] or [ID]>0 or [ID", "X"};   // cannot be a column: finds nothing
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", query), 0);
}

TEST_F(UnitPriceTest, DerivedGoodsPriceIsWrittenBackAndFoundNextTime) {
    goods({.number = "P1", .name = "甲", .small_price = "2.5", .small_units = "12"});
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1"), 30);
    // The derived 2.5 × 12 = 30 is stored in the goods row's [单价].
    EXPECT_DOUBLE_EQ(num(goods_price("P1")), 30);

    // The next lookup stops at the goods price.
    exec("update [商品] set [折合单位单价]=1 where [商品编号]='P1'");
    // Recomputing would now give 2.5 × 1 = 2.5, so getting 30 shows the stored goods price is read
    // first.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1"), 30);
}

TEST_F(UnitPriceTest, DerivedPriceIsChargedTheSameOnTheFirstAndTheNextSale) {
    // 2.003 x 1.5 = 3.0045, which the column stores as 3.005: charged at
    // 3.00 unrounded but at 3.01 from the stored price.
    goods({.number = "P1", .name = "甲", .small_price = "2.003", .small_units = "1.5"});
    const double first = lookup_unit_price(db(), "P1");
    const double next = lookup_unit_price(db(), "P1");
    // The first lookup already returns the stored value 3.005, not the unrounded 3.0045.
    EXPECT_DOUBLE_EQ(first, 3.005);
    EXPECT_DOUBLE_EQ(next, first);
    // Both sales are charged 3.01.
    EXPECT_EQ(platform::text::money_text(first), "3.01");
}

TEST_F(UnitPriceTest, WeightPriceIsWrittenToEveryMatchingStockRow) {
    goods({.number = "P1", .name = "甲"});
    goods({.number = "P2", .name = "乙"});
    stock({.number = "P1", .weight = "0.5", .weight_price = "18"});
    stock({.number = "P1", .warehouse = db::store_warehouse});
    stock({.number = "P2", .weight = "1", .weight_price = "3"});

    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1"), 9);
    const auto prices = rows("select [商品编号],[单价] from shop_num_hp order by [ID]");
    ASSERT_EQ(prices.size(), 3u);
    // Both P1 stock rows get 9, including the store-warehouse row that has no weight of its own.
    EXPECT_DOUBLE_EQ(num(prices[0].at("单价")), 9);
    EXPECT_DOUBLE_EQ(num(prices[1].at("单价")), 9);
    // P2's row is untouched, and unlike a small-unit price, a weight price is not written to the
    // goods row.
    EXPECT_EQ(prices[2].at("单价"), "");
    EXPECT_EQ(goods_price("P1"), "");
}

// ---- pack factor -----------------------------------------------------------------------------

TEST_F(UnitPriceTest, PackUnitFactor) {
    spec_row("GG024", "罐×24", "24");
    spec_row("GG006", "瓶×6", "6");
    spec_row("GG000", "", "0");
    struct Case {
        const char* what;
        Goods goods;
        std::optional<std::string> package_spec, spec_number;
        std::optional<double> fallback;
        double factor;
    };
    // Precedence shown: a spec number that has a 规格 row wins (6 over 12 small units); a spec
    // number without one falls to the goods' small units; small units beat a given package spec;
    // with small units 0, the package spec (given, else the goods' own) is looked up by name; an
    // empty name falls back to the goods' spec number. If nothing is found, the fallback is used
    // when it is non-zero, otherwise 1.
    const Case cases[] = {
        {"spec number given", {.small_units = "12"}, std::nullopt, "GG006", std::nullopt, 6},
        {"spec number without a row falls through", {.small_units = "12"}, std::nullopt, "GG999", std::nullopt, 12},
        {"small units of the goods", {.small_units = "12"}, "罐×24", std::nullopt, std::nullopt, 12},
        {"goods' own package spec",
         {.pack = "罐×24", .small_units = "0"},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         24},
        {"given package spec", {.pack = "罐×24"}, "瓶×6", std::nullopt, std::nullopt, 6},
        {"empty spec name: the goods' spec number",
         {.pack = "", .pack_number = "GG024"},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         24},
        {"nothing found: the default", {.pack = "袋"}, std::nullopt, std::nullopt, 3.5, 3.5},
        {"nothing found, no default: 1", {.pack = "袋"}, std::nullopt, std::nullopt, std::nullopt, 1},
        {"nothing found, default 0: 1", {.pack = "袋"}, std::nullopt, std::nullopt, 0.0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Goods g = c.goods;
        g.number = "F" + std::to_string(++n);
        g.name = "甲";
        goods(g);
        EXPECT_DOUBLE_EQ(pack_unit_factor(db(), g.number, c.package_spec, c.spec_number, c.fallback), c.factor);
    }
    // A goods number with no row gives 1.
    EXPECT_DOUBLE_EQ(pack_unit_factor(db(), "NOSUCH"), 1);
}

TEST_F(UnitPriceTest, ConvertedPriceUsesTheSpecOfThePackage) {
    spec_row("GG024", "罐×24", "24");
    goods({.number = "P1", .name = "甲", .pack = "罐×24", .small_price = "2.5", .small_units = "0"});
    // Small units are 0, so the factor comes from 罐×24: 2.5 × 24 = 60.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1"), 60);
    goods({.number = "P2", .name = "乙", .pack = "袋", .small_price = "2.5"});
    // 袋 has no 规格 row and small units are unset, so the factor is 1 and the price is 2.5.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P2"), 2.5);
}

// A goods number sold by the bottle and by the case has a row per package; the
// case is priced from its own row, whichever row comes first.
TEST_F(UnitPriceTest, ACaseIsPricedFromItsOwnGoodsRow) {
    goods({.number = "P1", .name = "矿泉水", .price = "1.5", .pack = "550ml"});
    goods({.number = "P1", .name = "矿泉水", .price = "34.2", .pack = "550ml×24", .unit = "箱"});
    goods({.number = "P2", .name = "可乐", .pack = "330ml", .small_price = "3", .small_units = "1"});
    goods({.number = "P2", .name = "可乐", .pack = "330ml×24", .small_price = "2.5", .small_units = "24"});

    // The package spec picks the goods row of the case, whichever row was inserted first.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", {.package_spec = "550ml×24"}), 34.2);
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", {.package_spec = "550ml"}), 1.5);
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", {.customer_number = "K1", .package_spec = "550ml×24"}), 34.2);
    // A package the goods has no row of keeps the goods number's price.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1", {.package_spec = "散装"}), 1.5);
    // With no spec, the bottle row's 1.5 is used.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P1"), 1.5);

    // A price derived for one package is written to that package's row only.
    EXPECT_DOUBLE_EQ(lookup_unit_price(db(), "P2", {.package_spec = "330ml"}), 3);
    const auto prices = rows("select [包装规格],[单价] from [商品] where [商品编号]='P2' order by [ID]");
    ASSERT_EQ(prices.size(), 2u);
    // Only the 330ml row gets the price; the ×24 row's [单价] stays empty.
    EXPECT_DOUBLE_EQ(num(prices[0].at("单价")), 3);
    EXPECT_EQ(prices[1].at("单价"), "");
}

// ---- the line rate ---------------------------------------------------------------------------

TEST_F(UnitPriceTest, LineRateOfTheGoodsOrTheMember) {
    struct Case {
        const char* what;
        std::optional<std::string> goods_rate;   // nullopt: no goods row for the line
        std::optional<Values> member;            // nullopt: no member attached
        const char* discount;                    // 折扣 of a line at 单价 10
    };
    const Values usual = {{"常扣", "0.95"}, {"促扣", "0.9"}, {"限品种", ""}};
    // A discount is 单价 × (rate − 1), e.g. 10 × (0.8 − 1) = −2.00. The member's lower rate of 常扣
    // and 促扣 applies only when it is below the goods rate and 限品种 is empty or equal to the goods'
    // category. The cases show that category is 01. An empty member rate is ignored on its own.
    const Case cases[] = {
        {"goods rate alone", "0.8", std::nullopt, "-2.00"},
        {"member promotion rate is better", "1", usual, "-1.00"},
        {"member limited to another category", "1", Values{{"常扣", "0.95"}, {"促扣", "0.9"}, {"限品种", "02"}},
         "0.00"},
        {"member limited to the goods' category", "1", Values{{"常扣", "0.95"}, {"促扣", "0.9"}, {"限品种", "01"}},
         "-1.00"},
        {"goods rate already lower", "0.8", Values{{"常扣", "0.9"}, {"促扣", "0.9"}, {"限品种", ""}}, "-2.00"},
        {"equal member rates", "1", Values{{"常扣", "0.9"}, {"促扣", "0.9"}, {"限品种", ""}}, "-1.00"},
        {"regular rate better than promotion", "1", Values{{"常扣", "0.85"}, {"促扣", "0.9"}, {"限品种", ""}}, "-1.50"},
        // An empty rate is no discount, never a free line.
        {"empty goods rate", "", std::nullopt, "0.00"},
        {"no goods row", std::nullopt, std::nullopt, "0.00"},
        {"empty member rates keep the goods rate", "0.9", Values{{"常扣", ""}, {"促扣", ""}, {"限品种", ""}}, "-1.00"},
        {"empty regular rate, promotion given", "1", Values{{"常扣", ""}, {"促扣", "0.85"}, {"限品种", ""}}, "-1.50"},
        {"empty promotion rate, regular given", "1", Values{{"常扣", "0.95"}, {"促扣", ""}, {"限品种", ""}}, "-0.50"},
        {"empty goods rate, member rate applies", "", usual, "-1.00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string number = "L" + std::to_string(++n);
        // No goods row is written when goods_rate is nullopt.
        if (c.goods_rate) goods({.number = number, .name = "甲", .rate = *c.goods_rate});
        // The member is reset each case so one case's member never applies to the next.
        screen_.member_selected = 0;
        screen_.会员编号.clear();
        if (c.member) {
            const std::string member = "M" + std::to_string(n);
            Values values = *c.member;
            values.push_back({"会员编号", member});
            insert("会员", values);
            screen_.member_selected = 1;
            screen_.会员编号 = member;
        }
        platform::ui::ListModel& lines = screen_.销售商品列表框1;
        // The grid is emptied so the single line is row 0 in every case.
        lines.clear_rows();
        const int row = lines.add_row();
        lines.set_cell(row, "商品名称", "甲");
        lines.set_cell(row, "商品编号", number);
        lines.set_cell(row, "包装规格", "瓶");
        lines.set_cell(row, "规格编号", "GG001");
        lines.set_cell(row, "单价", "10.00");
        till::apply_line_rate(db(), screen_, "商品", row);
        EXPECT_EQ(lines.cell(row, "折扣"), c.discount);
    }
}

TEST_F(UnitPriceTest, MemberRateNeedsAnAttachedMemberThatExists) {
    goods({.number = "L1", .name = "甲", .rate = "1"});
    insert("会员", {{"会员编号", "M1"}, {"常扣", "0.5"}, {"促扣", "0.5"}});
    struct Case {
        int selected;
        const char* member;
        const char* discount;
    };
    // Only a selected, non-empty and existing member applies: 10 × (0.5 − 1) = −5.00.
    const Case cases[] = {{0, "M1", "0.00"}, {1, "", "0.00"}, {1, "NOSUCH", "0.00"}, {1, "M1", "-5.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + c.member);
        screen_.member_selected = c.selected;
        screen_.会员编号 = c.member;
        platform::ui::ListModel& lines = screen_.销售商品列表框1;
        lines.clear_rows();
        const int row = lines.add_row();
        lines.set_cell(row, "商品名称", "甲");
        lines.set_cell(row, "商品编号", "L1");
        lines.set_cell(row, "包装规格", "瓶");
        lines.set_cell(row, "规格编号", "GG001");
        lines.set_cell(row, "单价", "10.00");
        till::apply_line_rate(db(), screen_, "商品", row);
        EXPECT_EQ(lines.cell(row, "折扣"), c.discount);
    }
    // A row outside the grid is left alone.
    till::apply_line_rate(db(), screen_, "商品", 5);
    // The out-of-range call adds no row.
    EXPECT_EQ(screen_.销售商品列表框1.row_count(), 1);
}

// A scan reads the rate's rows with its line; the rate it gives a line is
// the one the routine reading them on its own gives the same line.
TEST_F(UnitPriceTest, ScannedLineHasTheRateTheRoutineReads) {
    struct Case {
        const char* what;
        std::vector<Goods> goods_rows;      // number, name and barcode filled in below
        Stock stock_row;                    // likewise
        std::optional<Values> member;
        const char* discount;               // 折扣 of a line at 单价 10
    };
    const Values usual = {{"常扣", "0.95"}, {"促扣", "0.9"}, {"限品种", ""}};
    // The rate row is the goods row whose spec matches the stock row's spec. Of two such rows the
    // last one counts (0.6 gives −4.00), whatever the insertion order of the specs. An empty spec
    // number on both sides still matches (0.7 gives −3.00).
    const Case cases[] = {
        {"the goods row of the stock row's spec", {{.rate = "0.8"}}, {}, std::nullopt, "-2.00"},
        {"a goods row of another spec is no rate row", {{.rate = "0.8", .pack = "箱"}}, {}, std::nullopt, "0.00"},
        {"no rate row, the member's rate", {{.rate = "0.8", .pack = "箱"}}, {}, usual, "-1.00"},
        {"an empty spec number on both",
         {{.rate = "0.7", .pack_number = ""}},
         {.spec_number = ""},
         std::nullopt,
         "-3.00"},
        {"the last of two rate rows", {{.rate = "0.8"}, {.rate = "0.6"}}, {}, std::nullopt, "-4.00"},
        {"goods of two specs, the stock row's one",
         {{.rate = "0.8", .pack = "箱", .pack_number = "GG002"}, {.rate = "0.6"}},
         {},
         std::nullopt,
         "-4.00"},
        {"goods of two specs, the other first",
         {{.rate = "0.6"}, {.rate = "0.8", .pack = "箱", .pack_number = "GG002"}},
         {},
         std::nullopt,
         "-4.00"},
        {"member limited to the goods' category",
         {{.rate = "1", .category = "07"}},
         {},
         Values{{"常扣", "0.85"}, {"促扣", ""}, {"限品种", "07"}},
         "-1.50"},
        {"member limited to another category",
         {{.rate = "1", .category = "07"}},
         {},
         Values{{"常扣", "0.85"}, {"促扣", ""}, {"限品种", "08"}},
         "0.00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string number = "R" + std::to_string(++n);
        // A barcode per case, so a scan finds only this case's rows.
        const std::string barcode = "69" + std::to_string(n);
        for (Goods g : c.goods_rows) {
            g.number = number;
            g.name = "甲";
            g.barcode = barcode;
            // Goods rows default to 单价 10 so every line's discount reads against 10.00.
            if (g.price.empty()) g.price = "10";
            goods(g);
        }
        Stock s = c.stock_row;
        s.number = number;
        s.barcode = barcode;
        stock(s);
        screen_.member_selected = 0;
        screen_.会员编号.clear();
        if (c.member) {
            Values values = *c.member;
            values.push_back({"会员编号", "RM" + std::to_string(n)});
            insert("会员", values);
            screen_.member_selected = 1;
            screen_.会员编号 = "RM" + std::to_string(n);
        }

        screen_.销售商品列表框1.clear_rows();
        nothing_picked_twice();
        scan(barcode);
        ASSERT_EQ(grid().row_count(), 1);
        ASSERT_EQ(grid().cell(0, "单价"), "10.00");
        EXPECT_EQ(grid().cell(0, "折扣"), c.discount);
        till::apply_line_rate(db(), screen_, "商品", 0);
        // Running the routine again on the scanned line leaves the same discount, so scan and
        // routine agree.
        EXPECT_EQ(grid().cell(0, "折扣"), c.discount);
    }
}

TEST_F(UnitPriceTest, ScannedLineCarriesTheMemberRate) {
    goods({.number = "G001", .name = "矿泉水", .barcode = "B1", .price = "10", .rate = ""});
    stock({.number = "G001", .barcode = "B1"});
    // The member number holds a quote, so the member lookup must quote it.
    insert("会员", {{"会员编号", "M'1"}, {"常扣", "0.95"}, {"促扣", "0.9"}, {"限品种", ""}});

    nothing_picked_twice();
    scan("G001", "2");
    ASSERT_EQ(grid().row_count(), 1);
    // No member is attached yet, so the line keeps 2 × 10 = 20.00.
    EXPECT_EQ(grid().cell(0, "折扣"), "0.00");   // empty goods rate: full price
    EXPECT_EQ(grid().cell(0, "金额"), "20.00");

    screen_.member_selected = 1;
    screen_.会员编号 = "M'1";
    nothing_picked_twice();
    scan("G001", "2");
    ASSERT_EQ(grid().row_count(), 2);
    // The promotion rate 0.9 gives 10 × (0.9 − 1) = −1.00, and the line comes to 2 × 9 = 18.00.
    EXPECT_EQ(grid().cell(1, "折扣"), "-1.00");
    EXPECT_EQ(grid().cell(1, "金额"), "18.00");
    // 20.00 + 18.00.
    EXPECT_EQ(screen_.合计金额, "38.00");
    // 2 units × 1.00 off on the second line.
    EXPECT_EQ(screen_.销售折扣金额, "优惠折扣：2.00");
}

} // namespace
} // namespace goods_entry_test
