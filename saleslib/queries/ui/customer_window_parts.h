// What the salesperson and customer windows share: today and the year's
// first day for their date boxes, the salesperson list, the pickers and
// typed lookups that fill a number and a name box, and the price grids'
// hidden 单价/kg column.
#pragma once

#include "common/datetime.h"
#include "saleslib/core/ui/query_window.h"

#include <functional>
#include <string>

namespace saleslib::customer_ui {

std::string handle(platform::db::Database& db);
common::DateTime today();
common::DateTime first_of_year();
// The header table of a form, checked against the schema ("" when missing).
std::string header_of(platform::db::Database& db, const std::string& form);
// The salesperson combo: the pick list's names, none chosen.
void fill_salespeople(QueryWindow& window);
// The object picker into a number and a name box; false when nothing was chosen.
bool pick_object_into(QueryWindow& window, const char* object, const char* number_box, const char* name_box,
                      long long* id = nullptr);
void pick_salesperson_into(QueryWindow& window, const char* box);
// Enter in a non-empty box asks the typed lookup (智能对象输入, or the goods'
// 智能输入) and puts the reply's number and name into the boxes; `then`
// runs after a choice.
void on_typed_lookup(QueryWindow& window, const char* typed_box, const char* object, const char* number_box,
                     const char* name_box, std::function<void()> then = {});
std::string customer_name(platform::db::Database& db, const std::string& number);
// The 单价/kg column stays out of sight however the grid is laid out.
void keep_kg_hidden(QueryWindow& window, const char* grid);

} // namespace saleslib::customer_ui
