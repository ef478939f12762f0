#include "saleslib/documents/exchange_posting.h"

#include "common/data_access.h"
#include "common/documents/chain.h"
#include "common/documents/locked_status.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/returnable.h"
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
#include "saleslib/documents/posting_steps.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace saleslib {

using common::lock_rows;
using common::LockedRows;
using common::LockRank;
using common::post_mode;
using common::Posting;
using common::run_posting;

namespace {

using common::sql_eq;
using platform::text::to_number;
using namespace posting_steps;

constexpr const char* order_form = "销售订货";
constexpr const char* exchanged_status = "已换货";

// The return half: every goods bought back from the sale's delivery, as a
// return processed in the exchange's transaction.
SalesReturnInput return_input(Database& db, const SalesExchangeInput& input, const SalesExchangePlan& plan) {
    SalesReturnInput returned;
    returned.销售退货单编号 = input.销售退货单编号;
    returned.状态 = "未处理";
    returned.客户编号 = input.客户编号;
    returned.客户名称 = input.客户名称;
    returned.电话 = input.电话;
    returned.联系人 = input.联系人;
    returned.业务员 = input.业务员;
    returned.退货日期 = input.退货日期;
    returned.备注 = input.备注;
    returned.销售送货单编号 = plan.sale.delivery_number;
    // The return numbers in the user's group of returns, not of orders.
    returned.组码 = common::role_group_number(db, "销售退货");
    returned.退货总额 = input.原金额;
    returned.优惠金额 = input.原优惠金额;
    returned.for_exchange = true;
    returned.warehouse = plan.warehouse;
    return returned;
}

// The new-sale half: a new order, whatever the earlier one was.
ProductSaleInput sale_input(const SalesExchangeInput& input, const SalesExchangePlan& plan) {
    ProductSaleInput sale;
    sale.销售订货单编号 = input.新订货单编号;
    sale.状态 = "未确认";
    static_cast<common::SalesOrderHeader&>(sale) = input;
    sale.优惠金额 = input.优惠金额;
    sale.document_saved = false;
    sale.for_exchange = true;
    // The exchange's warehouse starts the stock-out; none chosen, the sale
    // asks for its own.
    sale.start_warehouse = plan.warehouse;
    return sale;
}

// Why the sale's bill cannot be withdrawn because of one of the checkouts
// it or its returns bill (a row of 客户结帐单编号, 货单编号, 状态, 实付帐款):
// the sale's own has taken money or is settled, or a return's refund was
// paid out or settled. nullopt when the checkout may go.
std::optional<std::string> checkout_withdrawal_refusal(Database& db, const std::string& checkout_table,
                                                       const std::string& delivery_number,
                                                       const std::map<std::string, std::string>& row) {
    const std::string of_checkout = sql_eq(db, "客户结帐单编号", row.at("客户结帐单编号"));
    if (row.at("货单编号") == delivery_number) {
        if (row.at("状态") == "已结帐" || common::db_exists(db, checkout_table + "_sk", of_checkout))
            return std::string(exchange_sale_paid_message);
    } else if (row.at("状态") == "已结帐" || platform::text::above_zero(std::abs(to_number(row.at("实付帐款")))) ||
               common::db_exists(db, checkout_table + "_tk", of_checkout + " and [付款金额]<>0")) {
        return exchange_refund_paid_message(row.at("货单编号"));
    }
    return std::nullopt;
}

// Goods that never left are not taken back, so the earlier sale must stop
// billing them and stop waiting to ship them: its pending stock-out and its
// open checkout (with its money rows and the receipt discount) go, and the
// order no longer points at them. The returns of the sale (`returns`,
// locked before the stock-out) leaned on that bill: they go with their
// refunds, so the customer is never refunded for a bill that is gone. Runs
// under the order's lock; a stock-out that left meanwhile, a checkout with
// money taken, a refund paid out or goods a return booked into stock refuse.
bool withdraw_unsent_sale(Database& db, const ExchangeSale& sale, const common::chain::ReturnsOf& returns) {
    if (sale.delivery_number.empty()) return true;
    if (!returns.stock_ins.empty()) return refuse(exchange_returned_into_stock_message);
    const LockedRows stock_out = lock_rows(db, LockRank::stock_out, common::header_table_of_form(db, "商品出库"),
                                           {"出库单编号", "状态"}, sql_eq(db, "凭证单号", sale.delivery_number));
    if (!stock_out.ok) return false;
    std::vector<std::string> stock_outs;
    for (const auto& row : stock_out.rows) {
        if (row.at("状态") == "已出库") return refuse(document_changed_message);
        stock_outs.push_back(row.at("出库单编号"));
    }

    const std::string checkout_table = common::header_table_of_form(db, "客户结帐");
    std::vector<std::string> billed{sale.delivery_number};
    billed.insert(billed.end(), returns.numbers.begin(), returns.numbers.end());
    const LockedRows checkout =
        lock_rows(db, LockRank::checkout, checkout_table, {"客户结帐单编号", "货单编号", "状态", "实付帐款"},
                  common::sql_in(db, "货单编号", billed));
    if (!checkout.ok) return false;
    std::vector<std::string> checkouts;
    for (const auto& row : checkout.rows) {
        if (const std::optional<std::string> refusal =
                checkout_withdrawal_refusal(db, checkout_table, sale.delivery_number, row))
            return refuse(*refusal);
        checkouts.push_back(row.at("客户结帐单编号"));
    }

    // The delivery stays as the record of what was sold, marked 已换货: it
    // bills nothing now, so no later return refunds any of it, and it is
    // never posted again.
    return common::chain::remove_stock_outs(db, stock_outs, sale.order_number) &&
           common::chain::remove_checkouts(db, checkouts, sale.order_number) &&
           common::chain::remove_returns(db, returns.numbers) &&
           common::chain::remove_discount_row(db, true, sale.delivery_number) &&
           common::set_document_status(db, "销售送货", sale.delivery_number, exchanged_status);
}

// Where the goods of the sale's delivery stand: the [状态] of the delivery's
// own stock-out (`own`, nullopt when it has none); without one, the order's
// [出库状态] when the order's link names this delivery, else "" (never
// taken out).
std::string sale_stock_out_status(const std::optional<std::string>& own, const std::string& delivery_number,
                                  const std::string& linked_delivery, const std::string& order_stock_out) {
    if (own) return *own;
    return linked_delivery == delivery_number ? order_stock_out : std::string();
}

} // namespace

ExchangeSale find_exchange_sale(Database& db, const std::string& checkout_number) {
    ExchangeSale sale;
    sale.checkout_number = checkout_number;
    if (checkout_number.empty()) return sale;
    sale.delivery_number = common::db_read_field_eq(db, common::header_table_of_form(db, "客户结帐"), "货单编号",
                                                    "客户结帐单编号", checkout_number);
    if (sale.delivery_number.empty()) return sale;
    // The sale is the checkout's delivery, and its order the one that
    // delivery names: the order's own link names its latest delivery only.
    // A delivery that names no order is found through that link.
    const std::string order_of_delivery = common::db_read_field_eq(
        db, common::header_table_of_form(db, "销售送货"), "销售订货单编号", "销售送货单编号", sale.delivery_number);
    platform::db::RecordSet order =
        db.query("select [ID],[销售订货单编号],[状态],[出库状态],[销售送货单编号] from " +
                 common::sql_table(common::header_table_of_form(db, order_form)) + " where " +
                 (order_of_delivery.empty() ? sql_eq(db, "销售送货单编号", sale.delivery_number)
                                            : sql_eq(db, "销售订货单编号", order_of_delivery)) +
                 " order by [ID]");
    if (!order.is_open() || !order.first()) return sale;
    sale.order_id = platform::text::to_integer(order.text("ID"));
    sale.order_number = order.text("销售订货单编号");
    sale.order_status = order.text("状态");
    sale.deliveries = order_delivery_count(db, sale.order_number);
    const std::string out_table = common::header_table_of_form(db, "商品出库");
    const std::string of_delivery = sql_eq(db, "凭证单号", sale.delivery_number);
    sale.stock_out_status = sale_stock_out_status(
        common::db_exists(db, out_table, of_delivery)
            ? std::optional(common::db_read_field_where(db, out_table, "状态", of_delivery + " order by [ID]"))
            : std::nullopt,
        sale.delivery_number, order.text("销售送货单编号"), order.text("出库状态"));
    return sale;
}

std::optional<std::string> withdrawal_refusal(Database& db, const std::string& delivery_number) {
    if (delivery_number.empty()) return std::nullopt;
    // The returns of the sale, posted or draft, as the withdrawal takes them.
    std::vector<std::string> returns;
    platform::db::RecordSet found =
        db.query("select [销售退货单编号] from " + common::sql_table(common::header_table_of_form(db, "销售退货")) +
                 " where " + sql_eq(db, "销售送货单编号", delivery_number) + " order by [ID]");
    for (bool more = found.is_open() && found.first(); more; more = found.next())
        returns.push_back(found.text("销售退货单编号"));
    if (!returns.empty() &&
        common::db_exists(db, common::header_table_of_form(db, "商品入库"), common::sql_in(db, "凭证单号", returns)))
        return std::string(exchange_returned_into_stock_message);
    const std::string checkout_table = common::header_table_of_form(db, "客户结帐");
    std::vector<std::string> billed{delivery_number};
    billed.insert(billed.end(), returns.begin(), returns.end());
    platform::db::RecordSet checkouts =
        db.query("select [客户结帐单编号],[货单编号],[状态],[实付帐款] from " + common::sql_table(checkout_table) +
                 " where " + common::sql_in(db, "货单编号", billed) + " order by [ID]");
    for (bool more = checkouts.is_open() && checkouts.first(); more; more = checkouts.next()) {
        std::map<std::string, std::string> row;
        for (const char* column : {"客户结帐单编号", "货单编号", "状态", "实付帐款"})
            row[column] = checkouts.text(column);
        if (std::optional<std::string> refusal = checkout_withdrawal_refusal(db, checkout_table, delivery_number, row))
            return refusal;
    }
    return std::nullopt;
}

std::optional<std::string> exchange_status_refusal(const std::string& order_status, int deliveries) {
    if (order_status == exchanged_status && deliveries > 1) return std::string(exchange_part_refusal);
    if (order_status == "未处理" || order_status == "未确认" || order_status == exchanged_status)
        return "该销售单" + order_status + "，不能进行换货处理！";
    return std::nullopt;
}

int order_delivery_count(Database& db, const std::string& order_number) {
    if (order_number.empty()) return 0;
    return static_cast<int>(platform::text::to_integer(common::db_read_field_sql(
        db,
        "select count(*) as [n] from " + common::sql_table(common::header_table_of_form(db, "销售送货")) + " where " +
            sql_eq(db, "销售订货单编号", order_number),
        "n")));
}

double exchange_difference(double new_total, double bought_total, double earlier_discount, double new_discount) {
    return platform::text::round_half_away(new_total - (bought_total - earlier_discount) - new_discount, 2);
}

double stored_exchange_difference(bool withdrawn, double new_total, double bought_total, double earlier_discount,
                                  double new_discount) {
    if (withdrawn) return exchange_difference(new_total, 0, 0, new_discount);
    return exchange_difference(new_total, bought_total, earlier_discount, new_discount);
}

SalesExchangePlan plan_sales_exchange(Database& db, const SalesExchangeInput& input, const ListModel& bought,
                                      const ListModel& new_goods) {
    SalesExchangePlan plan;
    plan.asked = true;
    if (input.客户编号.empty() || input.销售订货单编号.empty() || new_goods.row_count() == 0) {
        plan.refusal = exchange_incomplete_message;
        return plan;
    }
    plan.sale = find_exchange_sale(db, input.销售订货单编号);
    if (std::optional<std::string> till = till_sale_refusal(db, plan.sale.delivery_number)) {
        plan.refusal = std::move(till);
        return plan;
    }
    if (plan.sale.order_number.empty()) {
        plan.refusal = exchange_incomplete_message;
        return plan;
    }
    // Judged from the stored order, whatever the window shows.
    if (std::optional<std::string> refusal = exchange_status_refusal(plan.sale.order_status, plan.sale.deliveries)) {
        plan.refusal = std::move(refusal);
        return plan;
    }
    // The new goods' lines are checked before anything is asked.
    if (std::optional<std::string> problem = line_input_problem(db, new_goods, "销售订货")) {
        plan.refusal = std::move(problem);
        return plan;
    }
    // Whether goods that never left come back is asked before anything
    // else: the warehouse is chosen knowing it.
    // Answered in the window about goods that had not left: they have left
    // since, and the figures shown no longer hold.
    if (input.take_back_unsent && plan.sale.stock_out_status == "已出库") {
        plan.refusal = document_changed_message;
        return plan;
    }
    plan.returns_goods = plan.sale.stock_out_status == "已出库" ||
                         (input.take_back_unsent ? *input.take_back_unsent
                                                 : common::confirm_ok_cancel(&db, exchange_no_stock_out_question));
    // A sale that cannot be withdrawn is refused now, before the warehouse
    // and the lines are asked and any number is reserved; the posting
    // judges it again under its locks.
    if (!plan.returns_goods) {
        if (std::optional<std::string> refusal = withdrawal_refusal(db, plan.sale.delivery_number)) {
            plan.refusal = std::move(refusal);
            return plan;
        }
    }
    common::split_picker_reply(
        platform::ui::prompter().pick("选择分仓", {platform::db::publish_connection(db), "商品", ""}), &plan.warehouse);
    if (plan.returns_goods) {
        const SalesReturnInput returned = return_input(db, input, plan);
        if (std::optional<std::string> refusal = sales_return_refusal(db, returned, bought, post_mode)) {
            plan.refusal = std::move(refusal);
            return plan;
        }
        plan.return_plan = plan_sales_return(db, returned, bought, post_mode);
        if (!plan.return_plan.ready) {
            plan.refusal = std::string();  // the return said why
            return plan;
        }
    }
    plan.sale_plan = plan_product_sale(db, sale_input(input, plan), new_goods, post_mode);
    if (plan.sale_plan.refusal) plan.refusal = plan.sale_plan.refusal;
    return plan;
}

PostingResult post_sales_exchange(Database& db, SalesExchangeInput& input, const ListModel& bought,
                                  const ListModel& new_goods, common::PlanStep<SalesExchangePlan> planned) {
    Posting exchange;
    exchange.what = "销售换货";
    planned.ask_in(exchange, [&] { return std::optional(plan_sales_exchange(db, input, bought, new_goods)); });
    const SalesExchangePlan& plan = *planned;
    SalesReturnInput returned;
    ProductSaleInput sale;
    std::vector<std::string> goods;
    for (const ListModel* lines : {&bought, &new_goods})
        for (int row = 0; row < lines->row_count(); ++row) goods.push_back(lines->cell(row, "商品编号"));

    const std::string order_table = common::header_table_of_form(db, order_form);
    LockedRows order, stock_out;
    common::chain::ReturnsOf returns;
    // Every number of both halves is reserved apart, before the exchange's
    // transaction: the serial rows are never held for the length of it.
    // The numbers of both halves, as a window keeps them while the outcome
    // is unknown.
    struct Halves {
        std::optional<common::ReservedNumbers> returned, sale;
    } numbers;
    common::KeptNumbers no_screen;
    exchange.numbers = common::NumbersStep(
        input.kept != nullptr ? *input.kept : no_screen, {}, numbers,
        [&](bool kept) {
            if (!plan.asked) return false;
            if (plan.refusal) {
                if (!plan.refusal->empty()) common::show_message(*plan.refusal);
                return false;
            }
            returned = return_input(db, input, plan);
            sale = sale_input(input, plan);
            // Numbers kept for another shape of exchange are not reused.
            if (kept && numbers.returned.has_value() != plan.returns_goods) kept = false;
            if (plan.returns_goods) {
                returned.reserved = kept ? *numbers.returned
                                         : reserve_sales_return_numbers(db, returned, post_mode,
                                                                        !plan.return_plan.into_pending_stock_out);
                if (!returned.reserved->ok) return false;
            }
            sale.reserved =
                reserve_product_sale_numbers(db, sale, plan.sale_plan, kept && numbers.sale ? &*numbers.sale : nullptr);
            numbers = {returned.reserved, sale.reserved};
            return sale.reserved->ok;
        },
        // The new sale's checkout, written whenever the exchange is.
        [&] {
            return numbers.sale ? common::stored_reserved(db, *numbers.sale, "客户结帐")
                                : common::CommitLookup::unknown;
        });
    bool stored_earlier = false;
    exchange.stored_earlier = [&] { stored_earlier = true; };
    // Each half marks its input stored once its writes are done; a try the
    // server ended as a deadlock victim stored nothing, so the next one
    // starts from the halves as they were before the first.
    exchange.keep_for_retry(returned);
    exchange.keep_for_retry(sale);
    exchange.locks = [&] {
        // The earlier order first: a second clerk exchanging the same sale
        // waits here and then finds it exchanged.
        order = lock_rows(db, LockRank::subject, order_table, {"状态", "出库状态", "销售送货单编号"},
                          sql_eq(db, "销售订货单编号", plan.sale.order_number));
        if (!order.ok) return false;
        if (!order.found()) return refuse(common::writing::document_gone_message);
        // The sale as the clerk picked it: posted again by another clerk
        // meanwhile, its lines on screen are no longer what was sold.
        if (!still_as_seen(db, "销售送货", plan.sale.delivery_number, input.seen_stamp)) return false;
        // Then the sale's delivery, which every return of it locks: what is
        // left to return is read after the others committed.
        if (!common::returnable::lock_delivery(db, plan.sale.delivery_number)) {
            common::report_posting_failure(db, "无法锁定销售送货单：" + plan.sale.delivery_number);
            return false;
        }
        // A sale withdrawn takes its returns with it: they rank with the
        // delivery.
        if (!plan.returns_goods) {
            returns = common::chain::lock_returns_of(db, {plan.sale.delivery_number});
            if (!returns.ok) return false;
        }
        // Then its stock-out: whether its goods left is judged under the
        // lock; goods still waiting on it come off its lines, locked here
        // before any stock row.
        stock_out = lock_rows(db, LockRank::stock_out, common::header_table_of_form(db, "商品出库"), {"状态"},
                              sql_eq(db, "凭证单号", plan.sale.delivery_number));
        if (!stock_out.ok) return false;
        return !plan.returns_goods || common::returnable::lock_pending_stock_out(db, plan.sale.delivery_number).ok;
    };
    exchange.recheck = [&] {
        // Judged again under the delivery's lock, whatever the plan saw.
        if (const std::optional<std::string> till = till_sale_refusal(db, plan.sale.delivery_number))
            return refuse(*till);
        if (const std::optional<std::string> refusal =
                exchange_status_refusal(order.first("状态"), plan.sale.deliveries))
            return refuse(*refusal);
        const std::string stock_out_status =
            sale_stock_out_status(stock_out.found() ? std::optional(stock_out.first("状态")) : std::nullopt,
                                  plan.sale.delivery_number, order.first("销售送货单编号"), order.first("出库状态"));
        if (order.first("状态") != plan.sale.order_status || stock_out_status != plan.sale.stock_out_status)
            return refuse(document_changed_message);
        return true;
    };
    exchange.writes = [&] {
        // A sale whose goods never left takes back its stock-out and checkout
        // (locking them in their rank) before the stock rows are locked.
        if (!plan.returns_goods && !withdraw_unsent_sale(db, plan.sale, returns)) return false;
        // The stock rows of both halves in one stable order, before either
        // half moves them.
        if (!common::lock_goods_stock_rows(db, goods)) {
            common::report_posting_failure(db, "无法锁定库存");
            return false;
        }
        if (plan.returns_goods &&
            save_sales_return_document(db, returned, bought, post_mode, plan.return_plan) != posting_posted)
            return false;
        if (post_product_sale(db, sale, new_goods, post_mode, plan.sale_plan) != posting_posted) return false;
        return common::set_document_status(db, order_form, plan.sale.order_number, exchanged_status);
    };
    const bool ok = run_posting(db, exchange);
    if (!ok) return posting_refused;

    if (stored_earlier) {
        // Found stored by an earlier attempt: its numbers tell what it stored.
        input.销售退货单编号 =
            numbers.returned ? common::reserved_or(*numbers.returned, "销售退货", {}) : std::string();
        input.新订货单编号 = common::reserved_or(*numbers.sale, "销售订货", {});
        input.delivery_number = common::reserved_or(*numbers.sale, "销售送货", {});
        return posting_posted;
    }
    input.销售退货单编号 = plan.returns_goods ? returned.销售退货单编号 : std::string();
    input.新订货单编号 = sale.销售订货单编号;
    input.分仓 = plan.warehouse;
    input.delivery_number = sale.delivery_number;
    return posting_posted;
}

} // namespace saleslib
