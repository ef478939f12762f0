/*
 * Reads where a document's customer checkout stands, and runs the receipt and payment dialog and
 * its two picker commands. read_checkout_money finds the header table of form 客户结帐, then
 * read_money takes the document's checkout row and sums its due items, its money rows and its
 * discount for the chosen kind. The dialog reads these sums once, when it is built, and shows
 * them. enter hands the typed entry to the recorder given at registration and turns the result
 * into a message. Each command checks that the checkout exists and still has money open before it
 * opens the dialog.
 */
#include "platform/maker/checkout_money.h"

#include "platform/db/database.h"
#include "platform/maker/maker_window.h"
#include "platform/maker/pickers.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_prompter.h"

#include <QLineEdit>

#include <utility>

namespace platform::maker {

namespace {

using platform::db::Database;
using platform::db::RecordSet;
using platform::text::money_text;

const char* const checkout_form = "客户结帐";

// The tables and columns one kind reads.
struct MoneyTables {
    const char* items;     // header + this: what is due
    const char* item_amount;
    const char* rows;      // header + this: what was paid
    const char* row_amount;
    const char* discounts; // the document's discount table
};

// Only MoneyKind::receipt gets the receipt tables; any other kind reads the payment tables.
const MoneyTables& tables_of(MoneyKind kind) {
    static const MoneyTables receipt{"_skxm", "应收金额", "_sk", "收款金额", "list_sk_skyh"};
    static const MoneyTables payment{"_tkxm", "应付金额", "_tk", "付款金额", "list_fk_fkyh"};
    return kind == MoneyKind::receipt ? receipt : payment;
}

// The header name and the suffix are joined before quoting, so the result is one identifier
// (header plus "_sk", for example), not two.
std::string table(const std::string& header, const char* tail) { return platform::db::quote_identifier(header + tail); }

double sum_of(Database& db, const std::string& quoted_table, const char* column, const std::string& checkout) {
    RecordSet records = db.query("select sum(" + platform::db::quote_identifier(column) + ") as [合计] from " +
                                 quoted_table + " where [客户结帐单编号]=" + db.literal(checkout));
    // When the query gives no first record, the sum counts as 0.
    return records.first() ? records.number("合计") : 0.0;
}

// The checkout of the document in the checkout header table and its sums.
CheckoutMoney read_money(Database& db, const std::string& header, MoneyKind kind, const std::string& document_number) {
    CheckoutMoney money;
    // An empty header (the form's table was not found) or an empty number gives the default money,
    // whose empty checkout_number callers read as "no checkout".
    if (header.empty() || document_number.empty()) return money;
    RecordSet records =
        db.query("select [客户结帐单编号],[客户编号],[客户名称],[状态] from " + platform::db::quote_identifier(header) +
                 " where [货单编号]=" + db.literal(document_number) + " order by [ID]");
    if (!records.first()) return money;
    money.checkout_number = records.text("客户结帐单编号");
    money.customer_number = records.text("客户编号");
    money.customer_name = records.text("客户名称");
    money.status = records.text("状态");
    const MoneyTables& t = tables_of(kind);
    money.due = sum_of(db, table(header, t.items), t.item_amount, money.checkout_number);
    money.settled = sum_of(db, table(header, t.rows), t.row_amount, money.checkout_number);
    // The discount table name is used as written, not joined to the header, and only its first row
    // for the document counts.
    RecordSet discount = db.query(std::string("select [优惠金额] from ") + t.discounts +
                                  " where [货单编号]=" + db.literal(document_number));
    // With these four sums, open() is due minus discount minus settled: due 100, discount 10 and
    // settled 30 leave 60 open.
    money.discount = discount.first() ? discount.number("优惠金额") : 0.0;
    return money;
}

std::string kind_word(MoneyKind kind) { return kind == MoneyKind::receipt ? "收款" : "付款"; }

} // namespace

CheckoutMoney read_checkout_money(Database& db, MoneyKind kind, const std::string& document_number) {
    return read_money(db, form_header_table(db, checkout_form), kind, document_number);
}

std::string money_result_text(MoneyKind kind, MoneyResult result) {
    const std::string word = kind_word(kind);
    switch (result) {
    case MoneyResult::recorded: return word + "记录已保存！";
    case MoneyResult::no_checkout: return "该单据没有客户结帐记录，无法" + word + "！";
    case MoneyResult::not_above_zero: return word + "金额必须大于零！";
    case MoneyResult::above_open: return word + "金额超过未" + (kind == MoneyKind::receipt ? "收" : "付") + "金额！";
    case MoneyResult::failed: return word + "记录保存失败，未作任何修改！";
    }
    return {};
}

CheckoutMoneyDialog::CheckoutMoneyDialog(Database& db, MoneyKind kind, const std::string& document_number,
                                         CheckoutMoneyRecorder record, QWidget* parent)
    : EntryDialog(kind == MoneyKind::receipt ? QStringLiteral("销售送货收款") : QStringLiteral("销售退货付款"),
                  design_width, design_height, parent),
      db_(db), kind_(kind), document_number_(document_number), record_(std::move(record)),
      money_(read_checkout_money(db, kind, document_number)) {
    const bool receipt = kind == MoneyKind::receipt;
    addNote("结帐标签",
            (receipt ? "送货单：" : "退货单：") + document_number_ + "\n结帐单：" + money_.checkout_number +
                "\n客户：" + money_.customer_name + "（" + money_.customer_number + "）\n" +
                (receipt ? "应收：" : "应付：") + money_text(money_.due) + "  优惠：" + money_text(money_.discount) +
                "  " + (receipt ? "已收：" : "已付：") + money_text(money_.settled) + "  " +
                (receipt ? "未收：" : "未付：") + money_text(money_.open()),
            96);
    addDate(receipt ? "收款日期" : "付款日期");
    // The amount starts at what is still open, so confirming it unchanged settles the checkout
    // exactly.
    addNumber("金额框", receipt ? "收款金额" : "付款金额", money_text(money_.open()), "金额不是有效的数字！");
    方式框 = form().line("方式框", "收付方式");
    方式框->setText(QStringLiteral("现金"));
    addSummary((receipt ? "销售送货单编号：" : "销售退货单编号：") + document_number_);
    finish();
}

std::pair<std::string, bool> CheckoutMoneyDialog::enter(double amount) {
    const MoneyEntry entry{date(), amount, platform::text::trim(方式框->text().toStdString()), summary()};
    // With no recorder handed in, every entry reports failed and nothing is recorded.
    const MoneyResult result = record_ ? record_(db_, kind_, document_number_, entry) : MoneyResult::failed;
    // The flag is true only for MoneyResult::recorded; every other result comes back with its
    // message and false.
    return {money_result_text(kind_, result), result == MoneyResult::recorded};
}

void register_checkout_money_commands(CheckoutMoneyRecorder record) {
    // The outer lambda runs only inside this function, so taking `record` by reference is enough
    // there; each command it returns copies `record` by value and keeps it after registration
    // ends.
    const auto command = [&record](MoneyKind kind) {
        return [kind, record](const std::vector<std::string>& arguments) -> std::string {
            std::optional<Database> db = attach_caller(arguments);
            // Without an attached database the command replies empty and says nothing.
            if (!db) return {};
            const std::string number = argument(arguments, 1);
            const CheckoutMoney money = read_checkout_money(*db, kind, number);
            if (money.checkout_number.empty()) {
                tell(money_result_text(kind, MoneyResult::no_checkout));
                return {};
            }
            // An open amount that is not above zero (0, or below 0 when more was settled than was
            // due) counts as fully received or paid.
            if (!platform::text::above_zero(money.open())) {
                tell(kind == MoneyKind::receipt ? "该单据已全部收款！" : "该单据已全部付款！");
                return {};
            }
            CheckoutMoneyDialog dialog(*db, kind, number, record, caller_window());
            platform::ui::centre_on_screen(&dialog);
            platform::ui::show_modal(dialog);
            // The reply is empty whatever the dialog did; the outcome is only shown to the user.
            return {};
        };
    };
    platform::ui::register_picker("销售送货收款", command(MoneyKind::receipt));
    platform::ui::register_picker("销售退货付款", command(MoneyKind::payment));
}

} // namespace platform::maker
