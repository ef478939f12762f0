/*
 * Works out the per-unit discount of a sale line from the goods row's rate and the attached
 * member's rates. There are two ways to get the rate data. In the first, line_rate_columns adds
 * subquery columns to the statement that reads a new line, and line_rate_source reads them back,
 * giving nullopt when the record is ambiguous. In the second, the four-argument apply_line_rate
 * queries the goods and member tables itself. Both ways end in the three-argument apply_line_rate,
 * which picks the rate and writes the grid's 折扣 cell. A member counts only when
 * screen.member_selected is non-zero and screen.会员编号 is not empty.
 */
#include "till/checkout/unit_price.h"

#include "common/data_access.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "till/checkout/sale_screen.h"

#include <utility>

namespace till {

namespace {

using common::sql_eq;
using platform::db::Database;
using platform::text::to_number;

// An empty rate column means "no discount", not a rate of 0.
double rate_or_full_price(const std::string& text) {
    // Blank or all-space text gives 1.0, so no discount. Other text goes through to_number, so
    // "0.9" gives 0.9.
    return platform::text::trim(text).empty() ? 1.0 : to_number(text);
}

// The member table when a member is attached to the sale, else "".
std::string attached_member_table(Database& db, const SaleScreen& screen) {
    // Both conditions must hold. An empty result makes both callers skip the member columns or the
    // member query entirely.
    if (screen.member_selected == 0 || screen.会员编号.empty()) return {};
    return common::sql_table(common::object_table_name(db, "会员"));
}

// The columns of the line_rate_columns record.
const char* const goods_rows_column = "line_rate_rows";
// These aliases are written by line_rate_columns and read back by line_rate_source, so the two
// must keep the same names.
const char* const joined_row_column = "line_rate_row";
const char* const category_column = "line_category";
const char* const goods_rate_column = "line_goods_rate";
const char* const member_rows_column = "line_member_rows";
const char* const regular_rate_column = "line_regular_rate";
const char* const promotion_rate_column = "line_promotion_rate";
const char* const limited_to_column = "line_limited_to";

} // namespace

std::string line_rate_columns(Database& db, const SaleScreen& screen, const std::string& goods_table,
                              const std::string& package_spec, const std::string& spec_number) {
    // Plain columns of rows the statement joins anyway, and counts: a
    // subquery that picks one row of several costs the server more planning
    // than the round trip it saves.
    std::string columns;
    // An empty table name adds no goods columns at all.
    const std::string t = common::sql_table(goods_table);
    if (!t.empty()) {
        // The rate row of the line, compared as the line's cells hold the
        // values (a NULL as the empty text).
        const auto rate_row = [&](const std::string& row) {
            // The alias row is compared column by column with the joined goods row and the stock
            // row's package spec and spec number expressions.
            return row + ".[商品名称]=coalesce(" + t + ".[商品名称],'') and " + row + ".[商品编号]=coalesce(" + t +
                   ".[商品编号],'') and " + row + ".[包装规格]=coalesce(" + package_spec + ",'') and " + row +
                   ".[规格编号]=coalesce(" + spec_number + ",'')";
        };
        // The count of matching goods rows lets line_rate_source tell none, one and several apart.
        columns += ",(select count(*) from " + t + " g where " + rate_row("g") + ") as [" + goods_rows_column + "]";
        // This is 1 only when the joined row is itself a matching row, so its 分类码 and 折扣 columns
        // are the ones that count.
        columns += ",case when " + rate_row(t) + " then 1 else 0 end as [" + joined_row_column + "]";
        columns += "," + t + ".[分类码] as [" + category_column + "]," + t + ".[折扣] as [" + goods_rate_column + "]";
    }
    const std::string member_table = attached_member_table(db, screen);
    if (!member_table.empty()) {
        // One shared FROM/WHERE fragment serves the count and the three max subqueries, so they
        // all look at the same member rows.
        const std::string member_rows =
            " from " + member_table + " m where m." + sql_eq(db, "会员编号", screen.会员编号);
        columns += ",(select count(*)" + member_rows + ") as [" + member_rows_column + "]";
        const std::pair<const char*, const char*> fields[] = {
            {"常扣", regular_rate_column}, {"促扣", promotion_rate_column}, {"限品种", limited_to_column}};
        for (const auto& [field, alias] : fields)
            columns += ",(select max(m.[" + std::string(field) + "])" + member_rows + ") as [" + alias + "]";
    }
    return columns;
}

std::optional<LineRateSource> line_rate_source(const platform::db::RecordSet& record) {
    LineRateSource source;
    // The counts arrive as doubles, so 1.5 separates "one" from "more". A count of 2 gives
    // nullopt.
    const double goods_rows = record.number(goods_rows_column);
    if (platform::text::above_zero(goods_rows)) {
        // One rate row, and it is the joined one; otherwise the record cannot
        // say which row counts.
        if (goods_rows > 1.5 || !platform::text::above_zero(record.number(joined_row_column))) return std::nullopt;
        source.category = record.text(category_column);
        source.goods_rate = record.text(goods_rate_column);
    }
    const double member_rows = record.number(member_rows_column);
    // Two or more member rows make the whole record undecidable, even when the goods part was
    // clear.
    if (member_rows > 1.5) return std::nullopt;
    if (platform::text::above_zero(member_rows)) {
        source.member_found = true;
        source.regular_rate = record.text(regular_rate_column);
        source.promotion_rate = record.text(promotion_rate_column);
        source.limited_to = record.text(limited_to_column);
    }
    return source;
}

void apply_line_rate(SaleScreen& screen, int row, const LineRateSource& source) {
    platform::ui::ListModel& grid = screen.销售商品列表框1;
    // The row is checked before any cell is read or written.
    if (row < 0 || row >= grid.row_count()) return;

    double rate = rate_or_full_price(source.goods_rate);
    // The member's rate applies when 限品种 is empty or equals the goods' 分类码.
    if (source.member_found && (source.limited_to.empty() || source.limited_to == source.category)) {
        const double regular = rate_or_full_price(source.regular_rate);
        const double promotion = rate_or_full_price(source.promotion_rate);
        // The lower of the two rates wins, and a tie keeps the regular rate. For example, regular
        // 0.9 with an empty promotion rate (1.0) gives 0.9.
        const double member_rate = platform::text::below_zero(promotion - regular) ? promotion : regular;
        // The member rate replaces the goods rate only when it is lower. Goods 0.95 against member
        // 0.9 gives 0.9.
        if (platform::text::above_zero(rate - member_rate)) rate = member_rate;
    }

    const double unit_price = to_number(grid.cell(row, "单价"));
    // With rate 0.9 and 单价 20, this writes (0.9 - 1) x 20 = -2 as money text: a negative per-unit
    // amount.
    grid.set_cell(row, "折扣", platform::text::money_text((rate - 1) * unit_price));
}

void apply_line_rate(Database& db, SaleScreen& screen, const std::string& goods_table, int row) {
    platform::ui::ListModel& grid = screen.销售商品列表框1;
    if (row < 0 || row >= grid.row_count()) return;

    LineRateSource source;
    const std::string table = common::sql_table(goods_table);
    if (!table.empty()) {
        // The four key cells of the grid row select the goods rows. sql_eq builds each comparison.
        platform::db::RecordSet records =
            db.query("select * from " + table + " where " + sql_eq(db, "商品名称", grid.cell(row, "商品名称")) +
                     " and " + sql_eq(db, "商品编号", grid.cell(row, "商品编号")) + " and " +
                     sql_eq(db, "包装规格", grid.cell(row, "包装规格")) + " and " +
                     sql_eq(db, "规格编号", grid.cell(row, "规格编号")));
        // When several rows answer, each overwrites the last, so the last row read decides.
        for (bool more = records.first(); more; more = records.next()) {
            source.category = records.text("分类码");
            source.goods_rate = records.text("折扣");
        }
        records.close();
    }

    const std::string member_table = attached_member_table(db, screen);
    if (!member_table.empty()) {
        platform::db::RecordSet records =
            db.query("select * from " + member_table + " where " + sql_eq(db, "会员编号", screen.会员编号));
        // Any member row sets member_found. As with the goods rows, the last row read supplies the
        // three rates.
        for (bool more = records.first(); more; more = records.next()) {
            source.member_found = true;
            source.regular_rate = records.text("常扣");
            source.promotion_rate = records.text("促扣");
            source.limited_to = records.text("限品种");
        }
        records.close();
    }
    apply_line_rate(screen, row, source);
}

} // namespace till
