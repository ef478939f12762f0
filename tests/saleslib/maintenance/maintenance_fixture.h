// The installed shop of the posting fixture with what product maintenance
// needs: a parts grid shaped as the window holds it, a record as its boxes
// hand it over, stock rows with model and colour, and a chooser that
// answers the stock row of each part.
#pragma once

#include "saleslib/documents/product_maintenance.h"
#include "tests/saleslib/posting_fixture.h"

#include <map>
#include <string>
#include <vector>

namespace maintenance_test {

using library_posting_test::LibraryPostingFixture;
using testsupport::Row;
namespace shop = testsupport::shop;

struct Part {
    const testsupport::Goods* goods;
    std::string quantity;
    std::string price;
    std::string model = "";
    std::string colour = "";
};

class MaintenanceFixture : public LibraryPostingFixture {
protected:
    static platform::ui::ListModel parts(const std::vector<Part>& lines) {
        platform::ui::ListModel model;
        model.set_tag(saleslib::maintenance_parts_table);
        model.add_column({"*"});
        for (const char* title : saleslib::maintenance_part_columns()) model.add_column({title});
        for (const Part& line : lines) {
            const int row = model.add_row();
            model.set_cell(row, "配件编号", line.goods->item);
            model.set_cell(row, "配件名称", line.goods->name);
            model.set_cell(row, "条形码", line.goods->barcode);
            model.set_cell(row, "型号", line.model);
            model.set_cell(row, "颜色", line.colour);
            model.set_cell(row, "数量", line.quantity);
            model.set_cell(row, "单位", "个");
            model.set_cell(row, "单价", line.price);
        }
        return model;
    }

    static saleslib::MaintenanceRecord record(const std::string& repair_state) {
        saleslib::MaintenanceRecord r;
        r.维修编号 = "preview-WX";
        r.状态 = "未确认";
        r.维修状态 = repair_state;
        r.客户编号 = "K001";
        r.客户名称 = "华联超市";
        r.商品编号 = "C";
        r.商品名称 = "饼干";
        r.联系电话 = "555-0101";
        r.送修日期 = {2024, 3, 1};
        r.维修日期 = {2024, 3, 5};
        r.取件日期 = {2024, 3, 7};
        r.维修原因 = "不开机";
        r.维修人 = "刘洋";
        return r;
    }

    // A goods stock row of a warehouse, with model and colour when given
    // (NULL otherwise, as the other postings leave them); its [ID].
    std::string stock_row(const testsupport::Goods& goods, const std::string& quantity,
                          const std::string& warehouse = db::main_warehouse, const std::string& model = "",
                          const std::string& colour = "") {
        testsupport::Values values{{"商品编号", goods.item},  {"分仓", warehouse}, {"规格", ""},
                                   {"条形码", goods.barcode}, {"单位", "个"},      {"数量", quantity}};
        if (!model.empty()) values.emplace_back("型号", model);
        if (!colour.empty()) values.emplace_back("颜色", colour);
        insert("shop_num_hp", values);
        return rows("select max([ID]) as [ID] from shop_num_hp").front().at("ID");
    }

    double stock_of(const std::string& row_id) {
        return testsupport::num(one("select [数量] from shop_num_hp where [ID]=" + row_id).at("数量"));
    }

    // Answers each part's stock row by goods number, as the clerk picks it.
    static saleslib::PartStockChooser rows_by_goods(std::map<std::string, std::string> row_ids) {
        return [row_ids](platform::db::Database& db, const std::string& item, const std::string&,
                         long long) -> std::string {
            const auto found = row_ids.find(item);
            if (found == row_ids.end()) return {};
            const std::vector<Row> row =
                testsupport::rows_of(db, "select * from shop_num_hp where [ID]=" + found->second);
            if (row.empty()) return {};
            return found->second + "|" + row.front().at("条形码") + "|" + row.front().at("规格") + "|" +
                   row.front().at("分仓");
        };
    }

    Row stored_record(const std::string& number) { return document("list_hpwx", "维修编号", number); }
};

} // namespace maintenance_test
