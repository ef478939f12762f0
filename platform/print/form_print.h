// The form printer (the maker's varentab.dll): prints a stored document of
// a form. The form's definition row in setup_biaodan names its header table
// ([库]), its line table ([表], empty for a form without lines) and the key
// column ([索引]) that holds the document number in both.
#pragma once

#include "platform/print/print_document.h"
#include "platform/print/printer.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace platform::print {

// Is a column (by name) hidden from the signed-in operator? The program
// that signs operators in installs the rule; a form page leaves such
// columns out, as the screen blanks them. Without a rule none is hidden.
using HiddenColumnRule = std::function<bool(platform::db::Database& db, const std::string& column)>;
void set_hidden_column_rule(HiddenColumnRule rule);

// The page of one document: the form name as title, every column of the
// header row but [ID] and the office's internal ones (the audits' 审核状态,
// 利润审核, 预算毛利, 毛利率, 总纯利, 总纯利率, the numbering group's 组码
// and 分组流水号, the 操作员; an order's workflow: 送货状态, 出库状态,
// 出库单编号, 客户结帐单编号 and 结帐状态 unless one is the form's own
// number) as a field (in the table's column order), and
// the line rows (in the order they were stored) with every column but [ID]
// and the key column, leaving out columns that are empty on every line.
// Columns hidden from the operator (set_hidden_column_rule) are left out of
// both. Amounts and prices (2 and 3 decimals) are written as money (53 ->
// 53.00, a price of 2.125 keeps its third decimal), other numbers of
// non-text columns in their shortest form (1.50000 -> 1.5), so the page
// reads the same on every engine. nullopt when the form has no usable
// definition or no header row with that number.
std::optional<FormPage> form_page(platform::db::Database& db, const std::string& form_name,
                                  const std::string& document_number);

// The page as the window that shows the document has its lines: the line
// columns are the grid's shown columns (`shown`, in its order and at its
// widths; a title that is no column of the line table is left out), empty
// or not, and their figures are written as money (3 -> 3.00; a quantity
// with more decimals keeps them: 0.125). Its header leaves out the fields
// with no value as well. With no shown column the page is form_page's above.
std::optional<FormPage> form_page(platform::db::Database& db, const std::string& form_name,
                                  const std::string& document_number, const std::vector<FormColumn>& shown);

// The columns a grid shows, as form_page takes them: every column after
// the row-title column that is neither hidden (width 0) nor blanked for the
// user.
std::vector<FormColumn> shown_columns(const platform::ui::ListModel& grid);

// 打印表单: prints the document on the configured printer through the
// connection published under `connection_handle`. The till uses nothing it
// answers; the outcome says what happened (an unknown handle, form or
// document prints nothing).
PrintOutcome 打印表单(const std::string& connection_handle, const std::string& form_name,
                      const std::string& document_number);
// The same with the line columns as a window's grid shows them (see above).
PrintOutcome 打印表单(const std::string& connection_handle, const std::string& form_name,
                      const std::string& document_number, const std::vector<FormColumn>& shown);

} // namespace platform::print
