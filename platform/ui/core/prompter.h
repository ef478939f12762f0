// The one seam through which every message box, question, input box and
// picker of the maker's libraries goes. The programs install the Qt
// prompter (install_qt_platform); tests install a ScriptedPrompter that
// answers in order and records what was shown. Until something is
// installed, the quiet prompter shows nothing and answers Cancel / nothing.
#pragma once

#include <deque>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::ui {

enum class MessageIcon { Information, Warning, Error, Question };

// The answer of a Yes/No question that may also be closed unanswered.
enum class YesNoAnswer { Yes, No, Closed };

class Prompter {
public:
    virtual ~Prompter() = default;

    // A message box with the OK button only; returns when it is closed.
    // topmost: the box stays above every other window.
    virtual void message(const std::string& text, const std::string& caption, MessageIcon icon,
                         bool topmost = true) = 0;
    // OK/Cancel with the question icon, always on top: true for OK; Cancel,
    // Esc and closing the box give false. cancel_is_default: Cancel is the
    // default button, so Enter alone does not do what cannot be undone.
    virtual bool question_ok_cancel(const std::string& text, const std::string& caption,
                                    bool cancel_is_default = false) = 0;
    // Yes/No with the question icon, always on top: true for Yes.
    virtual bool question_yes_no(const std::string& text, const std::string& caption) = 0;
    // The same box where No is an answer of its own: Esc and closing the
    // box answer Closed (the caller then does nothing), not No. A prompter
    // that knows no such box asks question_yes_no.
    virtual YesNoAnswer question_yes_no_or_close(const std::string& text, const std::string& caption) {
        return question_yes_no(text, caption) ? YesNoAnswer::Yes : YesNoAnswer::No;
    }
    // An input box; nullopt when it is cancelled. password: typed characters
    // are masked.
    virtual std::optional<std::string> input_text(const std::string& prompt, const std::string& caption,
                                                  const std::string& initial = {}, bool password = false) = 0;
    // An input box that takes a number ('.' as decimal point whatever the
    // locale; integer_only: whole numbers only). An empty box reads 0.
    virtual std::optional<double> input_number(const std::string& prompt, const std::string& caption,
                                               const std::string& initial = {}, bool integer_only = false) = 0;
    // One of the maker's pickers, by its name (智能输入, 选择对象, ...), with
    // the texts it is called with; the reply is the picker's PickerReply
    // text, empty when nothing was chosen or no such picker exists.
    virtual std::string pick(const std::string& picker, const std::vector<std::string>& arguments) = 0;
};

// Shows nothing; questions answer false, inputs nullopt, pickers "".
class QuietPrompter : public Prompter {
public:
    void message(const std::string&, const std::string&, MessageIcon, bool) override {}
    bool question_ok_cancel(const std::string&, const std::string&, bool) override { return false; }
    bool question_yes_no(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> input_text(const std::string&, const std::string&, const std::string&, bool) override {
        return std::nullopt;
    }
    std::optional<double> input_number(const std::string&, const std::string&, const std::string&, bool) override {
        return std::nullopt;
    }
    std::string pick(const std::string&, const std::vector<std::string>&) override { return {}; }
};

// The process-wide prompter. set_prompter does not take ownership; nullptr
// puts the quiet prompter back. While messages are held on this thread
// (message_hold.h: a transaction is open), its message boxes are queued and
// shown when the hold ends.
Prompter& prompter();
void set_prompter(Prompter* prompter);

// Keys a barcode scanner typed into an open picker that were no choice in
// it: the picker keeps them when it closes, and the caller that opened it
// takes them (goods entry puts them into the goods box, so a scan made
// while the batch picker was open is not lost). Taking empties the store.
void keep_typed_ahead(const std::string& typed);
std::string take_typed_ahead();

// Installs a prompter for a scope and puts the previous one back.
class PrompterScope {
public:
    explicit PrompterScope(Prompter& prompter);
    ~PrompterScope();
    PrompterScope(const PrompterScope&) = delete;
    PrompterScope& operator=(const PrompterScope&) = delete;
private:
    Prompter* previous_;
};

// ------------------------------------------------------------------ tests

enum class PromptKind { Message, OkCancel, YesNo, InputText, InputNumber, Pick };

// What a box showed.
struct Shown {
    PromptKind kind = PromptKind::Message;
    std::string caption;                 // the picker's name for Pick
    std::string text;                    // the message, question or prompt
    MessageIcon icon = MessageIcon::Information;
    bool topmost = false;
    std::string initial;                 // input boxes
    bool password = false;               // text input box
    bool integer_only = false;           // number input box
    bool cancel_is_default = false;      // OK/Cancel: Cancel is the default button
    std::vector<std::string> arguments;  // Pick
};

// Thrown when a box appears that the script has no answer for, or a
// different kind of answer next.
class UnexpectedPrompt : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Answers questions, inputs and pickers from a queue, in order, and records
// every box shown. Messages need no answer (they only have OK); they are
// recorded too. A question, input or picker with no matching answer at the
// front of the queue throws UnexpectedPrompt naming the box and the answer
// that was waiting.
class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter& answer_ok();                       // OK/Cancel: OK
    ScriptedPrompter& answer_cancel();                   // OK/Cancel: Cancel
    ScriptedPrompter& answer_yes();                      // Yes/No: Yes
    ScriptedPrompter& answer_no();                       // Yes/No: No
    ScriptedPrompter& answer_close();                    // Yes/No: Esc or the close button
    ScriptedPrompter& answer_text(const std::string& text);   // text input: OK with text
    ScriptedPrompter& answer_number(double value);            // number input: OK with value
    ScriptedPrompter& cancel_input();                    // text or number input: Cancel
    ScriptedPrompter& answer_pick(const std::string& reply);  // picker reply

    const std::vector<Shown>& shown() const { return shown_; }
    // Only the message boxes, in order.
    std::vector<Shown> messages() const;
    // Answers not used yet.
    std::size_t pending() const { return answers_.size(); }
    void clear();

    void message(const std::string& text, const std::string& caption, MessageIcon icon, bool topmost) override;
    bool question_ok_cancel(const std::string& text, const std::string& caption,
                            bool cancel_is_default = false) override;
    bool question_yes_no(const std::string& text, const std::string& caption) override;
    YesNoAnswer question_yes_no_or_close(const std::string& text, const std::string& caption) override;
    std::optional<std::string> input_text(const std::string& prompt, const std::string& caption,
                                          const std::string& initial, bool password) override;
    std::optional<double> input_number(const std::string& prompt, const std::string& caption,
                                       const std::string& initial, bool integer_only) override;
    std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override;

private:
    enum class AnswerKind { Ok, Cancel, Yes, No, Close, Text, Number, CancelInput, PickReply };
    struct Answer {
        AnswerKind kind;
        std::string text;
        double number = 0;
    };
    Answer take(const Shown& shown, std::initializer_list<AnswerKind> accepted);
    static std::string describe(const Shown& shown);
    static std::string describe(const Answer& answer);

    std::deque<Answer> answers_;
    std::vector<Shown> shown_;
};

} // namespace platform::ui
