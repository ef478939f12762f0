// The line discount window "修改折扣": unit price, discount rate, per-unit
// discount and quantity of the sale grid's current line. Its boxes mirror a
// LineDiscountForm (till/checkout/line_discount.h), whose routines do the
// recomputation; the window only moves texts and the focus.
//
// Keys in the boxes: Up and Down walk unit price, rate, discount, new
// quantity; Enter applies; Esc cancels, as the cancel button's caption says.
#pragma once

#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"
#include "till/checkout/line_discount.h"

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace platform::ui {
class ListModel;
class PictureButton;
} // namespace platform::ui

namespace till {

class DrawingBoard;
struct SaleScreen;

class LineDiscountWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    // Design size of the window.
    static constexpr int design_width = 232;
    static constexpr int design_height = 257;

    // Edits the grid's current row; `inface` is the till's window colour
    // (Windows RGB). It reads nothing from the database, so it opens no
    // connection.
    LineDiscountWindow(platform::ui::ListModel& grid, int inface, QWidget* parent = nullptr);

    const LineDiscountForm& form() const { return form_; }
    QLineEdit* box(DiscountBox which) const { return boxes_[static_cast<std::size_t>(which)]; }
    QLabel* nameLabel() const { return 修改折扣标签3; }
    QLabel* openingQuantityLabel() const { return 修改折扣标签8; }
    platform::ui::PictureButton* applyButton() const { return 修改折扣按钮1; }
    platform::ui::PictureButton* cancelButton() const { return 修改折扣按钮2; }

    // 修改折扣按钮1 "确定[Enter]": writes the line and closes.
    void apply();
    // 修改折扣按钮2 "取消[Esc]": closes; the line stays as it was.
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int boxIndex(QObject* object) const;
    void boxTextChanged(DiscountBox which, const QString& text);
    // Puts the form's texts into the boxes (the one being typed in keeps
    // its text and cursor).
    void showForm(int skip = -1);
    void moveFocus(DiscountBox to);

    platform::ui::ListModel& grid_;
    LineDiscountForm form_;

    QFrame* 修改折扣外形框1 = nullptr;
    QLabel* 修改折扣标签1 = nullptr;
    QLabel* 修改折扣标签2 = nullptr;
    QLabel* 修改折扣标签3 = nullptr;
    QLabel* 修改折扣标签4 = nullptr;
    QLabel* 修改折扣标签5 = nullptr;
    QLabel* 修改折扣标签6 = nullptr;
    QLabel* 修改折扣标签7 = nullptr;
    QLabel* 修改折扣标签8 = nullptr;
    QLabel* 修改折扣标签9 = nullptr;
    QLineEdit* 修改折扣编辑框1 = nullptr;
    QLineEdit* 修改折扣编辑框2 = nullptr;
    QLineEdit* 修改折扣编辑框3 = nullptr;
    QLineEdit* 修改折扣编辑框4 = nullptr;
    platform::ui::PictureButton* 修改折扣按钮1 = nullptr;
    platform::ui::PictureButton* 修改折扣按钮2 = nullptr;
    DrawingBoard* 临时绘制画板 = nullptr;
    std::array<QLineEdit*, 4> boxes_{};
};

// Opens the window modally on the sale grid's current row.
void open_line_discount_window(SaleScreen& screen, QWidget* owner);

// The line edits with the till's own windows: the line discount window over
// `owner`, and the record editor "编辑记录".
void edit_sale_line(SaleScreen& screen, platform::db::Database& db, QWidget* owner);
void edit_sale_line_record(SaleScreen& screen, platform::db::Database& db);

} // namespace till
