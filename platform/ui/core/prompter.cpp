/*
 * Routes every prompt through one process-wide pointer to a Prompter, falling back to a quiet one.
 * While message_hold has a hold alive on this thread, a per-thread holding wrapper is handed out
 * instead, so message boxes are queued and everything else passes straight through. It also keeps
 * the single typed-ahead slot and implements ScriptedPrompter. Each box method records a Shown
 * entry first; questions, inputs and pickers then take the front scripted answer through take(),
 * which throws UnexpectedPrompt on an empty queue or a wrong kind.
 */
#include "platform/ui/core/prompter.h"

#include "platform/ui/core/message_hold.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Both are shared by every thread, while holds are counted per thread; current_prompter is never
// owned, and nullptr stands for quiet_prompter.
QuietPrompter quiet_prompter;
Prompter* current_prompter = nullptr;

// Names a box kind for UnexpectedPrompt texts; the final return covers values outside the
// enumerators.
std::string kind_name(PromptKind kind) {
    switch (kind) {
    case PromptKind::Message: return "message box";
    case PromptKind::OkCancel: return "OK/Cancel question";
    case PromptKind::YesNo: return "Yes/No question";
    case PromptKind::InputText: return "text input box";
    case PromptKind::InputNumber: return "number input box";
    case PromptKind::Pick: return "picker";
    }
    return "box";
}

} // namespace

namespace {
// One slot for the whole process: keep_typed_ahead overwrites it rather than appending, so a
// second keep before a take loses the first text.
std::string& typed_ahead_store() {
    static std::string typed;
    return typed;
}
} // namespace

void keep_typed_ahead(const std::string& typed) { typed_ahead_store() = typed; }

// Swapping with an empty string returns the kept text and leaves the slot empty, so a second take
// with no keep in between gives an empty string.
std::string take_typed_ahead() {
    std::string typed;
    typed.swap(typed_ahead_store());
    return typed;
}

namespace {

Prompter& installed_prompter() { return current_prompter ? *current_prompter : quiet_prompter; }

// What prompter() hands out while messages are held: a message box is
// queued for the prompter installed when it is shown; everything that needs
// an answer goes through at once.
class HoldingPrompter : public Prompter {
public:
    void message(const std::string& text, const std::string& caption, MessageIcon icon, bool topmost) override {
        // The lambda copies the arguments, since the references die with this call, and calls
        // prompter() only when the last hold ends. By then the count is zero, so the box goes to
        // whatever prompter is installed at that moment and is not queued again. When nothing is
        // held, for instance through a reference kept past the hold, the box is shown at once.
        if (hold_message([=] { prompter().message(text, caption, icon, topmost); })) return;
        installed_prompter().message(text, caption, icon, topmost);
    }
    bool question_ok_cancel(const std::string& text, const std::string& caption, bool cancel_is_default) override {
        // Each answering method forwards to the prompter installed at call time, so a
        // PrompterScope opened while messages are held still takes effect.
        return installed_prompter().question_ok_cancel(text, caption, cancel_is_default);
    }
    bool question_yes_no(const std::string& text, const std::string& caption) override {
        return installed_prompter().question_yes_no(text, caption);
    }
    YesNoAnswer question_yes_no_or_close(const std::string& text, const std::string& caption) override {
        return installed_prompter().question_yes_no_or_close(text, caption);
    }
    std::optional<std::string> input_text(const std::string& prompt, const std::string& caption,
                                          const std::string& initial, bool password) override {
        return installed_prompter().input_text(prompt, caption, initial, password);
    }
    std::optional<double> input_number(const std::string& prompt, const std::string& caption,
                                       const std::string& initial, bool integer_only) override {
        return installed_prompter().input_number(prompt, caption, initial, integer_only);
    }
    std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override {
        return installed_prompter().pick(picker, arguments);
    }
};

} // namespace

// The instance is thread_local because holds are counted per thread; it has no state of its own,
// so one per thread serves every nested hold.
Prompter& prompter() {
    if (messages_held()) {
        thread_local HoldingPrompter holding;
        return holding;
    }
    return installed_prompter();
}

void set_prompter(Prompter* prompter) { current_prompter = prompter; }

// Saves whatever was installed, nullptr included, and the destructor puts it back; nested scopes
// restore correctly only when they end in reverse order, as block scoping gives.
PrompterScope::PrompterScope(Prompter& prompter) : previous_(current_prompter) { current_prompter = &prompter; }

PrompterScope::~PrompterScope() { current_prompter = previous_; }

// ------------------------------------------------------- ScriptedPrompter

ScriptedPrompter& ScriptedPrompter::answer_ok() {
    // Each builder appends to the back of the queue and returns *this for chaining. For example,
    // answer_yes().answer_text("3") answers the next Yes/No box with Yes and the text box after it
    // with "3".
    answers_.push_back({AnswerKind::Ok, {}});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answer_cancel() {
    answers_.push_back({AnswerKind::Cancel, {}});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answer_yes() {
    answers_.push_back({AnswerKind::Yes, {}});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answer_no() {
    answers_.push_back({AnswerKind::No, {}});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answer_close() {
    answers_.push_back({AnswerKind::Close, {}});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answer_text(const std::string& text) {
    answers_.push_back({AnswerKind::Text, text});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answer_number(double value) {
    answers_.push_back({AnswerKind::Number, {}, value});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::cancel_input() {
    answers_.push_back({AnswerKind::CancelInput, {}});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answer_pick(const std::string& reply) {
    answers_.push_back({AnswerKind::PickReply, reply});
    return *this;
}

// Returns a filtered copy, so it does not follow boxes shown after the call.
std::vector<Shown> ScriptedPrompter::messages() const {
    std::vector<Shown> found;
    std::copy_if(shown_.begin(), shown_.end(), std::back_inserter(found),
                 [](const Shown& s) { return s.kind == PromptKind::Message; });
    return found;
}

// Drops unused answers as well as the record, so pending() reads 0 afterwards.
void ScriptedPrompter::clear() {
    answers_.clear();
    shown_.clear();
}

std::string ScriptedPrompter::describe(const Shown& shown) {
    // An OK/Cancel box captioned Delete asking Sure? gives: OK/Cancel question "Delete": "Sure?".
    // A picker adds each of its arguments as " [argument]".
    std::string text = kind_name(shown.kind) + " \"" + shown.caption + "\": \"" + shown.text + "\"";
    for (const std::string& argument : shown.arguments) text += " [" + argument + "]";
    return text;
}

std::string ScriptedPrompter::describe(const Answer& answer) {
    switch (answer.kind) {
    case AnswerKind::Ok: return "answer_ok";
    case AnswerKind::Cancel: return "answer_cancel";
    case AnswerKind::Yes: return "answer_yes";
    case AnswerKind::No: return "answer_no";
    case AnswerKind::Close: return "answer_close";
    case AnswerKind::Text: return "answer_text(\"" + answer.text + "\")";
    // std::to_string prints six decimals, so answer_number(2) reads answer_number(2.000000).
    case AnswerKind::Number: return "answer_number(" + std::to_string(answer.number) + ")";
    case AnswerKind::CancelInput: return "cancel_input";
    case AnswerKind::PickReply: return "answer_pick(\"" + answer.text + "\")";
    }
    return "answer";
}

// Pops the front answer only when its kind is accepted, so after a throw that answer stays
// pending. For example, with [Yes] queued, input_text throws "...: the next scripted answer is
// answer_yes". Callers record the box first, so the failing box still appears in shown().
ScriptedPrompter::Answer ScriptedPrompter::take(const Shown& shown, std::initializer_list<AnswerKind> accepted) {
    if (answers_.empty()) throw UnexpectedPrompt("unexpected " + describe(shown) + ": no scripted answer left");
    const Answer next = answers_.front();
    if (std::find(accepted.begin(), accepted.end(), next.kind) == accepted.end())
        throw UnexpectedPrompt("unexpected " + describe(shown) + ": the next scripted answer is " + describe(next));
    answers_.pop_front();
    return next;
}

// Only recorded: a message takes no answer, even when one is waiting at the front of the queue.
void ScriptedPrompter::message(const std::string& text, const std::string& caption, MessageIcon icon, bool topmost) {
    Shown shown;
    shown.kind = PromptKind::Message;
    shown.caption = caption;
    shown.text = text;
    shown.icon = icon;
    shown.topmost = topmost;
    shown_.push_back(shown);
}

bool ScriptedPrompter::question_ok_cancel(const std::string& text, const std::string& caption, bool cancel_is_default) {
    Shown shown;
    shown.kind = PromptKind::OkCancel;
    shown.cancel_is_default = cancel_is_default;
    shown.caption = caption;
    shown.text = text;
    shown.icon = MessageIcon::Question;
    shown.topmost = true;
    shown_.push_back(shown);
    return take(shown, {AnswerKind::Ok, AnswerKind::Cancel}).kind == AnswerKind::Ok;
}

// Goes through question_yes_no_or_close so the box is recorded once as YesNo, and a scripted
// answer_close is accepted too, giving false.
bool ScriptedPrompter::question_yes_no(const std::string& text, const std::string& caption) {
    // Esc on a plain Yes/No box answers No.
    return question_yes_no_or_close(text, caption) == YesNoAnswer::Yes;
}

YesNoAnswer ScriptedPrompter::question_yes_no_or_close(const std::string& text, const std::string& caption) {
    Shown shown;
    shown.kind = PromptKind::YesNo;
    shown.caption = caption;
    shown.text = text;
    shown.icon = MessageIcon::Question;
    shown.topmost = true;
    shown_.push_back(shown);
    switch (take(shown, {AnswerKind::Yes, AnswerKind::No, AnswerKind::Close}).kind) {
    case AnswerKind::Yes: return YesNoAnswer::Yes;
    case AnswerKind::No: return YesNoAnswer::No;
    // take accepted only Yes, No and Close, so only Close reaches here.
    default: return YesNoAnswer::Closed;
    }
}

std::optional<std::string> ScriptedPrompter::input_text(const std::string& prompt, const std::string& caption,
                                                        const std::string& initial, bool password) {
    Shown shown;
    shown.kind = PromptKind::InputText;
    shown.caption = caption;
    shown.text = prompt;
    shown.initial = initial;
    shown.password = password;
    shown_.push_back(shown);
    const Answer answer = take(shown, {AnswerKind::Text, AnswerKind::CancelInput});
    // cancel_input serves both input kinds; the same answer gives nullopt here and in
    // input_number.
    if (answer.kind == AnswerKind::CancelInput) return std::nullopt;
    return answer.text;
}

std::optional<double> ScriptedPrompter::input_number(const std::string& prompt, const std::string& caption,
                                                     const std::string& initial, bool integer_only) {
    Shown shown;
    shown.kind = PromptKind::InputNumber;
    shown.caption = caption;
    shown.text = prompt;
    shown.initial = initial;
    shown.integer_only = integer_only;
    shown_.push_back(shown);
    const Answer answer = take(shown, {AnswerKind::Number, AnswerKind::CancelInput});
    if (answer.kind == AnswerKind::CancelInput) return std::nullopt;
    return answer.number;
}

std::string ScriptedPrompter::pick(const std::string& picker, const std::vector<std::string>& arguments) {
    Shown shown;
    shown.kind = PromptKind::Pick;
    shown.caption = picker;
    shown.arguments = arguments;
    shown_.push_back(shown);
    // The picker's name is recorded as the caption, and the reply text is returned as scripted,
    // empty included.
    return take(shown, {AnswerKind::PickReply}).text;
}

} // namespace platform::ui
