/*
 * Builds a dialog that edits one grid row from a layout computed by layout_record_editor: one
 * label and one line edit per layout box, all placed on a picture widget that covers the skin's
 * background. The constructor fills edits_ and labels_ in box order, so confirm can collect the
 * texts by index and pass them, with the same layout, to write_back_record before accepting.
 * skinLaidOut keeps the picture widget sized to the skin's background. The two free functions
 * check the row first, then run the dialog modally on the stack.
 */
#include "common/ui/record_editor.h"

#include "platform/ui/core/list_model.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_prompter.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>

namespace common {

namespace {

platform::ui::SkinGeometry editor_skin() {
    return platform::ui::layout_skin(RecordEditorLayout::window_width, 128, platform::ui::standard_skin_design());
}

} // namespace

RecordEditor::RecordEditor(platform::ui::ListModel& grid, int row, std::optional<int> locked_column, QWidget* parent)
    : SkinnedDialog(parent, editor_skin()), grid_(grid), layout_(layout_record_editor(grid, row, locked_column)) {
    setTitle(QStringLiteral("编辑记录"));

    // Every widget below is parented to picture_, so Qt deletes them with the dialog; edits_ and
    // labels_ only hold non-owning pointers.
    picture_ = new QWidget(background());
    picture_->setObjectName(QStringLiteral("图片框1"));

    // The templates every row is copied from; they are not shown themselves.
    auto* label_template = new QLabel(picture_);
    label_template->setObjectName(QStringLiteral("总标签"));
    label_template->setGeometry(25, 11, 100, 20);
    label_template->hide();
    auto* edit_template = new QLineEdit(picture_);
    edit_template->setObjectName(QStringLiteral("总编辑"));
    edit_template->setGeometry(128, 11, 160, 20);
    edit_template->hide();

    ok_ = new QPushButton(QStringLiteral("确定(&O)"), picture_);
    ok_->setObjectName(QStringLiteral("按钮1"));
    ok_->setGeometry(290, 10, 80, 22);
    connect(ok_, &QPushButton::clicked, this, &RecordEditor::confirm);

    auto* line = new QFrame(picture_);
    line->setObjectName(QStringLiteral("外形框1"));
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(0, 36, 410, 2);

    // Boxes are visited in layout order, and confirm relies on edits_ keeping exactly that order.
    for (const RecordEditorBox& box : layout_.boxes) {
        auto* label = new QLabel(QString::fromStdString(box.title), picture_);
        label->setGeometry(RecordEditorBox::label_left, box.top, RecordEditorBox::label_width, box.height);
        auto* edit = new QLineEdit(picture_);
        edit->setGeometry(RecordEditorBox::edit_left, box.top, box.width, box.height);
        // Numeric boxes are right-aligned and accept only numbers through the validator.
        if (box.numeric) {
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            edit->setValidator(platform::ui::make_number_validator(edit, false));
        }
        if (box.hidden) {
            // A hidden column stays blank on screen; OK keeps its stored value.
            edit->setEchoMode(QLineEdit::Password);
        } else {
            edit->setText(QString::fromStdString(box.text));
        }
        // box.enabled() decides whether the box can be changed; a disabled box is still shown.
        edit->setEnabled(box.enabled());
        label->show();
        edit->show();
        labels_.push_back(label);
        edits_.push_back(edit);
    }

    resize(RecordEditorLayout::window_width, layout_.window_height);
    layoutSkin();
    platform::ui::centre_on_screen(this);
}

void RecordEditor::confirm() {
    std::vector<std::string> texts;
    texts.reserve(edits_.size());
    // texts[k] pairs with layout_.boxes[k]; a hidden box gives only what was typed into it, or an
    // empty string.
    for (const QLineEdit* edit : edits_) texts.push_back(edit->text().toStdString());
    write_back_record(grid_, layout_, texts);
    accept();
}

void RecordEditor::skinLaidOut(const platform::ui::SkinGeometry& geometry) {
    // Skips layouts that arrive before picture_ exists; a negative background size is clamped to
    // zero.
    if (picture_)
        picture_->setGeometry(0, 0, std::max(0, geometry.background.width), std::max(0, geometry.background.height));
}

void open_record_editor(platform::ui::ListModel& grid, std::optional<int> locked_column) {
    const int row = grid.current_row();
    // A negative current row means there is no selection, so no dialog opens.
    if (row < 0) return;
    RecordEditor editor(grid, row, locked_column);
    platform::ui::show_modal(editor);
}

void open_row_editor(platform::ui::ListModel& grid, std::optional<int> row) {
    const int r = row ? *row : grid.current_row();
    // Unlike open_record_editor, this also rejects rows past the end, for example row 5 on a grid
    // of 5 rows.
    if (r < 0 || r >= grid.row_count()) return;
    RecordEditor editor(grid, r, std::nullopt);
    platform::ui::show_modal(editor);
}

} // namespace common
