#include "till/checkout/ui/receipt_printer.h"

#include "common/ui/document_chooser.h"
#include "platform/print/form_print.h"
#include "platform/print/printer.h"

namespace till {

// A printer that is switched off or out of paper costs the receipt, never
// the sale: the sale is already posted, so the outcome is not acted on.
void QtReceiptDevices::print_receipt(const platform::print::TextDocument& receipt) {
    platform::print::print_text_document(receipt);
}

void QtReceiptDevices::print_form(const std::string& connection_handle, const std::string& form_name,
                                  const std::string& document_number) {
    platform::print::打印表单(connection_handle, form_name, document_number);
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
