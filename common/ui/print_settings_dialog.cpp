/*
 * Two modal dialogs that edit the stored print settings. PrintSettingsDialog loads the stored
 * texts into its controls and keeps their enabled state in step through its slots. On OK it
 * gathers every control back into a PrintSettingsTexts and saves it, staying open if the save is
 * refused. The paper combo maps each entry to a number in paper_numbers_; the custom entry's
 * number comes from CustomPaperDialog through choose_custom_paper. Both dialogs share one
 * module-wide custom paper code: the settings dialog seeds it, the custom dialog preselects from
 * it and writes it on OK, and choose_custom_paper returns it.
 */
#include "common/ui/print_settings_dialog.h"

#include "common/messages.h"
#include "platform/files/ini_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/save_dialog.h"
#include "platform/ui/widget_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace common {

namespace {

using platform::ui::make_box;
using platform::ui::make_button;
using platform::ui::make_check;
using platform::ui::make_combo;
using platform::ui::make_group;
using platform::ui::make_label;
using platform::ui::make_radio;

using platform::ui::qt_text;

// The custom paper code as decimal text, shared by both dialogs and by chosen_custom_paper and
// set_chosen_custom_paper; it stays unchanged when the custom dialog is cancelled.
std::string& custom_code_store() {
    static std::string code;
    return code;
}

// The frame is inset 2 px on each side, so 430 x 482 gives a 426 x 478 frame.
platform::ui::SkinGeometry design_of(int width, int height) {
    platform::ui::SkinGeometry design = platform::ui::standard_skin_design();
    design.frame = {2, 2, width - 4, height - 4};
    return platform::ui::layout_skin(width, height, design);
}

} // namespace

// ---- the print settings dialog ------------------------------------------------------

PrintSettingsDialog::PrintSettingsDialog(PrintVariant variant, const std::string& form_name, QWidget* parent)
    : SkinnedDialog(parent, design_of(430, 482)), variant_(variant), form_name_(form_name) {
    setObjectName(QStringLiteral("报表单据打印设置对话框"));
    setTitle(QStringLiteral("报表单据打印设置"));
    resize(430, 482);
    QWidget* p = background();

    make_label(p, QStringLiteral("打印纸类型："), QRect(10, 10, 80, 20), "标签1");
    paper_ = make_combo(p, "组合框1", QRect(92, 8, 200, 22), false);
    for (const std::string& entry : paper_type_entries()) paper_->addItem(qt_text(entry));
    // Each entry starts out carrying its own index; only the custom entry later carries another
    // number.
    for (int i = 0; i < static_cast<int>(paper_type_entries().size()); ++i) paper_numbers_.push_back(i);
    make_label(p, QStringLiteral("纸张方向："), QRect(300, 10, 60, 20), "标签2");
    orientation_ = make_combo(p, "组合框2", QRect(360, 8, 56, 22), false);
    orientation_->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});

    show_dialog_ = make_check(p, "选择框1", QStringLiteral("打印时显示系统打印设置对话框"), QRect(10, 36, 220, 20));
    preview_ = make_check(p, "选择框6", QStringLiteral("打印前预览"), QRect(240, 36, 120, 20));
    to_file_ = make_check(p, "选择框2", QStringLiteral("打印到文件："), QRect(10, 62, 100, 20));
    file_name_ = make_box(p, "编辑框1", QRect(110, 60, 270, 22));
    file_button_ = make_button(p, "按钮1", QStringLiteral("…"), QRect(384, 60, 30, 22));

    auto* margins = make_group(p, "页距离", QStringLiteral("页距离(单位：毫米)"), QRect(10, 90, 404, 52));
    make_label(margins, QStringLiteral("上："), QRect(10, 22, 24, 20), "标签3");
    top_ = make_box(margins, "编辑框2", QRect(34, 20, 56, 22));
    make_label(margins, QStringLiteral("下："), QRect(108, 22, 24, 20), "标签4");
    bottom_ = make_box(margins, "编辑框3", QRect(132, 20, 56, 22));
    make_label(margins, QStringLiteral("左："), QRect(206, 22, 24, 20), "标签5");
    left_ = make_box(margins, "编辑框4", QRect(230, 20, 56, 22));
    make_label(margins, QStringLiteral("右："), QRect(304, 22, 24, 20), "标签6");
    right_ = make_box(margins, "编辑框5", QRect(328, 20, 56, 22));

    auto* scale = make_group(p, "缩放", QStringLiteral("缩放"), QRect(10, 148, 404, 76));
    fit_width_ = make_radio(scale, "单选框1", QStringLiteral("缩放到纸宽"), QRect(10, 20, 110, 20));
    shrink_ = make_radio(scale, "单选框2", QStringLiteral("如超宽则压缩到纸宽"), QRect(124, 20, 160, 20));
    custom_scale_ = make_radio(scale, "单选框3", QStringLiteral("自定义"), QRect(290, 20, 80, 20));
    make_label(scale, QStringLiteral("缩放百分比："), QRect(10, 46, 90, 20), "标签7");
    scale_ = make_box(scale, "编辑框6", QRect(100, 44, 60, 22));

    make_label(p, QStringLiteral("奇偶页方式："), QRect(10, 232, 80, 20), "标签8");
    page_mode_ = make_combo(p, "组合框3", QRect(92, 230, 120, 22), false);
    page_mode_->addItems(
        {QStringLiteral("打印全部页"), QStringLiteral("仅打印奇数页"), QStringLiteral("仅打印偶数页")});

    auto* range = make_group(p, "打印范围", QStringLiteral("打印范围"), QRect(10, 258, 404, 80));
    all_pages_ = make_radio(range, "单选框4", QStringLiteral("打印所有页"), QRect(10, 20, 100, 20));
    page_range_ = make_radio(range, "单选框5", QStringLiteral("打印页范围"), QRect(130, 20, 100, 20));
    line_range_ = make_radio(range, "单选框6", QStringLiteral("打印行范围"), QRect(250, 20, 100, 20));
    begin_label_ = make_label(range, QStringLiteral("起始页号："), QRect(10, 48, 70, 20), "标签9");
    begin_ = make_box(range, "编辑框7", QRect(80, 46, 50, 22));
    end_label_ = make_label(range, QStringLiteral("结束页号："), QRect(140, 48, 70, 20), "标签10");
    end_ = make_box(range, "编辑框8", QRect(210, 46, 50, 22));
    to_end_ = make_check(range, "选择框3", QStringLiteral("打印到结尾"), QRect(270, 48, 100, 20));

    make_label(p, QStringLiteral("打印份数："), QRect(10, 346, 70, 20), "标签12");
    copies_ = make_box(p, "编辑框10", QRect(80, 344, 50, 22));
    make_label(p, QStringLiteral("页号位置："), QRect(150, 346, 70, 20), "标签13");
    page_number_ = make_combo(p, "组合框4", QRect(220, 344, 80, 22), false);
    page_number_->addItems({QStringLiteral("无"), QStringLiteral("上边左"), QStringLiteral("上边中"),
                            QStringLiteral("上边右"), QStringLiteral("下边左"), QStringLiteral("下边中"),
                            QStringLiteral("下边右")});
    make_label(p, QStringLiteral("首页打印页号："), QRect(10, 372, 90, 20), "标签14");
    first_page_ = make_box(p, "编辑框11", QRect(100, 370, 50, 22));
    auto_fill_ = make_check(p, "选择框4", QStringLiteral("自动重复尾行填充尾页空白"), QRect(170, 372, 200, 20));
    add_lines_ = make_check(p, "选择框5", QStringLiteral("自动添加表格线"), QRect(10, 398, 140, 20));
    make_label(p, QStringLiteral("每页打印行数(为0自动判断)："), QRect(160, 398, 180, 20), "标签11");
    lines_ = make_box(p, "编辑框9", QRect(340, 396, 50, 22));

    ok_ = make_button(p, "按钮2", QStringLiteral("确定(&O)"), QRect(230, 430, 88, 24));
    cancel_ = make_button(p, "按钮3", QStringLiteral("取消(&C)"), QRect(326, 430, 88, 24));

    for (QRadioButton* r : {all_pages_, page_range_, line_range_})
        connect(r, &QRadioButton::clicked, this, &PrintSettingsDialog::update_range_controls);
    for (QRadioButton* r : {fit_width_, shrink_, custom_scale_})
        connect(r, &QRadioButton::clicked, this, &PrintSettingsDialog::update_scale_box);
    connect(to_end_, &QCheckBox::clicked, this, &PrintSettingsDialog::toggle_print_to_end);
    connect(to_file_, &QCheckBox::clicked, this, &PrintSettingsDialog::toggle_print_file);
    connect(file_button_, &QPushButton::clicked, this, &PrintSettingsDialog::choose_print_file);
    // activated fires only on a user choice, including re-choosing the same entry, so picking the
    // custom entry again reopens the custom dialog, while setCurrentIndex in show_print_settings
    // opens nothing.
    connect(paper_, &QComboBox::activated, this, &PrintSettingsDialog::on_paper_type_changed);
    connect(ok_, &QPushButton::clicked, this, &PrintSettingsDialog::save_print_settings);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    layoutSkin();
    // setChecked does not emit clicked, so show_print_settings calls the update slots itself after
    // setting each group.
    show_print_settings();
}

void PrintSettingsDialog::show_print_settings() {
    showing_ = true;
    const PrintSettingsTexts texts = stored_print_settings_texts();
    top_->setText(qt_text(texts.top_margin));
    bottom_->setText(qt_text(texts.bottom_margin));
    left_->setText(qt_text(texts.left_margin));
    right_->setText(qt_text(texts.right_margin));
    // A stored custom paper code shows as 自定义 and keeps its code.
    if (texts.paper_type >= 0 && texts.paper_type < custom_paper_entry) {
        paper_->setCurrentIndex(texts.paper_type);
    } else if (paper_size_for(texts.paper_type)) {
        paper_numbers_[custom_paper_entry] = texts.paper_type;
        paper_->setCurrentIndex(custom_paper_entry);
    } else {
        paper_->setCurrentIndex(0);
    }
    // Relabels the custom entry after its number may have changed above.
    show_custom_entry();
    orientation_->setCurrentIndex(texts.orientation);
    // Out-of-range stored values fall back to the first entry: page_number 0 to 6 covers the seven
    // positions, and page_mode 0 to 2 covers the three modes.
    page_number_->setCurrentIndex(texts.page_number >= 0 && texts.page_number <= 6 ? texts.page_number : 0);
    page_mode_->setCurrentIndex(texts.page_mode >= 0 && texts.page_mode <= 2 ? texts.page_mode : 0);
    copies_->setText(qt_text(texts.copies));
    first_page_->setText(qt_text(texts.first_page_number));
    begin_->setText(qt_text(texts.range_begin));
    lines_->setText(qt_text(texts.lines_per_page));
    auto_fill_->setChecked(texts.auto_fill);
    add_lines_->setChecked(texts.auto_add_line);
    file_name_->setText(qt_text(texts.file_name));
    show_dialog_->setChecked(texts.show_print_dialog);

    // A scale_choice outside 0 to 2 leaves no radio checked; the scale box is then disabled, and
    // texts_from_boxes would read it back as 2.
    fit_width_->setChecked(texts.scale_choice == 0);
    shrink_->setChecked(texts.scale_choice == 1);
    custom_scale_->setChecked(texts.scale_choice == 2);
    scale_->setText(qt_text(texts.scale_percent));
    update_scale_box();

    // Any range_mode other than 1 or 2 shows as all pages.
    all_pages_->setChecked(texts.range_mode != 1 && texts.range_mode != 2);
    page_range_->setChecked(texts.range_mode == 1);
    line_range_->setChecked(texts.range_mode == 2);
    // A stored end of "0" means print to the end; the end box is then left empty.
    const bool to_end = texts.range_end == "0";
    to_end_->setChecked(to_end);
    end_->setText(to_end ? QString() : qt_text(texts.range_end));
    update_range_controls();

    to_file_->setChecked(texts.print_to_file);
    toggle_print_file();
    preview_->setChecked(texts.preview);
    showing_ = false;
}

void PrintSettingsDialog::update_range_controls() {
    const bool lines = line_range_->isChecked();
    begin_label_->setText(lines ? QStringLiteral("起始行号：") : QStringLiteral("起始页号："));
    end_label_->setText(lines ? QStringLiteral("结束行号：") : QStringLiteral("结束页号："));
    const bool all = all_pages_->isChecked();
    begin_->setEnabled(!all);
    to_end_->setEnabled(!all);
    // The end box is usable only when a range is chosen and printing to the end is off.
    end_->setEnabled(!all && !to_end_->isChecked());
}

void PrintSettingsDialog::toggle_print_to_end() {
    if (to_end_->isChecked()) {
        // The typed end is kept so that unchecking restores it: "12" is cleared on checking and
        // comes back on unchecking. kept_end_ starts empty, so a stored "0" restores an empty box.
        kept_end_ = end_->text().toStdString();
        end_->clear();
    } else {
        end_->setText(qt_text(kept_end_));
    }
    update_range_controls();
}

void PrintSettingsDialog::toggle_print_file() {
    file_name_->setEnabled(to_file_->isChecked());
    file_button_->setEnabled(to_file_->isChecked());
}

void PrintSettingsDialog::choose_print_file() {
    const std::string chosen = platform::ui::ask_save_file(this, {QStringLiteral("请选择欲打印到文件名："),
                                                                  QStringLiteral("打印输出文件(*.prn);;全部文件(*.*)"),
                                                                  QString(), file_name_->text()});
    // An empty result leaves the current name in place.
    if (!chosen.empty()) file_name_->setText(qt_text(chosen));
}

void PrintSettingsDialog::update_scale_box() { scale_->setEnabled(custom_scale_->isChecked()); }

void PrintSettingsDialog::on_paper_type_changed(int index) {
    // Indexes outside the entries, such as -1 for no selection, are ignored.
    if (index < 0 || index >= static_cast<int>(paper_numbers_.size())) return;
    if (index == custom_paper_entry) {
        // The custom paper dialog opens on the paper the entry carries.
        if (paper_size_for(paper_numbers_[custom_paper_entry]) && paper_numbers_[custom_paper_entry] >= 1000)
            custom_code_store() = std::to_string(paper_numbers_[custom_paper_entry]);
        // The entry takes whatever the shared code is after the dialog, so a cancel leaves it with
        // the previous code.
        paper_numbers_[static_cast<std::size_t>(index)] = choose_custom_paper(variant_, form_name_, this);
        show_custom_entry();
    } else {
        // A plain entry always carries its own index.
        paper_numbers_[static_cast<std::size_t>(index)] = index;
    }
}

void PrintSettingsDialog::show_custom_entry() {
    // The custom entry reads as its base text followed by each matching custom paper's text in
    // full-width brackets; with no match it shows the base text alone.
    const int code = paper_numbers_[custom_paper_entry];
    std::string text = paper_type_entries()[custom_paper_entry];
    for (const CustomPaper& paper : custom_papers())
        if (paper.code == code) text += "（" + custom_paper_text(paper) + "）";
    paper_->setItemText(custom_paper_entry, qt_text(text));
}

void PrintSettingsDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        reject();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

int PrintSettingsDialog::paper_entry_number(int index) const {
    // Returns 0 for an index outside the entries, such as -1 when nothing is selected.
    if (index < 0 || index >= static_cast<int>(paper_numbers_.size())) return 0;
    return paper_numbers_[static_cast<std::size_t>(index)];
}

PrintSettingsTexts PrintSettingsDialog::texts_from_boxes() const {
    PrintSettingsTexts texts;
    texts.top_margin = top_->text().toStdString();
    texts.bottom_margin = bottom_->text().toStdString();
    texts.left_margin = left_->text().toStdString();
    texts.right_margin = right_->text().toStdString();
    texts.paper_type = paper_entry_number(paper_->currentIndex());
    texts.orientation = orientation_->currentIndex();
    texts.page_number = page_number_->currentIndex();
    texts.copies = copies_->text().toStdString();
    texts.auto_fill = auto_fill_->isChecked();
    texts.file_name = file_name_->text().toStdString();
    texts.page_mode = page_mode_->currentIndex();
    // The radios are read in order, so when none is checked the result is 2.
    texts.scale_choice = fit_width_->isChecked() ? 0 : shrink_->isChecked() ? 1 : 2;
    texts.scale_percent = scale_->text().toStdString();
    texts.first_page_number = first_page_->text().toStdString();
    // Neither range radio checked reads as all pages (0).
    texts.range_mode = page_range_->isChecked() ? 1 : line_range_->isChecked() ? 2 : 0;
    texts.range_begin = begin_->text().toStdString();
    // Printing to the end is stored as "0", the same value show_print_settings reads back as the
    // checkbox.
    texts.range_end = to_end_->isChecked() ? std::string("0") : end_->text().toStdString();
    texts.lines_per_page = lines_->text().toStdString();
    texts.print_to_file = to_file_->isChecked();
    texts.auto_add_line = add_lines_->isChecked();
    texts.show_print_dialog = show_dialog_->isChecked();
    texts.preview = preview_->isChecked();
    return texts;
}

bool PrintSettingsDialog::save_print_settings() {
    const PrintSettingsTexts texts = texts_from_boxes();
    // A returned text is the reason the save was refused; no text means the settings were stored.
    if (const std::optional<std::string> refused = save_print_settings_texts(texts)) {
        show_print_message(variant_, *refused);
        // When printing to a file with no name, focus moves to the name box so it can be filled
        // in.
        if (texts.print_to_file && texts.file_name.empty()) file_name_->setFocus();
        return false;
    }
    show_print_message(variant_, "报表单据打印设置完成！谢谢！");
    // The dialog closes only after a successful save; a refusal keeps it open with the entries
    // intact.
    accept();
    return true;
}

void run_print_settings_dialog(PrintVariant variant, const std::string& form_name, QWidget* parent) {
    PrintSettingsDialog dialog(variant, form_name, parent);
    platform::ui::centre_on_screen(&dialog);
    platform::ui::show_modal(dialog);
}

// ---- the custom paper dialog ------------------------------------------------------------

CustomPaperDialog::CustomPaperDialog(PrintVariant variant, const std::string& form_name, QWidget* parent)
    : SkinnedDialog(parent, design_of(308, 101)), variant_(variant), form_name_(form_name) {
    setObjectName(QStringLiteral("请选择自定义纸张类型："));
    setTitle(QStringLiteral("请选择自定义纸张类型："));
    resize(308, 101);
    QWidget* p = background();
    make_label(p, QStringLiteral("打印纸类型："), QRect(8, 10, 80, 20), "标签1");
    papers_ = make_combo(p, "组合框1", QRect(88, 8, 200, 22), false);
    for (const CustomPaper& paper : custom_papers()) papers_->addItem(qt_text(custom_paper_text(paper)), paper.code);
    // The paper chosen last is shown chosen; until one is chosen OK stays off.
    papers_->setCurrentIndex(papers_->findData(static_cast<int>(platform::text::to_integer(custom_code_store()))));
    ok_ = make_button(p, "按钮1", QStringLiteral("确定(&O)"), QRect(112, 44, 84, 24));
    auto* cancel = make_button(p, "按钮3", QStringLiteral("取消(&C)"), QRect(204, 44, 84, 24));
    ok_->setEnabled(papers_->currentIndex() >= 0);
    // The continuous-paper button exists only in the sales-library variant.
    if (variant_ == PrintVariant::saleslib) {
        auto* continuous = make_button(p, "按钮2", QStringLiteral("连续纸设置(&L)"), QRect(8, 44, 100, 24));
        connect(continuous, &QPushButton::clicked, this, &CustomPaperDialog::edit_continuous_paper);
    }
    // OK is enabled exactly while a paper is selected.
    connect(papers_, &QComboBox::currentIndexChanged, this, [this](int index) { ok_->setEnabled(index >= 0); });
    connect(ok_, &QPushButton::clicked, this, &CustomPaperDialog::confirm_custom_paper);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layoutSkin();
}

void CustomPaperDialog::keyPressEvent(QKeyEvent* event) {
    // Esc is 取消: the code chosen before stays.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        reject();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

void CustomPaperDialog::confirm_custom_paper() {
    if (papers_->currentIndex() < 0) return;
    // In the sales library, choosing a custom paper for a named form removes that form's
    // continuous-paper key.
    if (variant_ == PrintVariant::saleslib && !form_name_.empty())
        platform::files::ini_delete_key(print_settings_file(), continuous_paper_section, form_name_);
    // The chosen paper's code is stored as decimal text; choose_custom_paper reads it back after
    // the dialog closes.
    custom_code_store() = std::to_string(papers_->currentData().toInt());
    accept();
}

void CustomPaperDialog::edit_continuous_paper() {
    // With no form name the prompt starts from the default layout; otherwise it starts from the
    // form's stored key, with the default as fallback.
    const std::string stored = form_name_.empty()
                                   ? std::string(continuous_paper_default)
                                   : platform::files::ini_read(print_settings_file(), continuous_paper_section,
                                                               form_name_, continuous_paper_default);
    const std::optional<std::string> input = platform::ui::prompter().input_text(
        "格式：打印方向｜纸张宽度｜纸张高度｜上边距｜下边距|左边空|顶边空|右边空|底边空(0｜210｜297｜23｜23|0|0|0|0)\r\n"
        "0-#纵向、1-#横向，上下宽高左顶右底单位为毫米（mm）",
        "请输入" + form_name_ + "连续纸打印设置信息：", stored);
    // A cancelled prompt, or no form name, writes nothing and leaves the dialog open.
    if (!input || form_name_.empty()) return;
    // Clearing the text removes the form's key; any other text is stored as typed.
    if (input->empty()) platform::files::ini_delete_key(print_settings_file(), continuous_paper_section, form_name_);
    else platform::files::ini_write(print_settings_file(), continuous_paper_section, form_name_, *input);
    // Closes as a cancel, so the shared custom paper code stays as it was.
    reject();
}

int choose_custom_paper(PrintVariant variant, const std::string& form_name, QWidget* parent) {
    CustomPaperDialog dialog(variant, form_name, parent);
    platform::ui::centre_on_screen(&dialog);
    platform::ui::show_modal(dialog);
    // Reads the shared code whether the dialog was confirmed or cancelled, so a cancel returns the
    // previous code.
    return static_cast<int>(platform::text::to_integer(custom_code_store()));
}

const std::string& chosen_custom_paper() { return custom_code_store(); }
void set_chosen_custom_paper(const std::string& code) { custom_code_store() = code; }

} // namespace common
