// Keys as the window's handlers see them: virtual-key codes, the shift state
// and typed characters, and their translation from Qt's key events.
#pragma once

#include <QChar>
#include <Qt>
#include <cstdint>

class QKeyEvent;

using Word = std::uint16_t;
using TKeyChar = char16_t;  // one typed character

// Virtual-key codes of the key events.
enum : Word {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
    VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
    VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F2 = 0x71, VK_F4 = 0x73,
};

enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = unsigned;

// The system's close command on the keyboard: it closes the active window,
// also one without a frame and where no window manager gives it.
inline constexpr QKeyCombination kCloseWindowKey(Qt::AltModifier, Qt::Key_F4);

// The virtual-key code of a Qt key, as the key events report it; 0 for a
// key that has none.
Word VirtualKeyOf(const QKeyEvent* e);
// The shift state of Qt's modifiers: Shift, Alt and Ctrl.
TShiftState ShiftOf(Qt::KeyboardModifiers m);
// The character a key makes: Backspace, Enter and Esc give their control
// characters, a printable key its text; none with Ctrl or Alt held, none for
// Tab. False when it makes none.
bool CharOf(const QKeyEvent* e, QChar& c);
// Shift, Ctrl, Alt, AltGr or Meta on its own.
bool IsModifierKey(int qtKey);
