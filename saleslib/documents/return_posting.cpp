/*
 * Saves or posts a sales return against a delivery, through run_posting.
 * save_sales_return_document first checks sales_return_refusal. A posting then gets a plan from
 * plan_sales_return: each line is matched to a spec, barcode and warehouse, or else matched onto
 * the delivery's pending stock-out with no questions asked. The locks take, in order, the order
 * and delivery, the return's own header, the pending stock-out, and any stock-in or checkout
 * already keyed to the return number. recheck repeats the till and over-return checks under these
 * locks. The writes store the return, book the goods back, and then write the refunding checkout,
 * the discount row and the log.
 */
#include "saleslib/documents/return_posting.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/chain.h"
#include "common/documents/checkout.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/returnable.h"
#include "common/documents/sales_return.h"
#include "common/documents/stock_in.h"
#include "common/messages.h"
#include "common/posting_failure.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/prompts.h"
#include "saleslib/documents/posting_steps.h"

namespace saleslib {

using common::lock_rows;
using common::LockedRows;
using common::post_mode;
using common::Posting;
using common::PostingMode;
using common::reserve_numbers_apart;
using common::ReservedNumbers;
using common::run_posting;

namespace {

using common::sql_eq;
using platform::text::to_number;
using posting_steps::refuse;

const char* const form = "销售退货";
const char* const key_column = "销售退货单编号";

// Both the processed status and locked_status count as posted, and either one refuses the return.
bool is_posted(const std::string& status) { return status == "已处理" || status == locked_status; }

std::string stored_return_status(Database& db, const SalesReturnInput& input) {
    // A return not yet stored, or one with no number, yields an empty status, which is not posted
    // and becomes the plan's seen_status.
    if (!input.document_saved || input.销售退货单编号.empty()) return {};
    return common::db_read_field_eq(db, common::header_table_of_form(db, form), "状态", key_column,
                                    input.销售退货单编号);
}

// More than the delivery has left of a line, in quantity or in money, or a
// return total beyond what its lines refund: the refusal, or nullopt.
// `meanwhile`: the lines were within what was left when the clerk was asked,
// so another return of the sale took it since, and the clerk is told so.
std::optional<std::string> over_return(Database& db, const std::string& delivery, const ListModel& lines,
                                       const std::string& total, bool meanwhile = false) {
    // A return with no delivery has nothing to compare against, so it is never judged over.
    if (delivery.empty()) return std::nullopt;
    const std::optional<std::map<std::string, common::returnable::LineLeft>> left =
        common::returnable::lines_left(db, delivery);
    // A delivery that cannot be read is reported and refuses the return, rather than letting it
    // pass unchecked.
    if (!left) {
        common::report_posting_failure(db, "无法读取销售送货单：" + delivery);
        return "无法读取销售送货单：" + delivery;
    }
    // The first line that is over decides the message: an excess in money or an excess in
    // quantity.
    if (const std::optional<common::returnable::OverReturn> over =
            common::returnable::first_over_refund(*left, lines)) {
        const std::string item = common::returnable::item_of_key(over->key);
        if (meanwhile) return returned_meanwhile_message(item);
        return "商品[" + item +
               (over->money ? "]的退货金额超过了销售金额，请重新核对！" : "]的退货数量超过了销售数量，请重新核对！");
    }
    // The total may not exceed the sum of the lines' 金额 by more than 0.005 plus zero_tolerance.
    // For example, lines of 30 and 20 give 50, and a total of 50.01 is refused; a total at or
    // below 50 always passes.
    double refunded = 0;
    for (int row = 0; row < lines.row_count(); ++row) refunded += to_number(lines.cell(row, "金额"));
    if (to_number(total) - refunded > 0.005 + platform::text::zero_tolerance) return std::string(return_total_message);
    return std::nullopt;
}

// ---- matching a returned line --------------------------------------------------

std::string read_where(Database& db, const std::string& table, const std::string& field, const std::string& where) {
    // Ordering by [ID] makes the row read a fixed one, rather than one that depends on the
    // database.
    return common::db_read_field_where(db, table, field, where + " order by [ID]");
}

// What one posting keeps between its lines: the warehouse now chosen and
// the standard spec once picked.
struct MatchState {
    std::string warehouse;
    bool spec_picked = false;
    std::string picked_number, picked_text;
};

// The standard spec picker opens at most once per posting. A later line missing its spec number or
// package spec reuses the first answer.
void pick_standard_spec(Database& db, MatchState& state) {
    if (state.spec_picked) return;
    state.spec_picked = true;
    common::apply_picker_reply(
        platform::ui::prompter().pick("选择标准规格", {platform::db::publish_connection(db), "", ""}),
        &state.picked_number, &state.picked_text);
}

// `into_stock` false: the line goes back onto the delivery's pending
// stock-out; what that stock-out's line holds is all it needs, and nothing
// is read from the stock or asked.
ReturnLineMatch match_line(Database& db, const SalesReturnInput& input, const ListModel& lines, int row,
                           bool choose_per_line, MatchState& state, bool into_stock = true) {
    const std::string item = lines.cell(row, "商品编号");
    const std::string name = lines.cell(row, "商品名称");
    // The line starts from the grid's own values. Each empty field is then filled from the sources
    // below, in order, and a value already present is never replaced by these lookups.
    ReturnLineMatch line{{},
                         lines.cell(row, "规格编号"),
                         lines.cell(row, "包装规格"),
                         lines.cell(row, "条形码"),
                         lines.cell(row, "产品批号"),
                         lines.cell(row, "生产日期"),
                         lines.cell(row, "有效期至")};

    // The line as this very delivery's stock-out took it out.
    if (!input.销售送货单编号.empty()) {
        // This looks for the stock-out whose voucher number is the delivery, and takes its first
        // line, by [ID], with the same item number and name.
        const std::string H = common::sql_table(common::header_table_of_form(db, "商品出库"));
        const std::string L = common::sql_table(common::line_table_of_form(db, "商品出库"));
        platform::db::RecordSet out =
            db.query("select " + L + ".[规格编号]," + L + ".[包装规格]," + L + ".[条形码]," + L + ".[产品批号]," + L +
                     ".[生产日期]," + L + ".[有效期至] from " + L + "," + H + " where " + H +
                     ".[凭证单号]=" + db.literal(input.销售送货单编号) + " and " + L + ".[出库单编号]=" + H +
                     ".[出库单编号] and " + L + ".[商品编号]=" + db.literal(item) + " and " + L +
                     ".[商品名称]=" + db.literal(name) + " order by " + L + ".[ID]");
        if (out.is_open() && out.first()) {
            const auto fill = [&](std::string& value, const char* field) {
                if (value.empty()) value = out.text(field);
            };
            fill(line.规格编号, "规格编号");
            fill(line.包装规格, "包装规格");
            fill(line.条形码, "条形码");
            fill(line.产品批号, "产品批号");
            fill(line.生产日期, "生产日期");
            fill(line.有效期至, "有效期至");
        }
    }
    // For the pending stock-out, the values from the stock-out's line are all that is needed.
    if (!into_stock) return line;
    const std::string goods = common::object_table_name(db, "商品");
    const std::string of_item = sql_eq(db, "商品编号", item);
    const std::string of_batch = sql_eq(db, "产品批号", line.产品批号);
    // The spec number comes from shop_num_hp for the item and batch, then from the goods table,
    // and last from the picker.
    if (line.规格编号.empty()) line.规格编号 = read_where(db, "shop_num_hp", "规格编号", of_item + " and " + of_batch);
    if (line.规格编号.empty()) line.规格编号 = read_where(db, goods, "规格编号", of_item);
    if (line.规格编号.empty()) {
        pick_standard_spec(db, state);
        line.规格编号 = state.picked_number;
    }
    // The package spec is narrowed by the spec number just found; the barcode below is narrowed by
    // both the spec and the spec number.
    if (line.包装规格.empty())
        line.包装规格 = read_where(db, "shop_num_hp", "规格",
                                   of_item + " and " + sql_eq(db, "规格编号", line.规格编号) + " and " + of_batch);
    if (line.包装规格.empty()) line.包装规格 = read_where(db, goods, "包装规格", of_item);
    if (line.包装规格.empty()) {
        pick_standard_spec(db, state);
        line.包装规格 = state.picked_text;
    }
    if (line.条形码.empty())
        line.条形码 = read_where(db, "shop_num_hp", "条形码",
                                 of_item + " and " + sql_eq(db, "规格", line.包装规格) + " and " +
                                     sql_eq(db, "规格编号", line.规格编号) + " and " + of_batch);
    // The detail warehouse picker returns a warehouse, spec and barcode. These replace the line's
    // values only when shop_num_hp holds a row with exactly that warehouse, spec, barcode and
    // batch; otherwise only the warehouse changes.
    if (choose_per_line) {
        std::string warehouse, spec, barcode;
        common::apply_picker_reply(
            platform::ui::prompter().pick("选择商品明细分仓", {platform::db::publish_connection(db), "", item}),
            &warehouse, &spec, &barcode);
        if (!warehouse.empty()) {
            // A cancelled picker keeps the warehouse of the line before.
            state.warehouse = warehouse;
            const std::string spec_number =
                read_where(db, "shop_num_hp", "规格编号",
                           of_item + " and " + sql_eq(db, "分仓", warehouse) + " and " + sql_eq(db, "规格", spec) +
                               " and " + sql_eq(db, "条形码", barcode) + " and " + of_batch);
            if (!spec_number.empty()) {
                line.规格编号 = spec_number;
                line.包装规格 = spec;
                line.条形码 = barcode;
            }
        }
    }
    // A barcode still missing is asked for once per line; the answer may be left empty.
    if (line.条形码.empty()) line.条形码 = ask_input_text("如果商品有条形码，请输入商品条形码：");
    line.分仓 = state.warehouse;
    return line;
}

// ---- writing -------------------------------------------------------------------

std::vector<common::StockInLine> stock_in_lines(const ListModel& lines, const SalesReturnPlan& plan) {
    std::vector<common::StockInLine> stock;
    for (int row = 0; row < lines.row_count(); ++row) {
        // This relies on the numbers step, which refuses unless plan.lines has exactly one match
        // per grid row.
        const ReturnLineMatch& match = plan.lines.at(static_cast<std::size_t>(row));
        common::StockInLine& line = stock.emplace_back();
        line.分仓 = match.分仓;
        line.商品编号 = lines.cell(row, "商品编号");
        line.商品名称 = lines.cell(row, "商品名称");
        line.数量 = to_number(lines.cell(row, "数量"));
        line.单位 = lines.cell(row, "单位");
        line.包装规格 = match.包装规格;
        line.规格编号 = match.规格编号;
        line.条形码 = match.条形码;
        line.产品批号 = match.产品批号;
        line.生产日期 = match.生产日期;
        line.有效期至 = match.有效期至;
        line.备注 = lines.cell(row, "备注");
    }
    return stock;
}

} // namespace

std::optional<std::string> till_sale_refusal(Database& db, const std::string& delivery_number) {
    // An unreadable delivery is reported and refused; a delivery sold at the till is refused with
    // till_sale_message.
    const std::optional<bool> till = common::returnable::sold_at_till(db, delivery_number);
    if (!till) {
        common::report_posting_failure(db, "无法读取销售送货单：" + delivery_number);
        return "无法读取销售送货单：" + delivery_number;
    }
    if (*till) return std::string(till_sale_message);
    return std::nullopt;
}

std::optional<std::string> sales_return_refusal(Database& db, const SalesReturnInput& input, const ListModel& lines,
                                                PostingMode mode) {
    // The order of checks is: posted, till sale, completeness, line figures, text lengths,
    // discount, positive quantities, and, for a posting only, the over-return check.
    if (is_posted(stored_return_status(db, input))) return std::string(return_posted_message);
    if (std::optional<std::string> till = till_sale_refusal(db, input.销售送货单编号)) return till;
    if (lines.row_count() == 0 || input.销售退货单编号.empty() || input.客户编号.empty())
        return std::string("数据不完整，请重新核对！");
    // A return's quantity keeps the return's own rule below.
    static const std::vector<LineFigure> figures = [] {
        // The first figure is the quantity. Its sign is left free here because the loop below
        // refuses any quantity that is not above zero, with its own message naming the row.
        std::vector<LineFigure> all = sales_line_figures();
        all.front().rule = NumberRule::any_sign;
        return all;
    }();
    if (std::optional<std::string> problem =
            line_figures_problem(db, lines, common::line_table_of_form(db, form), figures))
        return problem;
    if (std::optional<std::string> problem = text_length_problem(db, common::header_table_of_form(db, form),
                                                                 {{"客户名称", input.客户名称},
                                                                  {"电话", input.电话},
                                                                  {"联系人", input.联系人},
                                                                  {"业务员", input.业务员},
                                                                  {"备注", input.备注}}))
        return problem;
    // The receipt discount is judged against the return total as a number.
    if (std::optional<std::string> problem = receipt_discount_problem(input.优惠金额, to_number(input.退货总额)))
        return problem;
    for (int row = 0; row < lines.row_count(); ++row)
        if (!platform::text::above_zero(to_number(lines.cell(row, "数量"))))
            return "第" + std::to_string(row + 1) + "行的退货数量必须大于零，请重新核对！";
    // A draft save may exceed what the delivery has left; only a posting is refused for that.
    if (mode == post_mode) return over_return(db, input.销售送货单编号, lines, input.退货总额);
    return std::nullopt;
}

SalesReturnPlan plan_sales_return(Database& db, const SalesReturnInput& input, const ListModel& lines,
                                  PostingMode mode) {
    SalesReturnPlan plan;
    plan.asked = true;
    plan.seen_status = stored_return_status(db, input);
    // A draft save asks nothing and is ready at once.
    if (mode != post_mode) {
        plan.ready = true;
        return plan;
    }
    plan.warehouse = input.warehouse;
    // This records whether the lines fitted at asking time. If a later check finds them over, the
    // clerk is told that another return took the rest meanwhile. A return with no delivery never
    // fits.
    plan.lines_fit = !input.销售送货单编号.empty() && !over_return(db, input.销售送货单编号, lines, input.退货总额);
    // Goods that never left go back onto the stock-out, into no warehouse:
    // each line is matched to the stock-out's line, and nothing is asked.
    plan.into_pending_stock_out = common::returnable::stock_out_pending(db, input.销售送货单编号);
    if (plan.into_pending_stock_out) {
        MatchState state;
        state.warehouse = plan.warehouse;
        for (int row = 0; row < lines.row_count(); ++row)
            plan.lines.push_back(match_line(db, input, lines, row, false, state, false));
        plan.ready = true;
        return plan;
    }
    // The warehouse picker opens only when the input names no warehouse.
    if (plan.warehouse.empty())
        common::apply_picker_reply(
            platform::ui::prompter().pick("选择分仓", {platform::db::publish_connection(db), "商品", ""}),
            &plan.warehouse);
    if (plan.warehouse.empty()) {
        // Goods booked into no warehouse would be stock nobody can find.
        common::show_message(no_warehouse_message);
        // Returned without ready set, so the numbers step refuses and nothing is written.
        return plan;
    }
    // OK lets the clerk pick each line's warehouse; Cancel sends every line into plan.warehouse.
    plan.choose_per_line = common::confirm_ok_cancel(
        &db,
        "是否由用户操作选择各商品入库仓？\r\n选择[确定]系统将参照用户选择匹配各商品分仓并入库，选择[取消]所有商品将由"
        "系统自动匹配入库到[" +
            plan.warehouse + "]！");
    // One state serves all lines, so the standard spec is picked only once and a picked warehouse
    // carries on to the following lines.
    MatchState state;
    state.warehouse = plan.warehouse;
    for (int row = 0; row < lines.row_count(); ++row)
        plan.lines.push_back(match_line(db, input, lines, row, plan.choose_per_line, state));
    plan.ready = true;
    return plan;
}

ReservedNumbers reserve_sales_return_numbers(Database& db, const SalesReturnInput& input, PostingMode mode,
                                             bool stock_in, const ReservedNumbers* kept) {
    // A saved return keeps its number, so only a new one reserves the return's number and group. A
    // posting also reserves a stock-in number, unless the goods go back onto the pending
    // stock-out, and a checkout number.
    std::vector<std::string> forms;
    std::vector<std::pair<std::string, std::string>> groups;
    if (!input.document_saved) {
        forms.emplace_back(form);
        groups.emplace_back(form, input.组码);
    }
    if (mode == post_mode) {
        if (stock_in) forms.emplace_back("商品入库");
        forms.emplace_back("客户结帐");
    }
    return common::reserve_numbers_again(db, kept != nullptr, kept != nullptr ? *kept : ReservedNumbers{}, forms,
                                         groups);
}

PostingResult save_sales_return_document(Database& db, SalesReturnInput& input, const ListModel& lines,
                                         PostingMode mode, common::PlanStep<SalesReturnPlan> planned) {
    if (std::optional<std::string> refusal = sales_return_refusal(db, input, lines, mode)) {
        // Answers handed in for lines that fitted then: another return took the rest since.
        if (mode == post_mode && planned->lines_fit)
            if (std::optional<std::string> over = over_return(db, input.销售送货单编号, lines, input.退货总额, true))
                refusal = std::move(over);
        common::show_message(*refusal);
        return posting_refused;
    }
    const bool posting = mode == post_mode;
    const bool was_saved = input.document_saved;
    Posting sales_return;
    sales_return.what = form;
    if (posting)
        planned.ask_in(sales_return, [&]() -> std::optional<SalesReturnPlan> {
            if (was_saved && !posting_steps::seen_before_asking(db, form, input.销售退货单编号, input.seen_stamp))
                return std::nullopt;
            return plan_sales_return(db, input, lines, mode);
        });
    const SalesReturnPlan& plan = *planned;

    const std::string login = common::read_current_user();
    common::SalesReturnRecord header;
    header.状态 = posting ? "已处理" : "未处理";
    // The shared header part is copied from the input; the remark, the numeric total and the
    // operator are then set on top of it.
    static_cast<common::SalesReturnHeader&>(header) = input;
    header.备注 = input.备注;
    header.退货总额 = to_number(input.退货总额);
    header.操作员 = login;
    std::string number = input.销售退货单编号;

    ReservedNumbers reserved;
    std::string stored, stock_in_number, checkout_number;
    LockedRows stock_in_found, checkout_found;
    common::returnable::PendingStockOut pending;
    common::KeptNumbers no_screen;
    sales_return.numbers = common::NumbersStep(
        input.kept != nullptr ? *input.kept : no_screen, {}, reserved,
        [&](bool kept) {
            // A warehouse not chosen, or answers not for these lines: nothing is written.
            if (posting &&
                (!plan.asked || !plan.ready || plan.lines.size() != static_cast<std::size_t>(lines.row_count())))
                return false;
            // Numbers reserved by the caller are used as they are. Otherwise they are reserved
            // here, with the earlier attempt's numbers when this is a retry.
            reserved = input.reserved ? *input.reserved
                                      : reserve_sales_return_numbers(db, input, mode, !plan.into_pending_stock_out,
                                                                     kept ? &reserved : nullptr);
            if (!reserved.ok) return false;
            // Only a new return takes the reserved number and group serial; a saved one keeps the
            // number it was stored under.
            if (!was_saved) {
                number = reserved.numbers.at(form);
                header.reserved_group_serial = reserved.group_serials.at(form);
            }
            header.销售退货单编号 = number;
            return true;
        },
        // The return, or the checkout a saved return's posting writes.
        [&] { return common::stored_reserved(db, reserved, std::vector<std::string>{form, "客户结帐"}); });
    sales_return.stored_earlier = [&] { number = common::reserved_or(reserved, form, number); };
    sales_return.draft = !posting;
    bool only_draft = false; // this posting found an earlier save's draft stored: saved, not processed
    sales_return.draft_stored_earlier = [&] { only_draft = true; };
    sales_return.locks = [&] {
        // Every return of the delivery waits here for the others (the till's
        // too): the first statement, so what they committed is seen below.
        if (posting && !common::returnable::lock_order_and_delivery(db, input.销售送货单编号)) {
            common::report_posting_failure(db, "无法锁定销售送货单：" + input.销售送货单编号);
            return false;
        }
        if (was_saved) {
            // A saved return must still match the stamp the window saw, and the lock fills
            // `stored` with its status for recheck.
            if (!posting_steps::still_as_seen(db, form, number, input.seen_stamp)) return false;
            if (!common::lock_own_header(db, common::LockRank::delivery, form, key_column, number, stored))
                return false;
        }
        if (!posting) return true;
        // Goods still waiting on the delivery's stock-out come off it, an
        // exchange's included.
        pending = common::returnable::lock_pending_stock_out(db, input.销售送货单编号);
        if (!pending.ok) return false;
        // The return's own stock-in and checkout, were they written
        // elsewhere meanwhile, are never written over.
        stock_in_found = lock_rows(db, common::LockRank::stock_out, common::header_table_of_form(db, "商品入库"),
                                   {"状态"}, sql_eq(db, "凭证单号", number));
        if (!stock_in_found.ok) return false;
        checkout_found = lock_rows(db, common::LockRank::checkout, common::header_table_of_form(db, "客户结帐"),
                                   {"状态"}, sql_eq(db, "货单编号", number));
        return checkout_found.ok;
    };
    sales_return.recheck = [&] {
        if (was_saved) {
            if (is_posted(stored)) return refuse(return_posted_message);
            if (posting && stored != plan.seen_status) return refuse(document_changed_message);
        }
        if (!posting) return true;
        // A screen opened, or a caller that planned, before this version or
        // without asking: the sale is judged again under its lock.
        if (const std::optional<std::string> till = till_sale_refusal(db, input.销售送货单编号)) return refuse(*till);
        // The plan's lines_fit selects the meanwhile message when the lines fitted at asking time.
        if (const std::optional<std::string> over =
                over_return(db, input.销售送货单编号, lines, input.退货总额, plan.lines_fit))
            return refuse(*over);
        // Goods asked about as waiting on the stock-out have left meanwhile
        // (or the other way round): the answers no longer hold.
        if (pending.pending() != plan.into_pending_stock_out) return refuse(document_changed_message);
        // The specific status messages are checked before the general found checks. Any other
        // stock-in or checkout row already keyed to this return refuses as a changed document.
        if (stock_in_found.first("状态") == "已入库") return refuse("该退货单已入库，不能重复处理！");
        if (stock_in_found.found()) return refuse(document_changed_message);
        if (checkout_found.first("状态") == "已结帐") return refuse("结帐单已结帐，不能修改该结帐单记录！");
        if (checkout_found.found()) return refuse(document_changed_message);
        return true;
    };
    sales_return.put_back = [&] { pending = {}; };
    sales_return.writes = [&] {
        if (!common::save_sales_return(db, header, lines, was_saved, "其他", false)) return false;
        if (!posting) return true;

        // The stock-in number is set only when the goods enter stock. For the pending stock-out,
        // book_returned_goods works on the locked pending stock-out, and stock_in_number reads
        // back whatever number the record holds after booking.
        common::StockInRecord stock_in = common::chain::stock_in_of_return({.return_number = number,
                                                                            .customer = input.客户编号,
                                                                            .warehouse = plan.warehouse,
                                                                            .date = input.退货日期,
                                                                            .clerk = login});
        if (!pending.pending()) stock_in.入库单编号 = reserved.numbers.at("商品入库");
        stock_in.操作员 = login;
        if (!common::returnable::book_returned_goods(db, pending, stock_in, stock_in_lines(lines, plan),
                                                     "销售退货 " + input.客户编号))
            return false;
        stock_in_number = stock_in.入库单编号;

        common::chain::CheckoutOf checkout;
        // The checkout always uses the reserved number, which the numbers step reserves for every
        // posting; sale false marks it as a return checkout.
        checkout.number = reserved.numbers.at("客户结帐");
        checkout.document_number = number;
        checkout.sale = false;
        checkout.party = common::chain::party_of(input);
        checkout.date = input.退货日期;
        checkout.total = input.退货总额;
        if (!common::chain::save_checkout_of(db, checkout, lines)) return false;
        checkout_number = checkout.number;
        // The discount row is written for the return's number from its date, total and receipt
        // discount.
        if (!common::chain::save_discount_row(db, false, number, input.退货日期, input.退货总额, input.优惠金额))
            return false;
        // The return's log names the document first and the customer second.
        return common::writing::log_operation(db, was_saved ? "修改销售退货" : "销售退货", input.客户编号,
                                              "销售退货单编号：" + number);
    };
    const bool ok = run_posting(db, sales_return);
    if (!ok) return posting_refused;

    input.销售退货单编号 = number;
    input.document_saved = true;
    // A posting that found an earlier attempt's draft already stored reports 未处理 and
    // posting_saved.
    input.状态 = only_draft ? "未处理" : header.状态;
    if (!posting || only_draft) {
        common::show_message("销售退货记录保存完毕！");
        return posting_saved;
    }
    // The stock-in and checkout numbers are handed back only after a real posting.
    input.stock_in_number = stock_in_number;
    input.checkout_number = checkout_number;
    // An exchange shows its own closing message, so this one is left out for it.
    if (!input.for_exchange) common::show_message("商品销售退货已处理完毕，并已生成结帐记录！");
    return posting_posted;
}

} // namespace saleslib
