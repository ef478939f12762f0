/*
 * Records packaging-bucket loans and returns as rows of list_bzt. A customer's outstanding count
 * is derived from the sums of the lent and returned columns. record_packaging_loan runs in a
 * transaction: it locks the customer row first, rechecks the customer and the balance, then
 * inserts one row and commits. The registered commands attach, pre-check the customer with an
 * unlocked read and open a PackagingLoanDialog. Its enter calls record_packaging_loan and turns
 * the result into the message that EntryDialog shows.
 */
#include "platform/maker/packaging_loans.h"

#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/maker/maker_window.h"
#include "platform/maker/pickers.h"
#include "platform/maker/row_locks.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_prompter.h"

namespace platform::maker {

namespace {

using platform::db::Database;
using platform::db::RecordSet;
using platform::text::number_text;

// The customer's row in the customer table (under a lock when
// `for_update`) and its balance; `read_failed` when a statement failed.
// Under a lock this must be the transaction's first read: on MariaDB the
// sums read after it then see what the clerk who held the lock committed.
PackagingBalance read_balance(Database& db, const std::optional<ObjectTable>& customers,
                              const std::string& customer_number, bool for_update, bool& read_failed) {
    // Without a customer table or a customer number, the balance comes back unknown without
    // read_failed. read_failed is set only when a statement fails to open.
    PackagingBalance balance;
    balance.customer_number = customer_number;
    read_failed = false;
    if (!customers || customer_number.empty()) return balance;
    const std::string statement = "select [ID],[客户名称] from " + customers->table +
                                  " where [客户编号]=" + db.literal(customer_number) + " order by [ID]";
    RecordSet customer = for_update ? lock_for_save(db, statement) : db.query(statement);
    if (!customer.is_open()) {
        read_failed = true;
        return balance;
    }
    // When no row matches, the balance stays unknown. When several rows match, the lowest [ID] is
    // used because of the order by.
    if (!customer.first()) return balance;
    balance.known = true;
    balance.customer_name = customer.text("客户名称");
    RecordSet sums =
        db.query("select sum([外借数量]) as [外借],sum([归还数量]) as [归还] from list_bzt where [客户编号]=" +
                 db.literal(customer_number));
    // A failed sums query flags the read but leaves known set, which is why record_packaging_loan
    // checks read_failed before known.
    if (!sums.is_open()) read_failed = true;
    if (sums.first()) {
        balance.lent = sums.number("外借");
        balance.returned = sums.number("归还");
    }
    return balance;
}

} // namespace

// This is an unlocked read whose failure flag is dropped; it is used for display and for the
// checks made before the dialog opens.
PackagingBalance read_packaging_balance(Database& db, const std::string& customer_number) {
    bool failed = false;
    return read_balance(db, object_table(db, customer_object), customer_number, false, failed);
}

LoanResult record_packaging_loan(Database& db, LoanKind kind, const std::string& customer_number,
                                 const LoanEntry& entry) {
    // The quantity is rounded to five places before the check. For example, 0.000004 rounds to 0
    // and is refused as not_above_zero.
    const double quantity = platform::text::round_half_away(entry.quantity, 5);
    if (!platform::text::above_zero(quantity)) return LoanResult::not_above_zero;
    const std::optional<ObjectTable> customers = object_table(db, customer_object);
    platform::db::Transaction transaction(db);
    if (!transaction.active()) return LoanResult::failed;
    bool read_failed = false;
    // The locked read comes first in the transaction, as read_balance requires. Every early return
    // after this point leaves without committing.
    const PackagingBalance balance = read_balance(db, customers, customer_number, true, read_failed);
    if (read_failed) return LoanResult::failed;
    if (!balance.known) return LoanResult::unknown_customer;
    // Only returns are capped. With 3 outstanding, 3.5 exceeds it by 0.5 and is refused, while
    // exactly 3 is allowed.
    if (kind == LoanKind::bring_back && platform::text::above_zero(quantity - balance.out()))
        return LoanResult::more_than_out;
    // The rounded quantity goes into the lent column for a loan and into the returned column for a
    // return, and the other column gets '0'.
    const std::string stored = db.literal(platform::text::stored_number(quantity, 5));
    const bool written = db.execute(
        "insert into list_bzt ([客户编号],[客户名称],[日期],[外借数量],[归还数量],[摘要]) values (" +
        db.literal(customer_number) + "," + db.literal(balance.customer_name) + "," + db.literal(entry.date) + "," +
        (kind == LoanKind::lend ? stored + ",'0'" : "'0'," + stored) + "," + db.literal(entry.summary) + ")");
    if (!written) return LoanResult::failed;
    // The result is reported as recorded only when the commit succeeds.
    return transaction.commit() ? LoanResult::recorded : LoanResult::failed;
}

// The word switches the message between loan and return; more_than_out does not use it. A value
// outside the five cases gives "".
std::string loan_result_text(LoanKind kind, LoanResult result) {
    const std::string word = kind == LoanKind::lend ? "外借" : "归还";
    switch (result) {
    case LoanResult::recorded: return "包装桶" + word + "记录已保存！";
    case LoanResult::unknown_customer: return "客户不存在，无法登记包装桶" + word + "！";
    case LoanResult::not_above_zero: return word + "数量必须大于零！";
    case LoanResult::more_than_out: return "归还数量超过该客户外借未还的数量！";
    case LoanResult::failed: return "包装桶" + word + "记录保存失败，未作任何修改！";
    }
    return {};
}

// The balance is read once, without a lock, to fill the note. A loan defaults to 1, and a return
// defaults to the whole outstanding amount.
PackagingLoanDialog::PackagingLoanDialog(Database& db, LoanKind kind, const std::string& customer_number,
                                         QWidget* parent)
    : EntryDialog(kind == LoanKind::lend ? QStringLiteral("包装桶外借") : QStringLiteral("包装桶归还"), design_width,
                  design_height, parent),
      db_(db), kind_(kind), balance_(read_packaging_balance(db, customer_number)) {
    const bool lend = kind == LoanKind::lend;
    addNote("客户标签",
            "客户：" + balance_.customer_name + "（" + balance_.customer_number + "）\n外借未还：" +
                number_text(balance_.out()),
            40);
    addDate(lend ? "外借日期" : "归还日期");
    addNumber("数量框", lend ? "外借数量" : "归还数量", lend ? std::string("1") : number_text(balance_.out()),
              "数量不是有效的数字！");
    addSummary();
    finish();
}

// The amount shown may be out of date by now, but record_packaging_loan rereads and rechecks the
// balance under the lock.
std::pair<std::string, bool> PackagingLoanDialog::enter(double quantity) {
    const LoanResult result =
        record_packaging_loan(db_, kind_, balance_.customer_number, {date(), quantity, summary()});
    return {loan_result_text(kind_, result), result == LoanResult::recorded};
}

// These checks use an unlocked read only to avoid opening a dialog that cannot book anything. The
// command always replies "", whatever the dialog did.
void register_packaging_loan_commands() {
    // The customer is the third text of a loan and the second of a return.
    const auto command = [](LoanKind kind, std::size_t customer_argument) {
        return [kind, customer_argument](const std::vector<std::string>& arguments) -> std::string {
            std::optional<Database> db = attach_caller(arguments);
            if (!db) return {};
            const std::string customer = argument(arguments, customer_argument);
            const PackagingBalance balance = read_packaging_balance(*db, customer);
            if (!balance.known) {
                tell(loan_result_text(kind, LoanResult::unknown_customer));
                return {};
            }
            if (kind == LoanKind::bring_back && !platform::text::above_zero(balance.out())) {
                tell("该客户没有外借未还的包装桶！");
                return {};
            }
            // The dialog opens over caller_window, centred on the screen.
            PackagingLoanDialog dialog(*db, kind, customer, caller_window());
            platform::ui::centre_on_screen(&dialog);
            platform::ui::show_modal(dialog);
            return {};
        };
    };
    platform::ui::register_picker("包装桶外借", command(LoanKind::lend, 2));
    platform::ui::register_picker("包装桶归还", command(LoanKind::bring_back, 1));
}

} // namespace platform::maker
