// The installed shop of the till fixture with what the sales library's
// postings need: an order and delivery grid shaped as the library's windows
// hold them, the settings the postings read, a chooser that answers the
// stock-out warehouse, and readers of what a posting stored.
#pragma once

#include "platform/ui/core/list_model.h"
#include "saleslib/documents/postings.h"
#include "saleslib/documents/quotation_posting.h"
#include "saleslib/documents/return_posting.h"
#include "tests/support/installed_till_fixture.h"

#include <string>
#include <vector>

namespace library_posting_test {

using testsupport::Row;
namespace shop = testsupport::shop;

// One line as the library's line panel appends it.
struct Line {
    // Not owned: grid() reads the item, name and barcode through this pointer, so it must point at
    // goods that outlive the call, such as the shop's entries.
    const testsupport::Goods* goods;
    // Kept as typed text. grid() turns quantity and price into numbers only to work out the line's
    // 金额, and stores both cells unchanged.
    std::string quantity;
    std::string price;
    std::string other = "";   // the whole line's 其他
    std::string spec = "";    // 包装规格
    std::string weight = "";  // 总重量
};

// Each test starts from the installed till shop plus one customer, K001, whose number the input
// helpers below write into their headers. The helpers build headers and grids, and the readers
// check what a posting stored.
class LibraryPostingFixture : public testsupport::InstalledTillFixture {
protected:
    // Order matters: the base installs the database first, and a fatal failure there returns
    // before any insert runs without it. keep_books comes after the shop and customer rows exist.
    void SetUp() override {
        InstalledTillFixture::SetUp();
        if (HasFatalFailure()) return;
        load_shop();
        insert("客户", {{"客户编号", "K001"}, {"客户名称", "华联超市"}});
        keep_books();
    }

    // The grid of the order and delivery windows: the mark column, then the
    // columns by title.
    static platform::ui::ListModel grid(const std::vector<Line>& lines) {
        platform::ui::ListModel model;
        for (const char* title :
             {"*", "商品编号", "商品名称", "条形码", "数量", "单位", "包装规格", "产品批号", "生产日期", "有效期至",
              "总重量", "单价", "单价/kg", "其他", "金额", "备注", "规格编号"})
            model.add_column({title});
        for (const Line& line : lines) {
            const int row = model.add_row();
            // 金额 is quantity times price plus the line's 其他 once, e.g. 2 × 2.5 + 1 = 6. It is
            // worked out only here, so a test that later edits 数量 or 单价 in the model must set 金额
            // itself.
            const double amount = platform::text::to_number(line.quantity) * platform::text::to_number(line.price) +
                                  platform::text::to_number(line.other);
            model.set_cell(row, "商品编号", line.goods->item);
            model.set_cell(row, "商品名称", line.goods->name);
            model.set_cell(row, "条形码", line.goods->barcode);
            model.set_cell(row, "数量", line.quantity);
            // Every line gets the unit 个, whatever the goods.
            model.set_cell(row, "单位", "个");
            model.set_cell(row, "包装规格", line.spec);
            model.set_cell(row, "总重量", line.weight);
            model.set_cell(row, "单价", line.price);
            model.set_cell(row, "其他", line.other);
            model.set_cell(row, "金额", platform::text::money_text(amount));
        }
        return model;
    }

    // Sums the 金额 cells as they stand rather than recomputing them from quantity and price, so
    // hand-edited amounts count: rows of 6 and 8 give 14.
    static std::string total_of(const platform::ui::ListModel& lines) {
        double total = 0;
        for (int row = 0; row < lines.row_count(); ++row) total += platform::text::to_number(lines.cell(row, "金额"));
        return platform::text::money_text(total);
    }

    // Its 订货总额 comes from the grid, so a test that changes the lines must set it again from
    // total_of, as the re-posting test does.
    saleslib::SalesOrderInput order_input(const platform::ui::ListModel& lines) {
        saleslib::SalesOrderInput input;
        input.销售订货单编号 = "preview-DH";
        input.状态 = "未确认";
        input.客户编号 = "K001";
        input.客户名称 = "华联超市";
        input.送货地址 = "人民路1号";
        input.订货日期 = {2024, 3, 7};
        input.交货日期 = {2024, 3, 9};
        input.营业员 = "刘洋";
        input.业务员 = "张伟";
        input.订货总额 = total_of(lines);
        return input;
    }

    // The posting gives the input its own 销售送货单编号 and writes the stock-out and checkout numbers
    // back into it, so tests keep one input object across repeated posts.
    saleslib::DeliveryInput delivery_input(const platform::ui::ListModel& lines) {
        saleslib::DeliveryInput input;
        input.销售送货单编号 = "preview-SH";
        input.状态 = "待处理";
        input.客户编号 = "K001";
        input.客户名称 = "华联超市";
        input.订货日期 = {2024, 3, 7};
        input.送货日期 = {2024, 3, 9};
        input.营业员 = "刘洋";
        input.业务员 = "张伟";
        input.发票号码 = "FP01";
        input.送货总额 = total_of(lines);
        return input;
    }
    // Sample and quotation headers take no grid because they carry no total.
    static saleslib::SampleDeliveryInput sample_input() {
        saleslib::SampleDeliveryInput input;
        input.样品送货单编号 = "preview";
        input.状态 = "未处理";
        input.客户编号 = "K001";
        input.客户名称 = "华联超市";
        input.送货日期 = {2024, 3, 9};
        return input;
    }
    // A transfer names a 调拨对象 instead of a customer.
    static saleslib::TransferDeliveryInput transfer_input(const platform::ui::ListModel& lines) {
        saleslib::TransferDeliveryInput input;
        input.调拨送货单编号 = "preview";
        input.状态 = "未处理";
        input.调拨对象 = "二店";
        input.送货总额 = total_of(lines);
        input.送货日期 = {2024, 3, 9};
        return input;
    }
    static saleslib::QuotationInput quotation_input() {
        saleslib::QuotationInput input;
        input.销售报价单编号 = "preview-BJ";
        input.状态 = "未确认";
        input.客户编号 = "K001";
        input.客户名称 = "华联超市";
        input.报价日期 = {2024, 5, 20};
        return input;
    }
    static saleslib::SalesReturnInput return_input(const platform::ui::ListModel& lines) {
        saleslib::SalesReturnInput input;
        input.销售退货单编号 = "preview-TH";
        input.状态 = "未处理";
        input.客户编号 = "K001";
        input.客户名称 = "华联超市";
        input.退货日期 = {2024, 3, 12};
        input.退货总额 = total_of(lines);
        return input;
    }

    // Deletes every row of the item before inserting, so calling it twice leaves one row holding
    // the last value rather than two rows.
    void setting(const std::string& item, const std::string& value) {
        run("delete from system_setup where [项目]=" + db.literal(item));
        insert("system_setup", {{"项目", item}, {"设置", value}});
    }
    // The postings ask nothing: every pending document is created.
    void close_questions() { setting("关闭流程询问窗口", "Y"); }

    // A chooser that confirms the warehouse (or cancels).
    static saleslib::StockOutWarehouseChooser warehouse(const std::string& name, bool confirmed = true) {
        // Captures the name and the answer by value and ignores the database and the request. A
        // cancel always comes back with an empty name.
        return [name, confirmed](platform::db::Database&, const saleslib::StockOutWarehouseRequest&) {
            return saleslib::StockOutWarehouseChoice{confirmed, confirmed ? name : std::string()};
        };
    }

    // A stock row of the main warehouse with the given package spec.
    void stock(const testsupport::Goods& goods, const std::string& quantity, const std::string& spec = "",
               const std::string& warehouse = db::main_warehouse) {
        // Adds a row without removing earlier ones, so repeated calls for the same goods add more
        // rows. The strict-stock test clears shop_num_hp first.
        insert("shop_num_hp", {{"商品编号", goods.item},
                               {"分仓", warehouse},
                               {"规格", spec},
                               {"条形码", goods.barcode},
                               {"单位", "个"},
                               {"数量", quantity}});
    }

    std::vector<Row> rows_where(const std::string& table, const std::string& column, const std::string& value) {
        // Rows come back in ID order, so tests can index them by position. The value goes through
        // db.literal, while table and column are spliced in brackets.
        return rows("select * from [" + table + "] where [" + column + "]=" + db.literal(value) + " order by [ID]");
    }
    // Records a failure unless exactly one row matches, but still returns the first row, or an
    // empty Row when none matched, so the test goes on.
    Row document(const std::string& table, const std::string& column, const std::string& value) {
        const std::vector<Row> found = rows_where(table, column, value);
        EXPECT_EQ(found.size(), 1u) << table << " " << value;
        return found.empty() ? Row{} : found.front();
    }
};

} // namespace library_posting_test
