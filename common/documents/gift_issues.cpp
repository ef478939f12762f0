#include "common/documents/gift_issues.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/posting.h"
#include "common/documents/writing.h"
#include "common/error_log.h"
#include "common/numbering.h"
#include "common/posting_failure.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace common {

namespace {

using platform::text::to_number;
using platform::ui::ListModel;
using Columns = std::vector<std::pair<std::string, std::string>>;

const char* const redeemed = "已兑换";

// What differs between the two issue forms.
struct IssueForm {
    const char* form_name;
    const char* key_column;
    const char* party_columns[3];   // header columns 8 to 10
};

const IssueForm member_issue{"会员赠品", "会员赠品领取单编号", {"分类码", "会员编号", "会员名称"}};
const IssueForm goods_issue{"商品赠品", "商品赠品领取单编号", {"分仓", "商品编号", "商品名称"}};

struct IssueHeader {
    std::string checkout_number, checkout_status, checkout_type, handout_method, voucher_number, status;
    std::string party[3];
    std::string issue_date, handler;
};

// A grid quantity as it is stored: a number with at most 5 decimals.
std::string quantity_value(const std::string& text) { return platform::text::stored_number(to_number(text), 5); }

// A date text as it is written into a DATE column (empty when it is not a date).
std::string date_column_text(const std::string& text) {
    const std::optional<DateTime> date = parse_datetime(text);
    return date ? sql_date_text(*date) : std::string();
}

// The movement of one gift line out of one stock; the line's spec number is
// stamped on the row it comes out of.
StockMove line_move(StockKind kind, const std::string& number, const ListModel& lines, int row, const DateTime& date,
                    const std::string& summary) {
    StockMove move;
    move.kind = kind;
    move.key = StockKey{lines.cell(row, "商品编号"),
                        lines.cell(row, "分仓"),
                        lines.cell(row, "包装规格"),
                        lines.cell(row, "条形码"),
                        {}};
    move.quantity = to_number(lines.cell(row, "数量"));
    move.in = false;
    move.document_number = number;
    move.date = date;
    move.summary = summary;
    const std::string spec_number = lines.cell(row, "规格编号");
    if (!spec_number.empty()) move.row_stamps = {{"规格编号", spec_number}};
    return move;
}

// Takes one gift line out of one stock (its row locked, or held by the
// caller's posting, the new balance worked out from that row's own quantity
// and the posting's earlier movements of it).
bool move_line_out(Database& db, const StockMove& move, HeldStock* held) {
    const StockMoveResult moved = move_stock(db, move, held);
    if (moved == StockMoveResult::not_locked) report_posting_failure(db, "无法锁定库存：" + move.key.item_number);
    return moved == StockMoveResult::moved;
}

// Whether the issue stored under `number` is already posted, read under a
// lock so that two tills cannot post it at the same time. nullopt when the
// read failed (reported).
std::optional<bool> already_redeemed(Database& db, const std::string& header_table, const IssueForm& form,
                                     const std::string& number) {
    platform::db::RecordSet records =
        lock_query(db, LockRank::subject,
                   "select [状态] from " + sql_table(header_table) + " where " + sql_eq(db, form.key_column, number));
    if (!records.is_open()) {
        report_posting_failure(db, std::string("无法读取") + form.form_name + "：" + number);
        return std::nullopt;
    }
    for (records.first(); !records.at_end(); records.next())
        if (records.text("状态") == redeemed) return true;
    return false;
}

GiftIssueResult save_issue(Database& db, const IssueForm& form, const IssueHeader& given, std::string& document_number,
                           ListModel& lines, int mode, int edit, const std::string& reserved_number,
                           const IssueStockRows& held) {
    const bool existing = edit != 0;
    IssueHeader header = given;
    if (mode == 1) header.status = redeemed;

    GiftIssueResult result = GiftIssueResult::failed;
    std::string number = existing ? document_number : std::string();

    const std::string header_table = header_table_of_form(db, form.form_name);
    const std::string line_table = line_table_of_form(db, form.form_name);
    std::optional<bool> posted;
    Posting issue;
    issue.what = form.form_name;
    if (existing) {
        issue.locks = [&] {
            posted = already_redeemed(db, header_table, form, number);
            return posted.has_value();
        };
        issue.recheck = [&] {
            if (!*posted) return true;
            log_error(std::string(form.form_name) + "单据" + number + "已兑换，不能再次保存");
            result = GiftIssueResult::refused;
            return false;
        };
    }
    // No screen keeps an issue's number: one whose outcome is unknown is
    // reported, and its caller's screen keeps the caller's numbers.
    KeptNumbers no_screen;
    if (!existing && !reserved_number.empty()) {
        number = reserved_number;
    } else if (!existing && db.in_transaction()) {
        // A serial drawn inside the caller's transaction would hold every
        // other till's numbers of the form until that transaction ends: a
        // posting that hands out an issue reserves its number in its own
        // numbers step. One handed none is a fault of that posting.
        issue.numbers = NumbersStep(
            no_screen, {}, number, [&](bool) { return writing::has_reserved_number(db, form.form_name, number); },
            [&] { return stored_document(db, form.form_name, form.key_column, number); });
    } else if (!existing) {
        // An issue of its own reserves its number as every posting does:
        // apart, before its transaction (an issue that fails leaves a gap).
        // Reports a failure once.
        issue.numbers = NumbersStep(
            no_screen, {}, number,
            [&](bool) {
                const ReservedNumbers reserved = reserve_numbers_apart(db, {form.form_name}, {});
                if (!reserved.ok) return false;
                number = reserved.numbers.at(form.form_name);
                return true;
            },
            [&] { return stored_document(db, form.form_name, form.key_column, number); });
    }
    // A new issue of a posting that writes its issues together joins them.
    const bool batched = held.batch && held.moves_after && !existing && !reserved_number.empty() && mode == 1;
    const auto insert = [&](const std::string& table, const Columns& values) {
        if (!batched) return db_insert(db, table, sql_values(db, table, values));
        held.batch->add_row(db, table, values);
        return true;
    };
    issue.writes = [&] {
        const std::string date = date_column_text(header.issue_date);
        Columns values{{"客户结帐单编号", header.checkout_number},
                       {form.key_column, number},
                       {"结帐状态", header.checkout_status},
                       {"结帐类型", header.checkout_type},
                       {"领取方式", header.handout_method},
                       {"凭证单号", header.voucher_number},
                       {"状态", header.status},
                       {form.party_columns[0], header.party[0]},
                       {form.party_columns[1], header.party[1]},
                       {form.party_columns[2], header.party[2]},
                       {"领取日期", date},
                       {"经办人", header.handler}};
        const std::string key_where = sql_eq(db, form.key_column, number);
        if (existing) {
            values.erase(values.begin() + 1);   // the key stays
            if (!writing::update_document_header(db, header_table, sql_assign(db, header_table, values), key_where))
                return false;
        } else if (!insert(header_table, values)) {
            return false;
        }

        // A new issue has no lines to replace.
        if (existing && !db_delete(db, line_table, key_where)) {
            // Logged by db_delete; the cashier must learn that nothing was stored.
            show_storage_failure(db);
            return false;
        }
        for (int row = 0; row < lines.row_count(); ++row) {
            const auto text = [&](const char* title) { return lines.cell(row, title); };
            if (!insert(line_table, {{"商品编号", text("商品编号")},
                                     {"商品名称", text("商品名称")},
                                     {"数量", quantity_value(text("数量"))},
                                     {"包装规格", text("包装规格")},
                                     {"规格编号", text("规格编号")},
                                     {"条形码", text("条形码")},
                                     {"分仓", text("分仓")},
                                     {"客户结帐单编号", header.checkout_number},
                                     {form.key_column, number}}))
                return false;
        }

        if (mode == 0) {
            result = GiftIssueResult::saved;
            return true;
        }
        if (mode != 1) {
            result = GiftIssueResult::other_mode;
            return true;
        }
        const DateTime moved_on = parse_datetime(header.issue_date).value_or(now_local());
        const std::string summary = header.handout_method + header.party[1];
        for (int row = 0; row < lines.row_count(); ++row) {
            // Movements made later, under the rows' locks, carry the item's
            // name and unit read now (a batch's when it is written), so that
            // nothing else is read there.
            std::string name, unit;
            const bool named = held.moves_after && !batched && item_info(db, lines.cell(row, "商品编号"), &name, &unit);
            for (const StockKind kind : {StockKind::gift, StockKind::goods}) {
                StockMove move = line_move(kind, number, lines, row, moved_on, summary);
                if (named) {
                    move.item_name = name;
                    move.item_unit = unit;
                }
                if (held.moves_after) {
                    held.moves_after->push_back(std::move(move));
                    if (batched) held.batch->name_later(*held.moves_after, held.moves_after->size() - 1);
                } else if (!move_line_out(db, move, kind == StockKind::gift ? held.gifts : held.goods)) {
                    return false;
                }
            }
        }
        result = GiftIssueResult::posted;
        return true;
    };
    const bool ok = run_posting(db, issue);

    if (!ok) return result == GiftIssueResult::refused ? GiftIssueResult::refused : GiftIssueResult::failed;
    document_number = number;
    if (result != GiftIssueResult::other_mode) lines.clear_rows();
    return result;
}

} // namespace

void IssueBatch::add_row(Database& db, const std::string& table, const Columns& values) {
    auto batch = std::find_if(tables_.begin(), tables_.end(), [&](const InsertBatch& b) { return b.table() == table; });
    if (batch == tables_.end()) batch = tables_.insert(tables_.end(), InsertBatch(table));
    batch->add(db, values);
}

void IssueBatch::name_later(std::vector<StockMove>& moves, std::size_t index) { unnamed_.emplace_back(&moves, index); }

bool IssueBatch::write(Database& db) {
    // The names and units of the issues' items, each as the goods table's
    // first row of its number has them (an item without a row is named
    // where it moves, as item_info would leave it).
    std::set<std::string> items;
    for (const auto& [moves, index] : unnamed_) items.insert((*moves)[index].key.item_number);
    if (!items.empty()) {
        std::string listed;
        for (const std::string& item : items) listed += (listed.empty() ? "" : ",") + db.literal(item);
        // In the server's order, the first by [ID] kept here: an order by
        // [ID] could have a planner walk the goods' primary key.
        platform::db::RecordSet records =
            db.query("select [ID],[商品编号],[商品名称],[单位] from " + sql_table(object_table_name(db, "商品")) +
                     " where [商品编号] in (" + listed + ")");
        if (!records.is_open()) {
            report_posting_failure(db, "无法读取赠品商品：" + *items.begin());
            return false;
        }
        struct Named {
            long long id = 0;
            std::string name, unit;
        };
        std::map<std::string, Named> named;
        for (bool more = records.first(); more; more = records.next()) {
            const long long id = platform::text::to_integer(records.text("ID"));
            const auto [at, added] = named.try_emplace(records.text("商品编号"));
            if (!added && at->second.id <= id) continue;
            at->second = Named{id, records.text("商品名称"), records.text("单位")};
        }
        records.close();
        for (const auto& [moves, index] : unnamed_) {
            StockMove& move = (*moves)[index];
            const auto found = named.find(move.key.item_number);
            if (found == named.end()) continue;
            move.item_name = found->second.name;
            move.item_unit = found->second.unit;
        }
    }
    unnamed_.clear();
    std::vector<InsertBatch> tables = std::move(tables_);
    tables_.clear();
    for (InsertBatch& table : tables)
        if (!table.write(db)) return false;
    return true;
}

GiftIssueResult save_member_gift_issue(Database& db, const std::string& checkout_number, std::string& document_number,
                                       const std::string& checkout_status, const std::string& checkout_type,
                                       const std::string& handout_method, const std::string& voucher_number,
                                       const std::string& status, const std::string& category_code,
                                       const std::string& member_number, const std::string& member_name,
                                       const std::string& issue_date, const std::string& handler, ListModel& lines,
                                       int mode, int edit, const std::string& reserved_number,
                                       const IssueStockRows& held) {
    const IssueHeader header{checkout_number,
                             checkout_status,
                             checkout_type,
                             handout_method,
                             voucher_number,
                             status,
                             {category_code, member_number, member_name},
                             issue_date,
                             handler};
    return save_issue(db, member_issue, header, document_number, lines, mode, edit, reserved_number, held);
}

GiftIssueResult save_gift_collection_slip(Database& db, const std::string& checkout_number,
                                          std::string& document_number, const std::string& checkout_status,
                                          const std::string& checkout_type, const std::string& handout_method,
                                          const std::string& voucher_number, const std::string& status,
                                          const std::string& warehouse, const std::string& goods_number,
                                          const std::string& goods_name, const std::string& issue_date,
                                          const std::string& handler, ListModel& lines, int mode, int edit,
                                          const std::string& reserved_number, const IssueStockRows& held) {
    const IssueHeader header{checkout_number,
                             checkout_status,
                             checkout_type,
                             handout_method,
                             voucher_number,
                             status,
                             {warehouse, goods_number, goods_name},
                             issue_date,
                             handler};
    return save_issue(db, goods_issue, header, document_number, lines, mode, edit, reserved_number, held);
}

bool save_rebate_collection(Database& db, const std::string& checkout_number, const std::string& member_number,
                            const std::string& member_name, const std::string& voucher_number, double amount,
                            double* added) {
    const std::string checkout_table = header_table_of_form(db, "客户结帐");
    const std::string table = checkout_table + "_fx";
    std::string checkout_status, checkout_type;
    double collected = 0;
    std::string collected_row;   // the row that holds the collected amount
    Posting rebate;
    rebate.what = "返现领取";
    rebate.locks = [&] {
        const std::string settled = sql_eq(db, "客户结帐单编号", checkout_number) + " and " +
                                    sql_eq(db, "状态", "已结帐") + " and (" + sql_eq(db, "货单状态", "已处理") +
                                    " or " + sql_eq(db, "货单状态", "已锁定") + ")";
        // Both from the first settled row, in one read.
        platform::db::RecordSet checkout =
            db.query("select [状态],[结帐类型] from " + sql_table(checkout_table) + " where " + settled + ";");
        checkout.first();
        checkout_status = checkout.text("状态");
        checkout_type = checkout.text("结帐类型");
        checkout.close();

        platform::db::RecordSet records = lock_query(db, LockRank::checkout,
                                                     "select [ID],[总返现额] from " + sql_table(table) + " where " +
                                                         sql_eq(db, "客户结帐单编号", checkout_number) + " and " +
                                                         sql_eq(db, "状态", "已领取") + " order by [ID]");
        if (!records.is_open()) {
            report_posting_failure(db, "无法读取返现领取：" + checkout_number);
            return false;
        }
        collected = 0;
        collected_row.clear();
        for (records.first(); !records.at_end(); records.next()) {
            const double value = records.number("总返现额");
            collected += value;
            if (collected_row.empty() && platform::text::above_zero(value)) collected_row = records.text("ID");
        }
        return true;
    };
    rebate.writes = [&] {
        if (added)
            *added = std::max(0.0, platform::text::round_half_away(amount, 2) -
                                       platform::text::round_half_away(collected, 2));
        const Columns values{{"客户结帐单编号", checkout_number},
                             {"结帐状态", checkout_status},
                             {"结帐类型", checkout_type},
                             {"凭证单号", voucher_number},
                             {"总返现额", platform::text::money_text(amount)},
                             {"领取方式", "后台领取"},
                             {"状态", "已领取"},
                             {"会员编号", member_number},
                             {"会员名称", member_name},
                             {"领取日期", sql_date_text(now_local())},
                             {"经办人", read_current_user()}};
        if (platform::text::above_zero(collected) && !collected_row.empty())
            return db_update(db, table, sql_assign(db, table, Columns(values.begin() + 1, values.end())),
                             sql_eq(db, "ID", collected_row));
        return db_insert(db, table, sql_values(db, table, values));
    };
    return run_posting(db, rebate);
}

} // namespace common
