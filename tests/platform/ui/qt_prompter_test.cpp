/*
 * Drives QtPrompter's real Qt boxes. Each call is modal and returns only when its box closes.
 * Before each call a zero-interval timer is set up; once the box is up, it finds the active modal
 * widget, reads what it shows and closes it by a click, a key or close(). The cases cover message
 * captions, icons and the stay-on-top flag, which ways of closing count as OK or Yes, the
 * three-way Yes/No/closed answer, text and password inputs, number parsing under a comma locale,
 * and pickers served from a registry of functions by name.
 */
#include "platform/ui/qt_prompter.h"

#include "tests/support/qt_test_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::ui;

namespace {

// Acts on the next modal box once it is up: the boxes are modal and the
// call under test returns only when the box is closed.
void when_box_opens(std::function<void(QWidget*)> act) {
    // The timer lives on the heap and is freed by deleteLater after it has acted. It must be
    // started before the blocking call, because that call does not return until act closes the
    // box.
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        // activeModalWidget stays null until the box is shown, so ticks before that do nothing.
        if (QWidget* box = QApplication::activeModalWidget()) {
            // Stopping before act runs keeps a later tick from acting on this box again or on the
            // next one.
            poll->stop();
            poll->deleteLater();
            act(box);
        }
    });
    poll->start();
}

void press_key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers synchronously to the box itself; only a press is sent, with no release.
    QApplication::sendEvent(target, &press);
}

QPushButton* button_named(QWidget* box, const char* text) {
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
        // The comparison uses the displayed text with its mnemonic ampersand, so "是(&Y)" must be
        // given exactly. Nothing matching gives nullptr.
        if (button->text() == QString::fromUtf8(text)) return button;
    }
    return nullptr;
}

} // namespace

TEST(QtPrompter, MessageBoxesCarryTheCaptionIconAndTopmostState) {
    testsupport::qt_app();
    QtPrompter boxes;
    struct Case {
        MessageIcon icon;
        QMessageBox::Icon shown;
        bool topmost;
    };
    // MessageIcon::Error maps to QMessageBox::Critical, and the topmost flag is checked both set
    // and unset.
    for (const Case& c : std::vector<Case>{{MessageIcon::Information, QMessageBox::Information, true},
                                           {MessageIcon::Warning, QMessageBox::Warning, true},
                                           {MessageIcon::Error, QMessageBox::Critical, false}}) {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool topmost = false;
        int buttons = 0;
        when_box_opens([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            caption = message->windowTitle();
            text = message->text();
            icon = message->icon();
            // topmost is read as Qt::WindowStaysOnTopHint in the window flags.
            topmost = message->windowFlags() & Qt::WindowStaysOnTopHint;
            buttons = message->buttons().size();
            // Clicking the default button ends the modal loop so that message returns.
            message->defaultButton()->click();
        });
        // The text passed in uses "\r\n" and the box is expected to show "\n", so CR LF must
        // become a plain newline.
        boxes.message("请输入管理员密码：\r\n管理员：", "警告", c.icon, c.topmost);
        EXPECT_EQ(caption, QStringLiteral("警告"));
        EXPECT_EQ(text, QStringLiteral("请输入管理员密码：\n管理员："));
        EXPECT_EQ(icon, c.shown);
        EXPECT_EQ(topmost, c.topmost);
        EXPECT_EQ(buttons, 1);   // OK only
    }
}

TEST(QtPrompter, AQuestionIsTrueOnlyForOk) {
    testsupport::qt_app();
    QtPrompter boxes;
    struct Case {
        const char* what;
        std::function<void(QWidget*)> answer;
        bool expected;
    };
    // Only OK gives true. Enter counts as OK, while Esc and closing the window count as Cancel; 确定
    // and 取消 are the captions the box must carry.
    const std::vector<Case> cases = {
        {"OK clicked", [](QWidget* box) { button_named(box, "确定")->click(); }, true},
        {"Enter", [](QWidget* box) { press_key(box, Qt::Key_Return); }, true},
        {"Cancel clicked", [](QWidget* box) { button_named(box, "取消")->click(); }, false},
        {"Esc", [](QWidget* box) { press_key(box, Qt::Key_Escape); }, false},
        {"closed", [](QWidget* box) { box->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool question_icon = false;
        when_box_opens([&](QWidget* box) {
            // The icon is read before answering, because the box is gone afterwards.
            question_icon = qobject_cast<QMessageBox*>(box)->icon() == QMessageBox::Question;
            c.answer(box);
        });
        EXPECT_EQ(boxes.question_ok_cancel("是否删除当前商品?", "零售"), c.expected);
        EXPECT_TRUE(question_icon);
    }

    // question_yes_no folds Esc into false, unlike question_yes_no_or_close below.
    when_box_opens([](QWidget* box) { press_key(box, Qt::Key_Escape); });
    EXPECT_FALSE(boxes.question_yes_no("继续?", "零售"));
    when_box_opens([](QWidget* box) { button_named(box, "是(&Y)")->click(); });
    EXPECT_TRUE(boxes.question_yes_no("继续?", "零售"));
}

// A Yes/No question that may be left unanswered: Esc and the close button
// are told apart from 否, and the box shows only 是 and 否.
TEST(QtPrompter, EscOrClosingAYesNoQuestionIsNoAnswer) {
    testsupport::qt_app();
    QtPrompter boxes;
    struct Case {
        const char* what;
        std::function<void(QWidget*)> answer;
        YesNoAnswer expected;
    };
    const std::vector<Case> cases = {
        {"Yes clicked", [](QWidget* box) { button_named(box, "是(&Y)")->click(); }, YesNoAnswer::Yes},
        {"Enter", [](QWidget* box) { press_key(box, Qt::Key_Return); }, YesNoAnswer::Yes},
        {"No clicked", [](QWidget* box) { button_named(box, "否(&N)")->click(); }, YesNoAnswer::No},
        {"Esc", [](QWidget* box) { press_key(box, Qt::Key_Escape); }, YesNoAnswer::Closed},
        {"closed", [](QWidget* box) { box->close(); }, YesNoAnswer::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList visible;
        when_box_opens([&](QWidget* box) {
            // Hidden buttons are skipped, so the check covers only what the user can press.
            for (QPushButton* button : box->findChildren<QPushButton*>())
                if (button->isVisible()) visible << button->text();
            c.answer(box);
        });
        EXPECT_EQ(boxes.question_yes_no_or_close("初始化之前要先备份数据库吗？", "系统数据初始化"), c.expected);
        // Sorting makes the check independent of the order findChildren returns.
        visible.sort();
        EXPECT_EQ(visible, (QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
    }
}

TEST(QtPrompter, InputBoxesGiveTheTypedTextOrNothing) {
    testsupport::qt_app();
    QtPrompter boxes;

    bool masked = false;
    QString prompt, caption, initial;
    when_box_opens([&](QWidget* box) {
        // The input box's parts are found by the object names input, prompt, ok and cancel;
        // renaming any of them breaks these tests.
        auto* input = box->findChild<QLineEdit*>(QStringLiteral("input"));
        masked = input->echoMode() == QLineEdit::Password;
        prompt = box->findChild<QLabel*>(QStringLiteral("prompt"))->text();
        caption = box->windowTitle();
        initial = input->text();
        // setText replaces the initial "old", so the result must be exactly the new text.
        input->setText(QStringLiteral("备注 two"));
        box->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    EXPECT_EQ(boxes.input_text("编辑修改当前商品项备注：", "商品备注", "old", false), "备注 two");
    EXPECT_FALSE(masked);
    EXPECT_EQ(prompt, QStringLiteral("编辑修改当前商品项备注："));
    EXPECT_EQ(caption, QStringLiteral("商品备注"));
    EXPECT_EQ(initial, QStringLiteral("old"));

    when_box_opens([&](QWidget* box) {
        masked = box->findChild<QLineEdit*>(QStringLiteral("input"))->echoMode() == QLineEdit::Password;
        // Esc on a text box gives nullopt rather than an empty string, and password true sets the
        // Password echo mode.
        press_key(box, Qt::Key_Escape);
    });
    EXPECT_EQ(boxes.input_text("请输入当前会员帐号密码：", "会员帐号密码", "", true), std::nullopt);
    EXPECT_TRUE(masked);
}

TEST(QtPrompter, NumberBoxesTakeAPointWhateverTheLocale) {
    testsupport::qt_app();
    // The default locale goes back however the test ends: the later tests
    // of this process read numbers in it.
    struct LocaleScope {
        // before copies the default locale at construction, and the destructor restores it even
        // when an ASSERT leaves the test early.
        const QLocale before;
        ~LocaleScope() { QLocale::setDefault(before); }
    } const locale_scope;
    // German writes decimals with a comma; the cases expect the point accepted and the comma
    // refused all the same.
    QLocale::setDefault(QLocale(QLocale::German));   // a comma locale
    QtPrompter boxes;
    struct Case {
        const char* typed;
        bool integer_only;
        bool accepted_by_the_box;
        double value;
    };
    // An empty field is accepted and reads 0, an exponent is refused, and with integer_only a
    // point is refused too.
    const std::vector<Case> cases = {
        {"12.5", false, true, 12.5}, {"-0.75", false, true, -0.75}, {"", false, true, 0},      // empty reads 0
        {"1,5", false, false, 0},    {"1e5", false, false, 0},      {"42", true, true, 42}, {"4.2", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QValidator::State state = QValidator::Invalid;
        when_box_opens([&](QWidget* box) {
            auto* input = box->findChild<QLineEdit*>(QStringLiteral("input"));
            QString typed = QString::fromUtf8(c.typed);
            int at = 0;
            // The validator is asked directly. Text it rejects is replaced by an empty field, as
            // typing could not have entered it, so rejected cases still return 0.
            state = input->validator()->validate(typed, at);
            input->setText(state == QValidator::Invalid ? QString() : typed);
            box->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        });
        const auto got =
            boxes.input_number("请输入实际应退回抹零额：", "当前销售单抹零额信息：", "0.00", c.integer_only);
        EXPECT_EQ(state != QValidator::Invalid, c.accepted_by_the_box);
        // OK always yields a value, even when the field is empty.
        ASSERT_TRUE(got.has_value());
        EXPECT_DOUBLE_EQ(*got, c.value);
    }

    // Cancel gives nullopt whatever the initial text.
    when_box_opens([](QWidget* box) { box->findChild<QPushButton*>(QStringLiteral("cancel"))->click(); });
    EXPECT_EQ(boxes.input_number("p", "c", "5", false), std::nullopt);
}

TEST(QtPrompter, PickersAnswerFromTheRegistry) {
    QtPrompter boxes;
    // pick looks up a function registered under the caption; with none registered it returns an
    // empty string.
    EXPECT_EQ(boxes.pick("智能输入", {"1"}), "");
    std::vector<std::string> seen;
    // The registry outlives this test and the function captures seen by reference, so the entry is
    // removed at the end.
    register_picker("智能输入", [&](const std::vector<std::string>& arguments) {
        seen = arguments;
        return std::string("17|G001|500ml|");
    });
    EXPECT_TRUE(picker_registered("智能输入"));
    EXPECT_EQ(boxes.pick("智能输入", {"3", "690123", ""}), "17|G001|500ml|");
    // The arguments reach the function unchanged, the trailing empty one included.
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "690123", ""}));
    EXPECT_EQ(boxes.pick("选择对象", {}), "");
    // Registering an empty function removes the entry.
    register_picker("智能输入", {});
    EXPECT_FALSE(picker_registered("智能输入"));
    EXPECT_EQ(boxes.pick("智能输入", {"1"}), "");
}
