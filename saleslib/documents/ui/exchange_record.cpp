/*
 * Builds the printable page of a posted exchange from stored forms: the new order's form page is
 * required, and the return's page is added when a return number is given. For a withdrawn sale,
 * the rows come from the window's list model instead. The order's header fields are carried over
 * without its own totals, and then the exchange's amounts are appended as money text. One table is
 * assembled whose first column 类别 says which part each row came from. Every part's cells are
 * placed under the order's columns by matching column names.
 */
#include "saleslib/documents/ui/exchange_record.h"

#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/documents/exchange_posting.h"

#include <utility>

namespace saleslib {

namespace {

using platform::print::FormPage;

// Gives the value of the first field with that label, or "" when the page has no such field.
std::string field_of(const FormPage& page, const std::string& label) {
    for (const platform::print::FormField& field : page.fields)
        if (field.label == label) return field.value;
    return {};
}

} // namespace

std::optional<FormPage> exchange_record_page(platform::db::Database& db, const ExchangeRecord& record,
                                             const std::vector<platform::print::FormColumn>& shown) {
    std::optional<FormPage> given = platform::print::form_page(db, "销售订货", record.order_number, shown);
    // Without the new order there is nothing to print; a missing return page only leaves out the
    // goods taken back.
    if (!given) return std::nullopt;
    std::optional<FormPage> taken_back;
    if (!record.return_number.empty())
        taken_back = platform::print::form_page(db, "销售退货", record.return_number, shown);

    FormPage page;
    page.title = "销售换货单";
    page.document_name = "销售换货-" + record.order_number;
    // With no return page the amount taken back counts as 0, so 退回金额 and the difference then rest
    // on the order's total and the discounts alone.
    const double back_total = taken_back ? platform::text::to_number(field_of(*taken_back, "退货总额")) : 0;
    const double given_total = platform::text::to_number(field_of(*given, "订货总额"));
    const auto money = [](double value) { return platform::text::money_text(value); };
    page.fields.push_back({"原销售单", record.sale});
    // The fields are moved out of the order's page; after this only its columns, numeric flags,
    // widths and rows are read.
    for (platform::print::FormField& field : given->fields) {
        // The order's own totals give way to the exchange's below.
        if (field.label == "订货总额" || field.label == "送货总额") continue;
        page.fields.push_back(std::move(field));
    }
    if (taken_back) page.fields.push_back({"销售退货单编号", record.return_number});
    // A withdrawn sale's goods, as the window held them.
    std::optional<FormPage> withdrawn;
    double withdrawn_total = 0;
    if (record.withdrawn) {
        withdrawn.emplace();
        withdrawn->columns = given->columns;
        // Each withdrawn row is copied in the order's column order, so add_rows below finds its
        // cells by name. The total sums the list's 金额 cells whether or not 金额 is a shown column;
        // rows of 30 and 12.5 give 撤回金额 42.5.
        for (int row = 0; row < record.withdrawn->row_count(); ++row) {
            std::vector<std::string>& cells = withdrawn->rows.emplace_back();
            for (const std::string& column : given->columns) cells.push_back(record.withdrawn->cell(row, column));
            withdrawn_total += platform::text::to_number(record.withdrawn->cell(row, "金额"));
        }
        page.fields.push_back({"撤回金额", money(withdrawn_total)});
    } else {
        page.fields.push_back({"退回金额", money(back_total)});
    }
    page.fields.push_back({"换货金额", money(given_total)});
    // A withdrawn sale's discount went with its bill.
    if (!withdrawn && !platform::text::is_zero(record.earlier_discount))
        page.fields.push_back({"原优惠金额", money(record.earlier_discount)});
    if (!platform::text::is_zero(record.new_discount)) page.fields.push_back({"优惠金额", money(record.new_discount)});
    page.fields.push_back({"差额", money(stored_exchange_difference(withdrawn.has_value(), given_total, back_total,
                                                                    record.earlier_discount, record.new_discount))});

    // One table of both halves: the columns the grid shows, each part under
    // its own word.
    page.columns.push_back("类别");
    page.numeric.push_back(false);
    page.widths.push_back(40 * platform::print::units_per_screen_pixel);
    for (std::size_t c = 0; c < given->columns.size(); ++c) {
        page.columns.push_back(given->columns[c]);
        page.numeric.push_back(given->numeric[c]);
        page.widths.push_back(c < given->widths.size() ? given->widths[c] : 0);
    }
    const auto add_rows = [&page, &given](const FormPage& part, const char* kind) {
        for (const std::vector<std::string>& row : part.rows) {
            std::vector<std::string> cells{kind};
            // The return's line table has the order's columns; a column it
            // lacks stays empty.
            for (const std::string& column : given->columns) {
                std::string cell;
                // A row shorter than its part's header leaves the remaining columns empty. If a
                // header names the same column twice, the later cell wins.
                for (std::size_t c = 0; c < part.columns.size() && c < row.size(); ++c)
                    if (part.columns[c] == column) cell = row[c];
                cells.push_back(std::move(cell));
            }
            page.rows.push_back(std::move(cells));
        }
    };
    // Rows are printed in this order: goods taken back, then withdrawn goods, then goods given.
    if (taken_back) add_rows(*taken_back, "退回");
    if (withdrawn) add_rows(*withdrawn, "撤回");
    add_rows(*given, "换出");
    return page;
}

} // namespace saleslib
