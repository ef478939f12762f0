// The held-sale window 销售解挂: the signed-in cashier's held sales in
// 结帐框, the lines of the selected one in 产品框, and the buttons
// "删除[Delete]", "确定[Enter]" and "取消[Esc]". Its data and rules are a
// HeldSalesForm (till/checkout/held_sales.h); the window moves them into its
// controls.
#pragma once

#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"
#include "till/checkout/held_sales.h"

#include <string>

class QGroupBox;
class QWidget;

namespace platform::ui {
class ListView;
class PictureButton;
} // namespace platform::ui

namespace till {

class DrawingBoard;

class HeldSalesWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 386;
    static constexpr int design_height = 409;

    // Connects the window's database component (common::connect_window_database:
    // the till's own connection once it runs) and lists the held sales.
    // With none the warning has been shown and isClosing() is true: the
    // window is not to be shown.
    explicit HeldSalesWindow(int inface, QWidget* parent = nullptr);

    const HeldSalesForm& form() const { return form_; }
    bool isClosing() const { return form_.closed; }
    // The number handed back (empty when none was chosen).
    const std::string& chosenNumber() const { return form_.chosen_number; }

    platform::ui::ListView* checkoutList() const { return 结帐框; }
    platform::ui::ListView* lineList() const { return 产品框; }
    platform::ui::PictureButton* deleteButton() const { return 销售解挂按钮1; }
    platform::ui::PictureButton* okButton() const { return 销售解挂按钮2; }
    platform::ui::PictureButton* cancelButton() const { return 销售解挂按钮3; }

    void deleteSelected();
    void choose();
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The focus and the closing the form asks for.
    void follow();

    HeldSalesForm form_;
    platform::db::Database 外部数据库;

    platform::ui::ListView* 结帐框 = nullptr;
    QGroupBox* 产品分组框 = nullptr;
    platform::ui::ListView* 产品框 = nullptr;
    platform::ui::PictureButton* 销售解挂按钮1 = nullptr;
    platform::ui::PictureButton* 销售解挂按钮2 = nullptr;
    platform::ui::PictureButton* 销售解挂按钮3 = nullptr;
    DrawingBoard* 临时绘制画板 = nullptr;
};

// resume_held_sale with the real window: closes the payment-info popup,
// opens 销售解挂 modally over `owner` and loads the chosen sale onto the
// screen. The caller shows the screen afterwards.
void open_held_sales_window(SaleScreen& screen, platform::db::Database& db, QWidget* owner);

} // namespace till
