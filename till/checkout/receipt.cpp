/*
 * Builds and prints the small till receipt, either straight after a sale or again later for a
 * settled sale. print_checkout_receipt fills a SmallReceiptRequest from the sale screen's
 * confirmed payment, and reprint_checkout_receipt fills one from the stored checkout.
 * print_small_receipt then has receipt_content read the title, subheading, footers, missing
 * barcodes, rounding and cash-back; receipt_document wraps the lines from receipt_lines with the
 * print settings, and the devices print it. Every width is counted in printer columns, the GBK
 * byte length, so a Chinese character takes two columns and an ASCII one takes one.
 */
#include "till/checkout/receipt.h"

#include "common/data_access.h"
#include "common/grid_loader.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/files/ini_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <cmath>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::number_text;
using platform::text::to_number;
using platform::ui::ListModel;

// Labels are padded to this many columns so that the method words and amounts after them line up
// from line to line.
constexpr int payment_label_columns = 13;

// A text wider than `columns` gets no padding and is never cut, because receipt_spaces yields
// nothing for a count of zero or less.
std::string pad_right(const std::string& text, int columns) {
    return text + receipt_spaces(columns - receipt_columns(text));
}

std::string align_right(const std::string& text, int columns) {
    return receipt_spaces(columns - receipt_columns(text)) + text;
}

// An odd leftover goes before the text: 10 columns and a 3-column text leave 7, and half_up(3.5)
// gives 4 spaces before and 3 after; a text too wide gets no spaces on either side.
std::string centre_in(const std::string& text, int columns) {
    const int length = receipt_columns(text);
    const int before = std::max(half_up((columns - length) / 2.0), 0);
    return receipt_spaces(before) + text + receipt_spaces(columns - before - length);
}

// One UTF-8 character at `at`: its byte length.
std::size_t character_length(const std::string& text, std::size_t at) {
    // The lead byte decides the length, and any other byte counts as one. The length is clamped to
    // the bytes left, so a sequence cut short at the end is never read past.
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    return std::min(length, text.size() - at);
}

// Chunks of at most `columns` columns each, never splitting a character.
std::vector<std::string> break_at_width(const std::string& text, int columns) {
    // Text that already fits, or a width of zero or less, comes back whole as a single chunk.
    if (receipt_columns(text) <= columns || columns <= 0) return {text};
    std::vector<std::string> chunks;
    std::string chunk;
    int used = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = character_length(text, at);
        const std::string character = text.substr(at, length);
        const int width = receipt_columns(character);
        // The !chunk.empty() test lets one character wider than `columns` still start a chunk, so
        // only such a character can make a chunk overflow. At width 5, "ab中文c" breaks into "ab中"
        // (4 columns) and "文c".
        if (used + width > columns && !chunk.empty()) {
            chunks.push_back(chunk);
            chunk.clear();
            used = 0;
        }
        chunk += character;
        used += width;
        at += length;
    }
    if (!chunk.empty()) chunks.push_back(chunk);
    return chunks;
}

// label padded to 13 columns, the word, then the amount right-aligned to the width.
std::string payment_line(const std::string& label, const std::string& word, const std::string& amount, int width) {
    // The amount is read and written again so that a stored "3.1" prints as "3.10". When label,
    // word and figure together exceed the width, no gap is added and the line runs long.
    const std::string start = pad_right(label, payment_label_columns) + word;
    const std::string figure = money_text(to_number(amount));
    return start + receipt_spaces(width - receipt_columns(start) - receipt_columns(figure)) + figure;
}

// Integer halving puts an odd leftover space after the text, unlike centre_in, which puts it
// before.
void add_centred(std::vector<std::string>& lines, const std::string& text, int width) {
    for (const std::string& chunk : break_at_width(text, width))
        lines.push_back(receipt_spaces((width - receipt_columns(chunk)) / 2) + chunk);
}

// Reads 项目值 from the system_info row whose 项目 equals `item`.
std::string info_item(Database& db, const std::string& item) {
    return common::db_read_field_eq(db, "system_info", "项目值", "项目", item);
}

} // namespace

// Every padding helper relies on a zero or negative count giving an empty string.
std::string receipt_spaces(int count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), ' ') : std::string();
}

// Halves round towards plus infinity: 2.5 gives 3 and -2.5 gives -2.
int half_up(double value) { return static_cast<int>(std::floor(value + 0.5)); }

void ReceiptDevices::open_cash_drawer() { till::open_cash_drawer(); }

// This is the GBK byte count, so "单价" is 4 columns and "ab" is 2.
int receipt_columns(const std::string& text) { return static_cast<int>(platform::text::utf8_to_gbk(text).size()); }

std::vector<std::string> receipt_lines(const ReceiptContent& c) {
    const int W = c.width;
    // Price, quantity and amount take 3/16 of the width each (halves up);
    // the name takes the rest.
    const int P = half_up(W * 3 / 16.0);
    // At width 32, 32*3/16 = 6 gives price, quantity and amount 6 columns each and the name 14. At
    // width 40, 7.5 rounds up to 8 and leaves the name 16.
    const int Q = P, A = P;
    const int N = W - P - Q - A;

    std::vector<std::string> lines;
    if (!c.subheading.empty())
        for (const std::string& chunk : break_at_width(c.subheading, W)) lines.push_back(chunk);
    lines.push_back(c.operator_number + " " + c.checkout_number);
    lines.push_back(common::date_text(c.printed_at) + " " + common::time_text(c.printed_at));
    const std::string till = "收银机: " + c.till_number;
    // The cashier by name, as the staff know each other; the operator number
    // stays on the line above with the checkout number.
    const std::string cashier = "收银员: " + (c.cashier_name.empty() ? c.operator_number : c.cashier_name);
    // The cashier is pushed to the right edge; when both texts together are wider than W they are
    // joined with no gap.
    lines.push_back(till + receipt_spaces(W - receipt_columns(till) - receipt_columns(cashier)) + cashier);
    // The rule is W dashes; a negative width is clamped to an empty line.
    lines.push_back(std::string(static_cast<std::size_t>(std::max(W, 0)), '-'));
    lines.push_back(pad_right("货号/品名", N) + align_right("单价", P) + align_right("数量", Q) +
                    align_right("小计", A));

    double discount_sum = 0;
    double quantity_sum = 0;
    double amount_sum = 0;
    for (const ReceiptGoodsLine& goods : c.goods) {
        const std::string head = goods.barcode + "/" + goods.name;
        const double quantity = to_number(goods.quantity);
        // Each line's discount is per unit, so it is multiplied by the quantity. A reprint divides
        // the stored line total back into this per-unit form before calling.
        discount_sum += to_number(goods.discount) * quantity;
        quantity_sum += quantity;
        amount_sum += to_number(goods.amount);

        std::string line;
        // A name too wide for its column prints on its own lines, broken at the full width, and
        // the figures row then starts with N blank columns.
        if (receipt_columns(head) > N) {
            for (const std::string& chunk : break_at_width(head, W)) lines.push_back(chunk);
            line = receipt_spaces(N);
        } else {
            line = pad_right(head, N);
        }
        line += align_right(money_text(to_number(goods.price)), P);
        // The quantity keeps at most 2 decimals and drops trailing zeros, centred in its column.
        line += centre_in(platform::text::stored_number(quantity, 2), Q);
        line += align_right(money_text(to_number(goods.amount)), A);
        lines.push_back(line);
    }

    lines.push_back(std::string(static_cast<std::size_t>(std::max(W, 0)), '-'));
    // 件数 counts goods lines rather than units, yet it still prints with 2 decimals.
    lines.push_back("数量: " + money_text(quantity_sum) + " 件数: " + money_text(static_cast<double>(c.goods.size())));
    lines.push_back("合计: " + money_text(amount_sum));

    // The method text must equal payment_method_name's combined name to get the heading with the
    // three part lines; any other name prints one line that shows the tendered amount.
    if (c.payment_method != "联合结帐") {
        lines.push_back(payment_line("付款: ", c.payment_method, c.tendered, W));
    } else {
        lines.push_back(c.payment_method + ":");
        lines.push_back(payment_line("付款额: ", "现金", c.tendered, W));
        lines.push_back(payment_line("储值卡: ", "储值卡", c.card, W));
        lines.push_back(payment_line("代金券: ", "代金券", c.voucher, W));
    }
    // A reduction prints as a positive amount.
    const double discount = -discount_sum;
    // Discount, rounding and cash-back lines appear only when they are nonzero, while the change
    // line always prints.
    if (!platform::text::is_zero(discount)) lines.push_back(payment_line("折扣: ", "现金", number_text(discount), W));
    if (!platform::text::is_zero(to_number(c.rounding))) lines.push_back(payment_line("抹零: ", "现金", c.rounding, W));
    lines.push_back(payment_line("找零: ", "现金", c.change, W));
    // The member's cash-back is money handed over too: the receipt accounts for it.
    if (!platform::text::is_zero(to_number(c.cashback))) lines.push_back(payment_line("返现: ", "现金", c.cashback, W));

    lines.push_back("");
    lines.push_back("");
    // Empty footer items are skipped, so an unset footer leaves no blank line.
    for (const std::string& footer : c.footers)
        if (!footer.empty()) add_centred(lines, footer, W);
    // The dashed rule and the other lines print only when at least one such line exists.
    if (!c.other_lines.empty()) {
        lines.push_back(std::string(static_cast<std::size_t>(std::max(W, 0)), '-'));
        for (const std::string& other : c.other_lines) add_centred(lines, other, W);
    }
    return lines;
}

std::string receipt_text(const std::vector<std::string>& lines) {
    std::string text;
    // Every line ends with CR LF, the last one included.
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

ReceiptContent receipt_content(Database& db, const SmallReceiptRequest& request, const common::DateTime& printed_at) {
    ReceiptContent content;
    content.width = request.width;
    content.title = info_item(db, "小票主标题");
    content.subheading = platform::files::ini_read(sysset_path(), "possale", "subheading", "");
    content.operator_number = request.operator_number;
    content.cashier_name = request.cashier_name;
    content.till_number = request.till_number;
    content.checkout_number = request.checkout_number;
    content.printed_at = printed_at;
    content.payment_method = request.payment_method;
    content.tendered = request.tendered;
    content.card = request.card;
    content.voucher = request.voucher;
    content.change = request.change;

    // A null grid gives a receipt without goods lines.
    if (const ListModel* grid = request.goods) {
        for (int row = 0; row < grid->row_count(); ++row) {
            ReceiptGoodsLine line;
            const std::string item = grid->cell(row, "商品编号");
            line.name = grid->cell(row, "商品名称");
            // The barcode of the row that was scanned (a case and a single
            // unit of one goods number have their own); a line without one
            // takes the warehouse's first barcode of the goods.
            line.barcode = grid->cell(row, "条形码");
            // The barcode falls back in order: the grid's own barcode, then the first one on
            // record for the goods in this warehouse, then the goods number itself.
            if (line.barcode.empty())
                line.barcode = common::db_read_field_where(db, "shop_num_hp", "条形码",
                                                           common::sql_eq(db, "分仓", request.warehouse) + " and " +
                                                               common::sql_eq(db, "商品编号", item));
            if (line.barcode.empty()) line.barcode = item;
            line.price = grid->cell(row, "单价");
            line.quantity = grid->cell(row, "数量");
            line.amount = grid->cell(row, "金额");
            line.discount = grid->cell(row, "折扣");
            content.goods.push_back(std::move(line));
        }
    }

    const std::string header_table = common::header_table_of_form(db, checkout_form);
    // The rounding is read from the settled sale-goods checkout of this number; receipt_lines
    // prints it only when it reads as nonzero.
    content.rounding = common::db_read_field_where(db, header_table + "_ml", "抹零金额",
                                                   common::sql_eq(db, "客户结帐单编号", request.checkout_number) +
                                                       " and " + common::sql_eq(db, "结帐状态", "已结帐") + " and " +
                                                       common::sql_eq(db, "结帐类型", "销售商品"));

    const std::string& number = request.checkout_number;
    // Cash-back is the sum of the 销售返现 items payable on this checkout, so several items add up to
    // one figure.
    content.cashback = money_text(common::db_sum(db, header_table + "_tkxm", "应付金额",
                                                 common::sql_eq(db, "客户结帐单编号", number) + " and " +
                                                     common::sql_eq(db, "应付款项", "销售返现")));
    for (const char* footer : {"小票尾标一", "小票尾标二", "小票尾标三"})
        content.footers.push_back(info_item(db, footer));
    // Each system_info row with 项目 小票其他信 adds one line, in ID order.
    platform::db::RecordSet others =
        db.query("select * from system_info where " + common::sql_eq(db, "项目", "小票其他信") + " order by [ID]");
    for (bool more = others.first(); more; more = others.next()) content.other_lines.push_back(others.text("项目值"));
    others.close();
    return content;
}

platform::print::TextDocument receipt_document(const ReceiptContent& content, const ReceiptSettings& settings) {
    platform::print::TextDocument document;
    document.document_name = "打印-" + content.checkout_number;
    document.title = content.title;
    // The title prints bold in the receipt font at the configured size; the margins are in
    // millimetres.
    document.title_font = {settings.小票字体名称, static_cast<double>(settings.小票字体大小), true};
    document.width = content.width;
    document.left_margin_mm = settings.小票左边距;
    document.top_margin_mm = settings.小票顶边距;
    document.lines = receipt_lines(content);
    return document;
}

void print_small_receipt(Database& db, const SmallReceiptRequest& request, ReceiptDevices& devices, bool open_drawer) {
    // The print time is taken now. The drawer is opened only after the print call, and only when
    // asked.
    const ReceiptContent content = receipt_content(db, request, common::now_local());
    devices.print_receipt(receipt_document(content, receipt_settings()));
    if (open_drawer) devices.open_cash_drawer();
}

void print_checkout_receipt(SaleScreen& screen, Database& db, ReceiptDevices& devices) {
    // The flag comes from confirm_payment's copy of the receipt box. A printtamode of 1 prints the
    // whole checkout form instead of the small receipt, and both paths open the drawer.
    if (screen.payment.print_receipt == 0) return;
    const double mode = to_number(platform::files::ini_read(sysset_path(), "possale", "printtamode", "0"));
    if (platform::text::same_number(mode, 1)) {
        devices.print_form(platform::db::publish_connection(db), checkout_form, screen.单据编号);
        devices.open_cash_drawer();
        return;
    }
    SmallReceiptRequest request;
    request.width = receipt_settings().小票横打长度;
    request.warehouse = screen.分仓;
    request.checkout_number = screen.单据编号;
    // These are the texts confirm_payment stored: the boxes without "￥" and the change with 2
    // decimals.
    request.payment_method = screen.payment.payment_method;
    request.tendered = screen.payment.tendered_amount;
    request.card = screen.payment.card_amount;
    request.voucher = screen.payment.voucher_amount;
    request.change = screen.payment.change_amount;
    request.goods = &screen.销售商品列表框1;
    request.operator_number = screen.operator_number;
    request.cashier_name = screen.操作员;
    request.till_number = screen.till_number;
    print_small_receipt(db, request, devices, true);
}

const char* const reprint_refused = "此销售单没有结帐，不能补打小票！";

ReprintOutcome reprint_checkout_receipt(SaleScreen& screen, Database& db, ReceiptDevices& devices,
                                        const SalesDocumentChooser& choose) {
    // The focus goes back to the goods code box first, so it lands there whatever the outcome.
    screen.focus = "商品编码";
    std::string number;   // the hidden box 销售单编号
    // With no chooser, or when the chooser returns no number, the reprint stops as nothing_chosen.
    if (choose) common::apply_picker_reply(choose(platform::db::publish_connection(db), checkout_form, ""), &number);
    if (number.empty()) return ReprintOutcome::nothing_chosen;

    const std::string header_table = common::header_table_of_form(db, checkout_form);
    // This condition is reused below to read the delivery number, the checkout date and the
    // method, so all three come from the same settled header.
    const std::string settled =
        common::sql_eq(db, "客户结帐单编号", number) + " and " + common::sql_eq(db, "状态", "已结帐") + " and (" +
        common::sql_eq(db, "货单状态", "已处理") + " or " + common::sql_eq(db, "货单状态", "已锁定") + ")";
    // Only a settled sale has a receipt to print again; a parked or
    // unsettled checkout would print a payment that never happened.
    if (!common::db_exists(db, header_table, settled)) {
        common::show_message(reprint_refused, common::message_warning);
        return ReprintOutcome::not_settled;
    }
    const std::string delivery = common::db_read_field_where(db, header_table, "货单编号", settled);
    const std::string checkout_date = common::db_read_field_where(db, header_table, "结帐日期", settled);

    // A return against the same delivery that is locked or processed refuses the reprint.
    const std::string returned = common::db_read_field_where(
        db, common::header_table_of_form(db, "销售退货"), "销售退货单编号",
        common::sql_eq(db, "销售送货单编号", delivery) + " and (" + common::sql_eq(db, "状态", "已锁定") + " or " +
            common::sql_eq(db, "状态", "已处理") + ")");
    if (!returned.empty()) {
        common::show_message("此销售单已经退货，不能再次打印！", common::message_warning);
        return ReprintOutcome::returned;
    }

    // The scratch grid 框. A stored line holds its whole discount in 其他;
    // the receipt wants it per unit again.
    ListModel grid;
    // The leading "*" column has zero width and no data kind.
    grid.add_column({"*", platform::ui::Alignment::Left, 0, 0});
    for (const char* title : {"商品编号", "商品名称", "数量", "单价", "其他", "金额"}) {
        const bool numeric = std::string(title) != "商品编号" && std::string(title) != "商品名称";
        grid.add_column({title, numeric ? platform::ui::Alignment::Right : platform::ui::Alignment::Left, 100,
                         numeric ? platform::ui::numeric_kind : 0});
    }
    common::load_grid_from_sql(db, grid,
                               "select * from " + common::sql_table(common::line_table_of_form(db, checkout_form)) +
                                   " where " + common::sql_eq(db, "客户结帐单编号", number));
    // A stored line's discount is its total, and the receipt wants it per unit: a total of -3 over
    // quantity 2 becomes -1.5. A quantity of zero or below leaves the cell as stored.
    for (int row = 0; row < grid.row_count(); ++row) {
        const double quantity = to_number(grid.cell(row, "数量"));
        if (platform::text::above_zero(quantity))
            grid.set_cell(row, "其他", number_text(to_number(grid.cell(row, "其他")) / quantity));
    }
    // receipt_content reads the discount by the column title 折扣, so the rename is needed for the
    // discounts to print.
    grid.set_column_title(grid.column_index("其他"), "折扣");

    SmallReceiptRequest request;
    request.width = receipt_settings().小票横打长度;
    // The warehouse comes from the stock-out that shipped this delivery on the checkout date. It
    // is used only for the barcode fallback.
    request.warehouse = common::db_read_field_where(db, common::header_table_of_form(db, "商品出库"), "分仓",
                                                    common::sql_eq(db, "凭证单号", delivery) + " and " +
                                                        common::sql_eq(db, "状态", "已出库") + " and " +
                                                        common::sql_eq(db, "出库日期", checkout_date));
    request.checkout_number = number;
    request.payment_method = common::db_read_field_where(db, header_table, "结帐方式", settled);

    const std::string receipts = header_table + "_sk";
    // Sums what the checkout's receipt rows took in by one method, printed with 2 decimals.
    auto received_by = [&](const std::string& method) {
        return money_text(common::db_sum(db, receipts, "收款金额",
                                         common::sql_eq(db, "客户结帐单编号", number) + " and " +
                                             common::sql_eq(db, "收付方式", method)));
    };
    // The rounding is booked as cash received in full and paid back: what
    // the customer paid in cash is the cash received less it (18.00 for a
    // sale of 18.30 rounded off by 0.30).
    const double rounding = common::db_sum(db, header_table + "_tkxm", "应付金额",
                                           common::sql_eq(db, "客户结帐单编号", number) + " and " +
                                               common::sql_eq(db, "应付款项", "销售抹零"));
    request.tendered = money_text(to_number(received_by("现金")) - rounding);
    request.card = received_by("储值卡");
    request.voucher = received_by("代金券");
    // A single-method sale shows what that method took in.
    if (request.payment_method == "储值卡") request.tendered = request.card;
    else if (request.payment_method == "代金券") request.tendered = request.voucher;
    // A reprint always shows the change as 0.00.
    request.change = "0.00";
    request.goods = &grid;
    request.operator_number = screen.operator_number;
    request.cashier_name = screen.操作员;
    request.till_number = screen.till_number;
    // Passing false keeps the drawer shut on a reprint.
    print_small_receipt(db, request, devices, false);
    return ReprintOutcome::printed;
}

} // namespace till
