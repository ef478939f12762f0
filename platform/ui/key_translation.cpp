/*
 * Converts a Qt key and its modifier flags into the Windows virtual-key code and modifier value
 * that the windows' key tables compare against. virtual_key handles ranges by offset (F1 to F24,
 * letters, digits) and named keys through a switch, with the keypad flag choosing the numpad
 * codes. modifier_value adds one value per held modifier, and the two *_of wrappers read both
 * parts from a QKeyEvent.
 */
#include "platform/ui/key_translation.h"

#include <QKeyEvent>

namespace platform::ui {

int virtual_key(int qt_key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Counts from F1 on both sides: F5 is four keys after F1 in Qt's codes, so it gives vk::f1 +
    // 4.
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return vk::f1 + (qt_key - Qt::Key_F1);
    // Qt names letters and digits by their upper-case ASCII codes, as the
    // virtual keys do; the keypad's digits have codes of their own.
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return qt_key;
    // Keypad 7 gives vk::numpad_0 + 7; the main row's 7 keeps its own code.
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return keypad ? vk::numpad_0 + (qt_key - Qt::Key_0) : qt_key;
    // Keys that share one physical key are folded together here: Return and Enter, Tab and Backtab
    // (Qt's name for Shift+Tab), and each shifted symbol with its base key, so Shift shows only in
    // modifier_value.
    switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::enter;
    case Qt::Key_Escape: return vk::escape;
    case Qt::Key_Backspace: return vk::backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::tab;
    case Qt::Key_Space: return vk::space;
    case Qt::Key_PageUp: return vk::page_up;
    case Qt::Key_PageDown: return vk::page_down;
    case Qt::Key_End: return vk::end;
    case Qt::Key_Home: return vk::home;
    case Qt::Key_Left: return vk::left;
    case Qt::Key_Up: return vk::up;
    case Qt::Key_Right: return vk::right;
    case Qt::Key_Down: return vk::down;
    case Qt::Key_Insert: return vk::insert;
    case Qt::Key_Delete: return vk::del;
    // The main keyboard's * is Shift+8 and its + is Shift+=.
    case Qt::Key_Asterisk: return keypad ? vk::numpad_multiply : vk::digit_0 + 8;
    case Qt::Key_Plus: return keypad ? vk::numpad_add : vk::plus;
    // = and + are the same key on the main keyboard, so both give the plus key's code.
    case Qt::Key_Equal: return vk::plus;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return keypad ? vk::numpad_subtract : vk::minus;
    case Qt::Key_Period: return keypad ? vk::numpad_decimal : vk::period;
    case Qt::Key_Comma: return vk::comma;
    case Qt::Key_Slash:
    case Qt::Key_Question: return keypad ? vk::numpad_divide : vk::slash;
    // Callers can take 0 to mean the key has no code in their tables.
    default: return 0;
    }
}

// Each held modifier adds its own value, so Ctrl+Shift gives modifier_ctrl + modifier_shift.
int modifier_value(Qt::KeyboardModifiers modifiers) {
    int modifier = 0;
    if (modifiers.testFlag(Qt::ControlModifier)) modifier += modifier_ctrl;
    if (modifiers.testFlag(Qt::ShiftModifier)) modifier += modifier_shift;
    if (modifiers.testFlag(Qt::AltModifier)) modifier += modifier_alt;
    return modifier;
}

int virtual_key_of(const QKeyEvent& event) { return virtual_key(event.key(), event.modifiers()); }

int modifier_of(const QKeyEvent& event) { return modifier_value(event.modifiers()); }

} // namespace platform::ui
