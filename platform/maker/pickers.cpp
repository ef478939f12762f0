/*
 * Builds the rows the maker's pickers show, each from one database query: objects looked up
 * through system_dx (goods, customers and so on), stock lines and stock details from shop_num_hp,
 * warehouses and pick-list items from setup_sz, operators, document headers mapped through
 * setup_biaodan, and price lists from cost_shop. Every builder fills a PickerList with column
 * titles and one PickerRow per record, whose cells follow the column order and whose reply comes
 * from picker_reply as "id|part2|part3|part4". Typed searches become like clauses with the text
 * escaped. answer_without_asking, first_takeable_row and start_on_row decide whether a window is
 * needed and which row the list starts on.
 */
#include "platform/maker/pickers.h"

#include "platform/db/database.h"
#include "platform/text/text.h"

#include <algorithm>
#include <set>

namespace platform::maker {

namespace {

using platform::db::RecordSet;

// The one object name whose search also matches [条形码], whose list adds packaging columns and the
// unit, and whose rows are cut to one per goods number.
const char* const goods_object = "商品";

// "<column> like '%search%' ESCAPE ..." for each column, joined by " or ".
std::string contains_any(Database& db, const std::vector<std::string>& columns, const std::string& search) {
    // The pattern is built once and reused for each column; the text is escaped and wrapped in %
    // so it matches anywhere, followed by the engine's ESCAPE clause. Example: columns
    // [商品编号],[商品名称] and "ab" give "[商品编号] like '%ab%'… or [商品名称] like '%ab%'…".
    const std::string pattern =
        db.literal("%" + platform::db::escape_like(search) + "%") + platform::db::like_escape_clause(db.engine());
    std::string clause;
    for (const std::string& column : columns) {
        if (!clause.empty()) clause += " or ";
        clause += column + " like " + pattern;
    }
    return clause;
}

// "<column>='text'" for each column, joined by " or ".
std::string equals_any(Database& db, const std::vector<std::string>& columns, const std::string& text) {
    std::string clause;
    for (const std::string& column : columns) {
        if (!clause.empty()) clause += " or ";
        // Exact comparisons, each value passed through db.literal; smart_object_rows tries these
        // before the contains search, and stock_line_rows matches a code this way.
        clause += column + "=" + db.literal(text);
    }
    return clause;
}

bool is_goods(const std::string& object_name) { return object_name == goods_object; }

// The columns a search or an exact match looks at.
std::vector<std::string> match_columns(const ObjectTable& table, const std::string& object_name) {
    // The number and name columns arrive already quoted from object_table; only goods add the
    // barcode column.
    std::vector<std::string> columns{table.number_column, table.name_column};
    if (is_goods(object_name)) columns.push_back("[条形码]");
    return columns;
}

PickerList object_list(Database& db, const ObjectTable& table, const std::string& object_name,
                       const std::string& where) {
    PickerList list;
    const bool goods = is_goods(object_name);
    // Unquoted names, used both as the list's column titles and to read each record's fields.
    const std::string number = object_name + "编号";
    const std::string name = object_name == "规格" ? "规格名称" : object_name + "名称";
    list.columns = {number, name};
    // For goods the reply's fourth part is the 单位; for any other object it stays empty.
    if (goods) list.columns.insert(list.columns.end(), {"条形码", "包装规格", "单位"});

    std::string statement = "select * from " + table.table;
    if (!where.empty()) statement += " where " + where;
    // Sorting by number and then ID keeps rows of one number together with the lowest ID first,
    // which is the row one_row_per_goods keeps.
    statement += " order by " + table.number_column + ",[ID]";

    RecordSet records = db.query(statement);
    for (records.first(); !records.at_end(); records.next()) {
        PickerRow row;
        for (const std::string& column : list.columns) row.cells.push_back(records.text(column));
        row.reply = picker_reply(records.text("ID"), records.text(number), records.text(name),
                                 goods ? records.text("单位") : std::string());
        list.rows.push_back(std::move(row));
    }
    return list;
}

// One row per goods number: the first row of each.
PickerList one_row_per_goods(PickerList list) {
    // Keyed on the first cell, the goods number. Example: rows A (ID 3), A (ID 7), B give A (ID 3)
    // and B, because object_list sorted by number and ID.
    std::set<std::string> seen;
    std::vector<PickerRow> kept;
    for (PickerRow& row : list.rows)
        if (seen.insert(row.cells.front()).second) kept.push_back(std::move(row));
    list.rows = std::move(kept);
    return list;
}

std::string shown_quantity(const std::string& stored) {
    // An empty stored quantity stays empty instead of showing as 0; any other value is reformatted
    // through number_text.
    return stored.empty() ? stored : platform::text::number_text(platform::text::to_number(stored));
}

} // namespace

std::string picker_reply(const std::string& id, const std::string& part2, const std::string& part3,
                         const std::string& part4) {
    // Example: ("12","A01","Name","") gives "12|A01|Name|"; start_on_row finds a row by the "id|"
    // at the front of this string.
    return id + "|" + part2 + "|" + part3 + "|" + part4;
}

// No rows answer "" (nothing chosen) without a window; a single row answers its reply, or "" when
// it cannot be taken; more rows give nullopt, so the dialog must ask.
std::optional<std::string> answer_without_asking(const PickerList& list) {
    if (list.rows.empty()) return std::string();
    if (list.rows.size() == 1) return list.rows.front().takeable ? list.rows.front().reply : std::string();
    return std::nullopt;
}

int first_takeable_row(const PickerList& list, int from) {
    // A negative `from` scans from row 0. When no row from there on can be taken, `from` itself is
    // returned. Example: takeable [false, true] from 0 gives 1; all false gives 0.
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < list.rows.size(); ++i)
        if (list.rows[i].takeable) return static_cast<int>(i);
    return from;
}

void start_on_row(PickerList& list, const std::string& row_id) {
    // The list starts on the first takeable row; then the first row whose reply starts with
    // "row_id|" replaces it, but only when that row can be taken. The "|" keeps "12" from matching
    // a reply that begins "123|".
    list.current = first_takeable_row(list);
    if (row_id.empty()) return;
    const std::string prefix = row_id + "|";
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        if (list.rows[i].reply.rfind(prefix, 0) == 0) {
            if (list.rows[i].takeable) list.current = static_cast<int>(i);
            return;
        }
}

std::optional<ObjectTable> object_table(Database& db, const std::string& object_name) {
    if (object_name.empty()) return std::nullopt;
    // system_dx names the data table that holds the object; the check below returns nullopt when a
    // quoted name comes out empty.
    RecordSet records = db.query("select [数据表] from system_dx where [对象名称]=" + db.literal(object_name));
    ObjectTable table;
    table.table = platform::db::quote_identifier(records.first() ? records.text("数据表") : std::string());
    table.number_column = platform::db::quote_identifier(object_name + "编号");
    table.name_column =
        platform::db::quote_identifier(object_name == "规格" ? std::string("规格名称") : object_name + "名称");
    if (table.table.empty() || table.number_column.empty() || table.name_column.empty()) return std::nullopt;
    return table;
}

PickerList object_rows(Database& db, const std::string& object_name, const std::string& search) {
    const std::optional<ObjectTable> table = object_table(db, object_name);
    if (!table) return {};
    // An empty search lists every row of the object's table.
    const std::string where =
        search.empty() ? std::string() : contains_any(db, match_columns(*table, object_name), search);
    return object_list(db, *table, object_name, where);
}

PickerList smart_object_rows(Database& db, const std::string& object_name, const std::string& text) {
    // Empty text gives an empty list here, where object_rows would list everything.
    if (text.empty()) return {};
    const std::optional<ObjectTable> table = object_table(db, object_name);
    if (!table) return {};
    // Exact matches on number, name (and barcode for goods) win; only when none match does it fall
    // back to containing. Example: with A1 and A10 on file, "A1" yields just A1.
    PickerList exact = object_list(db, *table, object_name, equals_any(db, match_columns(*table, object_name), text));
    if (!exact.rows.empty()) return exact;
    return object_list(db, *table, object_name, contains_any(db, match_columns(*table, object_name), text));
}

PickerList goods_rows(Database& db, const std::string& search) {
    return one_row_per_goods(object_rows(db, goods_object, search));
}

PickerList smart_goods_rows(Database& db, const std::string& text) {
    return one_row_per_goods(smart_object_rows(db, goods_object, text));
}

PickerList stock_line_rows(Database& db, const std::string& warehouse, const std::string& code,
                           const std::string& typed, const std::string& search) {
    PickerList list;
    list.columns = {"条形码", "规格", "产品批号", "生产日期", "有效期至", "数量", "分仓"};
    // The column titles are set before this early return, so the dialog still shows headers when
    // there is no code.
    if (code.empty()) return list;

    std::string statement =
        "select * from shop_num_hp where (" + equals_any(db, {"[商品编号]", "[条形码]"}, code) + ")";
    if (!warehouse.empty()) statement += " and [分仓]=" + db.literal(warehouse);
    if (!search.empty()) statement += " and (" + contains_any(db, {"[条形码]", "[规格]", "[产品批号]"}, search) + ")";
    statement += " order by [ID]";

    // First pass: does any row carry exactly the typed barcode? If so, the second pass over the
    // same record set keeps only those rows. Example: lines with barcodes X and Y, typed Y, show
    // only the Y rows; a typed Z or empty shows all.
    bool typed_barcode_found = false;
    RecordSet records = db.query(statement);
    for (records.first(); !records.at_end(); records.next())
        if (!typed.empty() && records.text("条形码") == typed) typed_barcode_found = true;

    for (records.first(); !records.at_end(); records.next()) {
        if (typed_barcode_found && records.text("条形码") != typed) continue;
        PickerRow row;
        for (const std::string& column : list.columns)
            row.cells.push_back(column == "数量" ? shown_quantity(records.text(column)) : records.text(column));
        // The reply carries id, barcode, spec and warehouse.
        row.reply =
            picker_reply(records.text("ID"), records.text("条形码"), records.text("规格"), records.text("分仓"));
        list.rows.push_back(std::move(row));
    }
    return list;
}

PickerList warehouse_rows(Database& db, const std::string& object_name, const std::string& search) {
    PickerList list;
    list.columns = {"分仓"};
    // The setup_sz type is the object name plus 分仓, and 商品分仓 when no object is named.
    const std::string type = (object_name.empty() ? std::string(goods_object) : object_name) + "分仓";
    std::string statement = "select * from setup_sz where [类型]=" + db.literal(type);
    if (!search.empty()) statement += " and (" + contains_any(db, {"[项目]"}, search) + ")";
    statement += " order by [ID]";
    RecordSet records = db.query(statement);
    for (records.first(); !records.at_end(); records.next())
        list.rows.push_back({{records.text("项目")}, picker_reply(records.text("ID"), records.text("项目"), "", "")});
    return list;
}

PickerList pick_list_item_rows(Database& db, const std::string& type, const std::string& search) {
    PickerList list;
    list.columns = {"项目"};
    // Same query as warehouse_rows, except that the caller gives the setup_sz type directly.
    std::string statement = "select * from setup_sz where [类型]=" + db.literal(type);
    if (!search.empty()) statement += " and (" + contains_any(db, {"[项目]"}, search) + ")";
    statement += " order by [ID]";
    RecordSet records = db.query(statement);
    for (records.first(); !records.at_end(); records.next())
        list.rows.push_back({{records.text("项目")}, picker_reply(records.text("ID"), records.text("项目"), "", "")});
    return list;
}

PickerList operator_rows(Database& db, const std::string& search) {
    PickerList list;
    list.columns = {"登陆名", "角色策略", "编号"};
    // Only these four columns are read, and the list is sorted by login name.
    std::string statement = "select [ID],[登陆名],[角色策略],[编号] from system_password";
    if (!search.empty()) statement += " where " + contains_any(db, {"[登陆名]", "[角色策略]"}, search);
    statement += " order by [登陆名]";
    RecordSet records = db.query(statement);
    for (records.first(); !records.at_end(); records.next()) {
        PickerRow row;
        for (const std::string& column : list.columns) row.cells.push_back(records.text(column));
        row.reply =
            picker_reply(records.text("ID"), records.text("登陆名"), records.text("角色策略"), records.text("编号"));
        list.rows.push_back(std::move(row));
    }
    return list;
}

namespace {

// A document form's header table and key column, each quoted; nullopt when
// setup_biaodan does not map the form to both.
struct FormTable {
    // table and key are quoted for SQL; table_name and key_name keep the raw names, which are used
    // for column_names and for reading record fields.
    std::string table;
    std::string table_name;
    std::string key;
    std::string key_name;
    std::string date_name; // [日期字段], may be empty
};
std::optional<FormTable> form_table(Database& db, const std::string& form_name) {
    if (form_name.empty()) return std::nullopt;
    // When several setup_biaodan rows share the form name, the one with the lowest ID is used.
    RecordSet records =
        db.query("select [库],[索引],[日期字段] from setup_biaodan where [表单名称]=" + db.literal(form_name) +
                 " order by [ID]");
    if (!records.first()) return std::nullopt;
    FormTable form{platform::db::quote_identifier(records.text("库")), records.text("库"),
                   platform::db::quote_identifier(records.text("索引")), records.text("索引"),
                   records.text("日期字段")};
    // nullopt when the table or the key column quotes to an empty name.
    if (form.table.empty() || form.key.empty()) return std::nullopt;
    return form;
}

// A plain substring match over the shown cells; document_rows applies it after the query instead
// of in SQL.
bool any_cell_contains(const PickerRow& row, const std::string& search) {
    for (const std::string& cell : row.cells)
        if (cell.find(search) != std::string::npos) return true;
    return false;
}

} // namespace

std::string form_header_table(Database& db, const std::string& form_name) {
    const std::optional<FormTable> form = form_table(db, form_name);
    // Empty when the form has no mapping.
    return form ? form->table_name : std::string();
}

PickerList document_rows(Database& db, const std::string& form_name, const std::string& search, const std::string& kind,
                         bool exchangeable) {
    PickerList list;
    const std::optional<FormTable> form = form_table(db, form_name);
    if (!form) return list;
    // Columns are added only when the header table has them, so the select never names a missing
    // column; the key is always the first column.
    const std::vector<std::string> names = db.column_names(form->table_name);
    auto has = [&names](const std::string& column) {
        for (const std::string& name : names)
            if (name == column) return true;
        return false;
    };
    list.columns.push_back(form->key_name);
    if (has("状态")) list.columns.push_back("状态");
    if (!form->date_name.empty() && has(form->date_name)) list.columns.push_back(form->date_name);
    for (const char* column : {"客户编号", "客户名称"})
        if (has(column)) list.columns.push_back(column);

    // The header table gets the alias c, which the exchange conditions below refer to.
    std::string statement = "select [ID]";
    for (const std::string& column : list.columns) statement += "," + platform::db::quote_identifier(column);
    statement += " from " + form->table + " c";
    if (!kind.empty()) {
        // A kind asked for on a table without [结帐类型] gives an empty list rather than an unfiltered
        // one.
        if (!has("结帐类型")) return list;
        statement += " where c.[结帐类型]=" + db.literal(kind);
    }
    if (exchangeable) {
        // The sale's order, through the checkout's delivery (or the order's
        // link to it when the delivery names none), as the exchange finds it.
        const std::optional<FormTable> deliveries = form_table(db, "销售送货");
        const std::optional<FormTable> orders = form_table(db, "销售订货");
        // Without [货单编号] or a mapping for either form, nothing is offered.
        if (!has("货单编号") || !deliveries || !orders) return list;
        // A null order status counts as '' and so as open; 未处理, 未确认 and 已换货 orders are not open.
        const std::string open = "coalesce(o.[状态],'') not in (" + db.literal("未处理") + "," + db.literal("未确认") +
                                 "," + db.literal("已换货") + ")";
        // An order delivered in parts is marked 已换货 as a whole when one
        // part is exchanged: its other parts are still offered (a part the
        // exchange withdrew is not), and choosing one tells the clerk to
        // return it instead.
        const std::string other_part = "(o.[状态]=" + db.literal("已换货") + " and coalesce(d.[状态],'')<>" +
                                       db.literal("已换货") + " and (select count(*) from " + deliveries->table +
                                       " p where p.[销售订货单编号]=o.[销售订货单编号])>1)";
        // Two paths: the delivery names its order; or the delivery names none and an order names
        // this delivery. The clause starts with where or and, depending on whether a kind filter
        // came first.
        statement += std::string(kind.empty() ? " where " : " and ") + "(exists (select 1 from " + deliveries->table +
                     " d," + orders->table +
                     " o where d.[销售送货单编号]=c.[货单编号] and d.[销售订货单编号]<>'' and " +
                     "o.[销售订货单编号]=d.[销售订货单编号] and (" + open + " or " + other_part +
                     ")) or exists (select 1 from " + deliveries->table + " d," + orders->table +
                     " o where d.[销售送货单编号]=c.[货单编号] and coalesce(d.[销售订货单编号],'')='' and " +
                     "o.[销售送货单编号]=c.[货单编号] and " + open + "))";
    }
    // Newest headers first.
    statement += " order by [ID] desc";
    RecordSet records = db.query(statement);
    for (records.first(); !records.at_end(); records.next()) {
        PickerRow row;
        for (const std::string& column : list.columns) row.cells.push_back(records.text(column));
        // The search is matched against the shown cells, so a status or date text matches as it is
        // displayed.
        if (!search.empty() && !any_cell_contains(row, search)) continue;
        row.reply = picker_reply(records.text("ID"), records.text(form->key_name), "", "");
        list.rows.push_back(std::move(row));
    }
    return list;
}

PickerList stock_detail_rows(Database& db, const std::string& goods_number, const std::string& search,
                             const std::string& spec, const std::map<std::string, double>& allotted, bool taking_out) {
    PickerList list;
    list.columns = {"分仓", "规格", "条形码", "产品批号", "有效期至", "数量"};
    if (goods_number.empty()) return list;
    // An exact goods number; the spec narrows only when given.
    std::string statement = "select * from shop_num_hp where [商品编号]=" + db.literal(goods_number);
    if (!spec.empty()) statement += " and [规格]=" + db.literal(spec);
    if (!search.empty()) statement += " and (" + contains_any(db, {"[分仓]", "[规格]", "[条形码]"}, search) + ")";
    statement += " order by [分仓],[ID]";
    RecordSet records = db.query(statement);
    for (records.first(); !records.at_end(); records.next()) {
        PickerRow row;
        // allotted maps stock row IDs to amounts already taken, and that amount is subtracted
        // before display. Example: 10 stored, 4 allotted shows 6.
        const auto taken = allotted.find(records.text("ID"));
        for (const std::string& column : list.columns) {
            std::string text = records.text(column);
            if (column == "数量" && taken != allotted.end())
                text = platform::text::number_text(platform::text::to_number(text) - taken->second);
            // Only when taking out: a row left at zero or below stays listed but cannot be taken,
            // and says stock_row_used_up. Example: 10 stored, 10 allotted.
            if (column == "数量" && taking_out && !platform::text::above_zero(platform::text::to_number(text))) {
                row.takeable = false;
                row.refusal = stock_row_used_up;
            }
            row.cells.push_back(column == "数量" ? shown_quantity(text) : text);
        }
        // The reply carries id, warehouse, spec and barcode.
        row.reply =
            picker_reply(records.text("ID"), records.text("分仓"), records.text("规格"), records.text("条形码"));
        list.rows.push_back(std::move(row));
    }
    return list;
}

// Parses "id=qty;id=qty"; repeated ids are summed, and parts without '=' or with an empty id are
// skipped. Example: "5=2;5=1.5;7=3" gives {5: 3.5, 7: 3}; a trailing ';' simply ends the loop.
std::map<std::string, double> allotted_of(const std::string& text) {
    std::map<std::string, double> allotted;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (const std::size_t equals = part.find('='); equals != std::string::npos && equals > 0)
            allotted[part.substr(0, equals)] += platform::text::to_number(part.substr(equals + 1));
        start = end + 1;
    }
    return allotted;
}

PickerList price_list_rows(Database& db, const std::string& search) {
    PickerList list;
    list.columns = {"商品编号", "商品名称", "规格", "条形码", "公共报价", "商品成本"};
    const std::optional<ObjectTable> goods = object_table(db, goods_object);
    // The name comes from a subquery taking the smallest goods name for the number; it is '' when
    // the goods table has no mapping.
    const std::string name =
        goods ? "(select min(g.[商品名称]) from " + goods->table + " g where g.[商品编号]=c.[商品编号])"
              : std::string("''");
    std::string statement = "select c.*," + name + " as [商品名称] from cost_shop c";
    if (!search.empty()) {
        // The search matches number, barcode and, when goods are mapped, the looked-up name.
        statement += " where " + contains_any(db, {"c.[商品编号]", "c.[条形码]"}, search);
        if (goods)
            statement += " or " + name + " like " + db.literal("%" + platform::db::escape_like(search) + "%") +
                         platform::db::like_escape_clause(db.engine());
    }
    statement += " order by c.[商品编号],c.[ID]";
    RecordSet records = db.query(statement);
    for (records.first(); !records.at_end(); records.next()) {
        PickerRow row;
        for (const std::string& column : list.columns) {
            const std::string text = records.text(column);
            const bool price = column == "公共报价" || column == "商品成本";
            // Prices are shown with three decimals; an empty price stays empty.
            row.cells.push_back(price && !text.empty() ? platform::text::fixed_text(records.number(column), 3) : text);
        }
        row.reply =
            picker_reply(records.text("ID"), records.text("商品编号"), records.text("规格"), records.text("条形码"));
        list.rows.push_back(std::move(row));
    }
    return list;
}

AboutInfo read_about_info(Database& db) {
    // One query per item; an item missing from system_info gives an empty string.
    auto item = [&db](const char* name) {
        RecordSet records = db.query("select [项目值] from system_info where [项目]=" + db.literal(name));
        return records.first() ? records.text("项目值") : std::string();
    };
    return {item("软件名称"), item("版本号"), item("企业名称")};
}

} // namespace platform::maker
