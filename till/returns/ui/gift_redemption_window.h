// The gift-redemption window 赠品兑换: the sale's purchased goods in
// 所购商品框1, the gifts it entitles to in 赠品框, the member check box and
// boxes, and the buttons of its keys. Its data and rules are a GiftScreen
// (till/returns/gift_redemption.h); the window moves them into its controls.
#pragma once

#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"
#include "till/returns/gift_redemption.h"

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace platform::ui { class ListView; } // namespace platform::ui

namespace till {

class DrawingBoard;

class GiftRedemptionWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 700;
    static constexpr int design_height = 520;

    // Shares the main window's connection that `chooser_handle` names
    // (attached() tells whether it could).
    GiftRedemptionWindow(int inface, std::string chooser_handle, QWidget* parent = nullptr);

    GiftScreen& screen() { return screen_; }
    platform::db::Database& database() { return 外部数据库; }
    // False when the main window's connection could not be shared.
    bool attached() const { return attached_; }
    void dispatchKey(int key, const std::string& source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void readBoxes();
    void showScreen();
    void run(const std::function<void()>& step);

    GiftScreen screen_;
    platform::db::Database 外部数据库;
    std::string chooser_handle_;
    bool attached_ = false;

    QLineEdit* 销售单编号 = nullptr;
    QLabel* 赠品兑换日期 = nullptr;
    QCheckBox* 赠品兑换选择框1 = nullptr;
    QLineEdit* 会员编号 = nullptr;
    QLineEdit* 会员名称 = nullptr;
    QLabel* 赠品兑换标签6 = nullptr;
    QLabel* 销售会员返现 = nullptr;
    QLineEdit* 分仓 = nullptr;
    QLineEdit* 商品赠品编号 = nullptr;
    QWidget* 赠品兑换按钮2 = nullptr;
    platform::ui::ListView* 所购商品框1 = nullptr;
    platform::ui::ListView* 赠品框 = nullptr;
    platform::ui::ListView* 赠品列表框1 = nullptr;
    DrawingBoard* 临时绘制画板 = nullptr;
};

void open_gift_redemption_window(platform::db::Database& main_db, int inface, QWidget* owner);

} // namespace till
