/*
 * Sales queries and writes about customers: collection rates and checkout balances, a
 * salesperson's order and delivery sums for the month, bulk price updates that can also copy
 * prices into quotations, deleting a record with its registered lines, and saving follow-up
 * records. The three writers share one pattern: a common::Posting whose locks step reads and locks
 * the target rows, an optional recheck, and a writes step, all run by run_posting. Input is
 * checked before the posting starts. Flags captured by the lambdas, such as too_large, found and
 * missing, let the caller tell a refusal from a failure once run_posting returns false.
 */
#include "saleslib/queries/customer_queries.h"

#include "common/column_limits.h"
#include "common/data_access.h"
#include "common/document_form.h"
#include "common/documents/posting.h"
#include "common/documents/writing.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "saleslib/core/query_lists.h"

#include <cmath>

namespace saleslib {

using platform::db::Database;

namespace {

using common::price_decimals;

// The price columns of cost_sale, DECIMAL(18,3): a price beyond them is
// refused before the statement, without asking the catalogue in the middle
// of the update.
platform::db::ColumnShape price_shape() {
    // The shape is numeric, not text, so number_beyond_column checks digit counts against it.
    platform::db::ColumnShape shape;
    shape.known = true;
    shape.text = false;
    shape.precision = 18;
    shape.scale = price_decimals;
    return shape;
}

// A percentage that scales a price beyond the price columns.
std::string scaled_beyond_message(const std::string& percentage) {
    // The integer part allowed is precision minus scale. For DECIMAL(18,3) the message names 15
    // digits.
    const platform::db::ColumnShape shape = price_shape();
    return "“调价比例”" + platform::text::trim(percentage) + "%使单价超出范围（整数部分最多" +
           std::to_string(shape.precision - shape.scale) + "位），请修改！";
}

// Only confirmed, locked or processed documents count toward the month's sums.
const char* const counted_states = "([状态]='已确认' or [状态]='已锁定' or [状态]='已处理')";

// Covers the whole month containing today. With today in month 12, next is month 1 of the
// following year, and last is the day before next, which is the last day of the month.
double month_sum(Database& db, const std::string& form, const std::string& total, const std::string& date_column,
                 const std::string& salesperson, const common::DateTime& today) {
    const std::optional<FormTables> tables = checked_form_tables(db, form, false);
    // If the form's tables are missing, the sum is 0 and no query runs.
    if (!tables) return 0;
    common::DateTime first = today, last = today;
    first.day = 1;
    first.hour = first.minute = first.second = 0;
    common::DateTime next = first;
    next.month = first.month == 12 ? 1 : first.month + 1;
    next.year = first.month == 12 ? first.year + 1 : first.year;
    last = common::add_days(next, -1);
    const std::string range = whole_days_condition(db, date_column, first, last);
    // If no date condition can be built, the sum is 0 rather than an unbounded sum.
    if (range.empty()) return 0;
    // Sums the total column over this salesperson's counted documents dated within the month.
    return common::db_sum_as(db, tables->header, total, "总应收",
                             common::sql_eq(db, "业务员", salesperson) + " and " + range + " and " + counted_states);
}

// The cost_sale row of the customer matching a quotation line.
std::string matching_price_row(Database& db, const std::string& customer) {
    // A price row matches a line when it has the same customer and all four of 商品编号, 包装规格, 条形码 and
    // 产品批号.
    std::string match = "cost_sale.[客户编号]=" + db.literal(customer);
    for (const char* column : {"商品编号", "包装规格", "条形码", "产品批号"})
        match += std::string(" and cost_sale.[") + column + "]=list_baojia_grd.[" + column + "]";
    return match;
}

// The numbers of the customer's chosen quotations (nullopt when the read
// failed). Read first, so that the lines are then found by their own index
// (an update through an IN subquery reads the whole line table on MariaDB).
std::optional<std::vector<std::string>> chosen_quotations(Database& db, const std::string& customer, QuoteScope scope) {
    std::string statement =
        "select [销售报价单编号] from list_baojia where " + common::sql_eq(db, "客户编号", customer);
    // With any scope other than confirmed or unconfirmed, all the customer's quotations are read.
    if (scope == QuoteScope::confirmed) statement += " and [状态]='已确认'";
    if (scope == QuoteScope::unconfirmed) statement += " and [状态]='未确认'";
    platform::db::RecordSet rows = db.query(statement);
    if (!rows.is_open()) return std::nullopt;
    std::vector<std::string> numbers;
    for (bool more = rows.first(); more; more = rows.next()) numbers.push_back(rows.text(1));
    return numbers;
}

// An empty list would give "in ()". Both callers only build this clause after a non-empty list or
// a positive count.
std::string lines_of(Database& db, const std::vector<std::string>& quotations) {
    std::string in = "list_baojia_grd.[销售报价单编号] in (";
    for (std::size_t i = 0; i < quotations.size(); ++i) in += (i ? "," : "") + db.literal(quotations[i]);
    return in + ")";
}

// How many lines of the quotations have a price row to take; nullopt when
// the count failed.
std::optional<long long> quotation_lines_matched(Database& db, const std::string& customer,
                                                 const std::vector<std::string>& quotations) {
    // With no quotations there is nothing to count, so no query runs.
    if (quotations.empty()) return 0;
    platform::db::RecordSet count =
        db.query("select count(*) from list_baojia_grd where " + lines_of(db, quotations) +
                 " and exists (select cost_sale.[ID] from cost_sale where " + matching_price_row(db, customer) + ")");
    // A failed or empty result is reported as nullopt, so the posting fails instead of treating it
    // as zero lines.
    if (!count.is_open() || !count.first()) return std::nullopt;
    return platform::text::to_integer(count.text(1));
}

// The exists condition limits the update to lines that have a matching price row. Without it,
// lines with no match would get null prices from the subqueries.
bool update_quotation_lines(Database& db, const std::string& customer, const std::vector<std::string>& quotations) {
    const std::string match = matching_price_row(db, customer);
    // One portable statement: each line takes its price from the matching
    // row through a subquery (the unique index of cost_sale makes it one).
    return common::db_update(db, "list_baojia_grd",
                             "[单价]=(select cost_sale.[单价] from cost_sale where " + match +
                                 "),[单价/kg]=(select cost_sale.[单价/kg] from cost_sale where " + match + ")",
                             lines_of(db, quotations) + " and exists (select cost_sale.[ID] from cost_sale where " +
                                 match + ")");
}

} // namespace

std::string collection_rate_text(double collected, double due) {
    // A due amount within zero tolerance gives an empty text, avoiding a division by zero.
    if (std::fabs(due) <= platform::text::zero_tolerance) return {};
    // For example, collected 50 against due 200 gives 25 followed by "%".
    return platform::text::money_text(collected / due * 100) + "%";
}

std::string checkout_collection_rate(const CheckoutMoney& money) {
    // Both sides are net of payments: (received − paid) divided by (receivable − payable).
    return collection_rate_text(money.received - money.paid, money.receivable - money.payable);
}

double checkout_balance(const CheckoutMoney& money) {
    // For example, receivable 100, payable 10, received 60 and paid 5 give 100 − 10 − 60 + 5 = 35,
    // rounded to 2 decimals.
    return platform::text::round_half_away(money.receivable - money.payable - money.received + money.paid, 2);
}

MonthTotals salesperson_month_totals(Database& db, const std::string& salesperson, const common::DateTime& today) {
    MonthTotals totals;
    totals.orders = month_sum(db, "销售订货", "订货总额", "订货日期", salesperson, today);
    // A delivery total counts the deliveries made in the month.
    totals.deliveries = month_sum(db, "销售送货", "送货总额", "送货日期", salesperson, today);
    return totals;
}

std::optional<double> percentage_factor(const std::string& text) {
    const std::optional<double> value = platform::text::typed_number(text);
    // A value at or below zero tolerance is refused, as is text that is not a number. For example,
    // "110" gives a factor of 1.1.
    if (!value || *value <= platform::text::zero_tolerance) return std::nullopt;
    return *value / 100;
}

PriceUpdateResult update_customer_prices(Database& db, const PriceUpdate& update) {
    // The checks run in order and stop at the first failure: customer, then scope, then
    // percentage, then typed prices. Each failure returns before anything is locked.
    if (update.customer.empty()) return PriceUpdateResult::no_customer;
    if (update.prices == PriceScope::none && update.quotes == QuoteScope::none) return PriceUpdateResult::nothing;
    std::optional<double> factor;
    // Only scaled scopes need a percentage. With a manual scope, factor stays empty and is never
    // dereferenced.
    if (update.prices == PriceScope::all_of_customer || update.prices == PriceScope::listed) {
        if (platform::text::trim(update.percentage).empty()) return PriceUpdateResult::empty_percentage;
        factor = percentage_factor(update.percentage);
        if (!factor) return PriceUpdateResult::bad_percentage;
    }
    // Typed prices are checked before anything is written.
    std::vector<std::pair<long long, std::vector<std::pair<std::string, std::string>>>> typed;
    // Every manual row is validated before the posting, so one bad cell stops the whole update
    // with nothing written.
    if (update.prices == PriceScope::manual) {
        for (const ManualPrice& row : update.manual) {
            std::vector<std::pair<std::string, std::string>> values;
            for (const auto& [column, cell] : {std::pair<std::string, std::string>{"单价", row.price},
                                               std::pair<std::string, std::string>{"单价/kg", row.kg_price}}) {
                if (platform::text::trim(cell).empty()) {
                    // A blank cell stays in the plan as an empty value for its column.
                    values.emplace_back(column, "");
                    continue;
                }
                // Read as every typed figure is: no hex, no exponent, no price below zero.
                const platform::text::TypedFigure figure = platform::text::read_typed_figure(cell);
                // A figure in notation gets the size message when it is too large. Otherwise it
                // fails as bad_price at the next check, because only plain numbers pass.
                if (figure.kind == platform::text::TypedFigure::Kind::notation) {
                    if (const std::string beyond = common::number_beyond_column(column, figure.value, price_shape());
                        !beyond.empty()) {
                        common::show_message(beyond, common::message_warning);
                        return PriceUpdateResult::price_too_large;
                    }
                }
                if (figure.kind != platform::text::TypedFigure::Kind::number) return PriceUpdateResult::bad_price;
                const double value = figure.value;
                if (platform::text::below_zero(value)) {
                    common::show_message(column + "不能小于零，请重新核对！", common::message_warning);
                    return PriceUpdateResult::negative_price;
                }
                if (const std::string beyond = common::number_beyond_column(column, value, price_shape());
                    !beyond.empty()) {
                    common::show_message(beyond, common::message_warning);
                    return PriceUpdateResult::price_too_large;
                }
                values.emplace_back(column, platform::text::stored_number(value, price_decimals));
            }
            typed.emplace_back(row.id, std::move(values));
        }
    }

    // The customer condition is repeated in every price update, so an id belonging to another
    // customer matches no row.
    const std::string customer = common::sql_eq(db, "客户编号", update.customer);
    // Written zero-padded, as every other writer of the column writes it.
    const std::string stamp = "[更新日期]=" + db.literal(common::sql_date_text(update.today));
    std::string ids;
    // The listed ids and the manually typed ids are merged into one list. The all_of_customer
    // scope uses no id list.
    for (long long id : update.prices == PriceScope::listed ? update.ids : std::vector<long long>{})
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
    for (const auto& [id, values] : typed) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    long long matched = 0;
    bool too_large = false;
    // The rows read under their locks, each with the prices it gets.
    std::vector<std::pair<long long, std::vector<std::pair<std::string, std::string>>>> planned;
    common::Posting prices;
    prices.what = "客户价格更新";
    prices.locks = [&] {
        // The plan is rebuilt from scratch on each read, so it only holds rows seen under the
        // current locks.
        planned.clear();
        // With no price scope, nothing is locked and the posting only touches quotation lines.
        if (update.prices == PriceScope::none) return true;
        std::string where = customer;
        // An empty id list becomes "in (0)" so the statement stays valid.
        if (update.prices != PriceScope::all_of_customer) where += " and [ID] in (" + (ids.empty() ? "0" : ids) + ")";
        platform::db::RecordSet rows =
            common::lock_query(db, common::LockRank::subject,
                               "select [ID],[单价],[单价/kg] from cost_sale where " + where + " order by [ID]");
        if (!rows.is_open()) return false;
        for (bool more = rows.first(); more; more = rows.next()) {
            const long long id = platform::text::to_integer(rows.text("ID"));
            // Only typed ids found among this customer's locked rows are planned. Any other typed
            // id is dropped silently.
            if (update.prices == PriceScope::manual) {
                for (const auto& [typed_id, values] : typed)
                    if (typed_id == id) planned.emplace_back(id, values);
                continue;
            }
            // Scaled and rounded to what the columns hold, so the prices
            // copied into quotations are the prices stored.
            std::vector<std::pair<std::string, std::string>> values;
            for (const char* column : {"单价", "单价/kg"}) {
                const std::string stored = platform::text::trim(rows.text(column));
                // A blank stored price stays blank. The row is still planned, possibly with no
                // values, in which case only its date stamp is written.
                if (stored.empty()) continue;
                // For example, a stored price of 10 with percentage 110 gives 10 × 1.1 = 11,
                // stored with price_decimals places.
                const double scaled = platform::text::to_number(stored) * *factor;
                // Refused here, not by the database, naming what the user
                // typed: the percentage, not the price it scaled.
                if (!common::number_beyond_column(column, scaled, price_shape()).empty()) {
                    // The flag lets the failed run be reported as price_too_large rather than as a
                    // general failure.
                    too_large = true;
                    return common::refuse_posting(scaled_beyond_message(update.percentage));
                }
                values.emplace_back(column, platform::text::stored_number(scaled, price_decimals));
            }
            planned.emplace_back(id, std::move(values));
        }
        return true;
    };
    prices.writes = [&] {
        // matched is reset because it must count only the writes of this run.
        matched = 0;
        for (const auto& [id, values] : planned) {
            const std::string assigned =
                values.empty() ? stamp : common::sql_assign(db, "cost_sale", values) + "," + stamp;
            if (!common::db_update(db, "cost_sale", assigned, "[ID]=" + std::to_string(id) + " and " + customer))
                return false;
            ++matched;
        }
        // Quotations are updated after the prices within the same posting, so they copy the prices
        // just written.
        if (update.quotes != QuoteScope::none) {
            const std::optional<std::vector<std::string>> quotations =
                chosen_quotations(db, update.customer, update.quotes);
            if (!quotations) return false;
            const std::optional<long long> lines = quotation_lines_matched(db, update.customer, *quotations);
            if (!lines) return false;
            // The quotation lines matched are added to the price rows updated, and any positive
            // total reports updated.
            matched += *lines;
            if (*lines > 0 && !update_quotation_lines(db, update.customer, *quotations)) return false;
        }
        return true;
    };
    const bool written = common::run_posting(db, prices);
    // too_large is only set by the percentage check inside locks, so every other failure reports
    // failed.
    if (!written) return too_large ? PriceUpdateResult::price_too_large : PriceUpdateResult::failed;
    return matched > 0 ? PriceUpdateResult::updated : PriceUpdateResult::nothing_changed;
}

RecordDeleteResult delete_record_with_lines(Database& db, const std::string& table, long long id) {
    // A non-positive id or a missing table returns not_found before any posting is started.
    if (id <= 0 || !table_exists(db, table)) return RecordDeleteResult::not_found;
    const std::string by_id = "[ID]=" + std::to_string(id);
    // The lines of a registered form go with their header.
    std::string line_table, key_column;
    platform::db::RecordSet form = db.query("select * from setup_biaodan where " + common::sql_eq(db, "库", table));
    // The table is registered as a form when setup_biaodan has a row with 库 equal to it. Its 表
    // names the line table and 索引 the key column. An invalid line table or key column means only
    // the header is deleted.
    if (form.first() && !form.at_end()) {
        line_table = platform::text::trim(form.text("表"));
        key_column = platform::text::trim(form.text("索引"));
        if (!table_exists(db, line_table) || platform::db::quote_identifier(key_column).empty()) line_table.clear();
    }
    bool found = false;
    std::string key;
    common::Posting removal;
    removal.what = "记录删除";
    removal.locks = [&] {
        // The key as stored, not as some grid shows it.
        const std::string read = line_table.empty() ? std::string("[ID]") : platform::db::quote_identifier(key_column);
        platform::db::RecordSet row = common::lock_query(
            db, common::LockRank::subject, "select " + read + " from " + common::sql_table(table) + " where " + by_id);
        found = row.first() && !row.at_end();
        key = found ? platform::text::trim(row.text(1)) : std::string();
        return true;
    };
    // The writes only run if the header row was found under the lock.
    removal.recheck = [&] { return found; };
    removal.writes = [&] {
        // The header is deleted first, then the lines by the key read. An empty key leaves the
        // lines untouched.
        if (!common::db_delete(db, table, by_id)) return false;
        if (!line_table.empty() && !key.empty() &&
            !common::db_delete(db, line_table, common::sql_eq(db, key_column, key)))
            return false;
        return true;
    };
    const bool written = common::run_posting(db, removal);
    if (written) return RecordDeleteResult::deleted;
    // A run that failed after finding the row reports failed. If the row was never found, it
    // reports not_found.
    return found ? RecordDeleteResult::failed : RecordDeleteResult::not_found;
}

FollowupSaveResult save_followup(Database& db, FollowupCase& record, bool stored) {
    std::string customer;
    // The customer is taken from the 客户编号 entry in texts. If the column appears more than once,
    // the last one wins.
    for (const auto& [column, value] : record.texts)
        if (column == "客户编号") customer = platform::text::trim(value);
    // Both a number and a customer are required, or nothing is read or written.
    if (platform::text::trim(record.number).empty() || customer.empty()) return FollowupSaveResult::incomplete;
    const std::optional<FormTables> tables = checked_form_tables(db, followup_form, false);
    if (!tables) return FollowupSaveResult::failed;
    std::vector<std::pair<std::string, std::string>> values = record.texts;
    // The date column is appended to the values written, so both insert and update write it.
    values.emplace_back(record.date_column, common::sql_date_text(record.date));
    bool missing = false;
    std::string number = record.number;
    const std::string by_number = common::sql_eq(db, tables->key, number);
    common::Posting save;
    save.what = "跟进记录保存";
    // An existing record is locked by its number. If the row has disappeared, the recheck stops
    // the writes.
    if (stored) {
        save.locks = [&] {
            platform::db::RecordSet row =
                common::lock_query(db, common::LockRank::subject,
                                   "select [ID] from " + common::sql_table(tables->header) + " where " + by_number);
            missing = !row.first() || row.at_end();
            return true;
        };
        save.recheck = [&] { return !missing; };
    }
    std::string reserved_number;
    common::KeptNumbers no_screen;
    if (!stored) {
        // A new record's number is reserved apart before the transaction, as
        // every posting's is: two clerks saving at once never share one, and
        // neither waits on the serial row for the other's save.
        save.numbers = common::NumbersStep(
            record.kept != nullptr ? *record.kept : no_screen, {}, reserved_number,
            [&](bool kept) {
                // Without a kept number, a fresh one is reserved for followup_form. Either way,
                // number takes the reserved value.
                if (!kept) {
                    const common::ReservedNumbers reserved = common::reserve_numbers_apart(db, {followup_form}, {});
                    if (!reserved.ok) return false;
                    reserved_number = reserved.numbers.at(followup_form);
                }
                number = reserved_number;
                return true;
            },
            [&] { return common::stored_where(db, tables->header, common::sql_eq(db, tables->key, reserved_number)); });
        save.stored_earlier = [&] { number = reserved_number; };
    }
    save.writes = [&] {
        if (!stored) {
            // The insert only goes ahead while the number is still reserved for the form.
            if (!common::writing::has_reserved_number(db, followup_form, number)) return false;
            std::vector<std::pair<std::string, std::string>> row = values;
            row.emplace_back(tables->key, number);
            return common::db_insert(db, tables->header, common::sql_values(db, tables->header, row));
        }
        // An existing record is updated in place, matched by the number it was saved under.
        return common::db_update(db, tables->header, common::sql_assign(db, tables->header, values), by_number);
    };
    const bool written = common::run_posting(db, save);
    // missing can only be set for stored records, so a failed new record always reports failed.
    if (!written) return missing ? FollowupSaveResult::not_found : FollowupSaveResult::failed;
    // The number actually written is passed back, so the caller sees a new record's reserved
    // number.
    record.number = number;
    return FollowupSaveResult::saved;
}

} // namespace saleslib
