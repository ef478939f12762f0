#include "saleslib/documents/product_maintenance.h"

#include "common/data_access.h"
#include "common/documents/grid_rows.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/writing.h"
#include "common/held_messages.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/posting_failure.h"
#include "common/session.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/documents/postings.h"

#include <algorithm>

namespace saleslib {

using common::post_mode;
using common::PostingMode;

namespace {

using common::report_posting_failure;
using common::sql_eq;
using platform::text::to_number;

const char* const unconfirmed = "未确认";
const char* const confirmed = "已确认";
const char* const locked = "已锁定";

std::string part_cell(const ListModel& parts, int row, const char* title) {
    const int column = parts.column_index(title);
    return column < 0 ? std::string() : parts.cell(row, column);
}

// The part's name as the messages show it: its name, else its number.
std::string part_name(const ListModel& parts, int row) {
    const std::string name = part_cell(parts, row, "配件名称");
    return name.empty() ? part_cell(parts, row, "配件编号") : name;
}

// The stock key a part's movement and its checks use. An empty model or
// colour is left out: stock rows hold NULL there, and "[型号]=''" would find
// no row and make a new one.
common::StockKey part_key(const std::string& item, const MaintenancePartStock& stock) {
    common::StockKey key{item, stock.warehouse, stock.spec, stock.barcode, {}};
    if (!stock.model.empty()) key.extra_pairs.emplace_back("型号", stock.model);
    if (!stock.colour.empty()) key.extra_pairs.emplace_back("颜色", stock.colour);
    return key;
}

std::vector<std::pair<std::string, std::string>> header_values(const MaintenanceRecord& r) {
    return {{"凭证单号", r.凭证单号},
            {"状态", r.状态},
            {"维修状态", r.维修状态},
            {"客户编号", r.客户编号},
            {"客户名称", r.客户名称},
            {"商品编号", r.商品编号},
            {"商品名称", r.商品名称},
            {"联系电话", r.联系电话},
            {"条形码", r.条形码},
            {"规格", r.规格},
            {"型号", r.型号},
            {"颜色", r.颜色},
            {"属性", r.属性},
            {"送修日期", common::sql_date_text(r.送修日期)},
            {"维修日期", common::sql_date_text(r.维修日期)},
            {"取件日期", common::sql_date_text(r.取件日期)},
            {"维修原因", r.维修原因},
            {"维修说明", r.维修说明},
            {"维修费用", r.维修费用},
            {"维修人", r.维修人},
            {"备注", r.备注}};
}

bool refuse_parts(const std::string& message) {
    common::show_message(message);
    return false;
}

// What is wrong with the typed record before anything is asked or written:
// a part's 数量 above zero and 单价 at least zero, each a number that fits
// its column; a header text that fits its column. nullopt when sound.
std::optional<std::string> typed_problem(Database& db, const MaintenanceRecord& r, const ListModel& parts) {
    for (int row = 0; row < parts.row_count(); ++row)
        for (const auto& [column, rule] :
             {std::pair{"数量", NumberRule::above_zero}, std::pair{"单价", NumberRule::at_least_zero}})
            if (const std::optional<std::string> problem =
                    number_problem(db, maintenance_parts_table, column, part_cell(parts, row, column), rule))
                return "第" + std::to_string(row + 1) + "行配件[" + part_name(parts, row) + "]的" + *problem;
    std::vector<TypedText> texts;
    for (auto& [column, text] : header_values(r)) texts.push_back({column, text});
    return text_length_problem(db, maintenance_table, texts);
}

// The stored record under a row lock: its [状态], or nullopt when it is gone
// or could not be read (reported).
std::optional<std::string> locked_record_status(Database& db, const std::string& number, bool& failed) {
    failed = false;
    platform::db::RecordSet records =
        common::lock_query(db, common::LockRank::subject,
                           "select [ID],[状态] from " + common::sql_table(maintenance_table) + " where " +
                               sql_eq(db, "维修编号", number) + " order by [ID]");
    if (!records.is_open()) {
        failed = true;
        report_posting_failure(db, std::string("无法锁定") + maintenance_table);
        return std::nullopt;
    }
    if (!records.first()) return std::nullopt;
    return records.text("状态");
}

// The sum of 单价 x 数量 over the record's stored parts, 2 decimals; nullopt
// when it could not be read (reported).
std::optional<std::string> stored_repair_cost(Database& db, const std::string& number) {
    platform::db::RecordSet records =
        db.query("select [单价],[数量] from " + common::sql_table(maintenance_parts_table) + " where " +
                 sql_eq(db, "维修编号", number) + " order by [ID]");
    if (!records.is_open()) {
        report_posting_failure(db, std::string("无法读取") + maintenance_parts_table);
        return std::nullopt;
    }
    double total = 0;
    for (bool more = records.first(); more; more = records.next())
        total += records.number("单价") * records.number("数量");
    return platform::text::fixed_text(total, 2);
}

// Takes every part out of its chosen stock row. The rows are locked first,
// all together in one stable order, so that two clerks never each hold a
// row the other waits for; then each chosen row must still be there under
// the key it was chosen with.
bool move_parts_out(Database& db, const MaintenanceRecord& record, const ListModel& parts,
                    const MaintenancePlan& plan) {
    std::vector<common::StockKey> keys;
    for (int row = 0; row < parts.row_count(); ++row)
        keys.push_back(part_key(part_cell(parts, row, "配件编号"), plan.parts[static_cast<std::size_t>(row)]));
    common::HeldStock held;
    if (!common::lock_stock_rows(db, keys, held)) {
        report_posting_failure(db, "无法锁定库存");
        return false;
    }
    for (int row = 0; row < parts.row_count(); ++row) {
        const MaintenancePartStock& stock = plan.parts[static_cast<std::size_t>(row)];
        const common::StockKey& key = keys[static_cast<std::size_t>(row)];
        const std::string condition = common::stock_key_condition(db, key);
        platform::db::RecordSet chosen = common::lock_query(
            db, common::LockRank::stock_rows,
            "select [ID] from shop_num_hp where [ID]=" + db.literal(std::to_string(stock.stock_row)) +
                (condition.empty() ? std::string() : " and " + condition));
        if (!chosen.is_open()) {
            report_posting_failure(db, "无法锁定库存：" + key.item_number);
            return false;
        }
        if (condition.empty() || !chosen.first())
            return refuse_parts("第" + std::to_string(row + 1) + "行配件[" + part_name(parts, row) +
                                "]库存已被其他用户修改，请重新处理！");
    }
    for (int row = 0; row < parts.row_count(); ++row) {
        common::StockMove move;
        move.key = keys[static_cast<std::size_t>(row)];
        // The row the clerk picked, not merely the first row of its key.
        move.row_id = plan.parts[static_cast<std::size_t>(row)].stock_row;
        move.quantity = to_number(part_cell(parts, row, "数量"));
        move.in = false;
        move.document_number = record.维修编号;
        move.date = record.维修日期;
        move.summary = "维护出库" + record.客户编号;
        // A repair may take a part the books do not show yet: the stock may
        // go below zero.
        move.refuse_negative = false;
        const common::StockMoveResult moved = common::move_stock(db, move, &held);
        // A failed write has been reported where it failed.
        if (moved == common::StockMoveResult::not_locked)
            report_posting_failure(db, "无法锁定库存：" + move.key.item_number);
        if (moved != common::StockMoveResult::moved) return false;
    }
    return true;
}

} // namespace

const std::vector<const char*>& maintenance_part_columns() {
    static const std::vector<const char*> columns{"配件编号", "配件名称", "条形码", "规格", "型号",
                                                  "颜色",     "数量",     "单位",   "单价", "备注"};
    return columns;
}

PartStockChooser part_stock_chooser() {
    return [](Database& db, const std::string& item_number, const std::string& barcode, long long chosen_row) {
        // The picker starts on the row the clerk chose when the part was added.
        return platform::ui::prompter().pick("分仓详细商品选择",
                                             {platform::db::publish_connection(db), "", item_number, barcode,
                                              chosen_row > 0 ? std::to_string(chosen_row) : std::string()});
    };
}

namespace {

// The stock row of every part, asked of a record whose refusals were checked.
MaintenancePlan ask_part_stock(Database& db, const MaintenanceRecord& record, const ListModel& parts, PostingMode mode,
                               const PartStockChooser& chooser);

} // namespace

MaintenancePlan plan_product_maintenance(Database& db, const MaintenanceRecord& record, const ListModel& parts,
                                         PostingMode mode, const PartStockChooser& chooser) {
    // A record the save refuses asks nothing.
    if (typed_problem(db, record, parts)) {
        MaintenancePlan plan;
        plan.asked = true;
        return plan;
    }
    return ask_part_stock(db, record, parts, mode, chooser);
}

namespace {

MaintenancePlan ask_part_stock(Database& db, const MaintenanceRecord& record, const ListModel& parts, PostingMode mode,
                               const PartStockChooser& chooser) {
    MaintenancePlan plan;
    plan.asked = true;
    plan.moves_stock = mode == post_mode && record.维修状态 == picked_up_state && record.状态 != locked;
    if (!plan.moves_stock) return plan;
    for (int row = 0; row < parts.row_count(); ++row) {
        MaintenancePartStock& stock = plan.parts.emplace_back();
        std::string barcode, spec, warehouse;
        const long long id = common::split_picker_reply(
            chooser(db, part_cell(parts, row, "配件编号"), part_cell(parts, row, "条形码"), parts.item(row)), &barcode,
            &spec, &warehouse);
        if (id <= 0) continue;
        stock.stock_row = id;
        stock.warehouse = warehouse;
        stock.model = part_cell(parts, row, "型号");
        stock.colour = part_cell(parts, row, "颜色");
        // The row itself tells what of its key it holds (a row gone since
        // is refused inside the save): a NULL spec or barcode takes no part,
        // a model or colour it has wins over the line's.
        platform::db::RecordSet stored =
            db.query("select [分仓],[规格],[条形码],[型号],[颜色] from shop_num_hp where [ID]=" +
                     db.literal(std::to_string(id)));
        if (stored.first()) {
            stock.warehouse = stored.text("分仓");
            if (!stored.field("规格").is_null) stock.spec = stored.text("规格");
            if (!stored.field("条形码").is_null) stock.barcode = stored.text("条形码");
            if (!platform::text::trim(stored.text("型号")).empty()) stock.model = stored.text("型号");
            if (!platform::text::trim(stored.text("颜色")).empty()) stock.colour = stored.text("颜色");
        } else {
            stock.spec = spec;
            stock.barcode = barcode;
        }
    }
    return plan;
}

} // namespace

PostingResult save_product_maintenance(Database& db, MaintenanceRecord& record, const ListModel& parts,
                                       PostingMode mode, common::PlanStep<MaintenancePlan> planned) {
    MaintenanceRecord r = record;
    if (r.客户编号.empty() && !r.客户名称.empty()) r.客户编号 = r.客户名称;
    if (r.商品编号.empty() && !r.商品名称.empty()) r.商品编号 = r.商品名称;
    if (r.客户编号.empty() || r.商品编号.empty()) {
        common::show_message(maintenance_incomplete_message);
        return posting_refused;
    }
    if (r.状态 == locked) {
        common::show_message(maintenance_locked_message);
        return posting_refused;
    }
    if (const std::optional<std::string> problem = typed_problem(db, r, parts)) {
        common::show_message(*problem);
        return posting_refused;
    }
    // The status a save stores the record with.
    const std::string draft_status = r.状态.empty() ? unconfirmed : r.状态;
    if (mode == post_mode) r.状态 = r.维修状态 == picked_up_state ? locked : confirmed;
    else if (r.状态.empty()) r.状态 = unconfirmed;
    const bool moves_stock = mode == post_mode && r.状态 == locked;
    std::optional<std::string> stored;
    common::Posting save;
    save.what = maintenance_form;
    // The stock row of every part is asked before anything is written.
    if (moves_stock)
        planned.ask_in(save, [&]() -> std::optional<MaintenancePlan> {
            return ask_part_stock(db, record, parts, mode, part_stock_chooser());
        });
    const MaintenancePlan& plan = *planned;
    std::string reserved_number; // a saved record's number is its own: none is reserved
    common::KeptNumbers no_screen;
    save.numbers = common::NumbersStep(
        record.kept != nullptr ? *record.kept : no_screen, {}, reserved_number,
        [&](bool kept) {
            if (moves_stock) {
                // Every part must have its stock row before anything is written.
                if (!plan.asked || !plan.moves_stock ||
                    plan.parts.size() != static_cast<std::size_t>(parts.row_count()))
                    return refuse_parts(document_changed_message);
                for (int row = 0; row < parts.row_count(); ++row)
                    if (plan.parts[static_cast<std::size_t>(row)].stock_row <= 0)
                        return refuse_parts("配件[" + part_name(parts, row) + "]没有选择出库库存，不能处理！");
            }
            // A new record's number is reserved on its own first, so nobody
            // waits on the serial for the length of the save; a failed save
            // leaves a gap.
            if (r.document_saved) return true;
            if (!kept) {
                const common::ReservedNumbers reserved = common::reserve_numbers_apart(db, {maintenance_form}, {});
                if (!reserved.ok) return false;
                reserved_number = reserved.numbers.at(maintenance_form);
            }
            r.维修编号 = reserved_number;
            return true;
        },
        [&] { // Only a number reserved now tells: a saved record was there before.
            return reserved_number.empty()
                       ? common::CommitLookup::unknown
                       : common::stored_where(db, maintenance_table, common::sql_eq(db, "维修编号", reserved_number));
        });
    save.stored_earlier = [&] { r.维修编号 = reserved_number; };
    save.draft = mode != post_mode;
    bool only_draft = false; // this posting found an earlier save's draft stored: saved, not confirmed
    save.draft_stored_earlier = [&] {
        r.状态 = draft_status;
        only_draft = true;
    };
    if (r.document_saved) {
        save.locks = [&] {
            bool failed = false;
            stored = locked_record_status(db, r.维修编号, failed);
            return !failed;
        };
        save.recheck = [&] {
            if (!stored) return refuse_parts(document_changed_message);
            // Another clerk locked it since it was opened.
            if (*stored == locked) return refuse_parts(maintenance_locked_message);
            return true;
        };
    }
    save.writes = [&]() -> bool {
        if (!common::save_grid_rows(db, parts, "维修编号", r.维修编号, std::string(maintenance_parts_table),
                                    std::nullopt, r.document_saved))
            return false;
            // The cost of the parts as stored: a price hidden from this clerk
            // is blank in the grid but kept in its row.
        const std::optional<std::string> cost = stored_repair_cost(db, r.维修编号);
        if (!cost) return false;
        r.维修费用 = *cost;
        std::vector<std::pair<std::string, std::string>> values = header_values(r);
        if (r.document_saved) {
            if (!common::writing::update_document_header(db, maintenance_table,
                                                         common::sql_assign(db, maintenance_table, values),
                                                         sql_eq(db, "维修编号", r.维修编号)))
                return false;
        } else {
            values.insert(values.begin(), {"维修编号", r.维修编号});
            if (!common::db_insert(db, maintenance_table, common::sql_values(db, maintenance_table, values)))
                return false;
        }
        if (moves_stock && !move_parts_out(db, r, parts, plan)) return false;
        return true;
    };
    const bool written = common::run_posting(db, save);
    if (!written) return posting_refused;
    r.document_saved = true;
    record = r;
    common::show_message(maintenance_done_message);
    return mode == post_mode && !only_draft ? posting_posted : posting_saved;
}

std::string recompute_repair_cost(const ListModel& parts) {
    double total = 0;
    for (int row = 0; row < parts.row_count(); ++row)
        total += to_number(part_cell(parts, row, "单价")) * to_number(part_cell(parts, row, "数量"));
    return platform::text::fixed_text(total, 2);
}

MaintenanceDateBoxes maintenance_date_boxes(const std::string& status) {
    MaintenanceDateBoxes boxes;
    if (status != unconfirmed) boxes.送修日期 = false;
    if (status == locked) boxes.维修日期 = boxes.取件日期 = false;
    return boxes;
}

} // namespace saleslib
