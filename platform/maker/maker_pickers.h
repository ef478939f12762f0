// The maker's picker commands as the programs call them through
// prompter().pick(name, arguments). The first argument is always the
// caller's ConnectionHandle; the picker attaches to that open connection
// and never closes it. A handle that names no open connection is refused
// with an error message, and the reply is empty.
//
//   智能输入           (handle, typed text, "")           goods: [ID]|goods number|name|unit
//   分仓详细商品选择   (handle, warehouse, code, typed, [row]) stock row: [ID]|barcode|spec|warehouse;
//                      the list starts on the stock row [ID] `row` when given
//   智能对象输入       (handle, object, typed text)       [ID]|number|name|(goods: unit)
//   选择对象           (handle, object, search, "")       [ID]|number|name|(goods: unit)
//   选择分仓           (handle, object, "")               [ID]|warehouse||
//   调用选择项目       (handle, item type, title)         a pick-list item: [ID]|项目||
//   选择操作员         (handle)                           [ID]|login name|role|operator number
//   AboutUs            (handle, "", "")                   the about box; always ""
//   调用设置           (handle, item type, "")            a pick list's items (setup_items.h); always ""
//   选择业务           (handle, form name, checkout type) a stored document: [ID]|number|| (of that [结帐类型] when one is given)
//   分仓详细商品显示   (handle, "", goods number)         stock row: [ID]|barcode|spec|warehouse
//   选择标准规格       (handle, "", "")                   spec: [ID]|规格编号|规格名称|
//   选择商品明细分仓   (handle, "", goods number, [spec, row, allotted, 出库]) stock row: [ID]|warehouse|spec|barcode;
//                      only rows of the spec when given, the list starting on the stock row [ID] `row`,
//                      数量 less what `allotted` ("[ID]=quantity;...") takes; with 出库 (stock_taken_out)
//                      a row with nothing left cannot be taken nor is started on
//   货品报价查询       (handle, "", "")                   the shop's price list to look at; always ""
//   销售送货收款, 销售退货付款                            checkout_money.h (registered apart)
//   包装桶外借, 包装桶归还                                packaging_loans.h
//   新建客户, 编辑客户                                    customer_editor.h
//
// The two smart inputs and the stock-row picker answer without a window
// when what was typed leaves no choice (nothing found: "", one row: its
// reply); the others always show their list.
#pragma once

#include <string>
#include <vector>

namespace platform::maker {

using PickerArguments = std::vector<std::string>;

// Registers every command above with the Qt prompter's picker registry but
// the receipt and payment, which the program registers with the routine
// that records them (register_checkout_money_commands).
void register_maker_pickers();

// 选择商品明细分仓's seventh argument: the goods go out of the row chosen.
inline constexpr const char* stock_taken_out = "出库";

// The message of a refused ConnectionHandle.
inline constexpr const char* unknown_connection_message = "连接数据库服务器失败，请与管理员联系！";

std::string smart_input(const PickerArguments& arguments);
std::string stock_line_picker(const PickerArguments& arguments);
std::string smart_object_input(const PickerArguments& arguments);
std::string choose_object(const PickerArguments& arguments);
std::string choose_warehouse(const PickerArguments& arguments);
std::string choose_pick_list_item(const PickerArguments& arguments);
std::string choose_operator(const PickerArguments& arguments);
std::string about_us(const PickerArguments& arguments);
std::string choose_document(const PickerArguments& arguments);
std::string show_stock_lines(const PickerArguments& arguments);
std::string choose_standard_spec(const PickerArguments& arguments);
std::string choose_stock_warehouse(const PickerArguments& arguments);
std::string price_query(const PickerArguments& arguments);

} // namespace platform::maker
