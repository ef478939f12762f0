// The figures of the salesperson and customer windows as tables of expected
// values, and what their writes leave: the bulk price update all or
// nothing, a record deleted with its lines, follow-up cases numbered once
// each even when two clerks save at once.
#include "saleslib/queries/customer_queries.h"
#include "tests/saleslib/queries/customers/customer_fixture.h"
#include "tests/support/at_once.h"
#include "tests/support/write_faults.h"

#include <algorithm>

namespace {

using namespace saleslib;
using query_test::day;

// Adds only rows_text to the customer fixture; every other helper used below (db, run, rows,
// id_of, price, quoted, stored, count) comes from the fixture.
class CustomerQueries : public customer_test::CustomerFixture {
protected:
    // Every row the statement selects, as one text to compare.
    std::string rows_text(const std::string& statement) {
        // Starts empty, so a statement that selects no rows gives an empty text.
        std::string text;
        for (const testsupport::Row& row : rows(statement)) {
            // Each cell is written as column=value; so two texts are equal only when names, values
            // and their order all match.
            for (const auto& [column, value] : row) text += column + "=" + value + ";";
            // One line per row, so row order counts too; callers sort by [ID] so the comparison
            // does not depend on the engine's order.
            text += "\n";
        }
        return text;
    }
};

// Rate is (received − paid) / (receivable − payable) and balance is their difference:
// {100,20,50,10} gives 40/80 = 50.00% and 80 − 40 = 40.
TEST(CollectionRates, RateAndBalanceOfACheckout) {
    struct Case {
        CheckoutMoney money; // receivable, payable, received, paid
        const char* rate;
        double balance;
    };
    // A zero denominator gives an empty rate while the balance still goes negative ({0,0,10,0}
    // gives −10). Rates above 100% are kept, not capped (75/50 = 150.00%).
    const Case cases[] = {
        {{60, 0, 20, 0}, "33.33%", 40}, {{60, 0, 60, 0}, "100.00%", 0},   {{100, 20, 50, 10}, "50.00%", 40},
        {{0, 0, 0, 0}, "", 0},          {{0, 0, 10, 0}, "", -10},         {{30, 30, 5, 0}, "", -5},
        {{3, 0, 2, 0}, "66.67%", 1},    {{50, 0, 75, 0}, "150.00%", -25},
    };
    for (const Case& c : cases) {
        // The expected rate labels a failing case.
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(checkout_collection_rate(c.money), c.rate);
        EXPECT_DOUBLE_EQ(checkout_balance(c.money), c.balance);
    }
    // The totals form takes received first, then receivable: 70/160 = 0.4375 shows as 43.75%.
    EXPECT_EQ(collection_rate_text(70, 160), "43.75%");
    // Nothing receivable gives an empty rate, not a division by zero.
    EXPECT_EQ(collection_rate_text(5, 0), "");
}

// The text is a percentage and the result a factor: "95" gives 0.95. Spaces around the number are
// trimmed, and trailing letters make the whole text invalid.
TEST(CollectionRates, APercentageMustBeANumberAboveZero) {
    const struct {
        const char* text;
        std::optional<double> factor;
    } cases[] = {{"100", 1.0},
                 {"95", 0.95},
                 {" 110 ", 1.1},
                 {"0", std::nullopt},
                 {"-5", std::nullopt},
                 {"abc", std::nullopt},
                 {"12abc", std::nullopt},
                 {"", std::nullopt},
                 {"0.00000001", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> factor = percentage_factor(c.text);
        // Presence is checked first so that *c.factor is dereferenced only when both sides hold a
        // value.
        ASSERT_EQ(factor.has_value(), c.factor.has_value());
        if (factor) {
            EXPECT_DOUBLE_EQ(*factor, *c.factor);
        }
    }
}

// The totals cover the calendar month that holds today: the 1st and the 15th of March give the
// same figures, and a December day with no rows gives zeros.
TEST_F(CustomerQueries, MonthTotalsCountConfirmedOrdersAndTheDeliveriesMadeInTheMonth) {
    struct Case {
        const char* salesperson;
        common::DateTime today;
        double orders;
        double deliveries;
    };
    const Case cases[] = {
        // SO4 未确认 and SD3 待处理 do not count; SD5 ordered in February
        // but delivered on March 1st counts, SD6 ordered in March but
        // delivered on April 1st does not; March 31st is in the month.
        {"张三", day(2026, 3, 15), 150, 150}, {"张三", day(2026, 3, 1), 150, 150}, {"张三", day(2026, 4, 30), 8, 25},
        {"李四", day(2026, 3, 31), 40, 0},    {"王五", day(2026, 3, 15), 0, 0},    {"张三", day(2026, 12, 5), 0, 0},
    };
    for (const Case& c : cases) {
        // The salesperson repeats across cases, so the trace adds the day.
        SCOPED_TRACE(std::string(c.salesperson) + " " + common::date_text(c.today));
        const MonthTotals totals = salesperson_month_totals(db, c.salesperson, c.today);
        EXPECT_DOUBLE_EQ(totals.orders, c.orders);
        EXPECT_DOUBLE_EQ(totals.deliveries, c.deliveries);
    }
}

// Every case starts from the same prices, so each expected value is the reset price times one
// factor.
TEST_F(CustomerQueries, APriceUpdateChangesTheChosenPricesAndQuotations) {
    struct Case {
        const char* name;
        PriceScope prices;
        const char* percentage;
        QuoteScope quotes;
        // after: K1 G1, K1 G2 1x12, K2 G1; BJ1 G1, BJ2 G1, BJ2 G2 1x12, BJ2 G2 1x24, BJ3 G1
        std::vector<std::string> expected;
        const char* k1_kg; // K1 G1's 单价/kg
    };
    const Case cases[] = {
        {"all by 110",
         PriceScope::all_of_customer,
         "110",
         QuoteScope::none,
         {"11", "4.4", "9", "10", "10", "4", "4", "9"},
         "2.2"},
        {"all by 95, confirmed quotations",
         PriceScope::all_of_customer,
         "95",
         QuoteScope::confirmed,
         {"9.5", "3.8", "9", "9.5", "10", "4", "4", "9"},
         "1.9"},
        {"all by 110, unconfirmed quotations",
         PriceScope::all_of_customer,
         "110",
         QuoteScope::unconfirmed,
         {"11", "4.4", "9", "10", "11", "4.4", "4", "9"},
         "2.2"},
        {"listed G1 by 50, every quotation",
         PriceScope::listed,
         "50",
         QuoteScope::all,
         {"5", "4", "9", "5", "5", "4", "4", "9"},
         "1"},
    };
    // K1's filter, which the id lookup and the date read below share.
    const std::string k1 = "[客户编号]='K1'";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on each pass: without it the second case would scale 11 instead of 10. The old
        // date lets the restamp be seen.
        run("update cost_sale set [单价]=10,[单价/kg]=2,[更新日期]='2026-02-20' where [客户编号]='K1' and "
            "[商品编号]='G1'");
        run("update cost_sale set [单价]=4 where [客户编号]='K1' and [商品编号]='G2'");
        // BJ3 is left out of the reset and keeps 9 in every case; it never changes.
        run("update list_baojia_grd set [单价]=10 where [商品编号]='G1' and [销售报价单编号]<>'BJ3'");
        run("update list_baojia_grd set [单价]=4 where [商品编号]='G2'");
        PriceUpdate update;
        update.customer = "K1";
        update.prices = c.prices;
        update.percentage = c.percentage;
        update.quotes = c.quotes;
        update.today = day(2026, 5, 6);
        // Only G1 is listed. With the all_of_customer scope the list is ignored, which is why G2
        // still goes from 4 to 4.4.
        update.ids = {id_of("cost_sale", k1 + " and [商品编号]='G1'")};
        // For "listed G1 by 50, every quotation", G1 goes 10 → 5 in the price and in BJ1 and BJ2.
        // The G2 lines stay 4, since G2 is not listed.
        EXPECT_EQ(update_customer_prices(db, update), PriceUpdateResult::updated);
        const std::vector<std::string> after{
            price("K1", "G1"),   price("K1", "G2", "1x12"),   price("K2", "G1"),           quoted("BJ1", "G1"),
            quoted("BJ2", "G1"), quoted("BJ2", "G2", "1x12"), quoted("BJ2", "G2", "1x24"), quoted("BJ3", "G1")};
        // BJ2 G2 1x24 stays 4 in every case, even when BJ2's 1x12 line follows the price.
        EXPECT_EQ(after, c.expected);
        // The per-kilogram price takes the same factor: 2 × 1.1 = 2.2.
        EXPECT_EQ(price("K1", "G1", "", "单价/kg"), c.k1_kg);
        const std::optional<common::DateTime> stamped =
            common::parse_datetime(stored("cost_sale", "更新日期", k1 + " and [商品编号]='G1'"));
        ASSERT_TRUE(stamped.has_value());
        // date_text writes the day without padding, so 2026-5-6 is what the new stamp reads as.
        EXPECT_EQ(common::date_text(*stamped), "2026-5-6");
    }
    // All four updates ran without an error dialog.
    EXPECT_TRUE(error_dialogs.empty());
}

// 10.33 × 0.95 = 9.8135 and 2.005 × 0.95 = 1.90475. Each is stored at the column's three decimals.
TEST_F(CustomerQueries, AnUpdateStoresPaddedDaysAndPricesAsTheColumnHoldsThem) {
    run("update cost_sale set [单价]=10.33,[单价/kg]=2.005 where [客户编号]='K1' and [商品编号]='G1'");
    PriceUpdate update;
    update.customer = "K1";
    update.prices = PriceScope::all_of_customer;
    update.percentage = "95";
    update.quotes = QuoteScope::confirmed;
    update.today = day(2026, 5, 6);
    ASSERT_EQ(update_customer_prices(db, update), PriceUpdateResult::updated);
    // 9.8135 rounded half away to the column's 3 decimals, and the same
    // price copied into the quotation.
    EXPECT_EQ(price("K1", "G1"), "9.814");
    // 1.90475 rounds up to 1.905.
    EXPECT_EQ(price("K1", "G1", "", "单价/kg"), "1.905");
    EXPECT_EQ(quoted("BJ1", "G1"), "9.814");
    // A range of May finds both stamped prices and the case saved in May.
    const std::string may =
        "[客户编号]='K1' and [更新日期]>=" + db.literal("2026-05-01") + " and [更新日期]<" + db.literal("2026-06-01");
    // Both of K1's prices took the new stamp, since the scope was every price of the customer.
    EXPECT_EQ(common::db_count(db, "cost_sale", may), "2");
    FollowupCase record;
    // The placeholder number is replaced when the case is saved.
    record.number = "preview";
    record.texts = {{"客户编号", "K1"}, {"客户名称", "华联超市"}};
    record.date = day(2026, 5, 6);
    ASSERT_EQ(save_followup(db, record, false), FollowupSaveResult::saved);
    EXPECT_EQ(
        common::db_count(db, "客户跟踪回执",
                         "[客服日期]>=" + db.literal("2026-05-01") + " and [客服日期]<" + db.literal("2026-06-01")),
        "1");
}

TEST_F(CustomerQueries, AnUpdateThatMatchesNothingSaysSoAndWritesNothing) {
    // Snapshot with the stamp column: the check after each case proves that neither a price nor a
    // date was written.
    const std::string prices = rows_text("select [ID],[单价],[更新日期] from cost_sale order by [ID]");
    const long long k2_price = id_of("cost_sale", "[客户编号]='K2'");
    struct Case {
        const char* name;
        const char* customer;
        PriceScope prices;
        std::vector<long long> ids;
        QuoteScope quotes;
    };
    const Case cases[] = {
        {"every price of a customer without prices", "K3", PriceScope::all_of_customer, {}, QuoteScope::none},
        {"another customer's listed price", "K1", PriceScope::listed, {k2_price}, QuoteScope::none},
        {"the quotations of a customer without any", "K3", PriceScope::none, {}, QuoteScope::all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PriceUpdate update;
        update.customer = c.customer;
        update.prices = c.prices;
        update.percentage = "110";
        update.ids = c.ids;
        update.quotes = c.quotes;
        update.today = day(2026, 5, 6);
        // Nothing matched gives its own result, apart from the refusals tested further down.
        EXPECT_EQ(update_customer_prices(db, update), PriceUpdateResult::nothing_changed);
        EXPECT_EQ(rows_text("select [ID],[单价],[更新日期] from cost_sale order by [ID]"), prices);
    }
}

// A manual scope needs no percentage: each listed row takes its typed price and per-kg text.
TEST_F(CustomerQueries, TypedPricesAreWrittenEvenWithoutAPercentage) {
    const long long g1 = id_of("cost_sale", "[客户编号]='K1' and [商品编号]='G1'");
    const long long g2 = id_of("cost_sale", "[客户编号]='K1' and [商品编号]='G2'");
    const long long other = id_of("cost_sale", "[客户编号]='K2'");
    PriceUpdate update;
    update.customer = "K1";
    update.prices = PriceScope::manual;
    // An empty percentage is allowed here, unlike with the scaled scopes.
    update.percentage = "";
    update.today = day(2026, 5, 6);
    // Another customer's row never changes through this customer's list.
    update.manual = {{g1, "12.5", ""}, {g2, "4.8", "0.4"}, {other, "1", "1"}};
    update.quotes = QuoteScope::all;
    EXPECT_EQ(update_customer_prices(db, update), PriceUpdateResult::updated);
    EXPECT_EQ(price("K1", "G1"), "12.5");
    // An empty per-kg text leaves the column reading empty.
    EXPECT_EQ(price("K1", "G1", "", "单价/kg"), "");
    EXPECT_EQ(price("K1", "G2", "1x12"), "4.8");
    // K2's price keeps its fixture value of 9.
    EXPECT_EQ(price("K2", "G1"), "9");
    // With every quotation in scope, the typed prices reach the matching quotation lines.
    EXPECT_EQ(quoted("BJ1", "G1"), "12.5");
    EXPECT_EQ(quoted("BJ2", "G2", "1x12"), "4.8");
    // The 1x24 line has no customer price of its own spec, so it keeps 4.
    EXPECT_EQ(quoted("BJ2", "G2", "1x24"), "4");
}

// Each case gives one refusal, and the checks after it prove nothing was written: G1 and BJ2's G1
// line still hold 10.
TEST_F(CustomerQueries, ABadPercentageOrPriceChangesNothing) {
    const long long g1 = id_of("cost_sale", "[客户编号]='K1' and [商品编号]='G1'");
    struct Case {
        PriceScope prices;
        const char* percentage;
        const char* typed;
        PriceUpdateResult result;
    };
    const Case cases[] = {
        {PriceScope::all_of_customer, "", "", PriceUpdateResult::empty_percentage},
        {PriceScope::all_of_customer, "0", "", PriceUpdateResult::bad_percentage},
        {PriceScope::listed, "abc", "", PriceUpdateResult::bad_percentage},
        {PriceScope::all_of_customer, "-10", "", PriceUpdateResult::bad_percentage},
        {PriceScope::all_of_customer, "12abc", "", PriceUpdateResult::bad_percentage},
        {PriceScope::manual, "", "1x", PriceUpdateResult::bad_price},
        // A price the column cannot hold, scaled or typed: the range message, not the database's refusal.
        {PriceScope::all_of_customer, "1e308", "", PriceUpdateResult::bad_percentage},
        {PriceScope::listed, "100000000000000000", "", PriceUpdateResult::price_too_large},
        {PriceScope::manual, "", "1e308", PriceUpdateResult::price_too_large},
        // Read as every typed figure: no hex, no exponent, no price below zero.
        {PriceScope::manual, "", "0x10", PriceUpdateResult::bad_price},
        {PriceScope::manual, "", "1e1", PriceUpdateResult::bad_price},
        {PriceScope::listed, "0x10", "", PriceUpdateResult::bad_percentage},
        {PriceScope::manual, "", "-5", PriceUpdateResult::negative_price},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percentage + std::string("/") + c.typed);
        PriceUpdate update;
        update.customer = "K1";
        update.prices = c.prices;
        update.percentage = c.percentage;
        // Both the id list and the typed list are filled in every case, so only the scope decides
        // which of them the update reads.
        update.ids = {g1};
        // The typed price goes to G1 with an empty per-kg text.
        update.manual = {{g1, c.typed, ""}};
        update.quotes = QuoteScope::all;
        EXPECT_EQ(update_customer_prices(db, update), c.result);
        EXPECT_EQ(price("K1", "G1"), "10");
        EXPECT_EQ(quoted("BJ2", "G1"), "10");
        if (c.result == PriceUpdateResult::price_too_large) {
            // A range refusal is shown as a message, never as an error dialog.
            ASSERT_FALSE(shown_messages().empty());
            // A scaled price names the percentage that made it; a typed one its column.
            EXPECT_EQ(shown_messages().back(),
                      c.prices == PriceScope::manual
                          ? "“单价”的数值超出范围（整数部分最多15位），请修改！"
                          : std::string("“调价比例”") + c.percentage + "%使单价超出范围（整数部分最多15位），请修改！");
            EXPECT_TRUE(error_dialogs.empty());
        }
    }
    PriceUpdate none;
    none.customer = "K1";
    // A default update chooses no prices and no quotations.
    EXPECT_EQ(update_customer_prices(db, none), PriceUpdateResult::nothing);
    // With a scope chosen but no customer, the update is refused for the missing customer.
    none.customer = "";
    none.prices = PriceScope::all_of_customer;
    EXPECT_EQ(update_customer_prices(db, none), PriceUpdateResult::no_customer);
}

TEST_F(CustomerQueries, APriceUpdateFailingMidwayChangesNothing) {
    // Both tables the update writes are wrapped, so any one of its writes can be made to fail.
    ASSERT_TRUE(testsupport::install_write_faults(db, {"cost_sale", "list_baojia_grd"})) << db.last_error();
    PriceUpdate update;
    update.customer = "K1";
    update.prices = PriceScope::listed;
    update.percentage = "110";
    update.ids = {id_of("cost_sale", "[客户编号]='K1' and [商品编号]='G1'"),
                  id_of("cost_sale", "[客户编号]='K1' and [商品编号]='G2'")};
    update.quotes = QuoteScope::all;
    update.today = day(2026, 5, 6);
    // The second price, then the quotation lines after both prices.
    for (int at : {2, 3}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(testsupport::fail_write_at(db, at));
        // Each check after a failure proves that the writes made before it were undone.
        EXPECT_EQ(update_customer_prices(db, update), PriceUpdateResult::failed);
        EXPECT_EQ(price("K1", "G1"), "10");
        EXPECT_EQ(price("K1", "G2", "1x12"), "4");
        EXPECT_EQ(quoted("BJ1", "G1"), "10");
        // Only the first ten characters are compared, since the stored stamp may carry a time.
        EXPECT_EQ(stored("cost_sale", "更新日期", "[客户编号]='K1' and [商品编号]='G1'").substr(0, 10), "2026-02-20");
        // Cleared so that each pass starts without the previous failure's dialog.
        error_dialogs.clear();
    }
    // Zero turns the faults off.
    ASSERT_TRUE(testsupport::fail_write_at(db, 0));
    // The same update then succeeds from the untouched values: G2 goes 4 → 4.4, not 4.84.
    EXPECT_EQ(update_customer_prices(db, update), PriceUpdateResult::updated);
    EXPECT_EQ(price("K1", "G2", "1x12"), "4.4");
    EXPECT_EQ(quoted("BJ2", "G2", "1x12"), "4.4");
}

TEST_F(CustomerQueries, ARecordIsDeletedWithTheLinesOfItsStoredKey) {
    struct Case {
        const char* table;
        std::string where;
        const char* line_table;
        long long lines_left; // of the line table afterwards
    };
    // Counted before any delete, so the expected lines left account only for SO1's two.
    const long long order_lines = count("销售订货明细");
    const Case cases[] = {
        // A customer is no form header: only its row goes.
        {"客户", "[客户编号]='K2'", "", 0},
        // SO1's two lines go with it, by the number stored in the row.
        {"销售订货", "[销售订货单编号]='SO1'", "销售订货明细", order_lines - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const long long before = count(c.table);
        // Looked up once and reused, so the second delete below aims at a row that is already
        // gone.
        const long long id = id_of(c.table, c.where);
        ASSERT_GT(id, 0);
        EXPECT_EQ(delete_record_with_lines(db, c.table, id), RecordDeleteResult::deleted);
        EXPECT_EQ(count(c.table), before - 1);
        // An empty line table means the record has no lines to check.
        if (*c.line_table) {
            EXPECT_EQ(count(c.line_table), c.lines_left);
        }
        // Deleting the same id again reports not_found instead of failing.
        EXPECT_EQ(delete_record_with_lines(db, c.table, id), RecordDeleteResult::not_found);
    }
    // Deleting an order leaves every delivery in place.
    EXPECT_EQ(count("销售送货"), 6);

    // A line failing to go keeps the header and every line.
    ASSERT_TRUE(testsupport::install_write_faults(db, {"销售订货明细"})) << db.last_error();
    // The first line write fails, and the header delete is undone with it.
    ASSERT_TRUE(testsupport::fail_write_at(db, 1));
    const long long so4 = id_of("销售订货", "[销售订货单编号]='SO4'");
    EXPECT_EQ(delete_record_with_lines(db, "销售订货", so4), RecordDeleteResult::failed);
    EXPECT_EQ(stored_eq("销售订货", "状态", "销售订货单编号", "SO4"), "未确认");
    // SO4 still has its one line.
    EXPECT_EQ(common::db_count(db, "销售订货明细", std::string("[销售订货单编号]='SO4'")), "1");
}

TEST_F(CustomerQueries, AFollowUpCaseTakesItsNumberWhenSavedAndUpdatesItAfterwards) {
    FollowupCase record;
    record.number = "preview";
    record.texts = {{"客户编号", "K1"}, {"客户名称", "华联超市"}, {"投诉事由", "包装破损"}, {"处理意见", "补发"}};
    record.date = day(2026, 3, 8);
    // Saving as new (false) replaces the placeholder number with one the save takes.
    ASSERT_EQ(save_followup(db, record, false), FollowupSaveResult::saved);
    const std::string first = record.number;
    EXPECT_NE(first, "preview");
    EXPECT_EQ(stored_eq("客户跟踪回执", "投诉事由", "客服跟踪号", first), "包装破损");

    // texts[3] is the 处理意见 pair.
    record.texts[3].second = "已补发";
    // Saving with true updates the stored case under its number; no row is added.
    ASSERT_EQ(save_followup(db, record, true), FollowupSaveResult::saved);
    EXPECT_EQ(record.number, first);
    EXPECT_EQ(count("客户跟踪回执"), 1);
    EXPECT_EQ(stored_eq("客户跟踪回执", "处理意见", "客服跟踪号", first), "已补发");

    // A copy that still carries the stored number gets a new one when it is saved as new.
    FollowupCase next = record;
    ASSERT_EQ(save_followup(db, next, false), FollowupSaveResult::saved);
    EXPECT_NE(next.number, first);
    EXPECT_EQ(count("客户跟踪回执"), 2);

    FollowupCase incomplete = record;
    // A customer number of blanks only counts as missing.
    incomplete.texts[0].second = " ";
    EXPECT_EQ(save_followup(db, incomplete, false), FollowupSaveResult::incomplete);
    FollowupCase gone = record;
    gone.number = "KF-none";
    // Updating a number that is not stored reports not_found, and the count shows that neither
    // refusal wrote a row.
    EXPECT_EQ(save_followup(db, gone, true), FollowupSaveResult::not_found);
    EXPECT_EQ(count("客户跟踪回执"), 2);
    EXPECT_TRUE(error_dialogs.empty());
}

TEST_F(CustomerQueries, TwoClerksSavingNewCasesAtOnceGetTwoNumbers) {
    std::string numbers[2];
    // Both start as failed, so a clerk whose save never ran cannot pass.
    FollowupSaveResult results[2] = {FollowupSaveResult::failed, FollowupSaveResult::failed};
    // Both wait on the form serials inside their saves before either gets
    // them.
    const testsupport::Overlap overlap =
        testsupport::run_overlapping(test_db.connection_text(), "select * from [setup_biaodan]", 2, [&](int clerk) {
            // Each clerk saves through the connection it is given, with a different customer.
            return testsupport::AtOnce{{}, [&, clerk](platform::db::Database& connection) {
                                           FollowupCase record;
                                           record.number = "preview";
                                           record.texts = {{"客户编号", clerk == 0 ? "K1" : "K2"}};
                                           record.date = day(2026, 3, 8);
                                           results[clerk] = save_followup(connection, record, false);
                                           numbers[clerk] = record.number;
                                       }};
        });
    // The overlap must have run cleanly before the results mean anything.
    ASSERT_EQ(overlap.failure, "");
    EXPECT_EQ(results[0], FollowupSaveResult::saved);
    EXPECT_EQ(results[1], FollowupSaveResult::saved);
    // Two numbers and two rows: neither save took the other's number.
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_EQ(count("客户跟踪回执"), 2);
}

} // namespace
