#include "saleslib/documents/ui/sales_exchange_window.h"

#include "common/data_access.h"
#include "common/documents/returnable.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/report_print.h"
#include "common/ui/print_query_window.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/line_panel.h"
#include "saleslib/core/ui/document_steps.h"
#include "saleslib/core/ui/header_controls.h"
#include "saleslib/documents/exchange_posting.h"
#include "saleslib/documents/ui/exchange_record.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace saleslib {

namespace {

constexpr const char* bought_name = "原货框";

using platform::text::number_text;
using platform::text::to_number;

SalesExchangeWindow& exchange(DocumentWindow& window) { return static_cast<SalesExchangeWindow&>(window); }

platform::ui::ListView* bought_of(DocumentWindow& window) {
    return window.findChild<platform::ui::ListView*>(QString::fromUtf8(bought_name));
}

// On the order window's layout: the sale's number box holds the checkout
// taken, the customer comes with the sale, the new order's preview number is
// kept hidden, and the totals, the discounts and the difference are shown.
DocumentDescription exchange_description() {
    using enum ControlKind;
    DocumentDescription d;
    d.form = sales_order_form;
    d.caption = "销售换货";
    d.number_box = "编辑框10";
    d.customer_box = "客户编号";
    d.status_box = "状态";
    d.total_box = "订货总额";
    d.receipt_discount_box = "编辑框3";
    d.pages = {" 换货明细  ", " 订单条款 ", " 订单备注 ", " 报价记录"};
    d.controls = order_header_controls({
        .number = {.name = "销售订货单编号",
                   .label = "销售单编号*",
                   .binding = 401001,
                   .column = "销售订货单编号",
                   .read_only = true},
        .customer_name = {.name = "客户名称", .read_only = true},
        .status =
            {.name = "状态", .kind = list, .label = "状态", .binding = 501001, .column = "状态", .items = {"已确认"}},
        .total = {.name = "订货总额", .label = "总额", .read_only = true},
    });
    std::ranges::copy(order_kept_and_page_controls(), std::back_inserter(d.controls));
    d.header_columns = header_controls(common::sales_order_header_columns());
    for (const ControlSpec& own : std::initializer_list<ControlSpec>{
             {.name = "原金额", .label = "原金额", .read_only = true},
             {.name = "编辑框3", .label = "优惠金额"},
             {.name = "补差额", .label = "差额", .read_only = true},
             {.name = "编辑框9", .area = hidden_area},   // the sale's discount
             {.name = "编辑框10", .area = hidden_area},  // the new order's number
             {.name = "编辑框11", .area = hidden_area},  // the return's number
             {.name = "编辑框6", .area = hidden_area},   // the warehouse the goods come back to
         })
        d.controls.push_back(own);
    d.grid_tag = "list_xsdh_grd";
    d.grid_columns = sales_line_columns();
    d.hidden_grid_columns = sales_line_hidden_columns();
    d.panel = LinePanelKind::exchange;
    d.buttons = order_lookup_buttons();
    for (ButtonSpec& own : std::vector<ButtonSpec>{
             {"处理", "处理", [](DocumentWindow& w) { exchange(w).post_sales_exchange_on_screen(); }},
             {"超级按钮6", "调销售单", [](DocumentWindow& w) { exchange(w).take_sale_for_exchange(); }},
             {"超级按钮1", "打印单据", [](DocumentWindow& w) { exchange(w).print_exchange_form(); }},
             {"按钮10", "打印列表", [](DocumentWindow& w) { exchange(w).print_exchange_list(); }},
         })
        d.buttons.push_back(std::move(own));
    std::ranges::copy(order_closing_buttons(), std::back_inserter(d.buttons));
    d.enter_handlers = order_lookup_enter_handlers();
    d.enter_handlers.push_back({"编辑框3", [](DocumentWindow& w) { exchange(w).recompute_difference(); }});
    d.emptied_on_reset = order_customer_boxes();
    for (const char* name : {"销售订货单编号", "传真", "原金额", "编辑框3", "补差额", "编辑框9", "编辑框11", "编辑框6"})
        d.emptied_on_reset.push_back(name);
    d.pick_lists = {{"业务员", "业务员"}, {"营业员", "营业员"}};
    d.after_reset = [](DocumentWindow& w) {
        reset_order_pages(w);
        if (platform::ui::ListView* bought = bought_of(w)) bought->list().clear_rows();
    };
    d.after_lines_changed = [](DocumentWindow& w) { exchange(w).recompute_difference(); };
    // The exchange posts through its own 处理 and prints through its own
    // buttons; a stored status is read by the order's number column.
    d.steps = {.line_key = "销售订货单编号"};
    return d;
}

SalesExchangeInput exchange_input(DocumentWindow& w) {
    SalesExchangeInput input;
    read_header(w, common::sales_order_header_columns(), input);
    input.销售订货单编号 = w.text("销售订货单编号");
    input.退货日期 = common::now_local();
    input.原金额 = w.text("原金额");
    input.优惠金额 = w.text("编辑框3");
    input.原优惠金额 = w.text("编辑框9");
    input.备注 = w.text("备注");
    input.seen_stamp = library_context().document_stamp;
    input.新订货单编号 = w.text("编辑框10");
    input.销售退货单编号 = w.text("编辑框11");
    return input;
}

} // namespace

DocumentDescription sales_exchange_window_description() { return exchange_description(); }

SalesExchangeWindow::SalesExchangeWindow(platform::db::Database& db, QWidget* parent)
    : SalesOrderWindow(db, exchange_description(), parent) {
    // The new goods and the goods bought side by side under the line panel.
    QWidget* page = pages()->widget(0);
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    layout->removeWidget(grid_view());
    bought_ = new platform::ui::ListView(page, platform::ui::ListView::Look::Grid);
    bought_->setObjectName(QString::fromUtf8(bought_name));
    bought_->list() = grid();
    auto* grids = new QHBoxLayout();
    const std::pair<const char*, QWidget*> sides[] = {{"换货商品：", grid_view()}, {"原购商品（退回）：", bought_}};
    for (const auto& [caption, view] : sides) {
        auto* side = new QVBoxLayout();
        side->addWidget(new QLabel(QString::fromUtf8(caption), page));
        side->addWidget(view, 1);
        grids->addLayout(side, 1);
    }
    layout->addLayout(grids, 1);
    // Its weight and kg price stay hidden as the new goods' do.
    const auto keep_hidden = [this] {
        platform::ui::ListModel& lines = bought_->list();
        for (const char* title : sales_line_hidden_columns()) {
            const int column = lines.column_index(title);
            if (column >= 0 && lines.column_width(column) != 0) lines.set_column_width(column, 0);
        }
    };
    connect(bought_, &platform::ui::ListView::columnLayoutChanged, this, keep_hidden);
    keep_hidden();

    auto* note = new QLabel(QStringLiteral("差额注释：正(+)应收款；负(－)应付款"), background());
    note->setObjectName(QStringLiteral("差额注释"));
    background()->layout()->addWidget(note);
    for (const char* total : {"订货总额", "原金额"})
        connect(box(total), &QLineEdit::textChanged, this, [this] { recompute_difference(); });
}

void SalesExchangeWindow::recompute_difference() {
    // Nothing taken, nothing entered: no difference to show.
    if (text("订货总额").empty() && text("原金额").empty()) {
        set_text("补差额", "");
        return;
    }
    const double difference = stored_exchange_difference(take_back_unsent_ == false, number("订货总额"),
                                                         number("原金额"), number("编辑框9"), number("编辑框3"));
    set_text("补差额", platform::text::money_text(difference));
}

void SalesExchangeWindow::take_sale_for_exchange() {
    std::string number;
    // Sales only (a return's checkout has no sale to exchange), and of those
    // the ones that may still be exchanged.
    const long long id = choose_stored_document(*this, "客户结帐", number, "销售商品", "换货");
    if (id <= 0 || number.empty()) return;
    platform::db::Database& db = database();
    const ExchangeSale sale = find_exchange_sale(db, number);
    // A sale made at the till goes back at the till: nothing of it is taken.
    if (const std::optional<std::string> till = till_sale_refusal(db, sale.delivery_number)) {
        common::show_message(*till);
        return;
    }
    if (sale.order_id < 1) {
        common::show_message(exchange_without_order_message);
        return;
    }
    reset_document();
    sale_order_.clear();
    take_back_unsent_.reset();
    library_context().document_saved = 1;
    sale_order_ = sale.order_number;
    // The sale as picked: another clerk's posting of it refuses the exchange.
    library_context().document_stamp = document_stamp(db, "销售送货", sale.delivery_number);
    load_stored_header(common::header_table_of_form(db, sales_order_form), std::to_string(sale.order_id));
    // The sale's box holds the checkout taken, not the order's number.
    set_text("销售订货单编号", number);
    if (const std::optional<std::string> refusal = exchange_status_refusal(text("状态"), sale.deliveries)) {
        common::show_message(*refusal);
        return;
    }
    // The goods bought are what the sale's delivery has left after earlier
    // returns (the till's included); the new goods start as the same lines.
    load_lines(common::line_table_of_form(db, "销售送货"), "销售送货单编号", sale.delivery_number);
    const std::optional<std::map<std::string, double>> left =
        common::returnable::quantities_left(db, sale.delivery_number);
    if (left) common::returnable::keep_what_is_left(*left, grid());
    else grid().clear_rows();
    if (grid().row_count() == 0) common::show_message("此销售送货单没有可退货的商品！");
    bought_->list() = grid();
    fill_contact();

    recompute_total();
    set_text("原金额", platform::text::money_text(recompute_grid_amounts(bought_->list())));
    const std::string discount = number_text(
        to_number(common::db_read_field_eq(db, "list_sk_skyh", "优惠金额", "货单编号", sale.delivery_number)));
    set_text("编辑框3", discount);
    set_text("编辑框9", discount);
    // Whether goods that have not left come back decides what the exchange
    // stores: asked now, so that the difference shown is that one. A sale
    // that cannot be withdrawn leaves only the forced return: declined, the
    // clerk is told why and nothing stays on screen.
    if (sale.stock_out_status != "已出库" && grid().row_count() > 0) {
        take_back_unsent_ = common::confirm_ok_cancel(&db, exchange_no_stock_out_question);
        if (!*take_back_unsent_) {
            if (const std::optional<std::string> refusal = withdrawal_refusal(db, sale.delivery_number)) {
                common::show_message(*refusal);
                reset_document();
                sale_order_.clear();
                take_back_unsent_.reset();
                return;
            }
        }
    }
    recompute_difference();
    refresh_customer_panel(false);
    refresh_preview_number();
    set_text("编辑框11", common::next_document_number(db, "销售退货"));
}

void SalesExchangeWindow::post_sales_exchange_on_screen() {
    platform::db::Database& db = database();
    if (text("客户编号").empty() || text("销售订货单编号").empty() || grid().row_count() == 0) {
        common::show_message(exchange_incomplete_message);
        return;
    }
    button("处理")->setEnabled(false);
    recompute_total();
    recompute_difference();
    SalesExchangeInput input = exchange_input(*this);
    input.take_back_unsent = take_back_unsent_;
    input.kept = &kept_numbers();
    // Every question is asked before the posting's transaction opens.
    const SalesExchangePlan plan = plan_sales_exchange(db, input, bought_->list(), grid());
    set_text("编辑框6", plan.warehouse);
    platform::ui::show_busy_window(button("处理"));
    const PostingResult result = post_sales_exchange(db, input, bought_->list(), grid(), plan);
    platform::ui::close_busy_popup();
    button("处理")->setEnabled(true);
    // Refused, nothing was written: the exchange stays on screen as it was.
    if (result != posting_posted) return;
    if (common::confirm_ok_cancel(&db, exchange_done_question)) {
        // The customer keeps both halves: what came back, what went out and the difference.
        const bool withdrawn = !plan.returns_goods;
        const ExchangeRecord record{.sale = input.销售订货单编号,
                                    .return_number = input.销售退货单编号,
                                    .order_number = input.新订货单编号,
                                    .earlier_discount = to_number(input.原优惠金额),
                                    .new_discount = to_number(input.优惠金额),
                                    .withdrawn = withdrawn ? &bought_->list() : nullptr};
        if (const std::optional<platform::print::FormPage> page =
                exchange_record_page(db, record, platform::print::shown_columns(grid())))
            platform::print::print_form_page(*page);
    }
    reset_document();
    sale_order_.clear();
    take_back_unsent_.reset();
}

void SalesExchangeWindow::print_exchange_form() {
    if (library_context().document_saved == 0 || sale_order_.empty()) {
        common::show_message("当前表单尚未处理或保存！");
        return;
    }
    // The order of the sale taken (the number box holds its checkout).
    platform::print::打印表单(platform::db::publish_connection(database()), sales_order_form, sale_order_,
                              platform::print::shown_columns(grid()));
}

void SalesExchangeWindow::print_exchange_list() {
    if (grid().row_count() == 0) return;
    common::open_print_query(windowTitle().toStdString() + "-" + text("销售订货单编号"),
                             "换货日期：" + common::date_text(date_of(date("订货日期框"))) + "-换货总额：" +
                                 text("订货总额"),
                             grid(), common::PrintVariant::saleslib, this);
}

void open_sales_exchange_window(const SalesEntry&, platform::db::Database& db) {
    SalesExchangeWindow window(db);
    window.exec();
}

} // namespace saleslib
