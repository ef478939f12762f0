#include "till/posting/posting.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/chain.h"
#include "common/documents/checkout.h"
#include "common/documents/delivery.h"
#include "common/documents/locked_status.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/sales_order.h"
#include "common/documents/stamp.h"
#include "common/documents/writing.h"
#include "common/error_log.h"
#include "common/held_messages.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "till/checkout/goods_entry.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <vector>

namespace till {

using platform::ui::ListModel;

using namespace common::writing;
using common::SalesDeliveryRecord;
using common::SalesOrderRecord;
using common::StockOutRecord;

namespace {

// The sale grid holds the per-unit adjustment of a line under 折扣; the
// writers store it as the line's 其他.
const char* const sale_discount_column = "折扣";

// The clerk stored with the sale: the clerk box, else the signed-in cashier.
std::string sale_clerk(const SaleScreen& screen) { return screen.营业员.empty() ? screen.操作员 : screen.营业员; }

// The customer and the clerks every document of the sale is stored with.
common::chain::Party sale_party(const SaleScreen& screen) {
    common::chain::Party party;
    party.客户编号 = screen.客户编号;
    party.客户名称 = screen.客户名称;
    party.营业员 = sale_clerk(screen);
    party.业务员 = screen.业务员;
    return party;
}

} // namespace

bool refuse_incomplete_sale(SaleScreen& screen, Database& db) {
    if (screen.单据编号.empty() && screen.editing_existing_sale == 0 && screen.销售商品列表框1.row_count() != 0) {
        // Never kept empty: read at every attempt until the database answers.
        screen.单据编号 = common::next_document_number(db, "客户结帐", false);
        if (screen.单据编号.empty()) {
            common::show_message(database_unreachable_message, common::message_error, true);
            return true;
        }
    }
    if (!screen.单据编号.empty() && screen.销售商品列表框1.row_count() != 0) return false;
    common::show_message("数据不完整！", common::message_error, true);
    return true;
}

bool lock_resumed_checkout(const SaleScreen& screen, Database& db, HeldSaleFound* found) {
    if (found != nullptr) *found = HeldSaleFound::held;
    if (screen.editing_existing_sale == 0) return true;
    // The checkout stands for the whole held sale: every park and pay
    // rewrites it (its time and its lines, under new [ID]s) with the order,
    // delivery and stock-out in one transaction, and the member is its own
    // column.
    const common::LockedDocument held =
        common::lock_stamped_document(db, common::LockRank::checkout, "客户结帐", screen.单据编号);
    if (!held.ok) return false;
    // Said by keep_lost_held_sale_as_new, once the new number is read.
    const auto lost = [&](HeldSaleFound how) {
        if (found != nullptr) *found = how;
        return false;
    };
    if (!held.header.found()) return lost(HeldSaleFound::deleted);
    if (held.header.first("状态") != "待结帐") return lost(HeldSaleFound::paid);
    // A resumed sale without a stamp was never seen as stored: refused as
    // changed, never paid unchecked.
    if (held.stamp != screen.held_sale_stamp) return common::refuse_posting(common::document_changed_message);
    return true;
}

std::string held_sale_lost_message(HeldSaleFound found, const std::string& new_number, bool paying) {
    std::string message = found == HeldSaleFound::paid ? "该挂单已在其他收银台结帐，" : "该挂单已在其他收银台被删除，";
    message += "屏幕上的商品尚未保存";
    if (!new_number.empty()) message += "，已转为新销售单" + new_number;
    return message + (paying ? "，请重新结帐！" : "，请重新挂单！");
}

void keep_lost_held_sale_as_new(SaleScreen& screen, Database& db, HeldSaleFound found, bool paying) {
    if (found == HeldSaleFound::held || screen.editing_existing_sale == 0) return;
    screen.editing_existing_sale = 0;
    screen.held_sale_stamp.clear();
    // A preview only; left empty when it cannot be read, the pay reads it
    // again (refuse_incomplete_sale).
    screen.单据编号 = common::next_document_number(db, "客户结帐", false);
    common::show_message(held_sale_lost_message(found, screen.单据编号, paying));
}

namespace {

// A resumed sale's own documents, found through its held checkout; nothing
// is reserved. Documents deleted elsewhere since the sale was resumed are
// found by their header updates, which must each change one row.
PostingResult resumed_sale_numbers(const SaleScreen& screen, Database& db) {
    PostingResult numbers;
    numbers.stamped_at = common::now_local();
    numbers.checkout_number = screen.单据编号;
    const std::string order_table = common::header_table_of_form(db, "销售订货");
    numbers.delivery_number = common::db_read_field_eq(db, common::header_table_of_form(db, "客户结帐"), "货单编号",
                                                       "客户结帐单编号", numbers.checkout_number);
    numbers.order_number =
        common::db_read_field_eq(db, order_table, "销售订货单编号", "销售送货单编号", numbers.delivery_number);
    numbers.stock_out_number =
        common::db_read_field_eq(db, order_table, "出库单编号", "销售送货单编号", numbers.delivery_number);
    numbers.ok = true;
    return numbers;
}

} // namespace

PostingResult reserve_sale_numbers_apart(const SaleScreen& screen, Database& db,
                                         const std::vector<std::string>& further_forms) {
    if (screen.editing_existing_sale != 0) {
        PostingResult numbers = resumed_sale_numbers(screen, db);
        if (further_forms.empty()) return numbers;
        const common::ReservedNumbers further = common::reserve_numbers_apart(db, further_forms, {});
        if (!further.ok) return {};
        numbers.further_numbers = further.in_order;
        return numbers;
    }
    std::vector<std::string> forms{"销售订货", "销售送货", "商品出库", "客户结帐"};
    forms.insert(forms.end(), further_forms.begin(), further_forms.end());
    const common::ReservedNumbers reserved =
        common::reserve_numbers_apart(db, forms,
                                      {{"销售订货", common::role_group_number(db, "销售订货")},
                                       {"销售送货", common::role_group_number(db, "销售送货")}});
    if (!reserved.ok) return {};
    PostingResult numbers;
    numbers.further_numbers.assign(reserved.in_order.begin() + 4, reserved.in_order.end());
    numbers.stamped_at = common::now_local();
    numbers.order_number = reserved.numbers.at("销售订货");
    numbers.delivery_number = reserved.numbers.at("销售送货");
    numbers.stock_out_number = reserved.numbers.at("商品出库");
    numbers.checkout_number = reserved.numbers.at("客户结帐");
    numbers.order_group_serial = reserved.group_serials.at("销售订货");
    numbers.delivery_group_serial = reserved.group_serials.at("销售送货");
    numbers.ok = true;
    return numbers;
}

void apply_posting_result(SaleScreen& screen, const PostingResult& result) {
    if (!result.ok) return;
    screen.单据编号 = result.checkout_number;
    screen.销售日期框1 = result.stamped_at;
    screen.销售日期 = common::date_text(result.stamped_at);
}

namespace {

// The sale's stock-out as the posting stores it, under `numbers`.
StockOutRecord sale_stock_out(const SaleScreen& screen, const PostingResult& numbers) {
    StockOutRecord stock_out = common::chain::stock_out_of_delivery({.number = numbers.stock_out_number,
                                                                     .delivery_number = numbers.delivery_number,
                                                                     .order_number = numbers.order_number,
                                                                     .customer = screen.客户编号,
                                                                     .warehouse = screen.分仓,
                                                                     .date = numbers.stamped_at});
    // A sale checked against its stock rows when the goods were scanned is
    // checked again under their lock: another till may have sold them since.
    if (allow_negative_stock() == 0)
        stock_out.shortage_message = [warehouse = screen.分仓](const common::StockShortfall& shortfall) {
            return stock_row_shortage_message(warehouse, shortfall.item_number, shortfall.on_hand, shortfall.wanted);
        };
    return stock_out;
}

std::string log_prefix(const SaleScreen& screen) { return screen.editing_existing_sale != 0 ? "修改" : ""; }

} // namespace

bool write_sale_goods_documents(const SaleScreen& screen, Database& db, common::PostingMode mode,
                                const PostingResult& numbers, common::InsertBatch& log, StockOutRecord& stock_out) {
    const bool existing = screen.editing_existing_sale != 0;
    const ListModel& grid = screen.销售商品列表框1;
    const std::string locked = locked_status;
    const std::string delivery_status = mode == common::post_mode ? "已处理" : "待处理";
    stock_out = sale_stock_out(screen, numbers);

    SalesOrderRecord order;
    order.销售订货单编号 = numbers.order_number;
    order.状态 = "未确认";
    order.客户编号 = screen.客户编号;
    order.客户名称 = screen.客户名称;
    order.订货日期 = numbers.stamped_at;
    order.交货日期 = numbers.stamped_at;
    order.营业员 = sale_clerk(screen);
    order.业务员 = screen.业务员;
    order.组码 = common::role_group_number(db, "销售订货");
    order.订货总额 = screen.合计金额;
    order.reserved_group_serial = numbers.order_group_serial;
    order.other_column = sale_discount_column;
    order.posted_status = locked;
    // A new order is inserted linked to the delivery and stock-out that
    // follow, with the statuses their writers store.
    if (!existing)
        order.links =
            SalesOrderRecord::Links{numbers.delivery_number, delivery_status, screen.合计金额,
                                    mode == common::post_mode ? "已出库" : stock_out.状态, numbers.stock_out_number};
    if (!common::save_sales_order(db, order, grid, mode, existing)) return false;
    common::add_operation_log(db, log, screen.客户编号, log_prefix(screen) + "销售订货",
                              "销售订货单编号：" + numbers.order_number);

    SalesDeliveryRecord delivery = common::chain::delivery_from_order(
        numbers.delivery_number, numbers.delivery_group_serial, numbers.order_number, sale_party(screen),
        numbers.stamped_at, numbers.stamped_at, common::role_group_number(db, "销售送货"), screen.合计金额, {});
    delivery.状态 = "待处理";
    delivery.keep_stored_invoice = false;
    delivery.other_column = sale_discount_column;
    delivery.other_per_unit = true;
    delivery.posted_status = locked;
    delivery.link_order = existing;
    if (!common::save_sales_delivery(db, delivery, grid, mode, existing)) return false;
    common::add_operation_log(db, log, screen.客户编号, log_prefix(screen) + "销售送货",
                              "销售送货单编号：" + numbers.delivery_number);

    stock_out.link_order = existing;
    return common::save_stock_out(db, stock_out, grid, mode, existing);
}

bool write_sale_checkout(const SaleScreen& screen, Database& db, common::PostingMode mode, const PostingResult& numbers,
                         common::InsertBatch& log) {
    const bool existing = screen.editing_existing_sale != 0;
    const ListModel& grid = screen.销售商品列表框1;
    common::chain::CheckoutOf checkout;
    checkout.number = numbers.checkout_number;
    checkout.existing = existing;
    checkout.document_number = numbers.delivery_number;
    // The status the delivery writer has stored.
    checkout.document_status = mode == common::post_mode ? locked_status : "待处理";
    checkout.party = sale_party(screen);
    checkout.date = numbers.stamped_at;
    checkout.other_column = sale_discount_column;
    checkout.other_per_unit = true;
    checkout.mode = mode;
    // The member whose points and level the pay moves: a return reverses
    // against this member and nobody else.
    checkout.member = screen.member_selected == 1 ? screen.会员编号 : std::string();
    const common::chain::CheckoutOf::Money money{screen.应收框,
                                                 screen.实收框,
                                                 screen.应付框,
                                                 screen.实付框,
                                                 screen.payment.payment_method,
                                                 screen.payment.receivable_total,
                                                 screen.payment.received_total,
                                                 screen.payment.payable_total,
                                                 screen.payment.paid_total,
                                                 screen.payment.sale_remark};
    checkout.money = &money;
    if (!common::chain::save_checkout_of(db, checkout, grid)) return false;
    common::add_operation_log(db, log, screen.客户编号, log_prefix(screen) + "客户结帐",
                              "客户结帐单编号：" + numbers.checkout_number);
    if (!log.write(db)) return false;

    if (!common::save_member_suspended_sale(db, screen.member_selected != 0, mode != common::save_mode,
                                            numbers.checkout_number, screen.会员编号, screen.会员名称, existing))
        return false;
    return true;
}

namespace {

// The writes of a parking, inside its transaction: the four documents and
// the hang list, every row once under the numbers reserved beforehand.
bool park_sale_documents(const SaleScreen& screen, Database& db, PostingResult& result) {
    // The operation log's rows go in together once the documents are written.
    common::InsertBatch log("list_log");
    StockOutRecord stock_out;
    return write_sale_goods_documents(screen, db, common::save_mode, result, log, stock_out) &&
           write_sale_checkout(screen, db, common::save_mode, result, log);
}

} // namespace

common::CommitLookup sale_stored(const SaleScreen& screen, Database& db, const PostingResult& numbers,
                                 common::PostingMode mode) {
    const std::string table = common::header_table_of_form(db, "客户结帐");
    std::string where = common::sql_eq(db, "客户结帐单编号", numbers.checkout_number);
    // A resumed sale's checkout was there before; paid, it is settled.
    if (mode == common::post_mode) where += " and " + common::sql_eq(db, "状态", "已结帐");
    const common::CommitLookup found = common::stored_where(db, table, where);
    if (found != common::CommitLookup::stored || mode == common::post_mode || screen.editing_existing_sale == 0)
        return found;
    // Parked again: every park rewrites the held checkout, so it no longer
    // reads as resuming saw it.
    const std::string stamp = common::document_stamp(db, "客户结帐", numbers.checkout_number);
    if (stamp.empty()) return db.link_lost() ? common::CommitLookup::unknown : common::CommitLookup::absent;
    return stamp != screen.held_sale_stamp ? common::CommitLookup::stored : common::CommitLookup::absent;
}

bool settle_kept_park(SaleScreen& screen, Database& db) {
    common::KeptNumbers& kept = screen.kept_numbers;
    if (!kept.held() || kept.posting() != park_posting) return true;
    const PostingResult* numbers = kept.numbers<PostingResult>();
    if (numbers == nullptr) {
        kept.forget();
        return true;
    }
    const common::CommitLookup found = sale_stored(screen, db, *numbers, common::save_mode);
    if (found == common::CommitLookup::unknown) {
        common::show_connection_lost();
        return false;
    }
    if (found == common::CommitLookup::stored) {
        // Held as the park stored it: the pay pays that held sale.
        screen.editing_existing_sale = 1;
        screen.单据编号 = numbers->checkout_number;
        screen.held_sale_stamp = common::document_stamp(db, "客户结帐", numbers->checkout_number);
    }
    kept.forget();
    return true;
}

PostingResult park_current_sale(SaleScreen& screen, Database& db) {
    if (refuse_incomplete_sale(screen, db)) return {};

    // The numbers are reserved in a short transaction of their own before
    // the parking's, as the pay's are, so that no till waits on the serial
    // rows while this one writes: a parking that fails leaves them unused.
    PostingResult numbers;
    PostingResult result;
    common::Posting posting;
    posting.what = park_posting;
    // A pay's numbers kept on the screen are looked up as a park's: a
    // checkout stored under them is the sale, paid or held.
    posting.numbers = common::NumbersStep(
        screen.kept_numbers, {}, numbers,
        [&](bool kept) {
            if (!kept) numbers = reserve_sale_numbers_apart(screen, db);
            return numbers.ok;
        },
        [&] { return sale_stored(screen, db, numbers, common::save_mode); });
    posting.stored_earlier = [&] { result = numbers; };
    HeldSaleFound found = HeldSaleFound::held;
    posting.locks = [&] { return lock_resumed_checkout(screen, db, &found); };
    posting.writes = [&] {
        result = numbers;
        return park_sale_documents(screen, db, result);
    };
    posting.put_back = [&] { result = {}; };
    if (!common::run_posting(db, posting)) {
        keep_lost_held_sale_as_new(screen, db, found, false);
        return {};
    }
    apply_posting_result(screen, result);
    return result;
}

PostingResult park_sale(SaleScreen& screen, Database& db) {
    PostingResult result = park_current_sale(screen, db);
    // A sale that failed to park stays on screen so the cashier loses nothing;
    // an empty sale has nothing to lose.
    if (result.ok || screen.销售商品列表框1.row_count() == 0) start_new_sale(screen, db);
    return result;
}

} // namespace till
