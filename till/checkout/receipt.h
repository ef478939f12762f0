// The small receipt, its reprint and the receipt dispatch after a sale.
//
// The receipt is plain text in fixed character columns for a receipt
// printer, under a centred title line in a font of its own. Every length is
// the length in bytes of the GBK text, so a Chinese character takes two
// columns. The text is built without a display (receipt_lines); the
// printing, the form printer and the cash drawer are reached through
// ReceiptDevices, which the till's window supplies (ui/receipt_printer.h)
// and tests replace.
#pragma once

#include "common/datetime.h"
#include "platform/print/print_document.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace till {

struct SaleScreen;
struct ReceiptSettings;

using platform::db::Database;

// What the receipt and the form-template print go to: the main window's
// receipt printer 小票打印机, the form printer 打印表单 and the cash drawer.
class ReceiptDevices {
public:
    virtual ~ReceiptDevices() = default;
    virtual void print_receipt(const platform::print::TextDocument& receipt) = 0;
    virtual void print_form(const std::string& connection_handle, const std::string& form_name,
                            const std::string& document_number) = 0;
    // By default the till's drawer command (opens only when 自动打开钱箱 is 1).
    virtual void open_cash_drawer();
};

// One goods row as the receipt prints it: the grid's texts, with the
// barcode already looked up (the item number when the warehouse has none).
struct ReceiptGoodsLine {
    std::string barcode;
    std::string name;
    std::string price;      // 单价
    std::string quantity;   // 数量
    std::string amount;     // 金额
    std::string discount;   // 折扣: signed, per unit
};

// Everything a receipt says, gathered; receipt_lines lays it out.
struct ReceiptContent {
    int width = 32;
    std::string title;              // 小票主标题, printed in its own font
    std::string subheading;         // [possale] subheading
    std::string operator_number;
    std::string cashier_name;       // the login name the 收银员 column names; the number when empty
    std::string till_number;
    std::string checkout_number;
    common::DateTime printed_at;
    std::vector<ReceiptGoodsLine> goods;
    std::string payment_method;
    std::string tendered;           // the cash part of a combined payment
    std::string card;
    std::string voucher;
    std::string change;
    std::string rounding;           // 抹零金额 of the checkout's rounding record
    // The member's cash-back paid out with the sale: its 销售返现 payables,
    // booked as the rewards decided it. Printed after the change.
    std::string cashback;
    std::vector<std::string> footers;       // 小票尾标一, 二, 三 (empty ones print nothing)
    std::vector<std::string> other_lines;   // the 小票其他信 rows
};

// The body of the receipt, one text per line, without the title. A goods
// line, the header and every payment line are exactly `width` columns wide
// when the figures fit. A text line longer than the receipt (a long goods
// name, a footer) is broken at the width, never inside a character, so that
// nothing runs off the paper.
std::vector<std::string> receipt_lines(const ReceiptContent& content);
// The body as the printer gets it: every line ended by CR LF.
std::string receipt_text(const std::vector<std::string>& lines);

// The length of a text in receipt columns: its bytes in GBK.
int receipt_columns(const std::string& text);
// `count` spaces (none for a count below one): the padding of receipt columns.
std::string receipt_spaces(int count);
// Halves go up: a text of 3 columns centred in 6 gets 2 spaces before it.
int half_up(double value);

// What print_small_receipt is given.
struct SmallReceiptRequest {
    int width = 32;
    std::string warehouse;
    std::string checkout_number;
    std::string payment_method;
    std::string tendered;
    std::string card;
    std::string voucher;
    std::string change;
    const platform::ui::ListModel* goods = nullptr;   // columns 商品名称, 商品编号, 单价, 数量, 金额, 折扣
    std::string operator_number;
    std::string cashier_name;
    std::string till_number;
};

// Reads what the receipt needs besides the request: the title, footers and
// further lines of system_info, the sub-title of sysset.ini, each item's
// barcode in the warehouse, the checkout's rounding record and its cash-back
// payables.
ReceiptContent receipt_content(Database& db, const SmallReceiptRequest& request, const common::DateTime& printed_at);

// The print job of a receipt: named "打印-" + checkout number, the title in
// the receipt font (bold), margins from the settings.
platform::print::TextDocument receipt_document(const ReceiptContent& content, const ReceiptSettings& settings);

// Builds the receipt (at the local time) and prints it; with open_drawer the
// drawer step follows the print (the receipt of a sale just paid).
void print_small_receipt(Database& db, const SmallReceiptRequest& request, ReceiptDevices& devices, bool open_drawer);

// The receipt of the sale just posted, as the till is set up for it. Nothing
// unless the cashier asked for a receipt (print_receipt). With [possale]
// printtamode 1 the checkout 单据编号 goes to the form printer (form 客户结帐)
// and the drawer step follows; otherwise the small receipt of the sale grid
// and the payment, with its drawer step.
void print_checkout_receipt(SaleScreen& screen, Database& db, ReceiptDevices& devices);

// The sales-document query window: (ConnectionHandle, form name, initial
// text) -> PickerReply, empty when nothing was chosen.
using SalesDocumentChooser = std::function<std::string(const std::string& connection_handle,
                                                       const std::string& form_name, const std::string& initial_text)>;

enum class ReprintOutcome {
    nothing_chosen,   // the chooser answered nothing
    not_settled,      // the chosen checkout is not a settled sale: nothing printed
    returned,         // its goods were returned: refused with a message
    printed,
};

// The message that refuses a reprint of a checkout that is not settled.
extern const char* const reprint_refused;

// Shift+F6 / 补打小票: the cashier picks a settled checkout (one that is not
// settled is refused with reprint_refused); a sale that was
// returned is refused with "此销售单已经退货，不能再次打印！"; otherwise its
// receipt is rebuilt from the stored checkout (change 0.00) and printed. A
// reprint never opens the cash drawer: no money changes hands. The focus
// goes back to 商品编码.
ReprintOutcome reprint_checkout_receipt(SaleScreen& screen, Database& db, ReceiptDevices& devices,
                                        const SalesDocumentChooser& choose);

} // namespace till
