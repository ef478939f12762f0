// What the sales library keeps between its windows while one entry runs:
// the caller's connection handle, whether the document on screen is stored,
// and the values handed between a window and its modal dialogs. One object
// for the whole library instead of values scattered over its files.
#pragma once

#include <string>

namespace saleslib {

// Set by the window that asks for a stock-out (source form, number and the
// status it had) and by the stock-out warehouse dialog (warehouse, whether
// it was confirmed). The warehouse is also where the library's
// multi-warehouse stock-outs start.
struct StockOutHandOver {
    std::string stockout_source_form;
    std::string stockout_source_number;
    std::string stockout_prior_status;
    std::string stockout_warehouse;
    bool stockout_confirmed = false;
};

// Between the quote selection dialog and its openers: customer, item number
// and name in; 单价, 单价/规格 and 包装规格 out (an empty 单价: nothing chosen).
struct QuoteSelection {
    std::string customer_number;
    std::string item_number;
    std::string item_name;
    std::string unit_price;
    std::string unit_price_spec;
    std::string package_spec;
};

struct LibraryContext {
    // The caller's ConnectionHandle (decimal text of a registry id), kept
    // as text and only handed on to the maker's commands that take one.
    std::string connection_handle;
    // 0 for a new document, 1 once the document on screen is stored or was
    // opened from the database: a save then updates it under its number.
    int document_saved = 0;
    // What the window saw of the stored document on screen when it opened
    // or last stored it (document_stamp, core/forms.h); "" for a new one.
    // A posting compares it with what is stored under its locks.
    std::string document_stamp;
    StockOutHandOver stockout;
    QuoteSelection quote;
    // Texts 3 and 4 of the entries that take them (客户报价表, 客户历史报价).
    std::string caller_customer_number;
    std::string caller_item_number;
};

LibraryContext& library_context();

// Back to the empty state the library starts in.
void reset_library_context();

} // namespace saleslib
