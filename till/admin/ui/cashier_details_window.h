// The cashier details window 收银明细 (Shift+F1, 打印明细): the signed-in
// cashier's sold lines (明细[F2]) or goods totals (汇总[F3]) in a date and
// time range, with the totals, printed with 打印[F4]; Esc and 退出 close it.
// F8 / F9 go to the from / to date. In a time box Up and Down step it,
// Left and Right move along 日期1 时间1 时间2 时间3 日期2 and 时间6 时间5
// 时间4 日期1; the spinners step the boxes of their group being edited.
#pragma once

#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/skinned_dialog.h"
#include "till/admin/cashier_details.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace platform::ui {
class ListView;
class PictureButton;
} // namespace platform::ui

namespace till {

struct SaleScreen;
class ReceiptDevices;

class CashierDetailsWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    CashierDetailsWindow(SaleScreen& screen, platform::db::Database& db, ReceiptDevices& printer,
                         QWidget* parent = nullptr);

    void showDetails();
    void showSummary();
    void printReport();
    bool summaryMode() const { return summary_mode_; }
    CashierQuery query() const;

    QDateEdit* 日期1;
    QDateEdit* 日期2;
    QLineEdit* 时间1;
    QLineEdit* 时间2;
    QLineEdit* 时间3;
    QLineEdit* 时间4;
    QLineEdit* 时间5;
    QLineEdit* 时间6;
    QSpinBox* 调节器1;
    QSpinBox* 调节器2;
    platform::ui::ListView* 框;
    QLabel* 收银明细标签3;   // amount
    QLabel* 收银明细标签5;   // quantity
    QLabel* 收银明细标签7;   // header
    platform::ui::PictureButton* 明细按钮;
    platform::ui::PictureButton* 汇总按钮;
    platform::ui::PictureButton* 打印按钮;
    platform::ui::PictureButton* 退出按钮;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTotals(const CashierTotals& totals);
    void stepGroup(int group, int step);
    bool windowKey(int key);

    SaleScreen& screen_;
    platform::db::Database db_;
    ReceiptDevices& printer_;
    platform::ui::ListModel grid_;
    bool summary_mode_ = false;
    int spin1_ = 0;
    int spin2_ = 0;
};

} // namespace till
