/*
 * Holds the steps that the library's postings share: settings read from system_setup, the
 * installable stock-out warehouse chooser, the line and text checks that give the refusal to show,
 * the stock shortage check, and the posting_steps helpers that lock a document or its stock-out
 * and compare it with what the plan saw. Each check runs twice: as an unlocked read while planning
 * (find_stock_shortage, seen_before_asking) and as a locked re-read while writing (recheck_stock,
 * still_as_seen, lock_stock_out). The locked helpers return false after refusing or after a lock
 * failure. When no chooser is installed, a default that returns an empty choice is used.
 */
#include "saleslib/documents/posting_steps.h"

#include "common/column_limits.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/posting.h"
#include "common/documents/writing.h"
#include "common/held_messages.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/posting_failure.h"
#include "common/session.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/library_context.h"

#include <map>
#include <utility>
#include <vector>

namespace saleslib {

using common::lock_rows;
using common::LockedRows;
using common::LockRank;
using common::ReservedNumbers;
namespace {

using common::report_posting_failure;
using common::sql_eq;
using platform::text::to_number;

// Row 0 gives "第1行".
std::string row_name(int row) { return "第" + std::to_string(row + 1) + "行"; }

// A setting's [设置] text, found by its [项目]; callers compare it with "Y".
std::string setup_value(Database& db, const std::string& item) {
    return common::db_read_field_eq(db, "system_setup", "设置", "项目", item);
}

// The lines of a stock-out, summed by goods and package spec, against one
// warehouse's stock; read under row locks (in a stable order: by key) when
// `locked`.
std::optional<StockShortage> shortage_of(Database& db, const std::string& warehouse, const ListModel& lines,
                                         const std::string& quantity_column, bool locked, bool& failed) {
    // Reset first, so a caller can test it even on the path that takes no lock.
    failed = false;
    struct Wanted {
        int row;
        double quantity;
    };
    // Lines are summed per (goods, spec) key, and each key keeps the first row it appeared in, so
    // a shortage names that row: rows 2 and 5 of the same goods with 3 and 4 become one entry for
    // row 2 with quantity 7.
    std::map<std::pair<std::string, std::string>, Wanted> wanted;
    for (int row = 0; row < lines.row_count(); ++row) {
        const auto key = std::make_pair(lines.cell(row, "商品编号"), lines.cell(row, "包装规格"));
        // try_emplace leaves an existing entry untouched, so only the quantity is added for a
        // repeated key.
        auto [entry, added] = wanted.try_emplace(key, Wanted{row, 0});
        entry->second.quantity += to_number(lines.cell(row, quantity_column));
    }
    // Under the lock, every key's rows are locked together, as every posting
    // locks stock rows.
    common::HeldStock locked_rows;
    if (locked) {
        std::vector<common::StockKey> keys;
        // The keys come from the ordered map, so the stock rows are locked in a stable order by
        // key.
        for (const auto& [key, need] : wanted) keys.push_back({key.first, warehouse, key.second, std::nullopt, {}});
        // On a lock failure it reports, sets `failed` and returns nullopt; callers must test
        // `failed` to tell this apart from "no shortage".
        if (!common::lock_stock_rows(db, keys, locked_rows)) {
            report_posting_failure(db, "无法锁定库存：" + warehouse);
            failed = true;
            return std::nullopt;
        }
    }
    for (const auto& [key, need] : wanted) {
        const common::StockKey stock_key{key.first, warehouse, key.second, std::nullopt, {}};
        double held = 0;
        if (locked) {
            // A stock row that is not among the locked rows counts as holding 0.
            const auto stock = locked_rows.rows.find(common::stock_key_condition(db, stock_key));
            if (stock != locked_rows.rows.end()) held = stock->second.total_quantity;
        } else {
            held = common::stock_quantity(db, stock_key);
        }
        // Only a need above the holding (beyond the tolerance) is a shortage, and the first such
        // key in map order is returned: a need of 7 against 5 held names row 2.
        if (platform::text::above_zero(need.quantity - held))
            return StockShortage{need.row, key.first, key.second, need.quantity, held};
    }
    return std::nullopt;
}

// A function-local static, so an installed chooser stays in place for every later posting.
StockOutWarehouseChooser& installed_chooser() {
    static StockOutWarehouseChooser chooser;
    return chooser;
}

} // namespace

// ---- settings, warehouse and checks ---------------------------------------------

void set_stockout_warehouse_chooser(StockOutWarehouseChooser chooser) { installed_chooser() = std::move(chooser); }

const StockOutWarehouseChooser& stockout_warehouse_chooser() {
    // The fallback returns a default choice, so callers always get a callable chooser.
    static const StockOutWarehouseChooser never = [](Database&, const StockOutWarehouseRequest&) {
        return StockOutWarehouseChoice{};
    };
    // An empty std::function means nothing is installed.
    return installed_chooser() ? installed_chooser() : never;
}

// Only the exact text "Y" turns the setting on.
bool process_questions_closed(Database& db) { return setup_value(db, "关闭流程询问窗口") == "Y"; }

bool strict_delivery(Database& db) { return setup_value(db, "严格送货方式") == "Y"; }

std::string warehouse_stock_text(Database& db, const std::string& warehouse, const std::string& item_number,
                                 const std::string& spec) {
    return platform::text::number_text(
        common::stock_quantity(db, common::StockKey{item_number, warehouse, spec, std::nullopt, {}}));
}

// An unlocked read for planning; `failed` can only be set on the locked path, so it is ignored
// here.
std::optional<StockShortage> find_stock_shortage(Database& db, const std::string& warehouse, const ListModel& lines,
                                                 const std::string& quantity_column) {
    bool failed = false;
    return shortage_of(db, warehouse, lines, quantity_column, false, failed);
}

// One rule per grid column: 数量 must be above zero, the prices at least zero, and the rest may have
// any sign.
const std::vector<LineFigure>& sales_line_figures() {
    static const std::vector<LineFigure> figures{
        {"数量", NumberRule::above_zero}, {"单价", NumberRule::at_least_zero}, {"单价/kg", NumberRule::at_least_zero},
        {"其他", NumberRule::any_sign},   {"金额", NumberRule::any_sign},      {"总重量", NumberRule::any_sign}};
    return figures;
}

std::optional<std::string> line_figures_problem(Database& db, const ListModel& lines, const std::string& line_table,
                                                const std::vector<LineFigure>& figures,
                                                const std::string& goods_column) {
    // 备注 lengths are checked only when the grid has a 备注 column.
    const bool remarks = lines.column_index("备注") >= 0;
    for (int row = 0; row < lines.row_count(); ++row) {
        // A line with blank goods is refused before its figures are checked.
        if (platform::text::trim(lines.cell(row, goods_column)).empty())
            return row_name(row) + "没有商品，请重新核对！";
        for (const LineFigure& figure : figures) {
            const int column = lines.column_index(figure.column);
            // Figures whose column the grid lacks are skipped.
            if (column < 0) continue;
            // stored_as names the table column when it differs from the grid title; the grid title
            // is still the one shown in the message.
            const std::string& stored = figure.stored_as.empty() ? figure.column : figure.stored_as;
            if (const std::optional<std::string> problem =
                    number_problem(db, line_table, stored, lines.cell(row, column), figure.rule, figure.column))
                return row_name(row) + "的" + *problem;
        }
        if (remarks)
            if (const std::optional<std::string> problem =
                    text_length_problem(db, line_table, {{"备注", lines.cell(row, "备注")}}))
                return row_name(row) + "的" + *problem;
    }
    return std::nullopt;
}

std::optional<std::string> line_input_problem(Database& db, const ListModel& lines, const std::string& form) {
    // The line table is found from the form name.
    return line_figures_problem(db, lines, common::line_table_of_form(db, form), sales_line_figures());
}

std::optional<std::string> text_length_problem(Database& db, const std::string& table,
                                               const std::vector<TypedText>& texts) {
    for (const TypedText& typed : texts) {
        // The caption shown defaults to the column name.
        const std::string& caption = typed.caption.empty() ? typed.column : typed.caption;
        // The first text over its column's limit gives that message; otherwise nullopt.
        if (std::string beyond = common::beyond_column_limit(db, table, typed.column, caption, typed.text);
            !beyond.empty())
            return beyond;
    }
    return std::nullopt;
}

// ---- the steps ---------------------------------------------------------------------

namespace posting_steps {

bool is_posted_status(const std::string& status) {
    // Three statuses count as posted, locked_status among them.
    return status == "已处理" || status == "已确认" || status == locked_status;
}

std::string operator_name() { return common::read_current_user(); }

// When the questions window is closed, the question counts as answered yes without being shown.
bool ask(Database& db, bool closed, const std::string& question) {
    return closed || common::confirm_ok_cancel(&db, question);
}

// ---- the stock-out ---------------------------------------------------------------

// Under strict delivery the chosen warehouse must still hold the lines, read
// under row locks now that the posting writes.
bool recheck_stock(Database& db, const std::string& warehouse, const ListModel& lines) {
    // Without strict delivery the stock is not re-read at all.
    if (!strict_delivery(db)) return true;
    bool failed = false;
    const std::optional<StockShortage> shortage = shortage_of(db, warehouse, lines, "数量", true, failed);
    // A lock failure has already been reported, so it returns false without a second message.
    if (failed) return false;
    if (shortage) return refuse(stock_shortage_message);
    return true;
}

StockOutWarehouseChoice choose_warehouse(Database& db, const StockOutWarehouseChooser& chooser, const std::string& form,
                                         const std::string& number, const std::string& prior_status,
                                         const ListModel& lines) {
    // The hand-over the dialog reads, as the library has always kept it.
    StockOutHandOver& hand_over = library_context().stockout;
    // These fields are set before the chooser is called, so the dialog can read them; the choice
    // is written back after it.
    hand_over.stockout_source_form = form;
    hand_over.stockout_source_number = number;
    hand_over.stockout_prior_status = prior_status;
    const StockOutWarehouseChoice choice =
        chooser ? chooser(db, StockOutWarehouseRequest{form, number, prior_status, &lines}) : StockOutWarehouseChoice{};
    hand_over.stockout_warehouse = choice.warehouse;
    hand_over.stockout_confirmed = choice.confirmed;
    return choice;
}

// The stored [状态] of a document, "" for a new one.
std::string stored_status(Database& db, const std::string& form, const std::string& key_column,
                          const std::string& number, bool stored) {
    // A new document, or one with no number, has no stored status.
    if (!stored || number.empty()) return {};
    return common::db_read_field_eq(db, common::header_table_of_form(db, form), "状态", key_column, number);
}

bool seen_before_asking(Database& db, const std::string& form, const std::string& number, const std::string& seen) {
    // An empty stamp means the window kept none, so it passes; a changed stamp shows the message
    // and stops before any question is asked.
    if (seen.empty() || document_stamp(db, form, number) == seen) return true;
    common::show_message(document_changed_message);
    return false;
}

bool still_as_seen(Database& db, const std::string& form, const std::string& number, const std::string& seen) {
    // With no stamp kept, nothing is locked or compared here.
    if (seen.empty()) return true;
    // Read under the locks: what other clerks committed before is seen on
    // every engine, and nobody changes it until this posting ends.
    // The document's own place in the lock order: an order or quotation
    // ranks as the order, the delivery-type documents and returns as the
    // delivery.
    const common::LockRank rank =
        form == "销售订货" || form == "销售报价" ? common::LockRank::subject : common::LockRank::delivery;
    // If the lock fails it returns false; no stamp comparison is made.
    const common::LockedDocument stored = common::lock_stamped_document(db, rank, form, number);
    if (!stored.ok) return false;
    if (stored.stamp != seen) return refuse(document_changed_message);
    return true;
}

// The stock-out whose source is `number`: its number ("" none).
std::string stock_out_of(Database& db, const std::string& number) {
    // An empty source number looks nothing up and gives "".
    if (number.empty()) return {};
    return common::db_read_field_eq(db, common::header_table_of_form(db, "商品出库"), "出库单编号", "凭证单号", number);
}

// Locks the stock-out of a source document and checks it has not left the
// stock and is the one the plan saw. `number` gets its number ("" none).
bool lock_stock_out(Database& db, const std::string& source_number, const std::string& planned,
                    const std::string& gone_message, std::string& number, std::string& status) {
    // Locked at the stock-out rank, found by its source [凭证单号].
    const LockedRows stock_out = lock_rows(db, LockRank::stock_out, common::header_table_of_form(db, "商品出库"),
                                           {"出库单编号", "状态"}, sql_eq(db, "凭证单号", source_number));
    if (!stock_out.ok) return false;
    number = stock_out.first("出库单编号");
    status = stock_out.first("状态");
    // Goods that have already left are refused before the plan comparison; when both the plan and
    // the table have no stock-out, the numbers match ("" and "") and it passes.
    if (status == "已出库") return refuse(gone_message);
    if (number != planned) return refuse(document_changed_message);
    return true;
}

common::StockOutRecord stock_out_record(const std::string& found, const ReservedNumbers& reserved,
                                        const std::string& found_status, common::chain::StockOutOf of) {
    // An existing stock-out keeps its number; a new one takes the 商品出库 number reserved for it.
    of.number = found.empty() ? reserved.numbers.at("商品出库") : found;
    common::StockOutRecord record = common::chain::stock_out_of_delivery(of);
    // A found stock-out keeps its stored status; a new one keeps the status the chain record gives
    // it.
    if (!found_status.empty()) record.状态 = found_status;
    record.操作员 = operator_name();
    return record;
}

// What every save checks before it asks or writes: the result it gives
// back at once (a refusal shown), or nullopt.
std::optional<PostingResult> stop_before_posting(const std::optional<std::string>& refusal) {
    // No refusal means the save goes on.
    if (!refusal) return std::nullopt;
    common::show_message(*refusal);
    return posting_refused;
}

// The refusals every delivery-type save makes before it asks or writes.
std::optional<std::string> incomplete(Database& db, const std::string& form, const ListModel& lines,
                                      const std::string& number, const std::optional<std::string>& customer,
                                      const std::vector<TypedText>& texts) {
    // Refused in this order: no lines, no number, or a customer that is required but blank; an
    // unset `customer` means none is required.
    if (lines.row_count() == 0 || number.empty() || (customer && customer->empty())) return incomplete_message;
    if (std::optional<std::string> problem = line_input_problem(db, lines, form)) return problem;
    return text_length_problem(db, common::header_table_of_form(db, form), texts);
}

} // namespace posting_steps

} // namespace saleslib
