// The sales-return window 销售退货: the sale's delivered lines in 框, the
// gifts redeemed on it in 赠品框, the boxes for the sale number and the goods
// to add back, and the buttons of its keys. Its data and rules are a
// ReturnScreen (till/returns/returns.h); the window moves them into its
// controls. F5 posts the return and closes the window once it is stored; a
// refused or failed posting leaves the window open with what was typed.
#pragma once

#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"
#include "till/returns/returns.h"

#include <string>

class QDateEdit;
class QLabel;
class QLineEdit;

namespace platform::ui {
class ListView;
class PictureButton;
} // namespace platform::ui

namespace till {

// Shown instead of a return window that cannot share the main window's connection.
inline constexpr const char* window_unusable_message = "无法使用当前数据库连接，请重新登录收银系统！";

class DrawingBoard;

class SalesReturnWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 800;
    static constexpr int design_height = 560;

    // Shares the main window's connection that `chooser_handle` names
    // (attached() tells whether it could) and prepares an empty return. `chooser_handle` is the
    // ConnectionHandle the sales-document chooser opens over.
    SalesReturnWindow(int inface, std::string chooser_handle, QWidget* parent = nullptr);

    ReturnScreen& screen() { return screen_; }
    platform::db::Database& database() { return 外部数据库; }
    // False when the main window's connection could not be shared.
    bool attached() const { return attached_; }
    // The last posting (ok once the return was stored).
    const ReturnPosting& posting() const { return posting_; }

    // The window's keys, as dispatch_return_key runs them (Windows key codes).
    void dispatchKey(int key, const std::string& source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void readBoxes();
    void showScreen();
    void run(const std::function<void()>& step);
    void postAndClose();

    ReturnScreen screen_;
    ReturnPosting posting_;
    platform::db::Database 外部数据库;
    std::string chooser_handle_;
    bool attached_ = false;

    QLabel* 销售退货单编号 = nullptr;
    QLineEdit* 销售单编号 = nullptr;
    QDateEdit* 日期 = nullptr;
    QLabel* 销售退货日期 = nullptr;
    QLabel* 销售退货标签6 = nullptr;
    QLabel* 返现 = nullptr;
    QLineEdit* 销售商品编号 = nullptr;
    platform::ui::ListView* 框 = nullptr;
    platform::ui::ListView* 赠品框 = nullptr;
    DrawingBoard* 临时绘制画板 = nullptr;
};

// The opener the main till window installs for F3 and its menu item.
void open_sales_return_window(platform::db::Database& main_db, int inface);

} // namespace till
