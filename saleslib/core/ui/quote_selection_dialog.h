// 报价选择: a customer's price history of one goods (cost_sale), newest
// first, from which the line entry of the sales documents takes a price.
// The opener sets library_context().quote's customer number, item number and
// item name, empties its 单价, 单价/规格 and 包装规格, opens the dialog
// modally and then reads those three: an empty 单价 means nothing was chosen.
// The dialog writes nothing to the database.
#pragma once

#include "saleslib/core/ui/sales_window_frame.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace platform::ui { class ListView; }

namespace saleslib {

// Opens the dialog modally on its own connection; returns when it closed.
// When the connection cannot be made it says so and nothing is chosen.
void open_quote_selection_dialog(QWidget* parent);

// 客户 with 按钮1 (customer picker, disabled when the opener gave a
// customer), 编号 and 名称 (shown only), the history grid 框 and 超级按钮9
// (take the current row).
class QuoteSelectionDialog : public SalesWindowFrame {
    Q_OBJECT
public:
    static constexpr int design_width = 419;
    static constexpr int design_height = 283;

    explicit QuoteSelectionDialog(platform::db::Database& db, QWidget* parent = nullptr);

    platform::ui::ListView* grid() const { return 框; }
    QLineEdit* customerBox() const { return 客户; }

    // The history of the customer in 客户 for the goods in 编号.
    void reload();
    // Enter in 客户: the customer as typed, through the smart object input.
    void enterCustomer();
    // 按钮1: the customer from the object picker.
    void pickCustomer();
    // 超级按钮9 or a double click: the current row's prices go to the
    // opener and the dialog closes; nothing without a current row.
    void chooseQuoteRow();

protected:
    void skinLaidOut(const platform::ui::SkinGeometry& geometry) override;

private:
    void takeCustomer(const std::string& reply);

    QLabel* 标签1 = nullptr;
    QLabel* 标签2 = nullptr;
    QLineEdit* 客户 = nullptr;
    QPushButton* 按钮1 = nullptr;
    QLineEdit* 编号 = nullptr;
    QLineEdit* 名称 = nullptr;
    platform::ui::ListView* 框 = nullptr;
    QPushButton* 超级按钮9 = nullptr;
};

} // namespace saleslib
