// Every posting of the sales library that reserves a document number, whose
// commit is answered with a lost link (the test hook of the database
// component, on every engine). The posting looks itself up: found stored, it
// is done and said so. When the look-up cannot link again either (refused),
// the outcome is unknown: the window keeps the numbers, and its next save or
// posting looks them up first and posts under them only when nothing is
// stored under them. Whatever the commit's answer, the stored rows are
// those of one posting.
#include "common/data_access.h"
#include "common/documents/posting.h"
#include "common/error_log.h"
#include "platform/db/link_faults.h"
#include "saleslib/documents/exchange_posting.h"
#include "saleslib/documents/product_maintenance.h"
#include "saleslib/documents/quotation_posting.h"
#include "saleslib/documents/return_posting.h"
#include "saleslib/queries/customer_queries.h"
#include "tests/saleslib/exchange/exchange_fixture.h"
#include "tests/support/lost_outcomes.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace library_lost_outcome_test {
namespace {

using common::post_mode;
using common::save_mode;
using saleslib::posting_posted;
using saleslib::posting_saved;
using ListModel = platform::ui::ListModel;
namespace shop = testsupport::shop;

class LostOutcomeFixture;

// One posting: what it needs before, and one attempt at it as its window
// makes it (the input read from the same boxes, the window's kept numbers),
// true when it says it stored; and the forms (or tables) one posting adds one
// header row to.
struct PostingRow {
    const char* name;
    std::function<std::function<bool()>(LostOutcomeFixture&)> arrange;
    std::vector<const char*> tables;
    // Which commit is the posting's own: its numbers are reserved and
    // committed apart first (the exchange's two halves one after the other).
    int commit = 2;
};

using Outcome = testsupport::LostOutcome;

class LostOutcomeFixture : public exchange_test::ExchangeFixture {
public:
    using ExchangeFixture::db;
    using ExchangeFixture::delivery_input;
    using ExchangeFixture::exchange;
    using ExchangeFixture::exchange_input;
    using ExchangeFixture::order_input;
    using ExchangeFixture::prompts;
    using ExchangeFixture::quotation_input;
    using ExchangeFixture::return_input;
    using ExchangeFixture::sale_input;
    using ExchangeFixture::sample_input;
    using ExchangeFixture::sold;
    using ExchangeFixture::transfer_input;

    // The window's numbers of an unknown outcome.
    common::KeptNumbers kept;

    // The water with a known package, so that no picker is shown.
    static ListModel water(const std::string& quantity) {
        ListModel model = grid({{&shop::water, quantity, "2.5"}});
        model.set_cell(0, "规格编号", "GG1");
        model.set_cell(0, "包装规格", "标准装");
        return model;
    }
    static ListModel quoted() {
        ListModel model;
        for (const char* title : {"*", "商品编号", "商品名称", "条形码", "单位", "包装规格", "单价", "规格编号"})
            model.add_column({title});
        const int row = model.add_row();
        model.set_cell(row, "商品编号", shop::water.item);
        model.set_cell(row, "商品名称", shop::water.name);
        model.set_cell(row, "条形码", shop::water.barcode);
        model.set_cell(row, "单价", "2.5");
        return model;
    }
    // A repair of the water waiting to be repaired, and its grid of no parts.
    static saleslib::MaintenanceRecord maintenance_record() {
        saleslib::MaintenanceRecord record;
        record.维修编号 = "preview-WX";
        record.状态 = "未确认";
        record.维修状态 = "待维修";
        record.客户编号 = "K001";
        record.商品编号 = shop::water.item;
        record.送修日期 = {2024, 3, 1};
        return record;
    }
    static ListModel no_parts() {
        ListModel parts;
        parts.set_tag(saleslib::maintenance_parts_table);
        parts.add_column({"*"});
        for (const char* title : saleslib::maintenance_part_columns()) parts.add_column({title});
        return parts;
    }
    // The rows of a form's header table (or of a table named as it is).
    long long rows_of(const char* form) {
        const std::string table = common::header_table_of_form(db, form);
        return count(table.empty() ? std::string(form) : table);
    }

protected:
    void SetUp() override {
        ExchangeFixture::SetUp(); // the water in stock with its package spec
        if (HasFatalFailure()) return;
        close_questions();
        saleslib::set_stockout_warehouse_chooser(warehouse(db::main_warehouse));
    }
    void TearDown() override {
        platform::db::set_commit_fault_hook({});
        platform::db::set_relink_refusal_hook({});
        saleslib::set_stockout_warehouse_chooser({});
        ExchangeFixture::TearDown();
    }

    // Fails the next `commit`th commit as `outcome` says, the look-up
    // refused while `refusing` is set.
    void fail_commit(int commit, const Outcome& outcome) {
        commits = 0;
        platform::db::set_commit_fault_hook([this, commit, fault = outcome.fault] {
            return ++commits == commit ? fault : platform::db::CommitFault::none;
        });
        refusing = outcome.look_up_refused;
        platform::db::set_relink_refusal_hook([this] { return refusing; });
    }
    // The link answers again.
    void link_back() {
        platform::db::set_commit_fault_hook({});
        refusing = false;
        platform::db::set_relink_refusal_hook({});
    }
    long long told(const char* message) {
        const std::vector<std::string> said = shown_messages();
        return std::count(said.begin(), said.end(), std::string(message));
    }
    int commits = 0;
    bool refusing = false;
};

class LostOutcomeTest : public LostOutcomeFixture,
                        public ::testing::WithParamInterface<std::tuple<PostingRow, Outcome>> {};

const PostingRow postings[] = {
    {"order",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         return [&t] {
             const ListModel lines = t.water("2");
             saleslib::SalesOrderInput input = t.order_input(lines);
             input.kept = &t.kept;
             return saleslib::save_sales_order(t.db, input, lines, post_mode) == posting_posted;
         };
     },
     {"销售订货"}},
    {"delivery",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         return [&t] {
             const ListModel lines = t.water("2");
             saleslib::DeliveryInput input = t.delivery_input(lines);
             input.kept = &t.kept;
             return saleslib::save_delivery_document(t.db, input, lines, post_mode) == posting_posted;
         };
     },
     {"销售送货", "商品出库", "客户结帐"}},
    {"sample",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         return [&t] {
             const ListModel lines = t.water("2");
             saleslib::SampleDeliveryInput input = t.sample_input();
             input.kept = &t.kept;
             return saleslib::save_sample_delivery_document(t.db, input, lines, post_mode) == posting_posted;
         };
     },
     {"样品送货", "商品出库"}},
    {"transfer",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         return [&t] {
             const ListModel lines = t.water("2");
             saleslib::TransferDeliveryInput input = t.transfer_input(lines);
             input.kept = &t.kept;
             return saleslib::save_transfer_delivery_document(t.db, input, lines, post_mode) == posting_posted;
         };
     },
     {"调拨送货", "商品出库"}},
    {"quotation",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         return [&t] {
             saleslib::QuotationInput input = t.quotation_input();
             input.kept = &t.kept;
             return saleslib::save_quotation(t.db, input, t.quoted(), post_mode) == posting_posted;
         };
     },
     {"销售报价"}},
    {"return",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         return [&t] {
             const ListModel lines = t.water("2");
             saleslib::SalesReturnInput input = t.return_input(lines);
             input.kept = &t.kept;
             return saleslib::save_sales_return_document(t.db, input, lines, save_mode) == posting_saved;
         };
     },
     {"销售退货"}},
    {"product-sale",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         return [&t] {
             const ListModel lines = t.water("2");
             saleslib::ProductSaleInput input = t.sale_input(lines);
             input.kept = &t.kept;
             t.prompts.clear();
             t.prompts.answer_cancel(); // each line from the library's stock-out warehouse
             return saleslib::post_product_sale(t.db, input, lines, post_mode) == posting_posted;
         };
     },
     {"销售订货", "销售送货", "商品出库", "客户结帐"}},
    {"product-sale-draft",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         return [&t] {
             const ListModel lines = t.water("2");
             saleslib::ProductSaleInput input = t.sale_input(lines);
             input.kept = &t.kept;
             return saleslib::post_product_sale(t.db, input, lines, save_mode) == posting_saved;
         };
     },
     {"销售订货"}},
    {"maintenance",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         return [&t] {
             saleslib::MaintenanceRecord record = t.maintenance_record();
             record.kept = &t.kept;
             return saleslib::save_product_maintenance(t.db, record, t.no_parts(), save_mode) == posting_saved;
         };
     },
     {"list_hpwx"}},
    {"exchange",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         const ListModel bought = t.water("2");
         const auto sale = t.sold(bought);
         return [&t, sale, bought] {
             const ListModel new_goods = t.water("3");
             saleslib::SalesExchangeInput input = t.exchange_input(sale, bought, new_goods);
             input.kept = &t.kept;
             t.prompts.clear();
             return t.exchange(input, bought, new_goods) == posting_posted;
         };
     },
     // The return half and the new sale; each half has its checkout.
     {"销售退货", "商品入库", "销售订货", "销售送货", "商品出库"},
     3},
    {"follow-up",
     [](LostOutcomeFixture& t) -> std::function<bool()> {
         return [&t] {
             saleslib::FollowupCase record;
             record.number = "preview";
             record.texts = {{"客户编号", "K001"}, {"客户名称", "华联超市"}};
             record.date = {2024, 3, 8};
             record.kept = &t.kept;
             return saleslib::save_followup(t.db, record, false) == saleslib::FollowupSaveResult::saved;
         };
     },
     {"客户跟踪回执"}},
};

constexpr const auto& outcomes = testsupport::lost_outcomes;

TEST_P(LostOutcomeTest, ThePostingIsStoredOnce) {
    const auto& posting = std::get<0>(GetParam());
    const auto& outcome = std::get<1>(GetParam());
    const std::function<bool()> attempt = posting.arrange(*this);
    ASSERT_FALSE(HasFatalFailure());
    prompts.clear();
    const auto stored = [&] {
        std::map<std::string, long long> rows;
        for (const char* table : posting.tables) rows[table] = rows_of(table);
        return rows;
    };
    const std::map<std::string, long long> before = stored();

    fail_commit(posting.commit, outcome);
    const bool first = attempt();
    platform::db::set_commit_fault_hook({});
    ASSERT_GE(commits, posting.commit);
    EXPECT_TRUE(error_dialogs.empty()) << "no storage-error dialog: " << error_dialogs.front();

    if (!outcome.look_up_refused) {
        // Looked up at once: stored, and said so.
        EXPECT_TRUE(first) << testing::PrintToString(shown_messages());
        EXPECT_EQ(told(common::stored_despite_lost_link_message), 1);
        EXPECT_EQ(told(common::connection_lost_message), 0);
        EXPECT_FALSE(kept.held());
    } else {
        // Unknown: the server is out of reach, the window keeps the numbers.
        EXPECT_FALSE(first);
        EXPECT_EQ(told(common::connection_lost_message), 1) << testing::PrintToString(shown_messages());
        EXPECT_TRUE(kept.held());
        // The server answers again: the next attempt settles it, stored once.
        link_back();
        prompts.clear();
        error_dialogs.clear();
        EXPECT_TRUE(attempt()) << testing::PrintToString(shown_messages());
        const bool stored_at_first = outcome.fault == platform::db::CommitFault::answer_lost;
        EXPECT_EQ(told(common::stored_despite_lost_link_message), stored_at_first ? 1 : 0);
        EXPECT_EQ(told(common::connection_lost_message), 0);
        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
        EXPECT_FALSE(kept.held());
    }
    std::map<std::string, long long> added = stored();
    for (auto& [what, rows] : added) rows -= before.at(what);
    std::map<std::string, long long> once;
    for (const char* table : posting.tables) once[table] = 1;
    EXPECT_EQ(added, once);
}

INSTANTIATE_TEST_SUITE_P(Postings, LostOutcomeTest,
                         ::testing::Combine(::testing::ValuesIn(postings), ::testing::ValuesIn(outcomes)),
                         testsupport::LostOutcomeCaseName());

// A document saved (保存) whose outcome stayed unknown, then processed (处理)
// once the server answers: the processing looks the kept numbers up first.
// Found stored, what is stored is the save's draft: the document is said to
// be saved, not processed, and the next 处理 processes it; not stored, the
// processing posts under the kept numbers. Either way one document.
struct DraftRow {
    const char* name;
    // One attempt of the window at saving or processing its document, the
    // same input carried from one to the next as the window's boxes are.
    std::function<std::function<saleslib::PostingResult(common::PostingMode)>(LostOutcomeFixture&)> arrange;
    const char* table;
    const char* processed; // the status of the processed document
};

class DraftOutcomeTest : public LostOutcomeFixture,
                         public ::testing::WithParamInterface<std::tuple<DraftRow, Outcome>> {
public:
    std::string last_status(const char* table) {
        const std::string header = common::header_table_of_form(db, table);
        return rows("select [状态] from [" + (header.empty() ? std::string(table) : header) + "] order by [ID] desc")
            .front()
            .at("状态");
    }
};

// The input of one window, and its attempt in either mode.
template <class Input, class Post>
std::function<saleslib::PostingResult(common::PostingMode)> attempts(LostOutcomeFixture& t, Input input, Post post) {
    auto held = std::make_shared<Input>(std::move(input));
    held->kept = &t.kept;
    return [&t, held, post](common::PostingMode mode) {
        t.prompts.clear();
        return post(*held, mode);
    };
}

const DraftRow drafts[] = {
    {"order",
     [](LostOutcomeFixture& t) {
         return attempts(t, t.order_input(t.water("2")), [&t](saleslib::SalesOrderInput& input, auto mode) {
             return saleslib::save_sales_order(t.db, input, t.water("2"), mode);
         });
     },
     "销售订货", "已确认"},
    {"delivery",
     [](LostOutcomeFixture& t) {
         return attempts(t, t.delivery_input(t.water("2")), [&t](saleslib::DeliveryInput& input, auto mode) {
             return saleslib::save_delivery_document(t.db, input, t.water("2"), mode);
         });
     },
     "销售送货", "已处理"},
    {"sample",
     [](LostOutcomeFixture& t) {
         return attempts(t, t.sample_input(), [&t](saleslib::SampleDeliveryInput& input, auto mode) {
             return saleslib::save_sample_delivery_document(t.db, input, t.water("2"), mode);
         });
     },
     "样品送货", "已处理"},
    {"quotation",
     [](LostOutcomeFixture& t) {
         return attempts(t, t.quotation_input(), [&t](saleslib::QuotationInput& input, auto mode) {
             return saleslib::save_quotation(t.db, input, t.quoted(), mode);
         });
     },
     "销售报价", "已确认"},
    {"return",
     [](LostOutcomeFixture& t) {
         const auto sale = t.sold(t.water("2"));
         saleslib::SalesReturnInput input = t.return_input(t.water("2"));
         input.销售送货单编号 = sale.delivery;
         return attempts(t, input, [&t](saleslib::SalesReturnInput& input, auto mode) {
             // Processed, the goods come back into the main warehouse.
             if (mode == post_mode)
                 t.prompts.answer_pick("1|" + std::string(db::main_warehouse) + "||").answer_cancel();
             return saleslib::save_sales_return_document(t.db, input, t.water("2"), mode);
         });
     },
     "销售退货", "已处理"},
    {"maintenance",
     [](LostOutcomeFixture& t) {
         return attempts(t, t.maintenance_record(), [&t](saleslib::MaintenanceRecord& record, auto mode) {
             return saleslib::save_product_maintenance(t.db, record, t.no_parts(), mode);
         });
     },
     "list_hpwx", "已确认"},
    {"product-sale",
     [](LostOutcomeFixture& t) {
         return attempts(t, t.sale_input(t.water("2")), [&t](saleslib::ProductSaleInput& input, auto mode) {
             if (mode == post_mode) t.prompts.answer_cancel(); // each line from the library's stock-out warehouse
             return saleslib::post_product_sale(t.db, input, t.water("2"), mode);
         });
     },
     "销售订货", "已确认"},
};

// The outcomes that leave the save unknown: its answer lost (the draft
// stored) or its commit lost (nothing stored), the look-up refused.
std::vector<Outcome> unknown_outcomes() {
    std::vector<Outcome> unknown;
    for (const Outcome& outcome : outcomes)
        if (outcome.look_up_refused) unknown.push_back(outcome);
    return unknown;
}

TEST_P(DraftOutcomeTest, ProcessingAfterAnUnknownSaveStoresOneDocument) {
    const auto& [row, outcome] = GetParam();
    const auto attempt = row.arrange(*this);
    ASSERT_FALSE(HasFatalFailure());
    const long long before = rows_of(row.table);

    fail_commit(2, outcome); // the save's own commit, after its numbers'
    EXPECT_EQ(attempt(save_mode), saleslib::posting_refused);
    ASSERT_GE(commits, 2);
    ASSERT_TRUE(kept.held());
    EXPECT_TRUE(kept.draft());
    link_back();

    const saleslib::PostingResult processed = attempt(post_mode);
    if (outcome.fault == platform::db::CommitFault::answer_lost) {
        // The draft is what is stored: saved, said so, and not processed.
        EXPECT_EQ(processed, saleslib::posting_saved) << testing::PrintToString(shown_messages());
        EXPECT_EQ(told(common::stored_despite_lost_link_message), 1);
        EXPECT_FALSE(kept.held());
        EXPECT_EQ(rows_of(row.table) - before, 1);
        EXPECT_NE(last_status(row.table), row.processed);
        // The clerk processes the saved document.
        EXPECT_EQ(attempt(post_mode), saleslib::posting_posted) << testing::PrintToString(shown_messages());
    } else {
        EXPECT_EQ(processed, saleslib::posting_posted) << testing::PrintToString(shown_messages());
    }
    EXPECT_FALSE(kept.held());
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_EQ(rows_of(row.table) - before, 1);
    EXPECT_EQ(last_status(row.table), row.processed);
}

INSTANTIATE_TEST_SUITE_P(Drafts, DraftOutcomeTest,
                         ::testing::Combine(::testing::ValuesIn(drafts), ::testing::ValuesIn(unknown_outcomes())),
                         testsupport::LostOutcomeCaseName());

} // namespace
} // namespace library_lost_outcome_test
