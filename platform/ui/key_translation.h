// A Qt key event as the windows' key tables read it (virtual_keys.h): the
// Windows virtual-key code of the key and the modifier value. Every window
// that works in these codes translates its key events here.
#pragma once

#include "platform/ui/core/virtual_keys.h"

#include <QtCore/qnamespace.h>

class QKeyEvent;

namespace platform::ui {

// The virtual-key code of a Qt key; 0 for a key that has none here. The
// numeric keypad's keys (KeypadModifier) keep their own codes; no other
// modifier changes the code.
int virtual_key(int qt_key, Qt::KeyboardModifiers modifiers);
// The modifier value of the held modifiers (Ctrl 1, Shift 2, Alt 4, added);
// the keypad and Meta add nothing.
int modifier_value(Qt::KeyboardModifiers modifiers);

int virtual_key_of(const QKeyEvent& event);
int modifier_of(const QKeyEvent& event);

} // namespace platform::ui
