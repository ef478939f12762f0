#include "till/main_window/ui/pay_command.h"

#include "common/error_log.h"
#include "common/session.h"
#include "platform/db/database.h"
#include "platform/db/held_file_wait.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/members.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/ui/payment_info_popup.h"
#include "till/checkout/ui/payment_window.h"
#include "till/checkout/ui/receipt_printer.h"
#include "till/posting/pay.h"

#include <QApplication>
#include <QCursor>

#include <utility>

namespace till {

namespace {

PaymentWindowCall& installed_payment_window() {
    static PaymentWindowCall call;
    return call;
}

// The hourglass from the closed payment window to the end of the command.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The gift-claim list 赠品领取列表框1 of the main window shows the gifts the
// sale handed out at the height the rewards gave it.
void show_gift_claims(QWidget* owner, const MemberRewardsResult& rewards) {
    if (owner == nullptr || !rewards.gift_collection_height) return;
    if (QWidget* claims = owner->findChild<QWidget*>(QStringLiteral("赠品领取列表框1")))
        claims->resize(claims->width(), *rewards.gift_collection_height);
}

} // namespace

void set_payment_window(PaymentWindowCall call) { installed_payment_window() = std::move(call); }

bool pay_current_sale(SaleScreen& screen, platform::db::Database& db, QWidget* owner) {
    if (screen.销售商品列表框1.row_count() == 0) return false;
    // A server out of reach fails every read of the pay: the cashier hears
    // once that the sale is kept.
    const common::ConnectionLostSaidOnce said_once;

    if (screen.member_selected == 0 && screen.会员编号.empty() && screen.ask_member_account &&
        platform::ui::prompter().question_yes_no("是否使用会员帐户？", "会员"))
        choose_member(screen, db);

    // A sale that cannot be stored goes back to how it stood before the key.
    const PayScreenState before = PayScreenState::of(screen);
    screen.payment.payment_confirmed = 0;
    screen.payment.tender.reset();
    load_checkout_money_grids(screen, db);

    const PaymentWindowCall& window = installed_payment_window();
    if (window) window(screen);
    else open_payment_window(screen, owner);

    // From here no person is asked before the sale is stored or refused: a
    // SQLite file another program holds is waited for once, then the
    // cashier hears it is busy.
    const platform::db::HeldFileWait one_wait(db);
    bool stored = false;
    if (screen.payment.payment_confirmed == 0) {
        close_payment_info_popup();
    } else {
        const WaitCursor wait;
        // The popup shows the payment as confirmed, and the cash-back that
        // only the stored sale has decided.
        const PaymentState confirmed = screen.payment;
        // A heartbeat that comes due meanwhile waits until the sale is stored
        // and its receipt printed.
        const common::PostingGuard guard;
        const PaidSale paid = store_paid_sale(screen, db);
        if (paid.ok) {
            show_payment_info_popup(confirmed, screen.inface, owner, paid.rewards.cashback);
            finish_paid_sale(screen, db, paid, receipt_printer());
            show_gift_claims(owner, paid.rewards);
            stored = true;
        } else {
            // Nothing was paid: the popup must not say otherwise.
            close_payment_info_popup();
            before.restore(screen);
        }
    }
    // A pay that did not go through may have been refused for the card's
    // balance: the panel shows the balance as it stands now.
    if (!stored) refresh_member_balance(screen, db);
    screen.payment.rounding_amount.clear();
    return stored;
}

} // namespace till
