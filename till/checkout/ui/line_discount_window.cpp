/*
 * Builds the modal discount window for the sale grid's current line: four number boxes for unit
 * price, rate, per-unit discount and new quantity, plus the name and opening quantity labels. The
 * LineDiscountForm routines do all the arithmetic. The window copies box texts into form_ on each
 * change and focus loss, lets a routine recompute, and writes the results back into the other
 * boxes. apply() hands the form to apply_line_discount, which writes the grid; on refusal the
 * window stays open. discount_window_loading is raised while the window itself moves the focus.
 */
#include "till/checkout/ui/line_discount_window.h"

#include "common/messages.h"
#include "common/ui/record_editor.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"
#include "till/checkout/line_edits.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/ui/dialog_parts.h"
#include "till/checkout/ui/drawing_board.h"
#include "till/checkout/ui/main_window_look.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace till {

namespace {

// The boxes hold numbers: right-aligned.
QLineEdit* make_box(QWidget* parent, const char* name, const QRect& geometry) {
    // Uses the shared box maker and only changes the alignment.
    QLineEdit* box = platform::ui::make_box(parent, name, geometry);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

} // namespace

LineDiscountWindow::LineDiscountWindow(platform::ui::ListModel& grid, int inface, QWidget* parent)
    : SkinnedDialog(parent, dialog_skin(design_width, design_height)), grid_(grid) {
    form_.discount_window_loading = 1;

    setTitle(QStringLiteral("修改折扣"));
    resize(design_width, design_height);
    const QColor colour = windows_colour(inface);
    setWindowColour(colour);

    QWidget* panel = background();
    修改折扣外形框1 = new QFrame(panel);
    修改折扣外形框1->setObjectName(QStringLiteral("修改折扣外形框1"));
    修改折扣外形框1->setFrameShape(QFrame::StyledPanel);
    修改折扣外形框1->setGeometry(4, 4, 218, 192);

    修改折扣标签1 = make_label(panel, "修改折扣标签1", QStringLiteral("修改商品信息"), QRect(12, 10, 200, 20));
    修改折扣标签2 = make_label(panel, "修改折扣标签2", QStringLiteral("商品名称:"), QRect(12, 36, 70, 20));
    修改折扣标签3 = make_label(panel, "修改折扣标签3", QString(), QRect(84, 36, 132, 20));
    修改折扣标签4 = make_label(panel, "修改折扣标签4", QStringLiteral("商品单价:"), QRect(12, 62, 70, 22));
    修改折扣编辑框1 = make_box(panel, "修改折扣编辑框1", QRect(84, 62, 130, 22));
    修改折扣标签5 = make_label(panel, "修改折扣标签5", QStringLiteral("折扣率:"), QRect(12, 88, 70, 22));
    修改折扣编辑框2 = make_box(panel, "修改折扣编辑框2", QRect(84, 88, 130, 22));
    修改折扣标签6 = make_label(panel, "修改折扣标签6", QStringLiteral("折扣(+/-):"), QRect(12, 114, 70, 22));
    修改折扣编辑框3 = make_box(panel, "修改折扣编辑框3", QRect(84, 114, 130, 22));
    修改折扣标签7 = make_label(panel, "修改折扣标签7", QStringLiteral("原数量:"), QRect(12, 140, 70, 22));
    修改折扣标签8 = make_label(panel, "修改折扣标签8", QString(), QRect(84, 140, 130, 22));
    修改折扣标签9 = make_label(panel, "修改折扣标签9", QStringLiteral("新数量:"), QRect(12, 166, 70, 22));
    修改折扣编辑框4 = make_box(panel, "修改折扣编辑框4", QRect(84, 166, 130, 22));
    // Box i stands for static_cast<DiscountBox>(i) everywhere (box(), showForm, boxIndex), so this
    // order has to match the DiscountBox order.
    boxes_ = {修改折扣编辑框1, 修改折扣编辑框2, 修改折扣编辑框3, 修改折扣编辑框4};

    临时绘制画板 = make_scratch_board(panel, colour);
    临时绘制画板->setTextColour(text_colour_on(colour));

    // The buttons take no focus: the focus stays in the boxes, whose keys
    // drive the window.
    修改折扣按钮1 =
        make_wide_button(panel, *临时绘制画板, "修改折扣按钮1", QStringLiteral("确定[Enter]"), QRect(6, 204, 106, 22));
    修改折扣按钮2 =
        make_wide_button(panel, *临时绘制画板, "修改折扣按钮2", QStringLiteral("取消[Esc]"), QRect(114, 204, 106, 22));
    connect(修改折扣按钮1, &platform::ui::PictureButton::clicked, this, &LineDiscountWindow::apply);
    connect(修改折扣按钮2, &platform::ui::PictureButton::clicked, this, &LineDiscountWindow::cancel);

    // A style sheet gives the labels the text colour computed for the window colour.
    for (QLabel* label : {修改折扣标签1, 修改折扣标签2, 修改折扣标签3, 修改折扣标签4, 修改折扣标签5, 修改折扣标签6,
                          修改折扣标签7, 修改折扣标签8, 修改折扣标签9})
        label->setStyleSheet(QStringLiteral("color: %1;").arg(text_colour_on(colour).name()));

    // The form comes from the grid's current row. It replaces the form wholesale.
    form_ = open_line_discount(grid_);
    修改折扣标签3->setText(QString::fromStdString(form_.修改折扣标签3));
    修改折扣标签8->setText(QString::fromStdString(form_.修改折扣标签8));
    // The boxes are filled before textChanged is connected below, so the initial values do not run
    // boxTextChanged.
    showForm();

    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        QLineEdit* edit = boxes_[i];
        const auto which = static_cast<DiscountBox>(i);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this,
                [this, which](const QString& text) { boxTextChanged(which, text); });
    }

    layoutSkin();
    platform::ui::centre_on_screen(this);
    // The window starts in the rate box with its text selected, so typing replaces the rate.
    修改折扣编辑框2->setFocus();
    修改折扣编辑框2->selectAll();
    // The flag is cleared only after the initial focus has moved.
    form_.discount_window_loading = 0;
}

void LineDiscountWindow::apply() {
    // The box being typed in is read as it stands.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        form_.box(static_cast<DiscountBox>(i)) = boxes_[i]->text().toStdString();
    // On refusal the window stays open and the refused box is selected for retyping. If the form
    // reports no refusal, the rate box is used.
    if (!apply_line_discount(form_, grid_)) {
        // Back to the box that was refused.
        const std::optional<LineDiscountRefusal> refusal = line_discount_refusal(form_);
        const DiscountBox refused = refusal ? refusal->box : DiscountBox::Rate;
        box(refused)->setFocus();
        box(refused)->selectAll();
        return;
    }
    // The window closes only after apply_line_discount has accepted the form.
    accept();
}

void LineDiscountWindow::cancel() { reject(); }

// Any object other than the four boxes gets -1, and the event filter passes such objects on.
int LineDiscountWindow::boxIndex(QObject* object) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i] == object) return static_cast<int>(i);
    return -1;
}

// The form recomputes from the changed box, then every other box is refreshed. For example, typing
// a rate can rewrite the discount box while the rate box keeps its cursor.
void LineDiscountWindow::boxTextChanged(DiscountBox which, const QString& text) {
    form_.box(which) = text.toStdString();
    line_discount_box_changed(form_, which);
    showForm(static_cast<int>(which));
}

// setText runs only on a real difference. Its textChanged then runs boxTextChanged for that box,
// and the comparison stops the chain once the texts agree.
void LineDiscountWindow::showForm(int skip) {
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        if (static_cast<int>(i) == skip) continue;
        const QString text = QString::fromStdString(form_.box(static_cast<DiscountBox>(i)));
        if (boxes_[i]->text() != text) boxes_[i]->setText(text);
    }
}

// The flag is up while setFocus raises FocusOut and FocusIn, so the form routines see these events
// as coming from the window.
void LineDiscountWindow::moveFocus(DiscountBox to) {
    form_.discount_window_loading = 1;
    box(to)->setFocus();
    box(to)->selectAll();
    form_.discount_window_loading = 0;
}

bool LineDiscountWindow::eventFilter(QObject* watched, QEvent* event) {
    const int index = boxIndex(watched);
    if (index < 0) return SkinnedDialog::eventFilter(watched, event);
    const auto which = static_cast<DiscountBox>(index);
    switch (event->type()) {
    case QEvent::FocusIn: line_discount_box_focused(form_, which); break;
    // On leaving a box, its text is stored and the form may normalise it. All boxes are then shown
    // with none skipped, so the box just left also shows its reformatted text.
    case QEvent::FocusOut:
        form_.box(which) = boxes_[static_cast<std::size_t>(index)]->text().toStdString();
        line_discount_box_left(form_, which);
        showForm();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            // Up and Down are consumed even at either end. The neighbour routine then returns the
            // same box and the focus stays put.
            if (line_discount_box_above(which) != which) moveFocus(line_discount_box_above(which));
            return true;
        case Qt::Key_Down:
            if (line_discount_box_below(which) != which) moveFocus(line_discount_box_below(which));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: apply(); return true;
        case Qt::Key_Escape: cancel(); return true;
        default: break;
        }
        break;
    }
    default: break;
    }
    return SkinnedDialog::eventFilter(watched, event);
}

void LineDiscountWindow::keyPressEvent(QKeyEvent* event) {
    // Only a plain Esc cancels here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

// Works on the screen's sale grid 销售商品列表框1. The result is not read because apply() has already
// written the grid.
void open_line_discount_window(SaleScreen& screen, QWidget* owner) {
    LineDiscountWindow window(screen.销售商品列表框1, screen.inface, owner);
    platform::ui::show_modal(window);
}

void edit_sale_line(SaleScreen& screen, platform::db::Database& db, QWidget* owner) {
    // Hands the line-edit logic the real window as its opener.
    edit_sale_line(screen, db, [owner](SaleScreen& s) { open_line_discount_window(s, owner); });
}

void edit_sale_line_record(SaleScreen& screen, platform::db::Database& db) {
    // The record editor gets the grid and the column the edit logic may lock.
    edit_sale_line_record(screen, db, [](platform::ui::ListModel& grid, std::optional<int> locked_column) {
        common::open_record_editor(grid, locked_column);
    });
}

} // namespace till
