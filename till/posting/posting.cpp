#include "till/posting/posting.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "till/checkout/sale_screen.h"
#include "till/posting/checkout.h"
#include "till/posting/delivery.h"
#include "till/posting/locks.h"

namespace till {

using namespace posting;

namespace {

using platform::ui::ListModel;

const char* const storage_problem = "系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。";

// While the chain runs, the sale grid's per-unit discount column is titled
// 其他: the writers (shared with windows whose grids use that title) read it
// under that name. The title goes back whatever the outcome.
class DiscountTitledOther {
public:
    explicit DiscountTitledOther(ListModel& grid) : grid_(grid), column_(grid.column_index("折扣")) {
        if (column_ >= 0) grid_.set_column_title(column_, "其他");
    }
    ~DiscountTitledOther() {
        if (column_ >= 0) grid_.set_column_title(column_, "折扣");
    }
    DiscountTitledOther(const DiscountTitledOther&) = delete;
    DiscountTitledOther& operator=(const DiscountTitledOther&) = delete;

private:
    ListModel& grid_;
    int column_;
};

// The clerk stored with the sale: the clerk box, else the signed-in cashier.
std::string sale_clerk(const SaleScreen& screen) {
    return screen.营业员.empty() ? screen.操作员 : screen.营业员;
}

// Writes the four documents, the hang list and (when posting) the locks;
// stops at the first failed write.
bool write_sale_chain(SaleScreen& screen, Database& db, int mode, PostingResult& numbers) {
    const bool existing = screen.editing_existing_sale != 0;
    ListModel& grid = screen.销售商品列表框1;
    numbers.checkout_number = screen.单据编号;

    if (existing) {
        const std::string order_table = common::header_table_of_form(db, "销售订货");
        numbers.delivery_number = common::db_read_field_eq(db, common::header_table_of_form(db, "客户结帐"), "货单编号",
                                                           "客户结帐单编号", numbers.checkout_number);
        numbers.order_number =
            common::db_read_field_eq(db, order_table, "销售订货单编号", "销售送货单编号", numbers.delivery_number);
        numbers.stock_out_number =
            common::db_read_field_eq(db, order_table, "出库单编号", "销售送货单编号", numbers.delivery_number);
    }

    const std::string log_prefix = existing ? "修改" : "";

    SalesOrderRecord order;
    order.销售订货单编号 = numbers.order_number;
    order.状态 = "未确认";
    order.客户编号 = screen.客户编号;
    order.客户名称 = screen.客户名称;
    order.订货日期 = screen.销售日期框1;
    order.交货日期 = screen.销售日期框1;
    order.营业员 = sale_clerk(screen);
    order.业务员 = screen.业务员;
    order.组码 = common::role_group_number(db, "销售订货");
    order.订货总额 = screen.合计金额;
    if (!save_sales_order(db, order, grid, mode, existing)) return false;
    numbers.order_number = order.销售订货单编号;
    if (!log_operation(db, screen.客户编号, log_prefix + "销售订货", "销售订货单编号：" + numbers.order_number))
        return false;

    SalesDeliveryRecord delivery;
    delivery.销售送货单编号 = numbers.delivery_number;
    delivery.销售订货单编号 = numbers.order_number;
    delivery.状态 = "待处理";
    delivery.客户编号 = screen.客户编号;
    delivery.客户名称 = screen.客户名称;
    delivery.订货日期 = screen.销售日期框1;
    delivery.送货日期 = screen.销售日期框1;
    delivery.营业员 = sale_clerk(screen);
    delivery.业务员 = screen.业务员;
    delivery.组码 = common::role_group_number(db, "销售送货");
    delivery.送货总额 = screen.合计金额;
    if (!save_sales_delivery(db, delivery, grid, mode, existing)) return false;
    numbers.delivery_number = delivery.销售送货单编号;
    if (!log_operation(db, screen.客户编号, log_prefix + "销售送货", "销售送货单编号：" + numbers.delivery_number))
        return false;

    StockOutRecord stock_out;
    stock_out.出库单编号 = numbers.stock_out_number;
    stock_out.状态 = "待出库";
    stock_out.分仓 = screen.分仓;
    stock_out.出库日期 = screen.销售日期框1;
    stock_out.出库类型 = "销售出库";
    stock_out.出库对象 = screen.客户编号;
    stock_out.凭证单号 = numbers.delivery_number;
    if (!save_stock_out(db, stock_out, grid, mode, existing)) return false;
    numbers.stock_out_number = stock_out.出库单编号;

    CustomerCheckoutRecord checkout;
    checkout.客户结帐单编号 = numbers.checkout_number;
    checkout.货单编号 = numbers.delivery_number;
    // The status the delivery writer has just stored.
    checkout.货单状态 = common::db_read_field_eq(db, common::header_table_of_form(db, "销售送货"), "状态",
                                                 "销售送货单编号", numbers.delivery_number);
    checkout.客户编号 = screen.客户编号;
    checkout.客户名称 = screen.客户名称;
    checkout.结帐方式 = screen.payment.payment_method;
    checkout.结帐类型 = "销售商品";
    checkout.状态 = "待结帐";
    checkout.结帐日期 = screen.销售日期框1;
    checkout.业务员 = screen.业务员;
    checkout.应收帐款 = screen.payment.receivable_total;
    checkout.实收帐款 = screen.payment.received_total;
    checkout.应付帐款 = screen.payment.payable_total;
    checkout.实付帐款 = screen.payment.paid_total;
    checkout.备注 = screen.payment.sale_remark;
    checkout.营业员 = sale_clerk(screen);
    const CheckoutGrids grids{grid, screen.应收框, screen.实收框, screen.应付框, screen.实付框};
    if (!save_customer_checkout(db, checkout, grids, mode, existing)) return false;
    numbers.checkout_number = checkout.客户结帐单编号;
    if (!log_operation(db, screen.客户编号, log_prefix + "客户结帐", "客户结帐单编号：" + numbers.checkout_number))
        return false;

    if (!save_member_suspended_sale(db, screen.member_selected != 0, mode != park_mode, numbers.checkout_number,
                                    screen.会员编号, screen.会员名称, existing))
        return false;
    if (mode != park_mode && !lock_sales_documents(db, numbers.checkout_number, mode, false)) return false;
    return true;
}

} // namespace

PostingResult post_current_sale(SaleScreen& screen, Database& db, int mode) {
    ListModel& grid = screen.销售商品列表框1;
    if (screen.单据编号.empty() || grid.row_count() == 0) {
        common::show_message("数据不完整！", common::message_error, true);
        return {};
    }

    const DiscountTitledOther titled(grid);
    platform::db::Transaction transaction(db);
    if (!transaction.active()) {
        report_posting_failure(db, "销售过帐无法开始事务");
        return {};
    }

    PostingResult result;
    if (!write_sale_chain(screen, db, mode, result)) return {};
    if (!transaction.commit()) {
        report_posting_failure(db, "销售过帐无法提交事务");
        return {};
    }
    result.ok = true;
    screen.单据编号 = result.checkout_number;
    return result;
}

PostingResult park_sale(SaleScreen& screen, Database& db) {
    PostingResult result = post_current_sale(screen, db, park_mode);
    // A sale that failed to park stays on screen so the cashier loses nothing;
    // an empty sale has nothing to lose.
    if (result.ok || screen.销售商品列表框1.row_count() == 0) start_new_sale(screen, db);
    return result;
}

// ---- the sales order ---------------------------------------------------------------

bool save_sales_order(Database& db, SalesOrderRecord& order, const ListModel& sale_grid, int mode, bool existing) {
    const std::string status = mode == post_mode ? "已确认" : order.状态;
    const std::string header_table = common::header_table_of_form(db, "销售订货");
    const std::string line_table = common::line_table_of_form(db, "销售订货");
    std::string group_serial = common::read_group_serial(db, "销售订货", order.组码);
    const std::string order_date = common::sql_date_text(order.订货日期);
    const std::string delivery_date = common::sql_date_text(order.交货日期);
    const std::string total = stored_number(platform::text::to_number(order.订货总额), 2);

    if (!existing) {
        order.销售订货单编号 = reserve_number(db, "销售订货");
        if (order.销售订货单编号.empty()) return false;
        const std::optional<std::string> advanced = advance_group_serial(db, "销售订货", order.组码);
        if (!advanced) return false;
        group_serial = *advanced;
        if (!common::db_insert(db, header_table,
                               common::sql_values(db, header_table,
                                                  {{"销售订货单编号", order.销售订货单编号},
                                                   {"状态", status},
                                                   {"客户编号", order.客户编号},
                                                   {"客户名称", order.客户名称},
                                                   {"订货日期", order_date},
                                                   {"交货日期", delivery_date},
                                                   {"营业员", order.营业员},
                                                   {"业务员", order.业务员},
                                                   {"电话", order.电话},
                                                   {"联系人", order.联系人},
                                                   {"送货地址", order.送货地址},
                                                   {"传真", order.传真},
                                                   {"条款", order.条款},
                                                   {"分组流水号", group_serial},
                                                   {"配套资料", order.配套资料},
                                                   {"订货总额", total},
                                                   {"利润审核", "未审核"},
                                                   {"组码", order.组码}})))
            return false;
    } else if (!common::db_update(db, header_table,
                                  common::sql_assign(db, header_table,
                                                     {{"状态", status},
                                                      {"客户编号", order.客户编号},
                                                      {"客户名称", order.客户名称},
                                                      {"订货日期", order_date},
                                                      {"交货日期", delivery_date},
                                                      {"营业员", order.营业员},
                                                      {"业务员", order.业务员},
                                                      {"电话", order.电话},
                                                      {"联系人", order.联系人},
                                                      {"送货地址", order.送货地址},
                                                      {"传真", order.传真},
                                                      {"条款", order.条款},
                                                      {"分组流水号", group_serial},
                                                      {"配套资料", order.配套资料},
                                                      {"订货总额", total},
                                                      {"利润审核", "未审核"},
                                                      {"组码", order.组码}}),
                                  common::sql_eq(db, "销售订货单编号", order.销售订货单编号))) {
        return false;
    }

    if (!delete_rows(db, line_table, common::sql_eq(db, "销售订货单编号", order.销售订货单编号))) return false;
    for (int row = 0; row < sale_grid.row_count(); ++row) {
        const auto text = [&](const char* title) { return sale_grid.cell(row, title); };
        if (!common::db_insert(db, line_table,
                               common::sql_values(db, line_table,
                                                  {{"商品编号", text("商品编号")},
                                                   {"商品名称", text("商品名称")},
                                                   {"包装规格", text("包装规格")},
                                                   {"数量", quantity_cell(sale_grid, row, "数量")},
                                                   {"单位", text("单位")},
                                                   {"单价", price_cell(sale_grid, row, "单价")},
                                                   {"其他", line_other_amount(sale_grid, row)},
                                                   {"金额", money_cell(sale_grid, row, "金额")},
                                                   {"规格编号", text("规格编号")},
                                                   {"销售订货单编号", order.销售订货单编号},
                                                   {"条形码", text("条形码")},
                                                   {"备注", text("备注")},
                                                   {"产品批号", text("产品批号")},
                                                   {"生产日期", text("生产日期")},
                                                   {"有效期至", text("有效期至")}})))
            return false;
    }
    return true;
}

// ---- shared helpers ------------------------------------------------------------------

namespace posting {

std::string stored_number(double value, int decimals) {
    return platform::text::number_text(platform::text::round_half_away(value, decimals));
}

std::string money_cell(const ListModel& grid, int row, const std::string& title) {
    return stored_number(platform::text::to_number(grid.cell(row, title)), 2);
}

std::string price_cell(const ListModel& grid, int row, const std::string& title) {
    return stored_number(platform::text::to_number(grid.cell(row, title)), 3);
}

std::string quantity_cell(const ListModel& grid, int row, const std::string& title) {
    return stored_number(platform::text::to_number(grid.cell(row, title)), 5);
}

std::string line_other_amount(const ListModel& grid, int row) {
    return stored_number(platform::text::to_number(grid.cell(row, "其他")) *
                             platform::text::to_number(grid.cell(row, "数量")),
                         2);
}

bool delete_rows(Database& db, const std::string& table, const std::string& where_clause) {
    if (common::db_delete(db, table, where_clause)) return true;
    // db_delete has logged it; the cashier must learn that nothing was stored.
    show_storage_failure(db);
    return false;
}

void show_storage_failure(Database& db) { common::show_error_dialog(storage_problem, common::last_statement(), &db); }

void report_posting_failure(Database& db, const std::string& what) {
    const std::string reason = db.last_error();
    common::log_error(reason.empty() ? what : what + "：" + reason);
    show_storage_failure(db);
}

std::string reserve_number(Database& db, const std::string& form_name) {
    const common::NumberReservation reservation = common::reserve_document_number_once(db, form_name);
    if (reservation.number && !reservation.number->empty()) return *reservation.number;
    // A serial whose update failed has been reported where it failed; one
    // that could not be read or locked has not.
    if (!reservation.reported) report_posting_failure(db, "无法取得" + form_name + "单据编号");
    return {};
}

std::optional<std::string> advance_group_serial(Database& db, const std::string& form_name, const std::string& group) {
    // A failed advance has been reported by the update itself.
    if (!common::next_group_serial(db, form_name, group)) return std::nullopt;
    return common::read_group_serial(db, form_name, group);
}

bool log_operation(Database& db, const std::string& business_object, const std::string& business_item,
                   const std::string& content) {
    // A failed insert has been reported by the insert itself.
    return common::write_operation_log(db, business_object, business_item, content);
}

} // namespace posting

} // namespace till
