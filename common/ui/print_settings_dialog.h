// 报表单据打印设置对话框, the print settings dialog, and 请选择自定义纸张类型：,
// the custom paper dialog: they edit sysset.ini [ReportPrintSet]
// (common/report_print.h). The sales library's custom paper dialog also
// edits a form's continuous-paper key in [ReporTablePrintSet].
#pragma once

#include "common/report_print.h"
#include "platform/ui/skinned_dialog.h"

#include <string>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace common {

class PrintSettingsDialog : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    PrintSettingsDialog(PrintVariant variant, const std::string& form_name, QWidget* parent = nullptr);

    void show_print_settings();
    // 确定(&O): true when the settings were stored and the dialog closed.
    bool save_print_settings();
    void update_range_controls();
    void toggle_print_to_end();
    void toggle_print_file();
    void choose_print_file();
    void update_scale_box();
    void on_paper_type_changed(int index);
    // The number the paper entry at `index` carries.
    int paper_entry_number(int index) const;

protected:
    // Esc closes the dialog as 取消 does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The 自定义 entry names the custom paper it carries.
    void show_custom_entry();
    PrintSettingsTexts texts_from_boxes() const;

    PrintVariant variant_;
    std::string form_name_;
    std::vector<int> paper_numbers_;
    std::string kept_end_;
    bool showing_ = false;

    QComboBox* paper_;          // 组合框1
    QComboBox* orientation_;    // 组合框2
    QComboBox* page_mode_;      // 组合框3
    QComboBox* page_number_;    // 组合框4
    QCheckBox* show_dialog_;    // 选择框1
    QCheckBox* to_file_;        // 选择框2
    QCheckBox* to_end_;         // 选择框3
    QCheckBox* auto_fill_;      // 选择框4
    QCheckBox* add_lines_;      // 选择框5
    QCheckBox* preview_;        // 选择框6
    QLineEdit* file_name_;      // 编辑框1
    QLineEdit* top_;            // 编辑框2
    QLineEdit* bottom_;         // 编辑框3
    QLineEdit* left_;           // 编辑框4
    QLineEdit* right_;          // 编辑框5
    QLineEdit* scale_;          // 编辑框6
    QLineEdit* begin_;          // 编辑框7
    QLineEdit* end_;            // 编辑框8
    QLineEdit* lines_;          // 编辑框9
    QLineEdit* copies_;         // 编辑框10
    QLineEdit* first_page_;     // 编辑框11
    QRadioButton* fit_width_;   // 单选框1
    QRadioButton* shrink_;      // 单选框2
    QRadioButton* custom_scale_;// 单选框3
    QRadioButton* all_pages_;   // 单选框4
    QRadioButton* page_range_;  // 单选框5
    QRadioButton* line_range_;  // 单选框6
    QLabel* begin_label_;       // 标签9
    QLabel* end_label_;         // 标签10
    QPushButton* file_button_;  // 按钮1
    QPushButton* ok_;           // 按钮2
    QPushButton* cancel_;       // 按钮3
};

class CustomPaperDialog : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    CustomPaperDialog(PrintVariant variant, const std::string& form_name, QWidget* parent = nullptr);
    void confirm_custom_paper();
    // 连续纸设置(&L), sales library only.
    void edit_continuous_paper();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    PrintVariant variant_;
    std::string form_name_;
    QComboBox* papers_;     // 组合框1
    QPushButton* ok_;       // 按钮1
};

// Shows the custom paper dialog and returns the last chosen code (0 when
// none has been chosen yet); cancelling keeps the previous one.
int choose_custom_paper(PrintVariant variant, const std::string& form_name, QWidget* parent = nullptr);
// The module's last chosen custom paper code ("" when none).
const std::string& chosen_custom_paper();
void set_chosen_custom_paper(const std::string& code);

// Shows the print settings dialog modally.
void run_print_settings_dialog(PrintVariant variant, const std::string& form_name, QWidget* parent = nullptr);

// The continuous-paper key of a form: [ReporTablePrintSet] <form>.
inline constexpr const char* continuous_paper_section = "ReporTablePrintSet";
inline constexpr const char* continuous_paper_default = "0|210|297|23|23|0|0|0|0";

} // namespace common
