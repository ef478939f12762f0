/*
 * Checks the seam that routes every modal box through one current Prompter. The default prompter
 * is quiet and declines everything. PrompterScope installs another prompter for a block, and
 * set_prompter installs one until nullptr is passed. ScriptedPrompter takes its answers up front,
 * hands them out in call order, and records each box it shows, messages included, so a test can
 * check kind, caption, icon and flags afterwards. A box that meets no fitting answer throws
 * UnexpectedPrompt, whose text names the box and the answer that was waiting.
 */
#include "platform/ui/core/prompter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform::ui;

TEST(Prompter, TheQuietPrompterAnswersNothingUntilOneIsInstalled) {
    // With nothing installed, prompter() returns the quiet default; its address is kept to prove
    // later that the same object comes back.
    Prompter& quiet = prompter();
    quiet.message("text", "提示", MessageIcon::Error, true);
    // The quiet prompter declines every question: false for both question kinds, nullopt for both
    // inputs and an empty string from pick.
    EXPECT_FALSE(quiet.question_ok_cancel("q", "c"));
    EXPECT_FALSE(quiet.question_yes_no("q", "c"));
    EXPECT_EQ(quiet.input_text("p", "c", "initial", false), std::nullopt);
    EXPECT_EQ(quiet.input_number("p", "c", "1", true), std::nullopt);
    EXPECT_EQ(quiet.pick("智能输入", {"1", "x"}), "");

    ScriptedPrompter scripted;
    {
        PrompterScope scope(scripted);
        EXPECT_EQ(&prompter(), &scripted);
        ScriptedPrompter inner;
        {
            // Scopes nest: on destruction the inner scope puts back the outer scripted prompter,
            // not the quiet default.
            PrompterScope nested(inner);
            EXPECT_EQ(&prompter(), &inner);
        }
        EXPECT_EQ(&prompter(), &scripted);
    }
    EXPECT_EQ(&prompter(), &quiet);

    // set_prompter has no scope to undo it, so nullptr is what restores the quiet default.
    set_prompter(&scripted);
    EXPECT_EQ(&prompter(), &scripted);
    set_prompter(nullptr);
    EXPECT_EQ(&prompter(), &quiet);
}

TEST(Prompter, ScriptedAnswersComeInOrderAndEveryBoxIsRecorded) {
    ScriptedPrompter script;
    // The answers queue in call order and each asking box takes the next one; message takes none,
    // so nine answers serve eleven calls.
    script.answer_cancel()
        .answer_ok()
        .answer_yes()
        .answer_text("备注")
        .cancel_input()
        .answer_number(12.5)
        .answer_pick("17|G001|500ml|")
        .answer_no()
        .answer_text("secret");
    PrompterScope scope(script);

    prompter().message("正在保存", "提示", MessageIcon::Information, true);   // needs no answer
    EXPECT_FALSE(prompter().question_ok_cancel("是否退出?", "零售"));
    EXPECT_TRUE(prompter().question_ok_cancel("是否删除?", "零售"));
    EXPECT_TRUE(prompter().question_yes_no("继续?", "零售"));
    EXPECT_EQ(prompter().input_text("编辑修改当前商品项备注：", "商品备注", "old", false), "备注");
    // cancel_input fits either input kind and makes it return nullopt.
    EXPECT_EQ(prompter().input_number("数量：", "修改", "1", false), std::nullopt); // cancel_input fits a number box
    EXPECT_EQ(prompter().input_number("绑定：", "绑定字段列", "1", true), 12.5);
    EXPECT_EQ(prompter().pick("智能输入", {"3", "690123"}), "17|G001|500ml|");
    prompter().message("出错", "错误", MessageIcon::Error, false);
    EXPECT_FALSE(prompter().question_yes_no("再来?", "零售"));
    EXPECT_EQ(prompter().input_text("请输入当前会员帐号密码：", "会员帐号密码", "", true), "secret");
    // pending counts unused answers; zero means the script was used up exactly.
    EXPECT_EQ(script.pending(), 0u);

    const std::vector<Shown>& shown = script.shown();
    // shown keeps all eleven boxes in call order, messages included: index 1 is the first
    // OK/Cancel question, 4 the text input, 6 the integer-only number box, 7 the picker and 10 the
    // password input.
    ASSERT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown[1].kind, PromptKind::OkCancel);
    EXPECT_EQ(shown[1].caption, "零售");
    // A question records the Question icon even though the call passes no icon.
    EXPECT_EQ(shown[1].icon, MessageIcon::Question);
    EXPECT_EQ(shown[4].kind, PromptKind::InputText);
    EXPECT_EQ(shown[4].text, "编辑修改当前商品项备注：");
    EXPECT_EQ(shown[4].initial, "old");
    EXPECT_TRUE(shown[6].integer_only);
    EXPECT_EQ(shown[7].kind, PromptKind::Pick);
    EXPECT_EQ(shown[7].caption, "智能输入");
    EXPECT_EQ(shown[7].arguments, (std::vector<std::string>{"3", "690123"}));
    EXPECT_TRUE(shown[10].password);

    // messages() keeps only the message boxes of shown and is taken by value here.
    const std::vector<Shown> messages = script.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "正在保存");
    EXPECT_TRUE(messages[0].topmost);
    EXPECT_EQ(messages[1].caption, "错误");
    EXPECT_EQ(messages[1].icon, MessageIcon::Error);
    EXPECT_FALSE(messages[1].topmost);

    script.clear();
    EXPECT_TRUE(script.shown().empty());
}

TEST(Prompter, ABoxTheScriptDoesNotExpectFailsNamingItAndTheWaitingAnswer) {
    struct Case {
        const char* what;
        std::function<void(ScriptedPrompter&)> script;
        std::function<void()> ask;
        std::vector<std::string> named; // parts the failure must name
    };
    // The failure text names the kind of box and its caption, the picker's arguments in brackets,
    // and the waiting answer as its call, for example answer_text("abc"), or "no scripted answer"
    // when the queue is empty.
    const std::vector<Case> cases = {
        {"nothing scripted",
         [](ScriptedPrompter&) {},
         [] { prompter().question_ok_cancel("是否删除?", "零售"); },
         {"OK/Cancel question", "零售", "是否删除?", "no scripted answer"}},
        {"text for a question",
         [](ScriptedPrompter& s) { s.answer_text("abc"); },
         [] { prompter().question_ok_cancel("是否删除?", "零售"); },
         {"OK/Cancel question", "answer_text(\"abc\")"}},
        {"OK for a Yes/No question",
         [](ScriptedPrompter& s) { s.answer_ok(); },
         [] { prompter().question_yes_no("继续?", "零售"); },
         {"Yes/No question", "answer_ok"}},
        {"number for a text box",
         [](ScriptedPrompter& s) { s.answer_number(1); },
         [] { prompter().input_text("备注：", "商品备注", "", false); },
         {"text input box", "商品备注", "answer_number"}},
        {"text for a picker",
         [](ScriptedPrompter& s) { s.answer_text("x"); },
         [] { prompter().pick("选择对象", {"会员"}); },
         {"picker", "选择对象", "[会员]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompter script;
        c.script(script);
        PrompterScope scope(script);
        try {
            c.ask();
            // Reaching this line means ask returned instead of throwing.
            ADD_FAILURE() << "no failure";
        } catch (const UnexpectedPrompt& failure) {
            const std::string said = failure.what();
            for (const std::string& part : c.named) EXPECT_NE(said.find(part), std::string::npos) << said;
        }
        // The refused box is appended to shown before the throw, so each case leaves exactly one
        // entry.
        EXPECT_EQ(script.shown().size(), 1u); // the unexpected box is still recorded
    }
}
