// Two clerks with the same stored document on screen, each on a connection
// of its own: once one of them posts, saves or deletes it, the other one's
// save and posting are refused with nothing written, in every posting of
// the library; and clerks racing to post the same deliveries post each once.
#include "common/documents/posting_mode.h"
#include "saleslib/core/forms.h"
#include "tests/saleslib/clerk_answers.h"
#include "tests/saleslib/product_sales/product_sale_fixture.h"
#include "tests/support/at_once.h"

#include "common/data_access.h"
#include "saleslib/documents/quotation_posting.h"
#include "saleslib/documents/return_posting.h"

#include <functional>
#include <mutex>

namespace stale_screen_test {
namespace {

using common::post_mode;
using common::save_mode;
using library_posting_test::Line;
using saleslib::posting_posted;
using saleslib::posting_refused;
using saleslib::posting_saved;
using testsupport::Row;
namespace shop = testsupport::shop;
using ListModel = platform::ui::ListModel;

// One kind of document: how a clerk stores a new draft of it, and how a clerk
// who has it open under `number` saves or posts it with the stamp of what
// the window saw.
struct Kind {
    const char* form;
    std::function<std::string(platform::db::Database&, const ListModel&)> create;
    std::function<saleslib::PostingResult(platform::db::Database&, const std::string& number, common::PostingMode mode,
                                          const ListModel&, const std::string& seen)>
        write;
};

class StaleScreenTest : public product_sale_test::ProductSaleFixture {
protected:
    void SetUp() override {
        ProductSaleFixture::SetUp();
        if (HasFatalFailure()) return;
        close_questions();
        stock(shop::water, "50", "标准装");
        saleslib::set_stockout_warehouse_chooser(warehouse(db::main_warehouse));
    }
    void TearDown() override {
        saleslib::set_stockout_warehouse_chooser({});
        ProductSaleFixture::TearDown();
    }

    // The water at `quantity`, with a known package so that no picker is shown.
    static ListModel water(const std::string& quantity) {
        ListModel model = grid({{&shop::water, quantity, "2.5"}});
        model.set_cell(0, "规格编号", "GG1");
        model.set_cell(0, "包装规格", "标准装");
        return model;
    }
    // The quotation's own grid of the same goods.
    static ListModel quoted(const ListModel& lines) {
        ListModel model;
        for (const char* title : {"*", "商品编号", "商品名称", "条形码", "单位", "包装规格", "单价", "规格编号"})
            model.add_column({title});
        for (int row = 0; row < lines.row_count(); ++row) {
            const int added = model.add_row();
            for (const char* title : {"商品编号", "商品名称", "条形码", "单位", "包装规格", "单价", "规格编号"})
                model.set_cell(added, title, lines.cell(row, title));
            model.set_cell(added, "单价", lines.cell(row, "数量"));  // each version of the lines tells apart
        }
        return model;
    }

    std::vector<Kind> kinds() {
        std::vector<Kind> all;
        all.push_back({"销售订货",
                       [this](platform::db::Database& on, const ListModel& lines) {
                           saleslib::SalesOrderInput input = order_input(lines);
                           EXPECT_EQ(saleslib::save_sales_order(on, input, lines, save_mode), posting_saved);
                           return input.销售订货单编号;
                       },
                       [this](platform::db::Database& on, const std::string& number, common::PostingMode mode,
                              const ListModel& lines, const std::string& seen) {
                           saleslib::SalesOrderInput input = order_input(lines);
                           input.销售订货单编号 = number;
                           input.document_saved = true;
                           input.seen_stamp = seen;
                           return saleslib::save_sales_order(on, input, lines, mode);
                       }});
        all.push_back({"销售送货",
                       [this](platform::db::Database& on, const ListModel& lines) {
                           saleslib::DeliveryInput input = delivery_input(lines);
                           EXPECT_EQ(saleslib::save_delivery_document(on, input, lines, save_mode), posting_saved);
                           return input.销售送货单编号;
                       },
                       [this](platform::db::Database& on, const std::string& number, common::PostingMode mode,
                              const ListModel& lines, const std::string& seen) {
                           saleslib::DeliveryInput input = delivery_input(lines);
                           input.销售送货单编号 = number;
                           input.document_saved = true;
                           input.seen_stamp = seen;
                           return saleslib::save_delivery_document(on, input, lines, mode);
                       }});
        all.push_back({"样品送货",
                       [](platform::db::Database& on, const ListModel& lines) {
                           saleslib::SampleDeliveryInput input = sample_input();
                           EXPECT_EQ(saleslib::save_sample_delivery_document(on, input, lines, save_mode),
                                     posting_saved);
                           return input.样品送货单编号;
                       },
                       [](platform::db::Database& on, const std::string& number, common::PostingMode mode,
                          const ListModel& lines, const std::string& seen) {
                           saleslib::SampleDeliveryInput input = sample_input();
                           input.样品送货单编号 = number;
                           input.document_saved = true;
                           input.seen_stamp = seen;
                           return saleslib::save_sample_delivery_document(on, input, lines, mode);
                       }});
        all.push_back({"调拨送货",
                       [](platform::db::Database& on, const ListModel& lines) {
                           saleslib::TransferDeliveryInput input = transfer_input(lines);
                           EXPECT_EQ(saleslib::save_transfer_delivery_document(on, input, lines, save_mode),
                                     posting_saved);
                           return input.调拨送货单编号;
                       },
                       [](platform::db::Database& on, const std::string& number, common::PostingMode mode,
                          const ListModel& lines, const std::string& seen) {
                           saleslib::TransferDeliveryInput input = transfer_input(lines);
                           input.调拨送货单编号 = number;
                           input.document_saved = true;
                           input.seen_stamp = seen;
                           return saleslib::save_transfer_delivery_document(on, input, lines, mode);
                       }});
        all.push_back({"销售报价",
                       [](platform::db::Database& on, const ListModel& lines) {
                           saleslib::QuotationInput input = quotation_input();
                           EXPECT_EQ(saleslib::save_quotation(on, input, quoted(lines), save_mode), posting_saved);
                           return input.销售报价单编号;
                       },
                       [](platform::db::Database& on, const std::string& number, common::PostingMode mode,
                          const ListModel& lines, const std::string& seen) {
                           saleslib::QuotationInput input = quotation_input();
                           input.销售报价单编号 = number;
                           input.document_saved = true;
                           input.seen_stamp = seen;
                           return saleslib::save_quotation(on, input, quoted(lines), mode);
                       }});
        all.push_back({"销售退货",
                       [](platform::db::Database& on, const ListModel& lines) {
                           saleslib::SalesReturnInput input = return_input(lines);
                           EXPECT_EQ(saleslib::save_sales_return_document(on, input, lines, save_mode), posting_saved);
                           return input.销售退货单编号;
                       },
                       [this](platform::db::Database& on, const std::string& number, common::PostingMode mode,
                              const ListModel& lines, const std::string& seen) {
                           saleslib::SalesReturnInput input = return_input(lines);
                           input.销售退货单编号 = number;
                           input.document_saved = true;
                           input.seen_stamp = seen;
                           if (mode == post_mode)
                               prompts.answer_pick("1|" + std::string(db::main_warehouse) + "||").answer_cancel();
                           return saleslib::save_sales_return_document(on, input, lines, mode);
                       }});
        // The product sale stores and posts an order.
        all.push_back({"销售订货",
                       [this](platform::db::Database& on, const ListModel& lines) {
                           saleslib::ProductSaleInput input = sale_input(lines);
                           EXPECT_EQ(saleslib::post_product_sale(on, input, lines, save_mode), posting_saved);
                           return input.销售订货单编号;
                       },
                       [this](platform::db::Database& on, const std::string& number, common::PostingMode mode,
                              const ListModel& lines, const std::string& seen) {
                           saleslib::ProductSaleInput input = sale_input(lines);
                           input.销售订货单编号 = number;
                           input.document_saved = true;
                           input.seen_stamp = seen;
                           return saleslib::post_product_sale(on, input, lines, mode);
                       }});
        return all;
    }

    std::string stamp(const Kind& kind, const std::string& number) {
        return saleslib::document_stamp(db, kind.form, number);
    }

    void open(platform::db::Database& connection) {
        ASSERT_TRUE(connection.open(test_db.connection_text())) << connection.last_error();
    }
};

// Clerk A posts, saves or deletes the document; clerk B, whose screen still
// shows it as it was, changed a line: B's save and posting are refused and
// A's document stays as A left it.
TEST_F(StaleScreenTest, AnotherClerksPostSaveOrDeleteRefusesTheStaleScreen) {
    platform::db::Database clerk_a, clerk_b;
    open(clerk_a);
    open(clerk_b);
    const ListModel typed = water("2");
    const ListModel a_lines = water("3");
    const ListModel b_lines = water("9");
    enum class Change { post, save, remove };
    int kind_index = 0;
    for (const Kind& kind : kinds()) {
        for (const Change change : {Change::post, Change::save, Change::remove}) {
            SCOPED_TRACE(std::string(kind.form) + " #" + std::to_string(kind_index) + " change " +
                         std::to_string(static_cast<int>(change)));
            const std::string number = kind.create(db, typed);
            ASSERT_FALSE(number.empty());
            const std::string seen = stamp(kind, number);  // both clerks open it
            ASSERT_FALSE(seen.empty());

            prompts.clear();
            if (change == Change::remove) {
                const std::string key = common::sql_eq(db, std::string(kind.form) + "单编号", number);
                clerk_a.execute("delete from " + common::sql_table(common::line_table_of_form(clerk_a, kind.form)) +
                                " where " + key);
                clerk_a.execute("delete from " + common::sql_table(common::header_table_of_form(clerk_a, kind.form)) +
                                " where " + key);
            } else {
                // The product sale's posting asks whether the clerk matches each line's warehouse.
                if (kind_index == 6 && change == Change::post) prompts.answer_cancel();
                const common::PostingMode mode = change == Change::post ? post_mode : save_mode;
                ASSERT_EQ(kind.write(clerk_a, number, mode, a_lines, seen),
                          mode == post_mode ? posting_posted : posting_saved)
                    << testing::PrintToString(shown_messages());
            }
            const std::string after_a = stamp(kind, number);
            prompts.clear();
            // The product sale's posting would ask its warehouse questions first.
            const std::vector<common::PostingMode> modes = kind_index == 6
                                                               ? std::vector<common::PostingMode>{save_mode}
                                                               : std::vector<common::PostingMode>{save_mode, post_mode};
            for (const common::PostingMode mode : modes)
                EXPECT_EQ(kind.write(clerk_b, number, mode, b_lines, seen), posting_refused)
                    << (mode == post_mode ? "post" : "save");
            const std::vector<std::string> shown = shown_messages();
            EXPECT_EQ(shown.size(), modes.size());
            for (const std::string& message : shown) {
                // A document another clerk posted may also be refused as posted.
                const bool posted_refusal = change == Change::post && (message == saleslib::return_posted_message ||
                                                                       message == saleslib::quotation_posted_message);
                EXPECT_TRUE(message == saleslib::document_changed_message || posted_refusal) << message;
            }
            EXPECT_EQ(stamp(kind, number), after_a);
            if (change != Change::remove) {
                const Row line = one("select * from " + common::sql_table(common::line_table_of_form(db, kind.form)) +
                                     " where " + common::sql_eq(db, std::string(kind.form) + "单编号", number));
                EXPECT_EQ(testsupport::num(line.at(kind_index == 4 ? "单价" : "数量")), 3);
            }
        }
        ++kind_index;
    }
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
}

// While clerk B has the document open, clerk A (on a connection of his own)
// changes what is stored without writing it anew: he approves or audits it
// (审核状态), edits a header box, or changes a line in place. B's save and
// posting are refused and A's change stays; once B has stored it herself,
// her stamp read again lets her next save through.
TEST_F(StaleScreenTest, AnApprovalAHeaderEditOrALineChangedInPlaceRefusesTheStaleScreen) {
    platform::db::Database clerk_a, clerk_b;
    open(clerk_a);
    open(clerk_b);
    const ListModel typed = water("2");
    const ListModel b_lines = water("9");
    struct Change {
        const char* what;
        bool line;                // a line's figure rather than a header column
        std::vector<const char*> columns;  // the first of these the table has
        const char* value;
    };
    const Change changes[] = {
        {"an approval or audit", false, {"审核状态"}, "已审核"},
        {"a header edit", false, {"客户名称", "调拨对象", "操作员"}, "另一位"},
        {"a line changed in place", true, {"数量", "单价"}, "7"},
    };
    int kind_index = 0;
    for (const Kind& kind : kinds()) {
        const std::string key_column = std::string(kind.form) + "单编号";
        for (const Change& change : changes) {
            const std::string table =
                change.line ? common::line_table_of_form(db, kind.form) : common::header_table_of_form(db, kind.form);
            const std::vector<std::string> has = db.column_names(table);
            std::string column;
            for (const char* wanted : change.columns)
                if (column.empty() && std::find(has.begin(), has.end(), wanted) != has.end()) column = wanted;
            if (column.empty()) continue;  // the document keeps no such column
            SCOPED_TRACE(std::string(kind.form) + " #" + std::to_string(kind_index) + ": " + change.what);

            const std::string number = kind.create(db, typed);
            ASSERT_FALSE(number.empty());
            const std::string seen = stamp(kind, number);
            const std::string where = common::sql_eq(clerk_a, key_column, number);
            ASSERT_TRUE(
                common::db_update(clerk_a, table, common::sql_assign(clerk_a, table, {{column, change.value}}), where))
                << clerk_a.last_error();
            const std::string after_a = stamp(kind, number);
            ASSERT_NE(after_a, seen);

            prompts.clear();
            const std::vector<common::PostingMode> modes = kind_index == 6
                                                               ? std::vector<common::PostingMode>{save_mode}
                                                               : std::vector<common::PostingMode>{save_mode, post_mode};
            for (const common::PostingMode mode : modes)
                EXPECT_EQ(kind.write(clerk_b, number, mode, b_lines, seen), posting_refused)
                    << (mode == post_mode ? "post" : "save");
            EXPECT_EQ(shown_messages(), std::vector<std::string>(modes.size(), saleslib::document_changed_message));
            EXPECT_EQ(stamp(kind, number), after_a);
            const Row stored = one("select * from " + common::sql_table(table) + " where " + where);
            if (change.line) EXPECT_DOUBLE_EQ(testsupport::num(stored.at(column)), 7);
            else EXPECT_EQ(stored.at(column), change.value);

            // B opens it afresh and saves twice, reading her stamp after each save.
            prompts.clear();
            std::string own = saleslib::document_stamp(clerk_b, kind.form, number);
            for (int save = 0; save < 2; ++save) {
                EXPECT_EQ(kind.write(clerk_b, number, save_mode, b_lines, own), posting_saved) << save;
                own = saleslib::document_stamp(clerk_b, kind.form, number);
            }
            const std::vector<std::string> shown = shown_messages();
            EXPECT_EQ(std::count(shown.begin(), shown.end(), saleslib::document_changed_message), 0)
                << testing::PrintToString(shown);
        }
        ++kind_index;
    }
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
}

// A clerk who opens a confirmed order afresh may save it again, and a draft
// save keeps it confirmed whatever the status list shows.
TEST_F(StaleScreenTest, AFreshScreenSavesAndADraftSaveKeepsAConfirmedOrderConfirmed) {
    const ListModel lines = water("2");
    saleslib::SalesOrderInput input = order_input(lines);
    ASSERT_EQ(saleslib::save_sales_order(db, input, lines, save_mode), posting_saved);
    ASSERT_EQ(saleslib::save_sales_order(db, input, lines, post_mode), posting_posted);

    platform::db::Database other;
    open(other);
    saleslib::SalesOrderInput reopened = input;
    reopened.seen_stamp = saleslib::document_stamp(other, "销售订货", input.销售订货单编号);
    reopened.状态 = "未确认";  // the status list on screen set back
    ASSERT_EQ(saleslib::save_sales_order(other, reopened, water("4"), save_mode), posting_saved);
    EXPECT_EQ(document("销售订货", "销售订货单编号", input.销售订货单编号).at("状态"), "已确认");
    EXPECT_EQ(reopened.状态, "已确认");

    saleslib::ProductSaleInput sale = sale_input(lines);
    sale.销售订货单编号 = input.销售订货单编号;
    sale.document_saved = true;
    sale.seen_stamp = saleslib::document_stamp(other, "销售订货", input.销售订货单编号);
    ASSERT_EQ(saleslib::post_product_sale(other, sale, lines, save_mode), posting_saved);
    EXPECT_EQ(document("销售订货", "销售订货单编号", input.销售订货单编号).at("状态"), "已确认");
}

// Three clerks open the same pending deliveries and post them all at once,
// each on its own connection: every delivery is posted once, with one
// stock-out and one checkout, and every other attempt is refused.
TEST_F(StaleScreenTest, ClerksRacingOverTheSameDeliveriesPostEachOnce) {
    constexpr int deliveries = 8;
    constexpr int clerks = 3;
    const ListModel typed = water("2");
    std::vector<std::pair<std::string, std::string>> opened;  // number, stamp
    for (int i = 0; i < deliveries; ++i) {
        saleslib::DeliveryInput input = delivery_input(typed);
        ASSERT_EQ(saleslib::save_delivery_document(db, input, typed, save_mode), posting_saved);
        opened.emplace_back(input.销售送货单编号, saleslib::document_stamp(db, "销售送货", input.销售送货单编号));
    }
    // Every clerk typed a line of its own and had the deliveries open before
    // anyone posted; each answers a delivery's questions just before posting
    // it (one clerk at a time at the questions: they share the library's
    // hand-over), by when another may have posted it.
    std::vector<ListModel> clerk_lines;
    for (int clerk = 0; clerk < clerks; ++clerk) clerk_lines.push_back(water(std::to_string(3 + clerk)));
    testsupport::KeptMessages shared;
    const platform::ui::PrompterScope scope(shared);
    std::mutex questions;
    std::vector<int> posted(clerks, 0), refused(clerks, 0);
    // Every clerk waits on the first delivery's row inside its posting
    // before any gets it.
    const testsupport::Overlap overlap = testsupport::run_overlapping(
        test_db.connection_text(),
        "select * from [" + common::header_table_of_form(db, "销售送货") + "] where " +
            common::sql_eq(db, "销售送货单编号", opened.front().first),
        clerks, [&](int clerk) {
            return testsupport::AtOnce{
                {}, [&, clerk](platform::db::Database& connection) {
                    for (const auto& [number, seen] : opened) {
                        saleslib::DeliveryInput input = delivery_input(clerk_lines[clerk]);
                        input.销售送货单编号 = number;
                        input.document_saved = true;
                        input.seen_stamp = seen;
                        saleslib::DeliveryPlan plan;
                        {
                            const std::lock_guard<std::mutex> asking(questions);
                            plan = saleslib::plan_delivery_document(connection, input, clerk_lines[clerk], post_mode,
                                                                    warehouse(db::main_warehouse));
                        }
                        const saleslib::PostingResult result =
                            saleslib::save_delivery_document(connection, input, clerk_lines[clerk], post_mode, plan);
                        (result == posting_posted ? posted : refused)[clerk] += 1;
                    }
                }};
        });
    ASSERT_EQ(overlap.failure, "");

    int posted_total = 0, refused_total = 0;
    for (int clerk = 0; clerk < clerks; ++clerk) {
        posted_total += posted[clerk];
        refused_total += refused[clerk];
    }
    EXPECT_EQ(posted_total, deliveries);
    EXPECT_EQ(refused_total, deliveries * (clerks - 1));
    EXPECT_EQ(count("商品出库"), deliveries);
    EXPECT_EQ(count("客户结帐"), deliveries);
    EXPECT_EQ(count("客户结帐_skxm"), deliveries);
    const std::vector<std::string> shown = shared.messages();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), saleslib::document_changed_message), refused_total);
}

} // namespace
} // namespace stale_screen_test
