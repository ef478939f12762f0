// The keys as the windows' key handlers read them: Windows virtual-key
// codes and a modifier value, so that key tables are plain data that tests
// run without a display. platform/ui/key_translation.h turns a Qt key
// event into these.
#pragma once

namespace platform::ui {

namespace vk {
inline constexpr int backspace = 0x08;
inline constexpr int tab = 0x09;
inline constexpr int enter = 0x0D;
inline constexpr int escape = 0x1B;
inline constexpr int space = 0x20;
inline constexpr int page_up = 0x21;
inline constexpr int page_down = 0x22;
inline constexpr int end = 0x23;
inline constexpr int home = 0x24;
inline constexpr int left = 0x25;
inline constexpr int up = 0x26;
inline constexpr int right = 0x27;
inline constexpr int down = 0x28;
inline constexpr int insert = 0x2D;
inline constexpr int del = 0x2E;
inline constexpr int digit_0 = 0x30;    // '0' to '9': 0x30 to 0x39
inline constexpr int letter_a = 0x41;   // 'A' to 'Z': 0x41 to 0x5A
inline constexpr int letter_m = 0x4D;
inline constexpr int numpad_0 = 0x60;   // the keypad's 0 to 9: 0x60 to 0x69
inline constexpr int numpad_multiply = 0x6A;
inline constexpr int numpad_add = 0x6B;
inline constexpr int numpad_subtract = 0x6D;
inline constexpr int numpad_decimal = 0x6E;
inline constexpr int numpad_divide = 0x6F;
inline constexpr int f1 = 0x70;         // F2 to F24 follow: f1 + 1 ... f1 + 23
inline constexpr int plus = 0xBB;       // the main keyboard's = and + key
inline constexpr int comma = 0xBC;
inline constexpr int minus = 0xBD;
inline constexpr int period = 0xBE;
inline constexpr int slash = 0xBF;
constexpr int f(int number) { return f1 + number - 1; }
} // namespace vk

// Modifier values, added: Ctrl 1, Shift 2, Alt 4. Ctrl+Shift is 3.
inline constexpr int modifier_ctrl = 1;
inline constexpr int modifier_shift = 2;
inline constexpr int modifier_alt = 4;

} // namespace platform::ui
