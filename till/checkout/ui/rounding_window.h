// The rounding window "销售抹零", opened by the payment window's rounding
// step: the amount due before any rounding, the rounding amount and the
// amount due after it. Its controls mirror a RoundingForm
// (till/checkout/rounding.h). Enter or F5 in the box (or "确定[F5]") stores
// the rounding in PaymentState.rounding_amount; Esc, "取消[Esc]" and the
// close box leave it as it was.
#pragma once

#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"
#include "till/checkout/rounding.h"

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace platform::ui { class PictureButton; }

namespace till {

class DrawingBoard;
struct PaymentState;

class RoundingWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 232;
    static constexpr int design_height = 187;

    // It reads nothing from the database, so it opens no connection.
    RoundingWindow(PaymentState& state, int inface, QWidget* parent = nullptr);

    const RoundingForm& form() const { return form_; }
    QLineEdit* roundingBox() const { return 销售抹零编辑框1; }
    QLabel* beforeLabel() const { return 销售抹零标签3; }
    QLabel* afterLabel() const { return 销售抹零标签6; }
    platform::ui::PictureButton* okButton() const { return 销售抹零按钮1; }
    platform::ui::PictureButton* cancelButton() const { return 销售抹零按钮2; }

    // "确定[F5]": stores the rounding and closes; a refused rounding keeps
    // the window open with the box selected.
    void confirm();
    // "取消[Esc]": closes; the rounding stays as it was.
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PaymentState& state_;
    RoundingForm form_;

    QFrame* 销售抹零外形框1 = nullptr;
    QLabel* 销售抹零标签1 = nullptr;
    QLabel* 销售抹零标签2 = nullptr;
    QLabel* 销售抹零标签3 = nullptr;
    QLabel* 销售抹零标签4 = nullptr;
    QLabel* 销售抹零标签5 = nullptr;
    QLabel* 销售抹零标签6 = nullptr;
    QLineEdit* 销售抹零编辑框1 = nullptr;
    platform::ui::PictureButton* 销售抹零按钮1 = nullptr;
    platform::ui::PictureButton* 销售抹零按钮2 = nullptr;
    DrawingBoard* 临时绘制画板 = nullptr;
};

// Opens the rounding window modally over `owner` (the payment window).
void open_rounding_window(PaymentState& state, int inface, QWidget* owner);

} // namespace till
