#include "till/checkout/unit_price.h"

#include "common/data_access.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "till/checkout/sale_screen.h"

namespace till {

namespace {

using common::sql_eq;
using platform::db::Database;
using platform::text::to_number;

// An empty rate column means "no discount", not a rate of 0.
double rate_or_full_price(const std::string& text) {
    return platform::text::trim(text).empty() ? 1.0 : to_number(text);
}

} // namespace

void apply_line_rate(Database& db, SaleScreen& screen, const std::string& goods_table, int row) {
    platform::ui::ListModel& grid = screen.销售商品列表框1;
    if (row < 0 || row >= grid.row_count()) return;

    const std::string table = common::sql_table(goods_table);
    std::string category;
    double rate = 1;
    if (!table.empty()) {
        platform::db::RecordSet records =
            db.query("select * from " + table + " where " + sql_eq(db, "商品名称", grid.cell(row, "商品名称")) +
                     " and " + sql_eq(db, "商品编号", grid.cell(row, "商品编号")) + " and " +
                     sql_eq(db, "包装规格", grid.cell(row, "包装规格")) + " and " +
                     sql_eq(db, "规格编号", grid.cell(row, "规格编号")));
        for (bool more = records.first(); more; more = records.next()) {
            category = records.text("分类码");
            rate = rate_or_full_price(records.text("折扣"));
        }
        records.close();
    }

    if (screen.member_selected != 0 && !screen.会员编号.empty()) {
        const std::string member_table = common::sql_table(common::object_table_name(db, "会员"));
        bool member_found = false;
        double regular = 1, promotion = 1;
        std::string limited_to;
        if (!member_table.empty()) {
            platform::db::RecordSet records =
                db.query("select * from " + member_table + " where " + sql_eq(db, "会员编号", screen.会员编号));
            for (bool more = records.first(); more; more = records.next()) {
                member_found = true;
                regular = rate_or_full_price(records.text("常扣"));
                promotion = rate_or_full_price(records.text("促扣"));
                limited_to = records.text("限品种");
            }
            records.close();
        }
        if (member_found && (limited_to.empty() || limited_to == category)) {
            const double member_rate = platform::text::below_zero(promotion - regular) ? promotion : regular;
            if (platform::text::above_zero(rate - member_rate)) rate = member_rate;
        }
    }

    const double unit_price = to_number(grid.cell(row, "单价"));
    grid.set_cell(row, "折扣", platform::text::money_text((rate - 1) * unit_price));
}

} // namespace till
