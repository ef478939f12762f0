#include "till/checkout/ui/receipt_printer.h"

#include "common/messages.h"
#include "common/ui/document_chooser.h"
#include "platform/print/form_print.h"
#include "platform/print/printer.h"

namespace till {

namespace {

// A printer that is switched off or out of paper costs the receipt, never
// the sale (it is already posted); the cashier is told, so the customer
// is not sent away without one unknowingly.
void tell_when_failed(const platform::print::PrintOutcome& outcome) {
    if (outcome.ok) return;
    common::show_message(receipt_print_failed + (outcome.error.empty() ? std::string() : "（" + outcome.error + "）"),
                         common::message_warning);
}

} // namespace

const std::string receipt_print_failed = "小票打印失败，请检查打印机！";

void QtReceiptDevices::print_receipt(const platform::print::TextDocument& receipt) {
    tell_when_failed(platform::print::print_text_document(receipt));
}

void QtReceiptDevices::print_form(const std::string& connection_handle, const std::string& form_name,
                                  const std::string& document_number) {
    tell_when_failed(platform::print::打印表单(connection_handle, form_name, document_number));
}

ReceiptDevices& receipt_printer() {
    static QtReceiptDevices printer;
    return printer;
}

ReprintOutcome reprint_checkout_receipt(SaleScreen& screen, Database& db) {
    return reprint_checkout_receipt(screen, db, receipt_printer(),
                                    [](const std::string& handle, const std::string& form, const std::string&) {
                                        return common::choose_sales_document(handle, form);
                                    });
}

} // namespace till
