/*
 * Implements the maker's picker commands, each a function that takes the caller's text arguments
 * and returns the reply text. Each one first attaches to the caller's open connection and returns
 * "" when that is refused. It then reads its positional arguments, builds the first list of rows
 * and passes ask_picker a title, that list and a lambda that rebuilds the rows for a new search
 * text. The lambdas capture the local database and arguments by reference, so they are valid only
 * while ask_picker runs. register_maker_pickers publishes the functions under the names callers
 * use.
 */
#include "platform/maker/maker_pickers.h"

#include "platform/db/database.h"
#include "platform/maker/about_box.h"
#include "platform/maker/checkout_money.h"
#include "platform/maker/customer_editor.h"
#include "platform/maker/maker_window.h"
#include "platform/maker/packaging_loans.h"
#include "platform/maker/picker_dialog.h"
#include "platform/maker/pickers.h"
#include "platform/maker/setup_items.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_prompter.h"
#include "platform/ui/qt_text.h"

#include <QApplication>

#include <optional>

namespace platform::maker {

namespace {

using platform::db::Database;

// Forwards to attach_caller, which reads the handle from argument 0 and shows the refusal message
// itself, so a picker only has to return "" on nullopt.
std::optional<Database> attach(const PickerArguments& arguments) { return attach_caller(arguments); }

using platform::ui::qt_text;

} // namespace

// The first list comes from smart_goods_rows filtered by the typed text, while later searches go
// through goods_rows. The typed text also seeds the search box, and the final true is passed only
// here, in stock_line_picker and in smart_object_input.
std::string smart_input(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string typed = argument(arguments, 1);
    return ask_picker(
        QStringLiteral("选择商品"), smart_goods_rows(*db, typed),
        [&db](const std::string& search) { return goods_rows(*db, search); }, typed, true);
}

// Arguments 1 to 3 are the warehouse, the code and the typed text. Every later search keeps all
// three filters and adds the new search text, so a search can only narrow the rows the caller
// asked for.
std::string stock_line_picker(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string warehouse = argument(arguments, 1);
    const std::string code = argument(arguments, 2);
    const std::string typed = argument(arguments, 3);
    PickerList rows = stock_line_rows(*db, warehouse, code, typed);
    // Argument 4 is the stock row [ID] to start on; a caller that gives fewer arguments passes ""
    // here.
    start_on_row(rows, argument(arguments, 4));
    return ask_picker(
        QStringLiteral("分仓详细商品选择"), rows,
        [&](const std::string& search) { return stock_line_rows(*db, warehouse, code, typed, search); }, {}, true);
}

// The title is 选择 followed by the object name from argument 1. The first list is smart_object_rows
// over the typed text, and searches fall back to object_rows for the same object.
std::string smart_object_input(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string object = argument(arguments, 1);
    const std::string typed = argument(arguments, 2);
    return ask_picker(
        QStringLiteral("选择") + qt_text(object), smart_object_rows(*db, object, typed),
        [&](const std::string& search) { return object_rows(*db, object, search); }, typed, true);
}

// Unlike smart_object_input, both the first list and every search use object_rows, and false is
// passed. The search argument both filters the first list and seeds the search box.
std::string choose_object(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string object = argument(arguments, 1);
    const std::string search = argument(arguments, 2);
    return ask_picker(
        QStringLiteral("选择") + qt_text(object), object_rows(*db, object, search),
        [&](const std::string& text) { return object_rows(*db, object, text); }, search, false);
}

// Argument 1 is handed to warehouse_rows unchanged; the first list uses an empty search.
std::string choose_warehouse(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string object = argument(arguments, 1);
    return ask_picker(
        QStringLiteral("选择分仓"), warehouse_rows(*db, object, {}),
        [&](const std::string& search) { return warehouse_rows(*db, object, search); }, {}, false);
}

// The title uses argument 2 and falls back to the item type when argument 2 is empty. For example,
// ("h", "颜色", "") gives the title 选择颜色.
std::string choose_pick_list_item(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string type = argument(arguments, 1);
    const std::string title = argument(arguments, 2);
    return ask_picker(
        QStringLiteral("选择") + qt_text(title.empty() ? type : title), pick_list_item_rows(*db, type, {}),
        [&](const std::string& search) { return pick_list_item_rows(*db, type, search); }, {}, false);
}

std::string choose_operator(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    return ask_picker(
        QStringLiteral("选择操作员"), operator_rows(*db, {}),
        [&](const std::string& search) { return operator_rows(*db, search); }, {}, false);
}

// Argument 1 names the form for both the title and document_rows. Argument 2 is passed as the kind
// to every call, so searches stay within that checkout type.
std::string choose_document(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string form = argument(arguments, 1);
    const std::string kind = argument(arguments, 2);
    // A fourth argument 换货 keeps the sales that may still be exchanged.
    const bool exchangeable = argument(arguments, 3) == "换货";
    return ask_picker(
        QStringLiteral("选择") + qt_text(form), document_rows(*db, form, {}, kind, exchangeable),
        [&](const std::string& search) { return document_rows(*db, form, search, kind, exchangeable); }, {}, false);
}

// Only argument 2, the goods number, is read; argument 1 is ignored. The rows are not filtered by
// warehouse or typed text.
std::string show_stock_lines(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string goods = argument(arguments, 2);
    return ask_picker(
        QStringLiteral("分仓详细商品显示"), stock_line_rows(*db, {}, goods, {}),
        [&](const std::string& search) { return stock_line_rows(*db, {}, goods, {}, search); }, {}, false);
}

// The object name is fixed to 规格, so no argument after the handle is read.
std::string choose_standard_spec(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    return ask_picker(
        QStringLiteral("选择标准规格"), object_rows(*db, "规格", {}),
        [&](const std::string& search) { return object_rows(*db, "规格", search); }, {}, false);
}

// Argument 5 is parsed by allotted_of into a map from row [ID] to quantity. Argument 6 turns on
// taking-out only when it equals stock_taken_out exactly. Searches reuse the same spec, allotted
// map and flag, so every list shows the same adjusted quantities.
std::string choose_stock_warehouse(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    const std::string goods = argument(arguments, 2);
    const std::string spec = argument(arguments, 3);
    const std::map<std::string, double> allotted = allotted_of(argument(arguments, 5));
    const bool taking_out = argument(arguments, 6) == stock_taken_out;
    PickerList rows = stock_detail_rows(*db, goods, {}, spec, allotted, taking_out);
    start_on_row(rows, argument(arguments, 4));
    return ask_picker(
        QStringLiteral("选择商品明细分仓"), rows,
        [&](const std::string& search) { return stock_detail_rows(*db, goods, search, spec, allotted, taking_out); },
        {}, false);
}

std::string price_query(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    // The choice made in the list is discarded; the list is only there to look at.
    ask_picker(
        QStringLiteral("货品报价查询"), price_list_rows(*db, {}),
        [&](const std::string& search) { return price_list_rows(*db, search); }, {}, false);
    return {};
}

// Attaches only to read the about information. The owner is chosen the same way caller_window
// chooses it: the active modal widget first, then the active window.
std::string about_us(const PickerArguments& arguments) {
    std::optional<Database> db = attach(arguments);
    if (!db) return {};
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    AboutBox box(read_about_info(*db), owner);
    platform::ui::show_modal(box);
    return {};
}

// The thirteen names below are the text callers pass to pick. After them, the setup-items,
// packaging-loan and customer-editor code register their own commands. The checkout-money commands
// are not registered here.
void register_maker_pickers() {
    platform::ui::register_picker("智能输入", smart_input);
    platform::ui::register_picker("分仓详细商品选择", stock_line_picker);
    platform::ui::register_picker("智能对象输入", smart_object_input);
    platform::ui::register_picker("选择对象", choose_object);
    platform::ui::register_picker("选择分仓", choose_warehouse);
    platform::ui::register_picker("调用选择项目", choose_pick_list_item);
    platform::ui::register_picker("选择操作员", choose_operator);
    platform::ui::register_picker("AboutUs", about_us);
    platform::ui::register_picker("选择业务", choose_document);
    platform::ui::register_picker("分仓详细商品显示", show_stock_lines);
    platform::ui::register_picker("选择标准规格", choose_standard_spec);
    platform::ui::register_picker("选择商品明细分仓", choose_stock_warehouse);
    platform::ui::register_picker("货品报价查询", price_query);
    register_setup_items_command();
    register_packaging_loan_commands();
    register_customer_editor_commands();
}

} // namespace platform::maker
