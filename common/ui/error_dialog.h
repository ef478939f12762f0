// The SQL-error dialog "信息": a failed insert or update stops the operator
// here. It says the system cannot go on, shows the failed statement under
// "详细 >>", and lets the operator go back to the caller or end the program.
//
// Controls (inside the background panel): 编辑框1 the message, 按钮3
// "详细 >>", 按钮1 "确定(&O)" (the default), 按钮2 "退出程序(&C)", 编辑框2
// the statement, below the visible area until the dialog is made tall.
#pragma once

#include "platform/ui/skinned_dialog.h"

#include <string>

class QPlainTextEdit;
class QPushButton;

namespace common {

class ErrorDialog : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int short_height = 186;
    static constexpr int tall_height = 311;

    ErrorDialog(const std::string& message, const std::string& statement, QWidget* parent = nullptr);

    QPlainTextEdit* messageBox() const { return message_; }
    QPlainTextEdit* statementBox() const { return statement_; }
    QPushButton* detailsButton() const { return details_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* exitButton() const { return exit_; }

    // "详细 >>": 186 <-> 311 high, the skin laid out again.
    void toggleDetails();
    // "退出程序(&C)": the program ends at once; the operator asked for it,
    // so the exit code is 0.
    [[noreturn]] void exitProgram();

protected:
    void skinLaidOut(const platform::ui::SkinGeometry& geometry) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Left/Right among 详细 >> -> 确定 -> 退出程序 -> 详细 >>: the target
    // becomes the default button and takes the focus.
    void moveAmongButtons(QPushButton* from, int step);

    QPlainTextEdit* message_;
    QPlainTextEdit* statement_;
    QPushButton* details_;
    QPushButton* ok_;
    QPushButton* exit_;
};

// Shows the dialog modally and returns when it is closed (the window that
// common::show_error_dialog opens).
void run_error_dialog(const std::string& message, const std::string& statement);

} // namespace common
