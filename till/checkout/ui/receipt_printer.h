// The main till window's receipt printer 小票打印机: the receipt goes to the
// configured printer (platform/print), a form-template print to the form
// printer, and the drawer step to the till's drawer command.
#pragma once

#include <string>

#include "till/checkout/receipt.h"

namespace till {

// Told to the cashier when a receipt or form could not be printed.
extern const std::string receipt_print_failed;

class QtReceiptDevices : public ReceiptDevices {
public:
    void print_receipt(const platform::print::TextDocument& receipt) override;
    void print_form(const std::string& connection_handle, const std::string& form_name,
                    const std::string& document_number) override;
};

// The one receipt printer of the till program.
ReceiptDevices& receipt_printer();

// Shift+F6 and the menu item 补打小票 of the main window: the reprint with the
// sales-document chooser window and the till's receipt printer.
ReprintOutcome reprint_checkout_receipt(SaleScreen& screen, Database& db);

} // namespace till
