// Qt key events as the windows' key tables read them: the virtual-key code
// (the keypad's keys with codes of their own) and the modifier value.
#include "platform/ui/key_translation.h"

#include "tests/support/qt_test_app.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

namespace vk = platform::ui::vk;
using platform::ui::modifier_value;
using platform::ui::virtual_key;

constexpr Qt::KeyboardModifiers plain = Qt::NoModifier;
constexpr Qt::KeyboardModifiers keypad = Qt::KeypadModifier;

struct KeyCase {
    const char* what;
    int qt_key;
    Qt::KeyboardModifiers modifiers;
    int expected;
};

const KeyCase key_cases[] = {
    // function keys, whatever is held with them
    {"F1", Qt::Key_F1, plain, 0x70},
    {"F5", Qt::Key_F5, plain, 0x74},
    {"F12", Qt::Key_F12, plain, 0x7B},
    {"F24", Qt::Key_F24, plain, 0x87},
    {"Shift+F1", Qt::Key_F1, Qt::ShiftModifier, 0x70},
    {"Ctrl+F11", Qt::Key_F11, Qt::ControlModifier, 0x7A},
    {"F25 has no code", Qt::Key_F25, plain, 0},
    // Enter on either keyboard, and the keys that move
    {"Return", Qt::Key_Return, plain, 0x0D},
    {"keypad Enter", Qt::Key_Enter, keypad, 0x0D},
    {"Esc", Qt::Key_Escape, plain, 0x1B},
    {"Backspace", Qt::Key_Backspace, plain, 0x08},
    {"Tab", Qt::Key_Tab, plain, 0x09},
    {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 0x09},
    {"Space", Qt::Key_Space, plain, 0x20},
    {"PageUp", Qt::Key_PageUp, plain, 0x21},
    {"PageDown", Qt::Key_PageDown, plain, 0x22},
    {"End", Qt::Key_End, plain, 0x23},
    {"Home", Qt::Key_Home, plain, 0x24},
    {"Left", Qt::Key_Left, plain, 0x25},
    {"Up", Qt::Key_Up, plain, 0x26},
    {"keypad Up", Qt::Key_Up, keypad, 0x26},
    {"Right", Qt::Key_Right, plain, 0x27},
    {"Down", Qt::Key_Down, plain, 0x28},
    {"Insert", Qt::Key_Insert, plain, 0x2D},
    {"Delete", Qt::Key_Delete, plain, 0x2E},
    // letters and digits: their upper-case ASCII codes; the keypad's digits
    // their own
    {"A", Qt::Key_A, plain, 0x41},
    {"Ctrl+M", Qt::Key_M, Qt::ControlModifier, 0x4D},
    {"Z", Qt::Key_Z, plain, 0x5A},
    {"0", Qt::Key_0, plain, 0x30},
    {"9", Qt::Key_9, plain, 0x39},
    {"keypad 0", Qt::Key_0, keypad, 0x60},
    {"keypad 9", Qt::Key_9, keypad, 0x69},
    // the operators: the keypad's have their own codes, the main
    // keyboard's * is Shift+8 and its + the = key
    {"keypad *", Qt::Key_Asterisk, keypad, 0x6A},
    {"*", Qt::Key_Asterisk, Qt::ShiftModifier, 0x38},
    {"keypad +", Qt::Key_Plus, keypad, 0x6B},
    {"+", Qt::Key_Plus, Qt::ShiftModifier, 0xBB},
    {"=", Qt::Key_Equal, plain, 0xBB},
    {"keypad -", Qt::Key_Minus, keypad, 0x6D},
    {"-", Qt::Key_Minus, plain, 0xBD},
    {"_", Qt::Key_Underscore, Qt::ShiftModifier, 0xBD},
    {"keypad .", Qt::Key_Period, keypad, 0x6E},
    {".", Qt::Key_Period, plain, 0xBE},
    {",", Qt::Key_Comma, plain, 0xBC},
    {"keypad /", Qt::Key_Slash, keypad, 0x6F},
    {"/", Qt::Key_Slash, plain, 0xBF},
    {"?", Qt::Key_Question, Qt::ShiftModifier, 0xBF},
    // keys with no code here, even where Qt's number is a virtual key's
    {"&", Qt::Key_Ampersand, plain, 0},
    {"(", Qt::Key_ParenLeft, plain, 0},
    {"Ctrl alone", Qt::Key_Control, Qt::ControlModifier, 0},
    {"Print", Qt::Key_Print, plain, 0},
};

TEST(KeyTranslation, TurnsQtKeysIntoVirtualKeys) {
    testsupport::qt_app();  // a key event needs the keyboard device of a running application
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(virtual_key(c.qt_key, c.modifiers), c.expected);
        // The event carries the same key and modifiers.
        const QKeyEvent event(QEvent::KeyPress, c.qt_key, c.modifiers);
        EXPECT_EQ(platform::ui::virtual_key_of(event), c.expected);
    }
}

TEST(KeyTranslation, NamedCodesAreTheTranslatedOnes) {
    EXPECT_EQ(virtual_key(Qt::Key_F7, plain), vk::f(7));
    EXPECT_EQ(virtual_key(Qt::Key_Asterisk, keypad), vk::numpad_multiply);
    EXPECT_EQ(virtual_key(Qt::Key_Slash, plain), vk::slash);
    EXPECT_EQ(virtual_key(Qt::Key_Minus, plain), vk::minus);
    EXPECT_EQ(virtual_key(Qt::Key_M, plain), vk::letter_m);
}

TEST(KeyTranslation, AddsTheModifierValues) {
    const std::pair<Qt::KeyboardModifiers, int> cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ControlModifier, 1},
        {Qt::ShiftModifier, 2},
        {Qt::ControlModifier | Qt::ShiftModifier, 3},
        {Qt::AltModifier, 4},
        {Qt::ControlModifier | Qt::AltModifier, 5},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, 7},
        // the keypad and Meta add nothing
        {Qt::KeypadModifier, 0},
        {Qt::MetaModifier, 0},
        {Qt::ShiftModifier | Qt::KeypadModifier, 2},
    };
    testsupport::qt_app();
    for (const auto& [held, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(held.toInt()));
        EXPECT_EQ(modifier_value(held), expected);
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_F1, held);
        EXPECT_EQ(platform::ui::modifier_of(event), expected);
    }
}

} // namespace
