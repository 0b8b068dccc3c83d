// Controls of the window: every control is a QWidget child of its form and a
// component owned by it. Graphic controls (pictures, labels, flat buttons)
// never take the focus; windowed controls may, in TabOrder.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "rtl/Classes.h"

class QJsonValue;
class TForm;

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

using TKeyEvent = std::function<void(TObject* sender, Word& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, TKeyChar& key)>;

// A published handler of a form, found by name when the stored definition is read.
struct TMethodRef;

// Stored colours: "clBlack", "clWindowText", "clBtnFace", "clWindow", "clWhite"
// or "$00BBGGRR". False (and `out` untouched) for anything else.
bool ReadColorValue(const QJsonValue& value, QColor& out);
// One stored font setting ("Name", "Height", "Style", "Color", "Charset"),
// the part after "Font." or "TitleFont.". A negative height is a character
// height in pixels; the named face stands for the system's sans-serif.
bool ReadFontValue(const std::string& setting, const QJsonValue& value, QFont& font, QColor& color);
// The same, applied to the widget's own font.
bool ReadWidgetFont(QWidget& widget, const std::string& setting, const QJsonValue& value, QColor& color);

class TControl : public QWidget, public TComponent {
    Q_OBJECT
public:
    TControl(TComponent* owner, QWidget* parent);
    ~TControl() override;

    // Visible as the stored definition and the program set it.
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    void SetBounds(int left, int top, int width, int height);
    int Left() const { return geometry().x(); }
    int Top() const { return geometry().y(); }
    int Width() const { return geometry().width(); }
    int Height() const { return geometry().height(); }

    // Reads one stored property; false when this class has no such property.
    virtual bool ReadProperty(const std::string& name, const QJsonValue& value);
    // Joins one stored event to a handler; false when this class has no such event.
    virtual bool BindEvent(const std::string& event, const TMethodRef& method);

    // A click as by the mouse: runs OnClick (through Guard).
    virtual void Click();
    TNotifyEvent OnClick;

    // The accelerator letter of the caption ("&Imprimir" gives 'I'), 0 without one.
    static QChar AcceleratorOf(const QString& caption);
    // Pressed by an accelerator key: true when this control took `letter`.
    virtual bool DialogChar(QChar /*letter*/) { return false; }

    // The form that this control lies on.
    TForm* Form() const;

protected:
    // Mouse rules of the window: a left press captures the mouse, the release
    // clicks when the pointer is still inside; a double click's second press
    // clicks nothing; the right and middle buttons click nothing.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // While the left button is held: whether it was pressed here and whether
    // the pointer is inside (for buttons that draw themselves held down).
    bool MouseHeld() const { return held_; }
    bool MouseHeldInside() const { return held_ && heldInside_; }
    // Ends a held press without a click (the capture is cancelled).
    void CancelMouse();

private:
    bool visible_ = true;
    bool held_ = false;
    bool heldInside_ = false;
};

// Graphic controls: drawn on the window's surface, no focus.
class TGraphicControl : public TControl {
    Q_OBJECT
public:
    TGraphicControl(TComponent* owner, QWidget* parent);
};

// Windowed controls: may take the focus, ordered by TabOrder.
class TWinControl : public TControl {
    Q_OBJECT
public:
    TWinControl(TComponent* owner, QWidget* parent);
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool on) { tabStop_ = on; }
    bool ReadProperty(const std::string& name, const QJsonValue& value) override;

    // Whether typed letters go to this control (edit boxes) or may press an
    // accelerator of the window (push buttons).
    virtual bool TakesTypedCharacters() const { return true; }
    // Whether this control can take the focus now (shown and enabled).
    bool CanFocus() const;
    void SetFocus();
    // True while the keyboard focus is on this control or inside it.
    bool Focused() const;

protected:
    // With the focus on a control that takes no typed characters, a letter
    // alone presses the window's button that has it as accelerator.
    void keyPressEvent(QKeyEvent* e) override;

private:
    int tabOrder_ = -1;
    bool tabStop_ = true;
};
