// A column hidden from the clerk is blank on screen, yet saving a stored
// document again never erases what its lines hold there; the stored value
// is taken only from the stored line the grid row was loaded from, and only
// while it still holds the same goods.
#include "tests/saleslib/posting_fixture.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/posting_mode.h"
#include "common/grid_loader.h"

#include <cstdint>
#include <ostream>

namespace library_posting_test {
namespace {

using common::save_mode;
using saleslib::posting_saved;

enum class Kind { order, delivery, sample };

// One kind of document and where its lines go.
struct DocumentKind {
    Kind kind;
    const char* form;
    const char* key_column;
};

void PrintTo(const DocumentKind& kind, std::ostream* out) { *out << kind.form; }

class HiddenColumnTest : public LibraryPostingFixture, public ::testing::WithParamInterface<DocumentKind> {
protected:
    void hide(const std::string& column) {
        insert("system_col_limit", {{"用户名", db::cashier_login}, {"屏蔽字段名称", column}});
    }

    std::string line_table() { return common::line_table_of_form(db, GetParam().form); }

    std::vector<Row> stored_lines(const std::string& number) {
        return rows_where(line_table(), GetParam().key_column, number);
    }

    // The document's lines loaded as its window loads them: each row's item
    // number is its stored line's [ID], hidden columns blanked.
    platform::ui::ListModel loaded(const std::string& number) {
        platform::ui::ListModel lines = grid({});
        common::load_grid_from_sql(db, lines,
                                   "select * from " + common::sql_table(line_table()) + " where " +
                                       common::sql_eq(db, GetParam().key_column, number));
        return lines;
    }

    // Saves the document as a draft: `number` is the number shown, then
    // the number stored; `saved` whether it is stored.
    saleslib::PostingResult save(std::string& number, bool& saved, const platform::ui::ListModel& lines) {
        saleslib::PostingResult result = saleslib::posting_refused;
        switch (GetParam().kind) {
        case Kind::order: {
            saleslib::SalesOrderInput input = order_input(lines);
            input.销售订货单编号 = number;
            input.document_saved = saved;
            result = saleslib::save_sales_order(db, input, lines, save_mode);
            number = input.销售订货单编号;
            saved = input.document_saved;
            break;
        }
        case Kind::delivery: {
            saleslib::DeliveryInput input = delivery_input(lines);
            input.销售送货单编号 = number;
            input.document_saved = saved;
            result = saleslib::save_delivery_document(db, input, lines, save_mode);
            number = input.销售送货单编号;
            saved = input.document_saved;
            break;
        }
        case Kind::sample: {
            saleslib::SampleDeliveryInput input;
            input.样品送货单编号 = number;
            input.状态 = "待处理";
            input.客户编号 = "K001";
            input.客户名称 = "华联超市";
            input.订货日期 = {2024, 3, 7};
            input.送货日期 = {2024, 3, 9};
            input.document_saved = saved;
            result = saleslib::save_sample_delivery_document(db, input, lines, save_mode);
            number = input.样品送货单编号;
            saved = input.document_saved;
            break;
        }
        }
        return result;
    }
};

TEST_P(HiddenColumnTest, ASavedDocumentKeepsItsLinesHiddenValuesFromTheLinesTheyWereLoadedFrom) {
    hide("单价");
    hide("备注");

    platform::ui::ListModel first = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "1", "8"}});
    first.set_cell(0, "备注", "内部价");
    first.set_cell(0, "产品批号", "P1");
    first.set_cell(1, "备注", "老客户");
    std::string number = "preview";
    bool saved = false;
    ASSERT_EQ(save(number, saved, first), posting_saved);
    ASSERT_TRUE(saved);

    platform::ui::ListModel lines = loaded(number);
    ASSERT_EQ(lines.row_count(), 2);
    ASSERT_TRUE(lines.column_blanked(lines.column_index("单价")));
    // The hidden cells come back empty (as a line edited on screen leaves
    // them); a column the clerk sees, emptied, is emptied.
    for (int row = 0; row < 2; ++row) {
        lines.set_cell(row, "单价", "");
        lines.set_cell(row, "备注", "");
    }
    lines.set_cell(0, "产品批号", "");
    lines.set_cell(1, "备注", "改过"); // a value put there is written as it is
    // A line added since the load has nothing stored.
    const int added = lines.add_row();
    lines.set_cell(added, "商品编号", shop::biscuits.item);
    lines.set_cell(added, "商品名称", shop::biscuits.name);
    lines.set_cell(added, "数量", "3");

    // Saved twice: the second save reads what the first one kept.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(save(number, saved, lines), posting_saved);
        const std::vector<Row> stored = stored_lines(number);
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_DOUBLE_EQ(testsupport::num(stored[0].at("单价")), 2.5);
        EXPECT_EQ(stored[0].at("备注"), "内部价");
        EXPECT_EQ(stored[0].at("产品批号"), "");
        EXPECT_DOUBLE_EQ(testsupport::num(stored[1].at("单价")), 8);
        EXPECT_EQ(stored[1].at("备注"), "改过");
        EXPECT_EQ(stored[2].at("商品编号"), shop::biscuits.item);
        EXPECT_DOUBLE_EQ(testsupport::num(stored[2].at("单价")), 0);
        EXPECT_EQ(stored[2].at("备注"), "");
        // The reloaded grid's rows carry the new lines' [ID]s.
        lines = loaded(number);
        for (int row = 0; row < 3; ++row) {
            lines.set_cell(row, "单价", "");
            lines.set_cell(row, "备注", "");
        }
        lines.set_cell(1, "备注", "改过");
    }
}

TEST_P(HiddenColumnTest, ALineOfOtherGoodsUnderAStoredLinesIdTakesNothingFromIt) {
    hide("单价");
    hide("备注");
    platform::ui::ListModel first = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "1", "8"}});
    first.set_cell(0, "备注", "内部价");
    std::string number = "preview";
    bool saved = false;
    ASSERT_EQ(save(number, saved, first), posting_saved);
    const std::vector<Row> before = stored_lines(number);
    ASSERT_EQ(before.size(), 2u);

    // The goods of both loaded lines changed (on screen, or rows copied
    // from another document whose [ID]s meet this one's by chance): a
    // stored line of other goods is not the line the row stands for.
    platform::ui::ListModel lines = loaded(number);
    lines.set_cell(0, "商品编号", shop::biscuits.item);
    lines.set_cell(0, "商品名称", shop::biscuits.name);
    lines.set_cell(1, "商品编号", shop::water.item);
    lines.set_cell(1, "商品名称", shop::water.name);
    for (int row = 0; row < 2; ++row) {
        lines.set_cell(row, "单价", "");
        lines.set_cell(row, "备注", "");
    }
    ASSERT_EQ(lines.item(1), static_cast<std::int64_t>(testsupport::num(before[1].at("ID"))));

    ASSERT_EQ(save(number, saved, lines), posting_saved);
    const std::vector<Row> stored = stored_lines(number);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].at("商品编号"), shop::biscuits.item);
    EXPECT_DOUBLE_EQ(testsupport::num(stored[0].at("单价")), 0);
    EXPECT_EQ(stored[0].at("备注"), "");
    EXPECT_EQ(stored[1].at("商品编号"), shop::water.item);
    EXPECT_DOUBLE_EQ(testsupport::num(stored[1].at("单价")), 0);
}

INSTANTIATE_TEST_SUITE_P(Documents, HiddenColumnTest,
                         ::testing::Values(DocumentKind{Kind::order, "销售订货", "销售订货单编号"},
                                           DocumentKind{Kind::delivery, "销售送货", "销售送货单编号"},
                                           DocumentKind{Kind::sample, "样品送货", "样品送货单编号"}),
                         [](const ::testing::TestParamInfo<DocumentKind>& info) {
                             switch (info.index) {
                             case 0: return std::string("Order");
                             case 1: return std::string("Delivery");
                             default: return std::string("Sample");
                             }
                         });

} // namespace
} // namespace library_posting_test
