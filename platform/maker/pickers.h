// The maker's pickers without their windows: what rows each picker offers
// for a request, and what a chosen row answers. The answer is a picker
// reply: the chosen record's [ID] and three further parts, joined by "|";
// the empty text means that nothing was chosen.
//
// Business objects are reached through the object dictionary (system_dx):
// an object's table holds its number in [<object>编号] and its name in
// [<object>名称] (规格: [规格编号], [规格名称]). A search text only ever
// enters a statement as a quoted literal, a LIKE pattern with its % and _
// escaped, so what a cashier types is matched as typed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }

namespace platform::maker {

using platform::db::Database;

// "id|part2|part3|part4"
std::string picker_reply(const std::string& id, const std::string& part2, const std::string& part3,
                         const std::string& part4);

struct PickerRow {
    std::vector<std::string> cells;   // one per column of the list
    std::string reply;                // what choosing the row answers
    bool takeable = true;             // false: shown, but it cannot be chosen
    std::string refusal = {};         // why it cannot be: said when it is chosen all the same
};

struct PickerList {
    std::vector<std::string> columns;
    std::vector<PickerRow> rows;
    int current = 0;   // the row the list starts on (the caller's choice so far)
};

// The list starting on the row whose reply is the stock row [ID] `row_id`
// ("[ID]|..."); the first row when none is. A row that cannot be taken is
// never started on: the first one that can be is, when there is one.
void start_on_row(PickerList& list, const std::string& row_id);
// The first row from `from` on that can be taken; `from` when none can.
int first_takeable_row(const PickerList& list, int from = 0);

// What a picker that may answer without asking answers: "" when it has no
// row, the row's reply when it has exactly one, nullopt when the user must
// choose.
std::optional<std::string> answer_without_asking(const PickerList& list);

// The table of a business object and its number and name columns, each in
// bracket form; nullopt when the dictionary has no usable table for it.
struct ObjectTable {
    std::string table;
    std::string number_column;
    std::string name_column;
};
std::optional<ObjectTable> object_table(Database& db, const std::string& object_name);

// The dictionary's name of the customer object.
inline constexpr const char* customer_object = "客户";

// The rows of an object whose number or name (for 商品 also the barcode)
// contains the search text; every row when the search is empty. Ordered
// by number, then [ID]. Reply: [ID] | number | name | (商品: [单位], else "").
// Columns: number and name; for 商品 also 条形码, 包装规格 and 单位.
PickerList object_rows(Database& db, const std::string& object_name, const std::string& search);

// 智能对象输入: the rows whose number or name (for 商品 also the barcode)
// equals the text; when none does, those that contain it. An empty text
// offers nothing.
PickerList smart_object_rows(Database& db, const std::string& object_name, const std::string& text);

// 智能输入 chooses goods, not package rows: the goods rows of object_rows
// for 商品, one per goods number (its first row).
PickerList goods_rows(Database& db, const std::string& search);
// The goods whose number, barcode or name equals the text; when none
// does, those that contain it; one row per goods number. An empty text
// offers nothing.
PickerList smart_goods_rows(Database& db, const std::string& text);

// 分仓详细商品选择: the stock rows (shop_num_hp) in the warehouse (every
// warehouse when it is empty) whose goods number or barcode is the code.
// When some of them carry the typed text as their barcode (a scanned case
// barcode), only those. A search keeps the rows whose barcode, spec or
// batch contains it. Ordered by [ID]. Reply: [ID] | 条形码 | 规格 | 分仓.
PickerList stock_line_rows(Database& db, const std::string& warehouse, const std::string& code,
                           const std::string& typed, const std::string& search = {});

// 选择分仓: the warehouses, the pick-list items (setup_sz) of type
// object + "分仓" (商品分仓 when the object is empty), whose text contains
// the search. Ordered by [ID]. Reply: [ID] | warehouse | "" | "".
PickerList warehouse_rows(Database& db, const std::string& object_name, const std::string& search);

// 调用选择项目: the items of one pick list (setup_sz of the type) whose
// text contains the search, by [ID]. Reply: [ID] | 项目 | "" | "".
PickerList pick_list_item_rows(Database& db, const std::string& type, const std::string& search);

// 选择操作员: the operator accounts whose login name or role contains the
// search, by login name. Reply: [ID] | 登陆名 | 角色策略 | 编号. The
// password column is never read.
PickerList operator_rows(Database& db, const std::string& search);

// The header table of a document form (setup_biaodan [库]) as stored,
// unquoted; empty when the form is unknown.
std::string form_header_table(Database& db, const std::string& form_name);

// 选择业务: the stored documents of a form (its header table and key column
// from setup_biaodan), newest first. The list shows the key column and,
// where the table has them, 状态, the form's date column, 客户编号 and
// 客户名称; a search keeps the rows whose shown cells contain it. A form
// that setup_biaodan does not know offers nothing. With a checkout type
// (`kind`, e.g. 销售商品) only the documents of that [结帐类型] are offered,
// so a sale is not confused with a return. `exchangeable`: only the
// checkouts whose sale may still be exchanged (its order, found through the
// checkout's delivery, neither 未处理, 未确认 nor 已换货; the other parts of
// an order delivered in parts that is 已换货 are offered, for the exchange
// to say why they are refused). Reply:
// [ID] | number | "" | "".
PickerList document_rows(Database& db, const std::string& form_name, const std::string& search,
                         const std::string& kind = {}, bool exchangeable = false);

// 选择商品明细分仓: the stock rows of the goods in every warehouse, ordered
// by warehouse and [ID]; a search keeps those whose warehouse, spec or
// barcode contains it. With a spec, only the rows of that spec. 数量 is
// what a row holds less what `allotted` ([ID] -> quantity) already takes
// from it; `taking_out`: goods go out of the row, so a row with nothing
// left cannot be taken (stock_row_used_up says why). Reply: [ID] | 分仓 |
// 规格 | 条形码.
inline constexpr const char* stock_row_used_up = "此分仓的库存已无剩余，不能出库，请选择其他分仓！";
PickerList stock_detail_rows(Database& db, const std::string& goods_number, const std::string& search = {},
                             const std::string& spec = {}, const std::map<std::string, double>& allotted = {},
                             bool taking_out = false);

// The allotted quantities as 选择商品明细分仓 takes them: "[ID]=quantity"
// joined by ";".
std::map<std::string, double> allotted_of(const std::string& text);

// 货品报价查询: the shop's price list (cost_shop) with each goods' name,
// the rows whose goods number, barcode or name contains the search, by goods
// number. Reply: [ID] | goods number | spec | barcode.
PickerList price_list_rows(Database& db, const std::string& search);

// The about box's facts from system_info.
struct AboutInfo {
    std::string software;   // 软件名称
    std::string version;    // 版本号
    std::string company;    // 企业名称
};
AboutInfo read_about_info(Database& db);

} // namespace platform::maker
