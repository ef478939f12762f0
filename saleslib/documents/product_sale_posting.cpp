#include "saleslib/documents/product_sale_posting.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/chain.h"
#include "common/documents/checkout.h"
#include "common/documents/delivery.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/sales_order.h"
#include "common/documents/writing.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/posting_failure.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/library_context.h"
#include "saleslib/documents/posting_steps.h"
#include "saleslib/documents/postings.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace saleslib {

using common::lock_own_header;
using common::lock_rows;
using common::LockedRows;
using common::LockRank;
using common::post_mode;
using common::Posting;
using common::PostingMode;
using common::reserve_numbers_apart;
using common::ReservedNumbers;
using common::run_posting;
using common::save_mode;

namespace {

using common::report_posting_failure;
using common::sql_eq;
using platform::text::to_number;
using namespace posting_steps;

const char* const incomplete_message = "数据不完整，请重新核对！";
const char* const sale_stock_out_gone_message = "该送货单已出库，不能重复处理！";
const char* const checkout_settled_message = "该送货单已结帐";

std::string line_name(int row, const std::string& item) { return "第" + std::to_string(row + 1) + "行[" + item + "]"; }

// What refuses the posting before anything is asked: the message, or an
// empty text for a silent refusal; nullopt when it may go on.
std::optional<std::string> refusal_of(Database& db, const ProductSaleInput& input, const ListModel& lines,
                                      PostingMode mode) {
    if (mode == post_mode && !input.for_exchange && (input.状态 == "已确认" || input.状态 == locked_status))
        return std::string(product_sale_posted_message);
    if (lines.row_count() == 0 || input.销售订货单编号.empty() || input.客户编号.empty())
        return input.for_exchange ? std::string() : std::string(incomplete_message);
    if (const std::optional<std::string> problem = line_input_problem(db, lines, "销售订货")) return problem;
    if (std::optional<std::string> problem =
            receipt_discount_problem(input.优惠金额, platform::text::to_number(input.订货总额)))
        return problem;
    return text_length_problem(db, common::header_table_of_form(db, "销售订货"),
                               common::header_texts(common::sales_order_header_columns(), input));
}

void show_refusal(const std::string& message) {
    if (!message.empty()) common::show_message(message);
}

// The stock key of a take: the barcode takes part only when there is one.
common::StockKey take_key(const std::string& item, const ProductSaleTake& take) {
    common::StockKey key{item, take.warehouse, take.spec, std::nullopt, {{"产品批号", take.batch}}};
    if (!take.barcode.empty()) key.barcode = take.barcode;
    return key;
}

// The delivery of an order (its first by [ID]), the stock-out and the
// checkout of a delivery, with their status.
struct ChainRow {
    std::string number, status;
};

ChainRow find_row(Database& db, const std::string& form, const std::string& number_column,
                  const std::string& key_column, const std::string& key) {
    ChainRow found;
    if (key.empty()) return found;
    const std::string table = common::header_table_of_form(db, form);
    platform::db::RecordSet records =
        db.query("select [" + number_column + "],[状态] from " + common::sql_table(table) + " where " +
                 sql_eq(db, key_column, key) + " order by [ID]");
    if (records.is_open() && records.first()) {
        found.number = records.text(number_column);
        found.status = records.text("状态");
    }
    return found;
}

// The condition of stock_row_exists; nullopt when a column cannot be quoted.
std::optional<std::string> stock_row_condition(Database& db, const std::string& item_number,
                                               const std::optional<std::string>& warehouse,
                                               const std::optional<std::string>& spec,
                                               const std::vector<std::pair<std::string, std::string>>& pairs,
                                               const std::optional<std::string>& barcode) {
    std::string where = sql_eq(db, "商品编号", item_number);
    if (warehouse) where += " and " + sql_eq(db, "分仓", *warehouse);
    if (spec) where += " and " + sql_eq(db, "规格", *spec);
    for (const auto& [column, value] : pairs) {
        if (column.empty()) continue;
        const std::string quoted = common::sql_eq(db, column, value);
        if (quoted.empty()) return std::nullopt;
        where += " and " + quoted;
    }
    if (barcode) where += " and " + sql_eq(db, "条形码", *barcode);
    return where;
}

// ---- planning the takes -----------------------------------------------------

class TakePlanner {
    using StockRows = std::vector<std::pair<std::string, double>>;  // [ID], quantity

public:
    TakePlanner(Database& db, ProductSalePlan& plan) : db_(db), plan_(plan) {}

    // Reads, in one statement, whether each line's stock row exists and the
    // stock rows its stock key holds in `warehouse` (each row's quantity,
    // by [ID]), as plan_line would ask them one by one (the same
    // conditions, so the engine compares as it always does); a line whose
    // warehouse, package or barcode the clerk's picks change is read on its
    // own later. A failed read leaves nothing known.
    void read_ahead(const ListModel& lines, const std::string& warehouse) {
        std::vector<std::pair<std::string, std::string>> asked;  // (exists, quantity) conditions
        std::set<std::string> keys;  // a key that two lines share is asked once
        std::string statement;
        for (int row = 0; row < lines.row_count(); ++row) {
            const std::string barcode = lines.cell(row, "条形码");
            if (barcode.empty()) continue;  // plan_line reads its barcode first
            const std::string item = lines.cell(row, "商品编号");
            const std::string spec = lines.cell(row, "包装规格");
            const std::string batch = lines.cell(row, "产品批号");
            const std::optional<std::string> exists =
                stock_row_condition(db_, item, warehouse, spec, {{"产品批号", batch}}, std::nullopt);
            const std::string quantity = common::stock_key_condition(
                db_, take_key(item, ProductSaleTake{row, warehouse, spec, barcode, {}, batch, 0, {}}));
            if (!exists || quantity.empty() || !keys.insert(quantity).second) continue;
            if (!statement.empty()) statement += " union all ";
            // Per line: a row with [i] 0 whose [q] counts the rows that
            // exist, then the key's stock rows.
            const std::string n = std::to_string(asked.size());
            statement += "select " + n + " as [n],0 as [i],(select count([ID]) from [shop_num_hp] where " + *exists +
                         ") as [q] union all select " + n + ",[ID],[数量] from [shop_num_hp] where " + quantity;
            asked.emplace_back(*exists, quantity);
        }
        if (asked.empty()) return;
        platform::db::RecordSet records = db_.query(statement + " order by [n],[i]");
        if (!records.is_open()) return;
        std::map<std::string, StockRows> found;
        for (bool more = records.first(); more; more = records.next()) {
            const auto n = static_cast<std::size_t>(platform::text::to_integer(records.text("n")));
            if (n >= asked.size()) continue;
            const std::string id = records.text("i");
            if (platform::text::to_integer(id) == 0) {
                rows_known_[asked[n].first] = platform::text::above_zero(to_number(records.text("q")));
                found.try_emplace(asked[n].second);
            } else {
                found[asked[n].second].emplace_back(id, to_number(records.text("q")));
            }
        }
        for (auto& [condition, rows] : found) rows_by_key_.try_emplace(condition, std::move(rows));
    }

    // Plans one grid row; false with the plan's refusal set when the line
    // cannot leave the stock.
    bool plan_line(const ListModel& lines, int row, std::string& warehouse) {
        item_ = lines.cell(row, "商品编号");
        row_ = row;
        const std::string batch = lines.cell(row, "产品批号");
        const std::string quantity_text = lines.cell(row, "数量");
        const double wanted = to_number(quantity_text);
        std::string spec = lines.cell(row, "包装规格");
        std::string spec_number = lines.cell(row, "规格编号");
        std::string barcode = lines.cell(row, "条形码");
        if (barcode.empty()) barcode = stock_row_field("条形码", warehouse, spec, spec_number, std::nullopt, batch);
        if (plan_.matched_by_clerk) {
            if (!pick_detail_warehouse(warehouse, spec, barcode, spec_number, batch)) return withdraw();
            library_context().stockout.stockout_warehouse = warehouse;
        }

        if (!row_exists(warehouse, spec, batch)) return refuse_in(warehouse, spec_incomplete_suffix);
        ProductSaleTake take{row, warehouse, spec, barcode, spec_number, batch, 0, {}};
        double left = available(take);
        if (platform::text::at_least_zero(left - wanted)) {
            take.quantity = wanted;
            take.quantity_text = quantity_text;
            add(take);
            return true;
        }
        if (!common::confirm_ok_cancel(&db_, stock_short_question(item_))) return refuse(stock_short_suffix);
        double remaining = wanted;
        if (platform::text::above_zero(left)) {
            take.quantity = left;
            add(take);
            remaining -= left;
        }
        // The warehouses picked for the rest serve this line only: the next
        // line starts where this one started.
        std::string other = warehouse;
        while (platform::text::above_zero(remaining)) {
            if (!pick_detail_warehouse(other, spec, barcode, spec_number, batch, true)) return withdraw();
            take = ProductSaleTake{row, other, spec, barcode, spec_number, batch, 0, {}};
            if (!row_exists(other, spec, batch)) {
                if (!common::confirm_ok_cancel(&db_, stock_short_question(item_))) return refuse(stock_short_suffix);
                continue;
            }
            left = available(take);
            if (!platform::text::above_zero(left)) {
                if (!common::confirm_ok_cancel(&db_, stock_short_question(item_))) return refuse(stock_short_suffix);
                continue;
            }
            take.quantity = platform::text::at_least_zero(left - remaining) ? remaining : left;
            remaining -= take.quantity;
            add(take);
        }
        return true;
    }

private:
    // A field of the first stock row of the item and the given key; the
    // spec number and barcode take part only when not empty (a row stores
    // none as NULL, which '' would never meet).
    std::string stock_row_field(const std::string& field, const std::string& warehouse, const std::string& spec,
                                const std::string& spec_number, const std::optional<std::string>& barcode,
                                const std::string& batch) {
        std::string where = sql_eq(db_, "商品编号", item_) + " and " + sql_eq(db_, "分仓", warehouse) + " and " +
                            sql_eq(db_, "规格", spec);
        if (!spec_number.empty()) where += " and " + sql_eq(db_, "规格编号", spec_number);
        if (barcode && !barcode->empty()) where += " and " + sql_eq(db_, "条形码", *barcode);
        where += " and " + sql_eq(db_, "产品批号", batch);
        return common::db_read_field_where(db_, "shop_num_hp", field, where);
    }

    // 选择商品明细分仓: a stock row chosen gives the warehouse, the spec, the
    // barcode and the spec number. False when the clerk chose nothing
    // (取消, Esc): the sale is not to go on from some other warehouse.
    // The picker offers the rows of the line's own spec, starts on the
    // line's own row where the warehouse has one, and shows what each row
    // has left after what the earlier parts of the sale take from it. For
    // the `rest` of a line the stock fell short of, a row with nothing left
    // is neither started on nor taken (出库).
    bool pick_detail_warehouse(std::string& warehouse, std::string& spec, std::string& barcode,
                               std::string& spec_number, const std::string& batch, bool rest = false) {
        const std::string own_row = stock_row_field("ID", warehouse, spec, spec_number, barcode, batch);
        std::vector<std::string> arguments{
            platform::db::publish_connection(db_), std::string(), item_, spec, own_row, allotted_text()};
        if (rest) arguments.emplace_back("出库");
        const std::string reply = platform::ui::prompter().pick("选择商品明细分仓", arguments);
        std::string chosen, chosen_spec, chosen_barcode;
        common::split_picker_reply(reply, &chosen, &chosen_spec, &chosen_barcode);
        if (chosen.empty()) return false;
        warehouse = chosen;
        spec = chosen_spec;
        barcode = chosen_barcode;
        spec_number = stock_row_field("规格编号", warehouse, spec, std::string(), barcode, batch);
        return true;
    }

    // What the plan takes from each stock row, as the picker reads it:
    // "[ID]=quantity" joined by ";".
    std::string allotted_text() const {
        std::string text;
        for (const auto& [id, quantity] : allotted_by_row_) {
            if (!platform::text::above_zero(quantity)) continue;
            if (!text.empty()) text += ";";
            text += id + "=" + platform::text::number_text(quantity);
        }
        return text;
    }

    // The stock rows of a stock key ([ID], quantity, by [ID]), read once for
    // the whole plan.
    const StockRows& stock_rows(const std::string& condition) {
        const auto known = rows_by_key_.find(condition);
        if (known != rows_by_key_.end()) return known->second;
        StockRows rows;
        platform::db::RecordSet records =
            db_.query("select [ID],[数量] from shop_num_hp where " + condition + " order by [ID]");
        for (bool more = records.first(); more; more = records.next())
            rows.emplace_back(records.text("ID"), to_number(records.text("数量")));
        return rows_by_key_.emplace(condition, std::move(rows)).first->second;
    }

    // What a take holds back, row by row of its key (each row up to what
    // it holds, the rest on the last), for the picker to show what is left.
    void allot_to_rows(const std::string& condition, double quantity) {
        std::string last;
        for (const auto& [id, holds] : stock_rows(condition)) {
            if (!platform::text::above_zero(quantity)) break;
            last = id;
            const double left = holds - allotted_by_row_[last];
            const double part = platform::text::above_zero(left) ? std::min(left, quantity) : 0;
            allotted_by_row_[last] += part;
            quantity -= part;
        }
        if (!last.empty() && platform::text::above_zero(quantity)) allotted_by_row_[last] += quantity;
    }

    // A stock row of the item in the warehouse with the package and batch.
    bool row_exists(const std::string& warehouse, const std::string& spec, const std::string& batch) {
        const std::optional<std::string> condition =
            stock_row_condition(db_, item_, warehouse, spec, {{"产品批号", batch}}, std::nullopt);
        if (!condition) return false;
        const auto known = rows_known_.find(*condition);
        if (known != rows_known_.end()) return known->second;
        return common::db_exists(db_, "shop_num_hp", *condition);
    }

    // The stock of the take's key less what the plan takes from it already.
    double available(const ProductSaleTake& take) {
        const std::string condition = common::stock_key_condition(db_, take_key(item_, take));
        if (condition.empty()) return 0;
        double held = 0;
        for (const auto& row : stock_rows(condition)) held += row.second;
        return held - taken_[condition];
    }

    void add(ProductSaleTake take) {
        if (take.quantity_text.empty()) take.quantity_text = platform::text::number_text(take.quantity);
        const std::string condition = common::stock_key_condition(db_, take_key(item_, take));
        taken_[condition] += take.quantity;
        allot_to_rows(condition, take.quantity);
        plan_.takes.push_back(std::move(take));
    }

    bool refuse(const char* suffix) {
        plan_.refusal = line_name(row_, item_) + suffix;
        return false;
    }
    // A refusal about the stock of one warehouse names it.
    bool refuse_in(const std::string& warehouse, const char* suffix) {
        plan_.refusal = line_name(row_, item_) + "在分仓[" + warehouse + "]" + suffix;
        return false;
    }
    // The clerk withdrew: nothing is written and nothing more is said.
    bool withdraw() {
        plan_.refusal = std::string();
        plan_.silent_refusal = true;
        return false;
    }

    Database& db_;
    ProductSalePlan& plan_;
    std::string item_;
    int row_ = -1;
    std::map<std::string, double> taken_;
    std::map<std::string, double> allotted_by_row_;  // stock row [ID] -> what the plan takes from it
    // What read_ahead found, by condition: a stock row exists.
    std::map<std::string, bool> rows_known_;
    // The stock rows of each stock key the plan met, by its condition.
    std::map<std::string, StockRows> rows_by_key_;
};

// ---- writing ------------------------------------------------------------------

// The stock-out's lines: one per take, with its warehouse.
platform::ui::ListModel stock_out_lines(const ListModel& lines, const ProductSalePlan& plan) {
    platform::ui::ListModel grid;
    for (const char* title : {"*", "商品编号", "商品名称", "数量", "单位", "包装规格", "规格编号", "条形码", "备注",
                              "产品批号", "生产日期", "有效期至", "分仓"})
        grid.add_column({title});
    for (const ProductSaleTake& take : plan.takes) {
        const int row = grid.add_row();
        for (const char* title : {"商品编号", "商品名称", "单位", "备注", "生产日期", "有效期至"})
            grid.set_cell(row, title, lines.cell(take.row, title));
        grid.set_cell(row, "数量", take.quantity_text);
        grid.set_cell(row, "包装规格", take.spec);
        grid.set_cell(row, "规格编号", take.spec_number);
        grid.set_cell(row, "条形码", take.barcode);
        grid.set_cell(row, "产品批号", take.batch);
        grid.set_cell(row, "分仓", take.warehouse);
    }
    return grid;
}

// Every stock row of the plan locked in one stable order; each must still
// hold what the plan takes from it, all its takes together.
bool lock_planned_stock(Database& db, const ListModel& lines, const ProductSalePlan& plan, common::HeldStock& held) {
    std::vector<common::StockKey> keys;
    std::map<std::string, std::pair<double, int>> wanted;  // condition -> (quantity, first row)
    for (const ProductSaleTake& take : plan.takes) {
        const common::StockKey key = take_key(lines.cell(take.row, "商品编号"), take);
        const auto [entry, added] = wanted.try_emplace(common::stock_key_condition(db, key), 0.0, take.row);
        entry->second.first += take.quantity;
        if (added) keys.push_back(key);
    }
    if (!common::lock_stock_rows(db, keys, held)) {
        report_posting_failure(db, "无法锁定库存");
        return false;
    }
    // Refusals name the first line of the grid that a row no longer serves.
    int refused_row = -1;
    for (const auto& [condition, need] : wanted) {
        const auto at = held.rows.find(condition);
        const double holds = at == held.rows.end() ? 0 : at->second.total_quantity;
        if (!platform::text::at_least_zero(holds - need.first) && (refused_row < 0 || need.second < refused_row))
            refused_row = need.second;
    }
    if (refused_row < 0) return true;
    common::show_message(line_name(refused_row, lines.cell(refused_row, "商品编号")) + stock_changed_suffix);
    return false;
}

bool move_planned_stock(Database& db, const ListModel& lines, const ProductSalePlan& plan,
                        const ProductSaleInput& input, const std::string& stock_out_number, common::HeldStock& held) {
    common::InsertBatch ledger("jcb_shop_hp");
    held.hold_row_writes = true;
    for (const ProductSaleTake& take : plan.takes) {
        common::StockMove move;
        move.key = take_key(lines.cell(take.row, "商品编号"), take);
        move.quantity = take.quantity;
        move.in = false;
        move.document_number = stock_out_number;
        move.date = input.交货日期;
        move.summary = "销售出库" + input.客户编号;
        move.item_name = lines.cell(take.row, "商品名称");
        move.item_unit = lines.cell(take.row, "单位");
        // The batch's spec number and dates are the stock row's own, shared
        // by every sale of it, whatever the line shows.
        const common::StockMoveResult result = common::move_stock(db, move, &held, &ledger);
        if (result == common::StockMoveResult::moved) continue;
        if (result != common::StockMoveResult::failed)
            report_posting_failure(db, "无法锁定库存：" + move.key.item_number);
        return false;
    }
    return common::write_held_stock_rows(db, held) && ledger.write(db);
}

common::SalesOrderRecord order_record(const ProductSaleInput& input, const std::string& number, bool reserved,
                                      const ReservedNumbers& numbers) {
    common::SalesOrderRecord order;
    order.销售订货单编号 = number;
    if (reserved) order.reserved_group_serial = numbers.group_serials.at("销售订货");
    order.状态 = input.状态;
    static_cast<common::SalesOrderHeader&>(order) = input;
    order.other_per_unit = false;
    order.操作员 = common::read_current_user();
    return order;
}

// save_mode: the order alone, in a transaction of its own (or the caller's).
PostingResult save_order_only(Database& db, ProductSaleInput& input, const ListModel& lines) {
    const bool was_saved = input.document_saved;
    std::vector<std::string> forms;
    std::vector<std::pair<std::string, std::string>> groups;
    if (!was_saved) {
        forms.push_back("销售订货");
        groups.emplace_back("销售订货", input.组码);
    }
    common::SalesOrderRecord order;
    std::string stored;
    Posting save;
    save.what = "销售订货";
    ReservedNumbers reserved;
    common::KeptNumbers no_screen;
    save.numbers = common::NumbersStep(
        input.kept != nullptr ? *input.kept : no_screen, {}, reserved,
        [&](bool kept) {
            reserved = common::reserve_numbers_again(db, kept, reserved, forms, groups);
            if (!reserved.ok) return false;
            order = order_record(input, common::reserved_or(reserved, "销售订货", input.销售订货单编号), !was_saved,
                                 reserved);
            return true;
        },
        [&] { return common::stored_reserved(db, reserved, "销售订货"); });
    save.stored_earlier = [&] {
        order = order_record(input, common::reserved_or(reserved, "销售订货", input.销售订货单编号), false, reserved);
    };
    save.draft = true;
    if (was_saved) {
        save.locks = [&] {
            if (!still_as_seen(db, "销售订货", order.销售订货单编号, input.seen_stamp)) return false;
            return lock_own_header(db, LockRank::subject, "销售订货", "销售订货单编号", order.销售订货单编号, stored);
        };
        // A draft save keeps a confirmed order confirmed.
        save.recheck = [&] {
            if (is_posted_status(stored)) order.状态 = stored;
            return true;
        };
    }
    save.writes = [&] { return common::save_sales_order(db, order, lines, common::save_mode, was_saved); };
    const bool ok = run_posting(db, save);
    if (!ok) return posting_refused;
    input.销售订货单编号 = order.销售订货单编号;
    input.状态 = order.状态;
    input.document_saved = true;
    return posting_saved;
}

} // namespace

std::string stock_short_question(const std::string& item_number) {
    return "当前商品[" + item_number + "]库存规格数量不全！\r\n选择[确定]使用多分仓继续处理；选择[取消]放弃处理！";
}

bool stock_row_exists(Database& db, const std::string& item_number, const std::optional<std::string>& warehouse,
                      const std::optional<std::string>& spec,
                      const std::vector<std::pair<std::string, std::string>>& pairs,
                      const std::optional<std::string>& barcode) {
    const std::optional<std::string> where = stock_row_condition(db, item_number, warehouse, spec, pairs, barcode);
    return where && common::db_exists(db, "shop_num_hp", *where);
}

namespace {

// The questions of a posting whose refusals were checked already.
ProductSalePlan ask_product_sale(Database& db, const ProductSaleInput& input, const ListModel& lines);

} // namespace

ProductSalePlan plan_product_sale(Database& db, const ProductSaleInput& input, const ListModel& lines,
                                  PostingMode mode) {
    ProductSalePlan plan;
    if (mode != post_mode) return plan;
    plan.asked = true;
    if (const std::optional<std::string> refusal = refusal_of(db, input, lines, mode)) {
        plan.refusal = *refusal;
        plan.silent_refusal = refusal->empty();
        return plan;
    }
    return ask_product_sale(db, input, lines);
}

namespace {

ProductSalePlan ask_product_sale(Database& db, const ProductSaleInput& input, const ListModel& lines) {
    ProductSalePlan plan;
    plan.asked = true;

    // The chain a stored order already has.
    if (input.document_saved) {
        const ChainRow delivery = find_row(db, "销售送货", "销售送货单编号", "销售订货单编号", input.销售订货单编号);
        const ChainRow stock_out = find_row(db, "商品出库", "出库单编号", "凭证单号", delivery.number);
        const ChainRow checkout = find_row(db, "客户结帐", "客户结帐单编号", "货单编号", delivery.number);
        if (stock_out.status == "已出库") {
            plan.refusal = sale_stock_out_gone_message;
            return plan;
        }
        if (checkout.status == "已结帐") {
            plan.refusal = checkout_settled_message;
            return plan;
        }
        plan.found_delivery = delivery.number;
        plan.found_stock_out = stock_out.number;
        plan.found_checkout = checkout.number;
    }

    // The warehouse the stock-out starts from.
    StockOutHandOver& kept = library_context().stockout;
    if (input.start_warehouse) kept.stockout_warehouse = *input.start_warehouse;
    if (kept.stockout_warehouse.empty()) {
        std::string chosen;
        common::split_picker_reply(
            platform::ui::prompter().pick("选择分仓", {platform::db::publish_connection(db), "商品", ""}), &chosen);
        kept.stockout_warehouse = chosen;
    }
    if (kept.stockout_warehouse.empty()) {
        plan.refusal = no_warehouse_message;
        return plan;
    }
    plan.start_warehouse = kept.stockout_warehouse;
    plan.matched_by_clerk = common::confirm_ok_cancel(
        &db, "是否由系统自动匹配各商品出库仓？\r\n选择[确定]系统将参照用户选择匹配各商品分仓并出库，选择[取消]"
             "所有商品将由系统自动匹配从[" +
                 plan.start_warehouse + "]出库！");

    TakePlanner planner(db, plan);
    std::string warehouse = plan.start_warehouse;
    if (!plan.matched_by_clerk) planner.read_ahead(lines, warehouse);
    for (int row = 0; row < lines.row_count(); ++row) {
        if (planner.plan_line(lines, row, warehouse)) continue;
        plan.takes.clear();
        return plan;
    }
    return plan;
}

} // namespace

ReservedNumbers reserve_product_sale_numbers(Database& db, const ProductSaleInput& input, const ProductSalePlan& plan,
                                             const ReservedNumbers* kept) {
    std::vector<std::string> forms;
    std::vector<std::pair<std::string, std::string>> groups;
    if (!input.document_saved) {
        forms.push_back("销售订货");
        groups.emplace_back("销售订货", input.组码);
    }
    if (plan.found_delivery.empty()) {
        forms.push_back("销售送货");
        groups.emplace_back("销售送货", common::role_group_number(db, "销售送货"));
    }
    if (plan.found_stock_out.empty()) forms.push_back("商品出库");
    if (plan.found_checkout.empty()) forms.push_back("客户结帐");
    return common::reserve_numbers_again(db, kept != nullptr, kept != nullptr ? *kept : ReservedNumbers{}, forms,
                                         groups);
}

PostingResult post_product_sale(Database& db, ProductSaleInput& input, const ListModel& lines, PostingMode mode,
                                common::PlanStep<ProductSalePlan> planned) {
    if (const std::optional<std::string> refusal = refusal_of(db, input, lines, mode)) {
        show_refusal(*refusal);
        return posting_refused;
    }
    if (mode == save_mode) return save_order_only(db, input, lines);
    Posting sale;
    sale.what = "商品销售";
    planned.ask_in(sale, [&]() -> std::optional<ProductSalePlan> {
        if (input.document_saved && !seen_before_asking(db, "销售订货", input.销售订货单编号, input.seen_stamp))
            return std::nullopt;
        return ask_product_sale(db, input, lines);
    });
    const ProductSalePlan& plan = *planned;

    const bool was_saved = input.document_saved;
    const std::string delivery_group = common::role_group_number(db, "销售送货");
    ReservedNumbers reserved;
    common::SalesOrderRecord order;
    std::string number, delivery_number, stock_out_number, checkout_number;
    platform::ui::ListModel out_lines;
    LockedRows deliveries, stock_out_found, checkout_found;
    common::HeldStock held;

    common::KeptNumbers no_screen;
    sale.numbers = common::NumbersStep(
        input.kept != nullptr ? *input.kept : no_screen, {}, reserved,
        [&](bool kept) {
            if (!plan.asked) return false;
            if (plan.refusal) {
                show_refusal(*plan.refusal);
                return false;
            }
            out_lines = stock_out_lines(lines, plan);
            reserved = input.reserved ? *input.reserved
                                      : reserve_product_sale_numbers(db, input, plan, kept ? &reserved : nullptr);
            if (!reserved.ok) return false;
            order = order_record(input, common::reserved_or(reserved, "销售订货", input.销售订货单编号), !was_saved,
                                 reserved);
            number = order.销售订货单编号;
            delivery_number = plan.found_delivery.empty() ? reserved.numbers.at("销售送货") : plan.found_delivery;
            stock_out_number = plan.found_stock_out.empty() ? reserved.numbers.at("商品出库") : plan.found_stock_out;
            checkout_number = plan.found_checkout.empty() ? reserved.numbers.at("客户结帐") : plan.found_checkout;
            return true;
        },
        // The checkout is written whenever its number was reserved; the
        // delivery too. Numbers kept from a draft save hold the order's alone.
        [&] {
            return common::stored_reserved(db, reserved, std::vector<std::string>{"客户结帐", "销售送货", "销售订货"});
        });
    sale.stored_earlier = [&] {
        number = common::reserved_or(reserved, "销售订货", input.销售订货单编号);
        delivery_number = common::reserved_or(reserved, "销售送货", {});
        stock_out_number = common::reserved_or(reserved, "商品出库", {});
        checkout_number = common::reserved_or(reserved, "客户结帐", {});
    };
    bool only_draft = false; // an earlier save's draft found stored: the order is saved, not sold
    sale.draft_stored_earlier = [&] { only_draft = true; }; // the order's number is set by stored_earlier
    sale.locks = [&] {
        // Locks in the order every posting takes them: the order, its
        // delivery, the stock-out, the checkout; then the stock rows. A new
        // order has none of the documents yet: its fresh numbers need no
        // lock (and a lock on a range with no rows would hold other clerks'
        // inserts on MariaDB).
        deliveries = stock_out_found = checkout_found = {};
        held = {};
        if (was_saved) {
            if (!still_as_seen(db, "销售订货", number, input.seen_stamp)) return false;
            std::string stored;
            if (!lock_own_header(db, LockRank::subject, "销售订货", "销售订货单编号", number, stored)) return false;
            deliveries = lock_rows(db, LockRank::delivery, common::header_table_of_form(db, "销售送货"),
                                   {"销售送货单编号"}, sql_eq(db, "销售订货单编号", number));
            if (!deliveries.ok) return false;
            if (!plan.found_delivery.empty()) {
                stock_out_found = lock_rows(db, LockRank::stock_out, common::header_table_of_form(db, "商品出库"),
                                            {"出库单编号", "状态"}, sql_eq(db, "凭证单号", plan.found_delivery));
                if (!stock_out_found.ok) return false;
                checkout_found = lock_rows(db, LockRank::checkout, common::header_table_of_form(db, "客户结帐"),
                                           {"客户结帐单编号", "状态"}, sql_eq(db, "货单编号", plan.found_delivery));
                if (!checkout_found.ok) return false;
            }
        }
        // The stock rows, refused here when they no longer hold what the
        // plan takes from them.
        return lock_planned_stock(db, lines, plan, held);
    };
    sale.recheck = [&] {
        if (!was_saved) return true;
        if (deliveries.first("销售送货单编号") != plan.found_delivery) return refuse(document_changed_message);
        if (plan.found_delivery.empty()) return true;
        if (stock_out_found.first("状态") == "已出库") return refuse(sale_stock_out_gone_message);
        if (stock_out_found.first("出库单编号") != plan.found_stock_out) return refuse(document_changed_message);
        if (checkout_found.first("状态") == "已结帐") return refuse(checkout_settled_message);
        if (checkout_found.first("客户结帐单编号") != plan.found_checkout) return refuse(document_changed_message);
        return true;
    };
    sale.writes = [&] {
        if (!common::save_sales_order(db, order, lines, common::post_mode, was_saved)) return false;

        const common::chain::Party party = common::chain::party_of(input);
        common::SalesDeliveryRecord delivery = common::chain::delivery_from_order(
            delivery_number,
            plan.found_delivery.empty() ? std::optional(reserved.group_serials.at("销售送货")) : std::nullopt, number,
            party, input.订货日期, input.交货日期, delivery_group, input.订货总额, order.操作员);
        if (!common::save_sales_delivery(db, delivery, lines, common::post_mode, !plan.found_delivery.empty()))
            return false;

        if (!move_planned_stock(db, lines, plan, input, stock_out_number, held)) return false;
        common::StockOutRecord stock_out = common::chain::stock_out_of_delivery({.number = stock_out_number,
                                                                                 .delivery_number = delivery_number,
                                                                                 .order_number = number,
                                                                                 .customer = input.客户编号,
                                                                                 .warehouse = plan.start_warehouse,
                                                                                 .date = input.交货日期});
        stock_out.仓管员 = input.营业员;
        stock_out.操作员 = order.操作员;
        // The stock rows have been moved above; the lines take the plan's barcodes.
        for (const ProductSaleTake& take : plan.takes) stock_out.line_barcodes.push_back(take.barcode);
        if (!common::save_stock_out(db, stock_out, out_lines, common::post_mode, !plan.found_stock_out.empty()))
            return false;

        common::chain::CheckoutOf checkout;
        checkout.number = checkout_number;
        checkout.existing = !plan.found_checkout.empty();
        checkout.document_number = delivery_number;
        checkout.party = party;
        checkout.date = input.交货日期;
        checkout.total = input.订货总额;
        if (!common::chain::save_checkout_of(db, checkout, lines)) return false;
        if (!common::chain::link_order_checkout(db, number, checkout_number)) return false;

        if (!common::chain::save_discount_row(db, true, delivery_number, input.交货日期, input.订货总额,
                                              input.优惠金额))
            return false;
        if (!common::writing::log_operation(db, input.客户编号, was_saved ? "修改销售订货" : "销售订货",
                                            "销售订货单编号：" + number))
            return false;
        return common::writing::log_operation(db, input.客户编号,
                                              plan.found_delivery.empty() ? "销售送货" : "修改销售送货",
                                              "销售送货单编号：" + delivery_number);
    };
    const bool ok = run_posting(db, sale);
    if (!ok) return posting_refused;

    input.销售订货单编号 = number;
    if (only_draft) {
        input.document_saved = true;
        return posting_saved;
    }
    input.状态 = "已确认";
    input.document_saved = true;
    input.组码 = delivery_group;
    input.delivery_number = delivery_number;
    input.stock_out_number = stock_out_number;
    input.checkout_number = checkout_number;
    if (!input.for_exchange) common::show_message(product_sale_done_message);
    return posting_posted;
}

} // namespace saleslib
