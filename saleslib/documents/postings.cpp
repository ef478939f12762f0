/*
 * Carries out the sales order, sales delivery, sample delivery and transfer delivery postings on
 * common::run_posting. Each save function first refuses through stop_before_posting, then fills a
 * Posting with closures: a plan step that re-checks the seen stamp and asks the questions (post
 * mode only), a numbers step reserving what the answers call for, locks taken in LockRank order, a
 * recheck under those locks, and the writes. The closures share locals captured by reference
 * (reserved numbers, locked rows, flags such as to_delivery or cancelled), so each relies on what
 * the earlier steps set. Only after a successful run is the window's input updated and the clerk
 * told what was created. The sample and transfer deliveries share one routine, driven by a
 * StockOutDocument.
 */
#include "saleslib/documents/postings.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/chain.h"
#include "common/documents/checkout.h"
#include "common/documents/delivery.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/returnable.h"
#include "common/documents/sales_order.h"
#include "common/documents/writing.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/posting_failure.h"
#include "common/session.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/forms.h"

#include <map>
#include <utility>
#include <vector>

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

using namespace posting_steps;

// ---- the header column tables -------------------------------------------------------

const std::vector<common::HeaderColumn<SampleDeliveryHeader>>& sample_delivery_header_columns() {
    using H = SampleDeliveryHeader;
    using common::date_column;
    using common::text_column;
    // A function-local static: the table is built on the first call and the same vector is handed
    // to every later caller; it feeds header_texts for the length checks and stored_header for the
    // writes.
    static const std::vector<common::HeaderColumn<H>> columns = {
        text_column("销售订货单编号", "销售订货单编号", "订货单号", &H::销售订货单编号),
        text_column("客户编号框", "客户编号", "客户编号", &H::客户编号),
        text_column("客户名称框", "客户名称", "客户名称", &H::客户名称),
        text_column("送货地址框", "送货地址", "送货地址", &H::送货地址),
        text_column("联系人框", "联系人", "联系人", &H::联系人),
        text_column("电话框", "电话", "电话", &H::电话),
        text_column("业务员框", "业务员", "业务员", &H::业务员),
        date_column("订货日期框", "订货日期", "订货日期", &H::订货日期),
        date_column("送货日期框", "送货日期", "送货日期", &H::送货日期),
        // The user's group, which the window works out itself.
        text_column("销售组", "组码", "销售组", &H::组码, false),
    };
    return columns;
}

const std::vector<common::HeaderColumn<TransferDeliveryHeader>>& transfer_delivery_header_columns() {
    using H = TransferDeliveryHeader;
    static const std::vector<common::HeaderColumn<H>> columns = {
        common::text_column("分组", "调拨对象", "调拨对象", &H::调拨对象),
        common::date_column("送货日期框", "送货日期", "送货日期", &H::送货日期),
        // Worked out by the window: the lines' sum and the user's group.
        common::money_column("送货总额", "送货总额", "送货总额", &H::送货总额, false),
        common::text_column("销售组编号", "组码", "销售组", &H::组码, false),
    };
    return columns;
}

// ---- the sales order ----------------------------------------------------------------

namespace {

using common::sql_eq;
using platform::text::to_number;

// A delivery the order's posting may still refresh: not yet processed.
bool is_pending_delivery(const std::string& status) {
    // An empty status counts as pending as well, so a delivery the order is about to create (no
    // stored status yet) is always written.
    return status.empty() || status == pending_status || status == "未处理";
}

const char* const order_gone_out_message = "此销售订货单已处理，并已送货，出库！";

// Refused before any question: a stored order whose input shows a posted status and whose stored
// 出库状态 is 已出库. The recheck repeats this test under the order's lock; otherwise the common
// incomplete checks apply with the customer required.
std::optional<std::string> order_refusal(Database& db, const SalesOrderInput& input, const ListModel& lines) {
    if (is_posted_status(input.状态) && input.document_saved &&
        common::db_read_field_eq(db, common::header_table_of_form(db, "销售订货"), "出库状态", "销售订货单编号",
                                 input.销售订货单编号) == "已出库")
        return order_gone_out_message;
    return incomplete(db, "销售订货", lines, input.销售订货单编号, input.客户编号,
                      common::header_texts(common::sales_order_header_columns(), input));
}

// The delivery an order posting refreshes: the order's first by [ID].
std::string delivery_of_order(Database& db, const std::string& order_number) {
    return common::db_read_field_sql(db,
                                     "select [销售送货单编号] from " +
                                         common::sql_table(common::header_table_of_form(db, "销售送货")) + " where " +
                                         sql_eq(db, "销售订货单编号", order_number) + " order by [ID]",
                                     "销售送货单编号");
}

} // namespace

// Only a post plans; a save gets a plan with asked set and nothing to create. The questions are
// chained: the missing-delivery question comes only when no delivery was found, and the stock-out
// question only when a delivery will exist. With the questions closed every ask answers yes, so a
// new order with create_delivery and create_stock_out plans a new delivery and a new stock-out.
SalesOrderPlan plan_sales_order(Database& db, const SalesOrderInput& input, PostingMode mode) {
    SalesOrderPlan plan;
    plan.asked = true;
    if (mode != post_mode) return plan;
    const bool closed = process_questions_closed(db);
    if (input.create_delivery && ask(db, closed, "是否自动产生待处理销售送货记录？")) {
        plan.create_delivery = true;
        // A new order has no delivery yet, so the lookup is skipped and found_delivery stays "",
        // which leads to the create-missing question.
        if (input.document_saved) plan.found_delivery = delivery_of_order(db, input.销售订货单编号);
        if (plan.found_delivery.empty())
            plan.create_missing_delivery = ask(db, closed, "未找到对应销售送货单，是否创建？");
    }
    // A stock-out belongs to a delivery: without one there is nothing to
    // take out for (and a stock-out under an empty source number would meet
    // any other such stock-out).
    const bool has_delivery = plan.create_delivery && (!plan.found_delivery.empty() || plan.create_missing_delivery);
    if (input.create_stock_out && has_delivery && ask(db, closed, "是否确认产生待处理的出库记录？")) {
        plan.create_stock_out = true;
        plan.found_stock_out = stock_out_of(db, plan.found_delivery);
    }
    return plan;
}

PostingResult save_sales_order(Database& db, SalesOrderInput& input, const ListModel& lines, PostingMode mode,
                               common::PlanStep<SalesOrderPlan> planned) {
    // A refusal ends the save before any plan, number or lock is taken.
    if (const std::optional<PostingResult> stop = stop_before_posting(order_refusal(db, input, lines))) return *stop;
    const bool posting = mode == post_mode;
    const bool was_saved = input.document_saved;
    Posting save;
    save.what = "销售订货";
    // The plan step is installed only when posting; a stored order's seen stamp is checked first,
    // and a nullopt from it stops the posting before any question is asked.
    if (posting)
        planned.ask_in(save, [&]() -> std::optional<SalesOrderPlan> {
            if (was_saved && !seen_before_asking(db, "销售订货", input.销售订货单编号, input.seen_stamp))
                return std::nullopt;
            return plan_sales_order(db, input, mode);
        });
    const SalesOrderPlan& plan = *planned;
    bool to_delivery = false;
    std::string delivery_group;
    ReservedNumbers reserved;
    common::SalesOrderRecord order;
    order.状态 = input.状态;
    static_cast<common::SalesOrderHeader&>(order) = input;
    order.other_per_unit = false;
    order.操作员 = operator_name();
    // number refers to the order's own field, so it follows whatever the numbers step or
    // stored_earlier writes there; the locks, the writes and the input update after the run all
    // read it through this reference.
    const std::string& number = order.销售订货单编号;

    std::string delivery_number, stock_out_number;
    bool delivery_written = false, stock_out_written = false;
    const std::string order_table = common::header_table_of_form(db, "销售订货");
    LockedRows own, deliveries;
    std::string delivery_status, stock_out_status;
    bool refresh_delivery = false;
    common::KeptNumbers no_screen;
    // The numbers step reserves only what the answers call for: the order's number and group
    // serial for a new order, a delivery number and its group when no delivery was found, a
    // stock-out number when none was found. Example: a new order posted with both answers yes and
    // nothing found reserves 销售订货, 销售送货 and 商品出库, plus two group serials.
    save.numbers = common::NumbersStep(
        input.kept != nullptr ? *input.kept : no_screen, {}, reserved,
        [&](bool kept) {
            // What the answers call for, now that they are in.
            to_delivery =
                posting && plan.create_delivery && (!plan.found_delivery.empty() || plan.create_missing_delivery);
            // The delivery takes the 销售送货 role group of the user rather than the order's 组码; after
            // a written delivery the input's 组码 becomes this group.
            if (to_delivery) delivery_group = common::role_group_number(db, "销售送货");
            std::vector<std::string> forms;
            std::vector<std::pair<std::string, std::string>> groups;
            if (!was_saved) {
                forms.push_back("销售订货");
                groups.emplace_back("销售订货", input.组码);
            }
            if (to_delivery && plan.found_delivery.empty()) {
                forms.push_back("销售送货");
                groups.emplace_back("销售送货", delivery_group);
            }
            if (to_delivery && plan.create_stock_out && plan.found_stock_out.empty()) forms.push_back("商品出库");
            reserved = common::reserve_numbers_again(db, kept, reserved, forms, groups);
            if (!reserved.ok) return false;
            order.销售订货单编号 = common::reserved_or(reserved, "销售订货", input.销售订货单编号);
            if (!was_saved) order.reserved_group_serial = reserved.group_serials.at("销售订货");
            return true;
        },
        // The order, or the delivery a saved order's posting writes with it.
        [&] { return common::stored_reserved(db, reserved, std::vector<std::string>{"销售订货", "销售送货"}); });
    // Sets the order's number the same way the numbers step does: from the reservation when one is
    // held, else the input's.
    save.stored_earlier = [&] {
        order.销售订货单编号 = common::reserved_or(reserved, "销售订货", input.销售订货单编号);
    };
    save.draft = !posting;
    bool only_draft = false; // this posting found an earlier save's draft stored: saved, not confirmed
    save.draft_stored_earlier = [&] { only_draft = true; };
    // Flags and statuses are reset at the start, so the writes only ever see what this call of the
    // lock step found.
    save.locks = [&] {
        delivery_written = stock_out_written = false;
        delivery_status.clear();
        stock_out_status.clear();
        if (was_saved) {
            if (!still_as_seen(db, "销售订货", number, input.seen_stamp)) return false;
            // The order's own row is locked first (LockRank::subject), after the seen stamp is
            // confirmed under lock; ok with no row found means the order is gone and is refused.
            own = lock_rows(db, LockRank::subject, order_table, {"状态", "出库状态"},
                            sql_eq(db, "销售订货单编号", number));
            if (!own.ok) return false;
            if (!own.found()) return refuse(common::writing::document_gone_message);
        }
        // What the clerk was asked about must still hold: the delivery and
        // its stock-out, locked in that order (as the delivery posting does).
        if (to_delivery) {
            // All deliveries of this order are locked by order number, so a delivery created by
            // another clerk meanwhile shows up in the recheck.
            deliveries = lock_rows(db, LockRank::delivery, common::header_table_of_form(db, "销售送货"),
                                   {"销售送货单编号", "状态"}, sql_eq(db, "销售订货单编号", number));
            if (!deliveries.ok) return false;
            delivery_status = deliveries.first("状态");
            // A new delivery takes the reserved 销售送货 number, which the numbers step reserved
            // exactly when found_delivery is empty.
            delivery_number = plan.found_delivery.empty() ? reserved.numbers.at("销售送货") : plan.found_delivery;
        }
        // A delivery that went further has its own stock-out and lines.
        refresh_delivery = to_delivery && is_pending_delivery(delivery_status);
        // For a new delivery delivery_status is "" and counts as pending, so it is written. The
        // stock-out is locked only when it will be written; lock_stock_out refuses one whose goods
        // already left stock.
        return !refresh_delivery || !plan.create_stock_out ||
               lock_stock_out(db, delivery_number, plan.found_stock_out, "出库单商品已出库，不能重复出库！",
                              stock_out_number, stock_out_status);
    };
    save.recheck = [&] {
        if (was_saved) {
            // An order in locked_status is never rewritten, in either mode.
            if (own.first("状态") == locked_status) return refuse(locked_notice);
            // A draft save keeps a confirmed order confirmed, whatever the
            // status box shows.
            if (!posting && is_posted_status(own.first("状态"))) order.状态 = own.first("状态");
            // The same test order_refusal made without a lock, now on the locked row's 出库状态.
            if (is_posted_status(input.状态) && own.first("出库状态") == "已出库")
                return refuse(order_gone_out_message);
            // The first delivery locked must be the one the plan found. Example: for a planned new
            // delivery found_delivery is "", and first gives "" when no row was locked; a delivery
            // that appeared meanwhile makes them differ and refuses.
            if (to_delivery && deliveries.first("销售送货单编号") != plan.found_delivery)
                return refuse(document_changed_message);
        }
        return true;
    };
    save.writes = [&] {
        // The order is written first; a false here or from any later write ends run_posting's
        // transaction without the rest.
        if (!common::save_sales_order(db, order, lines, mode, was_saved)) return false;

        if (refresh_delivery) {
            // delivery_from_order gets a group serial only for a new delivery, a found one keeping
            // its own; the delivery is stored in save_mode whatever mode the order posts in.
            common::SalesDeliveryRecord delivery = common::chain::delivery_from_order(
                delivery_number,
                plan.found_delivery.empty() ? std::optional(reserved.group_serials.at("销售送货")) : std::nullopt,
                number, common::chain::party_of(input), input.订货日期, input.交货日期, delivery_group, input.订货总额,
                order.操作员);
            // A refreshed delivery keeps its stored status; a new one (status "") becomes
            // pending_status.
            delivery.状态 = delivery_status.empty() ? pending_status : delivery_status;
            if (!common::save_sales_delivery(db, delivery, lines, common::save_mode, !plan.found_delivery.empty()))
                return false;
            delivery_written = true;
        }
        if (refresh_delivery && plan.create_stock_out) {
            // A found stock-out keeps its number and the status locked above; a new one takes the
            // reserved 商品出库 number.
            common::StockOutRecord stock_out = stock_out_record(plan.found_stock_out, reserved, stock_out_status,
                                                                {.delivery_number = delivery_number,
                                                                 .order_number = number,
                                                                 .customer = input.客户编号,
                                                                 .date = input.订货日期});
            stock_out.经办人 = input.业务员;
            if (!common::save_stock_out(db, stock_out, lines, common::save_mode, !plan.found_stock_out.empty()))
                return false;
            stock_out_number = stock_out.出库单编号;
            stock_out_written = true;
        }
        // A draft save writes no operation log.
        if (!posting) return true;
        return common::writing::log_operation(db, input.客户编号, was_saved ? "修改销售订货" : "销售订货",
                                              "销售订货单编号：" + number);
    };
    const bool ok = run_posting(db, save);
    // On a refusal or failure the input is left untouched, so the window keeps its number and
    // status.
    if (!ok) return posting_refused;

    input.销售订货单编号 = number;
    input.document_saved = true;
    // Example: a post that found an earlier save's draft stored sets only_draft, so the input
    // keeps order.状态 rather than 已确认 and the result is posting_saved.
    input.状态 = posting && !only_draft ? "已确认" : order.状态;
    if (delivery_written) input.组码 = delivery_group;
    // Created numbers are handed back only for documents this run wrote; otherwise they are
    // cleared.
    input.delivery_number = delivery_written ? delivery_number : std::string();
    input.stock_out_number = stock_out_written ? stock_out_number : std::string();
    common::show_message("销售订货记录已保存！");
    if (!posting || only_draft) return posting_saved;
    if (delivery_written) common::show_message("已自动产生待处理的销售送货记录！");
    if (stock_out_written) common::show_message("已自动产生待处理出库单！");
    return posting_posted;
}

// ---- the sales delivery ---------------------------------------------------------------

namespace {

// A delivery posted again never holds less of a line than its returns took
// back of it (in quantity or money): the refusal, or nullopt.
std::optional<std::string> below_returned(Database& db, const std::string& number, const ListModel& lines) {
    // A failed read of the returns also refuses, with the same text reported and returned, so a
    // delivery is never posted again without its returns known.
    const std::optional<std::map<std::string, common::returnable::LineLeft>> returned =
        common::returnable::returned_lines(db, number);
    if (!returned) {
        common::report_posting_failure(db, "无法读取销售退货单：" + number);
        return "无法读取销售退货单：" + number;
    }
    // The first line below its returns names the goods; under->money picks the money message,
    // otherwise the quantity one.
    if (const std::optional<common::returnable::OverReturn> under =
            common::returnable::first_below_returned(*returned, lines))
        return "商品[" + common::returnable::item_of_key(under->key) +
               (under->money ? "]的送货金额少于已退货金额，请重新核对！" : "]的送货数量少于已退货数量，请重新核对！");
    return std::nullopt;
}

// Refusals in this order: a stored, posted delivery of an order whose own stock-out has left, one
// withdrawn by an exchange, incomplete input, a bad receipt discount, and, only when posting a
// stored delivery, lines below their returns. The first found is the one shown.
std::optional<std::string> delivery_refusal(Database& db, const DeliveryInput& input, const ListModel& lines,
                                            PostingMode mode) {
    // Judged by the delivery's own stock-out: the order's link names its
    // latest delivery only, and another part of an order delivered in parts
    // may have left while this one waits.
    if (is_posted_status(input.状态) && !input.销售订货单编号.empty() && input.document_saved &&
        common::db_read_field_where(db, common::header_table_of_form(db, "商品出库"), "状态",
                                    sql_eq(db, "凭证单号", input.销售送货单编号) + " order by [ID]") == "已出库")
        return std::string("此销售送货单已处理，并已出库！");
    // Withdrawn by an exchange: its bill and stock-out are gone for good.
    if (input.document_saved && common::db_read_field_eq(db, common::header_table_of_form(db, "销售送货"), "状态",
                                                         "销售送货单编号", input.销售送货单编号) == "已换货")
        return std::string(withdrawn_delivery_message);
    if (std::optional<std::string> problem =
            incomplete(db, "销售送货", lines, input.销售送货单编号, input.客户编号,
                       common::header_texts(common::sales_delivery_header_columns(), input)))
        return problem;
    if (std::optional<std::string> problem =
            receipt_discount_problem(input.优惠金额, platform::text::to_number(input.送货总额)))
        return problem;
    // Only a stored delivery can have returns, so only a post of one is checked here; the recheck
    // repeats it under the header lock.
    if (mode == post_mode && input.document_saved) return below_returned(db, input.销售送货单编号, lines);
    return std::nullopt;
}

// Cuts a delivery's lines down to what its returns left of each line key,
// for the stock-out it ships. False (reported) when the returns cannot be
// read.
bool ship_what_is_left(Database& db, const std::string& number, ListModel& lines) {
    // Sums 数量 per line key over all rows, subtracts each key's returned quantity, and lets
    // keep_what_is_left cut the lines to that. Example: two rows of one key with 6 and 4, 7
    // returned: 3 is left for that key.
    const std::optional<std::map<std::string, common::returnable::LineLeft>> returned =
        common::returnable::returned_lines(db, number);
    if (!returned) {
        common::report_posting_failure(db, "无法读取销售退货单：" + number);
        return false;
    }
    // No returns: the lines ship unchanged.
    if (returned->empty()) return true;
    std::map<std::string, double> left;
    for (int row = 0; row < lines.row_count(); ++row)
        left[common::returnable::line_key(lines, row)] += platform::text::to_number(lines.cell(row, "数量"));
    for (const auto& [key, taken] : *returned) left[key] -= taken.quantity;
    common::returnable::keep_what_is_left(std::move(left), lines);
    return true;
}

// A new delivery (empty number) has no checkout; otherwise the checkout whose 货单编号 is this
// delivery.
std::string checkout_of(Database& db, const std::string& delivery_number) {
    if (delivery_number.empty()) return {};
    return common::db_read_field_eq(db, common::header_table_of_form(db, "客户结帐"), "客户结帐单编号", "货单编号",
                                    delivery_number);
}

} // namespace

DeliveryPlan plan_delivery_document(Database& db, const DeliveryInput& input, const ListModel& lines, PostingMode mode,
                                    const StockOutWarehouseChooser& chooser) {
    DeliveryPlan plan;
    plan.asked = true;
    // seen_status is read in both modes; the recheck compares it with the status locked later.
    plan.seen_status = stored_status(db, "销售送货", "销售送货单编号", input.销售送货单编号, input.document_saved);
    if (mode != post_mode) return plan;
    const bool closed = process_questions_closed(db);
    const std::string number = input.document_saved ? input.销售送货单编号 : std::string();
    // Posted again after its returns took everything back: nothing is left
    // to send, so no stock-out is asked for (and none written).
    ListModel shipped = lines;
    // shipped is a copy, so planning never alters the clerk's lines. If the returns cannot be read
    // ship_what_is_left gives false, nothing_to_ship stays false and the stock-out question is
    // still asked.
    plan.nothing_to_ship =
        !number.empty() && lines.row_count() > 0 && ship_what_is_left(db, number, shipped) && shipped.row_count() == 0;
    if (!plan.nothing_to_ship && ask(db, closed, "是否确认产生待处理的出库记录？")) {
        plan.create_stock_out = true;
        // The warehouse is chosen against the full lines, not the shipped copy.
        plan.warehouse = choose_warehouse(db, chooser, "销售送货", input.销售送货单编号, input.状态, lines);
        plan.strict = strict_delivery(db);
        plan.found_stock_out = stock_out_of(db, number);
    }
    // A strict cancel ends the posting: nothing more is asked.
    if (plan.create_stock_out && !plan.warehouse.confirmed && plan.strict) return plan;
    if (ask(db, closed, "是否确认产生待处理的客户结帐记录？")) {
        plan.create_checkout = true;
        plan.found_checkout = checkout_of(db, number);
    }
    return plan;
}

PostingResult save_delivery_document(Database& db, DeliveryInput& input, const ListModel& lines, PostingMode mode,
                                     common::PlanStep<DeliveryPlan> planned) {
    if (const std::optional<PostingResult> stop = stop_before_posting(delivery_refusal(db, input, lines, mode)))
        return *stop;
    const bool posting = mode == post_mode;
    const bool was_saved = input.document_saved;
    Posting save;
    save.what = "销售送货";
    if (posting)
        planned.ask_in(save, [&]() -> std::optional<DeliveryPlan> {
            if (was_saved && !seen_before_asking(db, "销售送货", input.销售送货单编号, input.seen_stamp))
                return std::nullopt;
            return plan_delivery_document(db, input, lines, mode);
        });
    const DeliveryPlan& plan = *planned;
    bool cancelled = false, to_stock_out = false, to_checkout = false;
    ReservedNumbers reserved;
    common::SalesDeliveryRecord delivery;
    static_cast<common::SalesDeliveryHeader&>(delivery) = input;
    delivery.状态 = input.状态;
    delivery.other_per_unit = false;
    delivery.操作员 = operator_name();
    const std::string& number = delivery.销售送货单编号;

    std::string stock_out_number, checkout_number, stored;
    LockedRows order, checkout_found;
    common::KeptNumbers no_screen;
    // Example: a new delivery posted, warehouse confirmed, checkout answered yes, nothing found:
    // reserves 销售送货 with its group serial, 商品出库 and 客户结帐. Under non-strict delivery a cancelled
    // warehouse only drops the stock-out (to_stock_out false) and the posting goes on.
    save.numbers = common::NumbersStep(
        input.kept != nullptr ? *input.kept : no_screen, {}, reserved,
        [&](bool kept) {
            // Under strict delivery a cancelled warehouse choice ends the
            // posting before anything is written, so the document keeps its
            // status.
            cancelled = posting && plan.create_stock_out && !plan.warehouse.confirmed && plan.strict;
            // Returning false with cancelled set stops run_posting; the caller tells this apart
            // from a refusal by the flag, read before ok.
            if (cancelled) return false;
            to_stock_out = posting && plan.create_stock_out && plan.warehouse.confirmed;
            to_checkout = posting && plan.create_checkout;
            std::vector<std::string> forms;
            std::vector<std::pair<std::string, std::string>> groups;
            if (!was_saved) {
                forms.push_back("销售送货");
                groups.emplace_back("销售送货", input.组码);
            }
            if (to_stock_out && plan.found_stock_out.empty()) forms.push_back("商品出库");
            if (to_checkout && plan.found_checkout.empty()) forms.push_back("客户结帐");
            reserved = common::reserve_numbers_again(db, kept, reserved, forms, groups);
            if (!reserved.ok) return false;
            delivery.销售送货单编号 = common::reserved_or(reserved, "销售送货", input.销售送货单编号);
            if (!was_saved) delivery.reserved_group_serial = reserved.group_serials.at("销售送货");
            return true;
        },
        // The delivery, or what a saved delivery's posting writes with it.
        [&] {
            return common::stored_reserved(db, reserved, std::vector<std::string>{"销售送货", "商品出库", "客户结帐"});
        });
    save.stored_earlier = [&] {
        delivery.销售送货单编号 = common::reserved_or(reserved, "销售送货", input.销售送货单编号);
    };
    save.draft = !posting;
    bool only_draft = false; // this posting found an earlier save's draft stored: saved, not processed
    save.draft_stored_earlier = [&] { only_draft = true; };
    save.locks = [&] {
        // Locks in one order for every posting: the order, the delivery,
        // its stock-out, its checkout. The order's row also keeps two parts
        // of one order from summing its total at once.
        if (!input.销售订货单编号.empty()) {
            // A delivery with no order number skips this lock.
            order = lock_rows(db, LockRank::subject, common::header_table_of_form(db, "销售订货"), {"出库状态"},
                              sql_eq(db, "销售订货单编号", input.销售订货单编号));
            if (!order.ok) return false;
        }
        if (was_saved) {
            if (!still_as_seen(db, "销售送货", number, input.seen_stamp)) return false;
            // stored receives the delivery's stored status, compared in the recheck with the
            // plan's seen_status and with 已处理.
            if (!lock_own_header(db, LockRank::delivery, "销售送货", "销售送货单编号", number, stored)) return false;
        }
        // A delivery whose goods left the stock or whose checkout is
        // settled is never written again, whatever path loaded it.
        std::string stock_out_status;
        // For a stored delivery that will ship, the stock-out the plan found is the one expected;
        // otherwise the current one is looked up here, so the lock only checks it has not left.
        // stock_out_number receives its number.
        if (!lock_stock_out(db, number, was_saved && to_stock_out ? plan.found_stock_out : stock_out_of(db, number),
                            "该送货单已出库", stock_out_number, stock_out_status))
            return false;
        // Checkout rows are locked last, by 货单编号; a checkout settled or created meanwhile is
        // judged in the recheck.
        checkout_found = lock_rows(db, LockRank::checkout, common::header_table_of_form(db, "客户结帐"),
                                   {"客户结帐单编号", "状态"}, sql_eq(db, "货单编号", number));
        return checkout_found.ok;
    };
    save.recheck = [&] {
        // A stock-out of this delivery that left meanwhile was refused as it
        // was locked.
        if (was_saved && posting) {
            // Another clerk posted it since this one was asked.
            if (stored != plan.seen_status) return refuse(document_changed_message);
            // Returns of this delivery wait on its header too: what they
            // took back is read after the lock.
            if (const std::optional<std::string> under = below_returned(db, number, lines)) return refuse(*under);
        }
        // A settled checkout refuses in both modes, draft or post.
        if (checkout_found.first("状态") == "已结帐") return refuse("该送货单已结帐");
        checkout_number = checkout_found.first("客户结帐单编号");
        // The checkout must be the one the plan saw: "" for one still to be created, or the found
        // number.
        if (to_checkout && checkout_number != plan.found_checkout) return refuse(document_changed_message);
        // A posted delivery is changed by posting it again, never by a draft.
        if (!posting && stored == "已处理") return refuse("不能保存已处理送货单！");
        // With a stock-out to write, recheck_stock checks the chosen warehouse against the full
        // lines under the locks.
        return !to_stock_out || recheck_stock(db, plan.warehouse.warehouse, lines);
    };
    save.writes = [&] {
        // A draft writes only the delivery itself; everything after this line is for a post.
        if (!common::save_sales_delivery(db, delivery, lines, mode, was_saved)) return false;
        if (!posting) return true;

        if (to_stock_out) {
            common::StockOutRecord stock_out = stock_out_record(plan.found_stock_out, reserved, {},
                                                                {.delivery_number = number,
                                                                 .order_number = input.销售订货单编号,
                                                                 .customer = input.客户编号,
                                                                 .warehouse = plan.warehouse.warehouse,
                                                                 .date = input.送货日期});
            // Posted again after returns: what they took back never goes
            // out again (off a pending stock-out, or into stock).
            ListModel shipped = lines;
            // A new delivery has no returns, so only a stored one is cut down; shipped is what the
            // stock-out carries.
            if (was_saved && !ship_what_is_left(db, number, shipped)) return false;
            if (shipped.row_count() == 0) {
                // The returns took everything meanwhile: a stock-out with
                // nothing to send is never written, and one found goes.
                stock_out_number.clear();
                if (!plan.found_stock_out.empty() &&
                    !common::chain::remove_stock_outs(db, {plan.found_stock_out}, input.销售订货单编号))
                    return false;
            } else {
                if (!common::save_stock_out(db, stock_out, shipped, common::save_mode, !plan.found_stock_out.empty()))
                    return false;
                stock_out_number = stock_out.出库单编号;
            }
        } else {
            // No stock-out in this run: none is reported back, even one the lock found.
            stock_out_number.clear();
        }

        if (to_checkout) {
            common::chain::CheckoutOf checkout;
            // A new checkout takes the reserved 客户结帐 number, reserved exactly when found_checkout
            // is empty.
            checkout.number = plan.found_checkout.empty() ? reserved.numbers.at("客户结帐") : plan.found_checkout;
            checkout.existing = !plan.found_checkout.empty();
            checkout.document_number = number;
            checkout.party = common::chain::party_of(input);
            checkout.date = input.送货日期;
            checkout.invoice = input.发票号码;
            checkout.total = input.送货总额;
            if (!common::chain::save_checkout_of(db, checkout, lines)) return false;
            checkout_number = checkout.number;
            if (!common::chain::link_order_checkout(db, input.销售订货单编号, checkout_number)) return false;
        } else {
            checkout_number.clear();
        }

        // The discount row is written on every post, with or without a stock-out or checkout.
        if (!common::chain::save_discount_row(db, true, number, input.送货日期, input.送货总额, input.优惠金额))
            return false;
        return common::writing::log_operation(db, input.客户编号, was_saved ? "修改销售送货" : "销售送货",
                                              "销售送货单编号：" + number);
    };
    const bool ok = run_posting(db, save);
    // cancelled is tested before ok: a strict cancel also makes run_posting give false but nothing
    // was written, and it is reported as posting_stockout_cancelled.
    if (cancelled) return posting_stockout_cancelled;
    if (!ok) return posting_refused;

    input.销售送货单编号 = number;
    input.document_saved = true;
    // A draft, or a post that found an earlier draft, leaves the input's status and created
    // numbers as they were.
    if (!posting || only_draft) {
        common::show_message("销售送货记录已保存！");
        return posting_saved;
    }
    input.状态 = "已处理";
    input.stock_out_number = stock_out_number;
    input.checkout_number = checkout_number;
    if (!stock_out_number.empty()) common::show_message("已自动产生待处理出库单！");
    if (!checkout_number.empty()) common::show_message("已自动产生待处理客户结帐单！");
    common::show_message("销售送货记录已处理完毕！");
    return posting_posted;
}

// ---- the sample and the transfer delivery ----------------------------------------------

namespace {

// What the sample and the transfer delivery differ in; everything else of
// their save and confirmation is one routine.
struct StockOutDocument {
    const char* form;          // 样品送货 / 调拨送货
    const char* key_column;    // [样品送货单编号] / [调拨送货单编号]
    bool group_serial;         // the sample has a group serial, the transfer none
    const char* saved_message; // save_mode
    const char* confirmed_message;  // post_mode, once stored
    const char* stock_out_type;     // [出库类型]
    const char* source_type;        // [凭证类型]
    std::string target;             // [出库对象]
    common::DateTime date;          // the delivery date: the stock-out's date
    std::string order_number;       // the sales order the document links into ("" none)
    // The header columns but the number, as stored by a save of this mode.
    std::vector<std::pair<std::string, std::string>> header;
    // A confirmation's operation-log item ("" none) for a new document, and
    // for one stored before; its business object is the target.
    const char* log_item = "";
    const char* log_item_again = "";
    // The confirmation is told before the stock-out question and the
    // warehouse dialog that follow it, not after the posting.
    bool confirmed_before_warehouse = false;
};

const char* const stock_out_gone_message = "该送货单已出库，不能重复处理！";

// A stored document has its header updated by key, the number not rewritten; a new one is inserted
// with the key column first and, when a group serial was reserved, 分组流水号 last. The lines are
// written in both cases.
bool write_stock_out_document(Database& db, const StockOutDocument& document, const std::string& number, bool was_saved,
                              const std::optional<std::string>& group_serial, const ListModel& lines) {
    const std::string header_table = common::header_table_of_form(db, document.form);
    const std::string line_table = common::line_table_of_form(db, document.form);
    std::vector<std::pair<std::string, std::string>> columns = document.header;
    if (was_saved) {
        if (!common::writing::update_document_header(db, header_table, common::sql_assign(db, header_table, columns),
                                                     sql_eq(db, document.key_column, number)))
            return false;
    } else {
        columns.insert(columns.begin(), {document.key_column, number});
        if (group_serial) columns.emplace_back("分组流水号", *group_serial);
        if (!common::db_insert(db, header_table, common::sql_values(db, header_table, columns))) return false;
    }
    return common::writing::write_sale_lines(db, line_table, lines, "其他", false, document.key_column, number,
                                             was_saved);
}

// A single question, unlike the sales delivery; the warehouse, the strict flag and the found
// stock-out are read only when it is answered yes.
StockOutPlan plan_stock_out_document(Database& db, const char* form, const char* key_column, const std::string& number,
                                     const std::string& status, bool document_saved, const ListModel& lines,
                                     PostingMode mode, const StockOutWarehouseChooser& chooser) {
    StockOutPlan plan;
    plan.asked = true;
    plan.seen_status = stored_status(db, form, key_column, number, document_saved);
    if (mode != post_mode) return plan;
    if (!ask(db, process_questions_closed(db), "是否自动产生待处理的商品出库记录？")) return plan;
    plan.create_stock_out = true;
    plan.warehouse = choose_warehouse(db, chooser, form, number, status, lines);
    plan.strict = strict_delivery(db);
    plan.found_stock_out = stock_out_of(db, document_saved ? number : std::string());
    return plan;
}

// Saves (save_mode) or confirms (post_mode) a sample or transfer delivery with
// its stock-out. `number`, `status` and `document_saved` are the input's.
PostingResult save_stock_out_document(Database& db, StockOutDocument document, std::string& number, std::string& status,
                                      bool& document_saved, const std::string& seen_stamp, const std::string& group,
                                      std::string& stock_out_number, common::KeptNumbers* kept, const ListModel& lines,
                                      PostingMode mode, common::PlanStep<StockOutPlan> planned) {
    // document is taken by value so its header's 状态 can be replaced for this run: 已处理 for a post,
    // the input's status for a save. Example: a post of a document showing 待处理 writes 已处理.
    const bool posting = mode == post_mode;
    const bool was_saved = document_saved;
    const std::string new_status = posting ? "已处理" : status;
    for (auto& [column, value] : document.header)
        if (column == "状态") value = new_status;
    Posting save;
    save.what = document.form;
    bool told_confirmed = false;
    if (posting)
        planned.ask_in(save, [&]() -> std::optional<StockOutPlan> {
            if (was_saved && !seen_before_asking(db, document.form, number, seen_stamp)) return std::nullopt;
            // Both documents built below set confirmed_before_warehouse, so the confirmation shows
            // before the stock-out question; told_confirmed keeps it from showing again after the
            // run.
            if (document.confirmed_before_warehouse) {
                common::show_message(document.confirmed_message);
                told_confirmed = true;
            }
            return plan_stock_out_document(db, document.form, document.key_column, number, status, was_saved, lines,
                                           mode, stockout_warehouse_chooser());
        });
    const StockOutPlan& plan = *planned;
    bool cancelled = false, to_stock_out = false;
    ReservedNumbers reserved;
    // stored_number starts as the input's number and becomes the reserved one for a new document;
    // the run uses it throughout, and number is set from it only on success.
    std::string stored_number = number;
    std::optional<std::string> group_serial;
    std::string written_stock_out, stored;
    common::KeptNumbers no_screen;
    save.numbers = common::NumbersStep(
        kept != nullptr ? *kept : no_screen, {}, reserved,
        [&](bool kept_in_place) {
            // The same strict-cancel rule as the sales delivery: nothing is reserved or written
            // and the status is kept.
            cancelled = posting && plan.create_stock_out && !plan.warehouse.confirmed && plan.strict;
            if (cancelled) return false;
            to_stock_out = posting && plan.create_stock_out && plan.warehouse.confirmed;
            std::vector<std::string> forms;
            std::vector<std::pair<std::string, std::string>> groups;
            if (!was_saved) {
                forms.push_back(document.form);
                // Only the sample (group_serial true) reserves a group serial; the transfer
                // reserves just its number.
                if (document.group_serial) groups.emplace_back(document.form, group);
            }
            if (to_stock_out && plan.found_stock_out.empty()) forms.push_back("商品出库");
            reserved = common::reserve_numbers_again(db, kept_in_place, reserved, forms, groups);
            if (!reserved.ok) return false;
            stored_number = common::reserved_or(reserved, document.form, number);
            if (!was_saved && document.group_serial) group_serial = reserved.group_serials.at(document.form);
            return true;
        },
        // The document, or the stock-out a saved one's confirmation writes.
        [&] { return common::stored_reserved(db, reserved, std::vector<std::string>{document.form, "商品出库"}); });
    save.stored_earlier = [&] { stored_number = common::reserved_or(reserved, document.form, number); };
    save.draft = !posting;
    bool only_draft = false; // this posting found an earlier save's draft stored: saved, not processed
    save.draft_stored_earlier = [&] { only_draft = true; };
    save.locks = [&] {
        // A document linked to an order locks that order first, and lock_order_to_link checks the
        // link still fits; the sample's refusal made the same check without the lock.
        if (!document.order_number.empty() &&
            !common::chain::lock_order_to_link(db, document.order_number, document.target, stored_number))
            return false;
        if (was_saved) {
            if (!still_as_seen(db, document.form, stored_number, seen_stamp)) return false;
            if (!lock_own_header(db, LockRank::delivery, document.form, document.key_column, stored_number, stored))
                return false;
        }
        std::string found_status;
        // lock_stock_out refuses with stock_out_gone_message once the document's stock-out has
        // left stock; written_stock_out receives the number found.
        return lock_stock_out(db, stored_number,
                              was_saved && to_stock_out ? plan.found_stock_out : stock_out_of(db, stored_number),
                              stock_out_gone_message, written_stock_out, found_status);
    };
    save.recheck = [&] {
        if (was_saved) {
            // Only the sample refuses a stored 已处理 document here; a transfer reaches the status
            // comparison alone.
            if (std::string(document.form) == "样品送货" && stored == "已处理") return refuse("此样品送货单已处理！");
            // A post refuses when the stored status moved since planning.
            if (posting && stored != plan.seen_status) return refuse(document_changed_message);
        }
        // The stock rows, locked last in the order, still hold the lines.
        return !to_stock_out || recheck_stock(db, plan.warehouse.warehouse, lines);
    };
    save.writes = [&] {
        // The document is written in both modes; its order link carries new_status.
        if (!write_stock_out_document(db, document, stored_number, was_saved, group_serial, lines)) return false;
        // document.order_number is empty for a transfer. A transfer's log items are "", so
        // *document.log_item is false and only a sample's confirmation is logged.
        if (!common::chain::link_order_delivery(db, document.order_number, stored_number, new_status)) return false;
        // The confirmation is logged with it: a refusal later rolls both back.
        if (posting && *document.log_item &&
            !common::writing::log_operation(db, document.target,
                                            was_saved ? document.log_item_again : document.log_item,
                                            std::string(document.key_column) + "：" + stored_number))
            return false;
        if (!to_stock_out) {
            written_stock_out.clear();
            return true;
        }
        // A sample's or transfer's stock-out, of its own kind and source.
        common::StockOutRecord stock_out = stock_out_record(plan.found_stock_out, reserved, {},
                                                            {.delivery_number = stored_number,
                                                             .order_number = document.order_number,
                                                             .customer = document.target,
                                                             .warehouse = plan.warehouse.warehouse,
                                                             .date = document.date});
        stock_out.出库类型 = document.stock_out_type;
        stock_out.凭证类型 = document.source_type;
        // link_order is set only when the document belongs to an order.
        stock_out.link_order = !document.order_number.empty();
        // The stock-out carries the full lines; no returns are subtracted here, unlike the sales
        // delivery.
        if (!common::save_stock_out(db, stock_out, lines, common::save_mode, !plan.found_stock_out.empty()))
            return false;
        written_stock_out = stock_out.出库单编号;
        return true;
    };
    const bool ok = run_posting(db, save);
    if (cancelled) return posting_stockout_cancelled;
    if (!ok) return posting_refused;

    number = stored_number;
    // A post that found an earlier draft keeps the input's status; otherwise the status written
    // becomes the input's.
    if (!only_draft) status = new_status;
    document_saved = true;
    stock_out_number = written_stock_out;
    if (!posting || only_draft) {
        common::show_message(document.saved_message);
        return posting_saved;
    }
    if (!told_confirmed) common::show_message(document.confirmed_message);
    // No stock-out asked gives posted. Asked but warehouse not confirmed can only be non-strict
    // here (a strict cancel returned above), so the document is confirmed yet
    // posting_stockout_cancelled is returned.
    if (!plan.create_stock_out) return posting_posted;
    if (!plan.warehouse.confirmed) return posting_stockout_cancelled;
    common::show_message("已自动产生待出库的商品出库记录！");
    return posting_posted;
}

// A sample or transfer header as written: its columns, the status and the operator.
template <class Header>
std::vector<std::pair<std::string, std::string>> stored_header(const std::vector<common::HeaderColumn<Header>>& columns,
                                                               const Header& input, const std::string& status) {
    // 状态 and 操作员 are appended after the table's stored values; the status put here is the input's,
    // replaced at save time by new_status.
    std::vector<std::pair<std::string, std::string>> header = common::stored_header_values(columns, input);
    header.emplace_back("状态", status);
    header.emplace_back("操作员", operator_name());
    return header;
}

std::vector<std::pair<std::string, std::string>> sample_header(const SampleDeliveryInput& input) {
    return stored_header(sample_delivery_header_columns(), static_cast<const SampleDeliveryHeader&>(input), input.状态);
}

StockOutDocument sample_document(const SampleDeliveryInput& input) {
    // The values follow StockOutDocument's fields in order: the customer as target, the input's
    // order number as link, both log items set and the confirmation told before the warehouse
    // dialog.
    return {"样品送货",
            "样品送货单编号",
            true,
            "样品送货记录已保存！",
            "样品送货记录已确认完毕！",
            "销售出库",
            "销售送货单",
            input.客户编号,
            input.送货日期,
            input.销售订货单编号,
            sample_header(input),
            "样品送货",
            "修改样品送货",
            true};
}

std::optional<std::string> sample_refusal(Database& db, const SampleDeliveryInput& input, const ListModel& lines) {
    // Judged on the input's status before any plan: a sample shown as 已处理 or locked is never saved
    // or confirmed again.
    if (input.状态 == "已处理" || input.状态 == locked_status) return std::string("此样品送货单已处理！");
    if (std::optional<std::string> problem = incomplete(db, "样品送货", lines, input.样品送货单编号, input.客户编号,
                                                        common::header_texts(sample_delivery_header_columns(), input)))
        return problem;
    // A sample outside any order needs no link check.
    if (input.销售订货单编号.empty()) return std::nullopt;
    // Told before any question; checked again under the order's lock.
    return common::chain::order_link_refusal(common::chain::read_order_to_link(db, input.销售订货单编号),
                                             input.销售订货单编号, input.客户编号,
                                             input.document_saved ? input.样品送货单编号 : "");
}

StockOutDocument transfer_document(const TransferDeliveryInput& input) {
    // The transfer shows one message for save and confirmation, links no order, logs nothing, and
    // its target is 调拨对象.
    return {"调拨送货",
            "调拨送货单编号",
            false,
            "调拨送货记录已保存！",
            "调拨送货记录已保存！",
            "调拨出库",
            "调拨送货单",
            input.调拨对象,
            input.送货日期,
            {},
            stored_header(transfer_delivery_header_columns(), static_cast<const TransferDeliveryHeader&>(input),
                          input.状态),
            "",
            "",
            true};
}

std::optional<std::string> transfer_refusal(Database& db, const TransferDeliveryInput& input, const ListModel& lines) {
    // std::nullopt as customer means no customer is required.
    return incomplete(db, "调拨送货", lines, input.调拨送货单编号, std::nullopt,
                      common::header_texts(transfer_delivery_header_columns(), input));
}

} // namespace

StockOutPlan plan_sample_delivery_document(Database& db, const SampleDeliveryInput& input, const ListModel& lines,
                                           PostingMode mode, const StockOutWarehouseChooser& chooser) {
    return plan_stock_out_document(db, "样品送货", "样品送货单编号", input.样品送货单编号, input.状态,
                                   input.document_saved, lines, mode, chooser);
}

StockOutPlan plan_transfer_delivery_document(Database& db, const TransferDeliveryInput& input, const ListModel& lines,
                                             PostingMode mode, const StockOutWarehouseChooser& chooser) {
    return plan_stock_out_document(db, "调拨送货", "调拨送货单编号", input.调拨送货单编号, input.状态,
                                   input.document_saved, lines, mode, chooser);
}

PostingResult save_sample_delivery_document(Database& db, SampleDeliveryInput& input, const ListModel& lines,
                                            PostingMode mode, common::PlanStep<StockOutPlan> plan) {
    if (const std::optional<PostingResult> stop = stop_before_posting(sample_refusal(db, input, lines))) return *stop;
    // sample_document is built from the input before the call; the number, status, saved flag and
    // stock-out number are passed by reference and change only when the run succeeds.
    return save_stock_out_document(db, sample_document(input), input.样品送货单编号, input.状态, input.document_saved,
                                   input.seen_stamp, input.组码, input.stock_out_number, input.kept, lines, mode,
                                   std::move(plan));
}

PostingResult save_transfer_delivery_document(Database& db, TransferDeliveryInput& input, const ListModel& lines,
                                              PostingMode mode, common::PlanStep<StockOutPlan> plan) {
    if (const std::optional<PostingResult> stop = stop_before_posting(transfer_refusal(db, input, lines))) return *stop;
    return save_stock_out_document(db, transfer_document(input), input.调拨送货单编号, input.状态, input.document_saved,
                                   input.seen_stamp, input.组码, input.stock_out_number, input.kept, lines, mode,
                                   std::move(plan));
}

} // namespace saleslib
