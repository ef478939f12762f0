// The SQL-error dialog "信息", offscreen.
#include "common/ui/error_dialog.h"

#include "modal_driver.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/picture_button.h"
#include "tests/support/qt_test_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using common::ErrorDialog;

// The message is multibyte UTF-8 text, so comparing it with toPlainText().toStdString() checks
// that it comes back out of the box byte for byte.
const std::string message = "系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。";
// The statement has bracketed names and a doubled quote; the statement box must show it exactly as
// given, with both quotes kept.
const std::string statement = "insert into [商品] ([商品编号]) values ('o''neil');";

// Finds a child by object name. A missing child gives QRect(-1, -1, -1, -1), which no expectation
// uses, so a renamed widget fails the comparison instead of dereferencing null.
QRect place(const QWidget& dialog, const char* name) {
    const auto* child = dialog.findChild<QWidget*>(QString::fromUtf8(name));
    return child ? child->geometry() : QRect(-1, -1, -1, -1);
}

// Sends only the key press, with no release, through sendEvent. It is delivered at once, so its
// effect can be checked on the next line.
void press_key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(ErrorDialog, OpensShortWithTheMessageAndTheStatementOutOfSight) {
    testsupport::qt_app();
    ErrorDialog dialog(message, statement);
    dialog.show();
    // Runs the events queued by show() before size and focus are read.
    QApplication::processEvents();

    // 186 is the short height. The expanded height in the next test is 311, which is 125 more, the
    // same amount the background grows (165 to 290).
    EXPECT_EQ(dialog.size(), QSize(423, 186));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("信息"));
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("信息"));
    EXPECT_EQ(dialog.messageBox()->toPlainText().toStdString(), message);
    EXPECT_EQ(dialog.statementBox()->toPlainText().toStdString(), statement);

    // The outer frame sits 2 px inside the dialog on each side: 2 + 419 + 2 = 423 and 2 + 182 + 2
    // = 186.
    EXPECT_EQ(place(dialog, "界面外形父窗"), QRect(2, 2, 419, 182));
    EXPECT_EQ(place(dialog, "界面外形背景"), QRect(1, 16, 417, 165));
    EXPECT_EQ(place(dialog, "编辑框1"), QRect(16, 17, 385, 98));
    EXPECT_EQ(place(dialog, "按钮3"), QRect(16, 122, 88, 22));
    EXPECT_EQ(place(dialog, "按钮1"), QRect(222, 122, 88, 22));
    EXPECT_EQ(place(dialog, "按钮2"), QRect(312, 122, 88, 22));
    // Below the background's bottom, no height while the dialog is short.
    EXPECT_EQ(place(dialog, "编辑框2"), QRect(17, 169, 384, 0));

    EXPECT_EQ(dialog.detailsButton()->text(), QStringLiteral("详细 >>"));
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(dialog.exitButton()->text(), QStringLiteral("退出程序(&C)"));
    EXPECT_TRUE(dialog.okButton()->isDefault());
    EXPECT_FALSE(dialog.detailsButton()->isDefault());
    EXPECT_FALSE(dialog.exitButton()->isDefault());
    // The OK button starts as both the default and the focused widget, which is where the
    // arrow-key test begins.
    EXPECT_EQ(dialog.focusWidget(), dialog.okButton());
}

TEST(ErrorDialog, DetailsTogglesTheHeightAndLaysTheSkinOutAgain) {
    testsupport::qt_app();
    ErrorDialog dialog(message, statement);
    dialog.show();

    // click() runs the handler at once, so the new height is checked without processing events.
    dialog.detailsButton()->click();
    EXPECT_EQ(dialog.height(), 311);
    EXPECT_EQ(place(dialog, "界面外形父窗"), QRect(2, 2, 419, 307));
    EXPECT_EQ(place(dialog, "界面外形背景"), QRect(1, 16, 417, 290));
    // Background height - its top - its left.
    EXPECT_EQ(place(dialog, "编辑框2"), QRect(17, 169, 384, 290 - 169 - 17));
    // The caption stays the same in both states.
    EXPECT_EQ(dialog.detailsButton()->text(), QStringLiteral("详细 >>"));

    dialog.detailsButton()->click();
    EXPECT_EQ(dialog.height(), 186);
    EXPECT_EQ(place(dialog, "界面外形背景"), QRect(1, 16, 417, 165));
    EXPECT_EQ(place(dialog, "编辑框2").height(), 0);
    // Collapsing changes only the geometry; the dialog stays open.
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ErrorDialog, ArrowKeysCycleTheDefaultAmongTheThreeButtons) {
    testsupport::qt_app();
    ErrorDialog dialog(message, statement);
    dialog.show();
    QPushButton* details = dialog.detailsButton();
    QPushButton* ok = dialog.okButton();
    QPushButton* exit = dialog.exitButton();

    // The key to send to the focused button, and the button expected to become both the only
    // default and the focus afterwards.
    struct Step {
        int key;
        QPushButton* expected;
    };
    // Right moves ok → exit → details → ok and Left runs the other way, ok → details → exit → ok,
    // so each direction comes back to ok after three presses.
    const std::vector<Step> steps = {
        {Qt::Key_Right, exit},   {Qt::Key_Right, details}, {Qt::Key_Right, ok},
        {Qt::Key_Left, details}, {Qt::Key_Left, exit},     {Qt::Key_Left, ok},
    };
    // Keys go to the focused button, so this tracks where the next press is sent.
    QPushButton* at = ok;
    for (const Step& step : steps) {
        press_key(at, step.key);
        // Exactly one button may be default after each step; the streamed names tell which check
        // failed.
        for (QPushButton* button : {details, ok, exit})
            EXPECT_EQ(button->isDefault(), button == step.expected)
                << button->objectName().toStdString() << " after moving to "
                << step.expected->objectName().toStdString();
        EXPECT_EQ(dialog.focusWidget(), step.expected);
        at = step.expected;
    }
    // Other keys are the buttons' own: nothing moves, nothing closes.
    press_key(ok, Qt::Key_Up);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ErrorDialog, OkAndTheCloseButtonReturnToTheCaller) {
    testsupport::qt_app();
    {
        ErrorDialog dialog(message, statement);
        dialog.show();
        // OK accepts and the close button rejects; both hide the dialog.
        dialog.okButton()->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        ErrorDialog dialog(message, statement);
        dialog.show();
        dialog.closeButton()->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST(ErrorDialog, ExitProgramEndsTheProgramAsAUserStop) {
    testsupport::qt_app();
    // While this object lives, ending the program comes out as a ProgramEnded exception that the
    // test can catch.
    platform::ui::EndProgramThrows throws;
    ErrorDialog dialog(message, statement);
    dialog.show();
    // The button's handler, called directly: the end must not cross Qt's
    // signal machinery in a test.
    try {
        dialog.exitProgram();
        ADD_FAILURE() << "the program did not end";
    } catch (const platform::ui::ProgramEnded& ended) {
        // The exit button ends with code 0, unlike the fatal stops in the login tests, which end
        // with 1.
        EXPECT_EQ(ended.code, 0);
    }
}

// The button itself, through the program's own end: the process exits 0.
TEST(ErrorDialogDeathTest, TheExitButtonEndsTheProcessWithCodeZero) {
    // The threadsafe style re-runs the test binary for the child, so the child does not inherit
    // the Qt application made by earlier tests in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the click returns instead of exiting, the block prints and exits with 3, which fails the
    // code-0 match. The empty pattern accepts any stderr.
    EXPECT_EXIT(
        {
            testsupport::qt_app();
            ErrorDialog dialog(message, statement);
            dialog.show();
            dialog.exitButton()->click();
            std::fprintf(stderr, "still running\n");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ErrorDialog, RunsModallyUntilClosed) {
    testsupport::qt_app();
    // Filled in by the callback while the dialog is open inside run_error_dialog, and checked
    // after it returns.
    std::string seen_message, seen_statement;
    // The callback reads both boxes, then clicks OK. That click is what lets run_error_dialog
    // return.
    testsupport::when_modal<ErrorDialog>([&](ErrorDialog& dialog) {
        seen_message = dialog.messageBox()->toPlainText().toStdString();
        seen_statement = dialog.statementBox()->toPlainText().toStdString();
        dialog.okButton()->click();
    });
    common::run_error_dialog(message, statement);
    EXPECT_EQ(seen_message, message);
    EXPECT_EQ(seen_statement, statement);
}

} // namespace
