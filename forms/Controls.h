// Controls of the window: every control is a QWidget child of its form and a
// component owned by it. Graphic controls (pictures, labels, flat buttons)
// never take the focus; windowed controls may, in TabOrder.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <string>

#include "forms/Events.h"

class QJsonValue;
class TReader;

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
    // Reads one stored reference to another component of the definition
    // (through ReadStoredReference); false when this class has no such
    // property.
    virtual bool ReadReference(const std::string& /*name*/, const QJsonValue& /*value*/, TReader& /*reader*/) {
        return false;
    }
    // Joins one stored event to a handler; false when this class has no such event.
    virtual bool BindEvent(const std::string& event, const TMethodRef& method);

    // A click as by the mouse: runs OnClick (through Guard).
    virtual void Click();
    TNotifyEvent OnClick;

    // The accelerator letter of the caption ("&Imprimir" gives 'I'), 0 without one.
    static QChar AcceleratorOf(const QString& caption);
    // Pressed by an accelerator key: true when this control took `letter`.
    virtual bool DialogChar(QChar /*letter*/) { return false; }

protected:
    // Mouse rules of the window: a left press captures the mouse, the release
    // clicks when the pointer is still inside; a double click's second press
    // clicks nothing; the right and middle buttons click nothing.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // While the left button is held: whether it was pressed here with the
    // pointer still inside (for buttons that draw themselves held down).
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
    bool TabStop() const { return tabStop_; }
    bool ReadProperty(const std::string& name, const QJsonValue& value) override;

    // Whether typed letters go to this control (edit boxes) or may press an
    // accelerator of the window (push buttons).
    virtual bool TakesTypedCharacters() const { return true; }
    // Whether this control can take the focus now (shown and enabled).
    bool CanFocus() const;
    void SetFocus();
    // True while the keyboard focus is on this control or inside it.
    bool Focused() const;

    // The toolkit widgets a control is made of (an edit field, a list) are
    // made when it first shows or is first asked for them, not with the
    // control: a line edit looks up fonts as soon as it exists, and no
    // control of a later screen should make the first one wait for that.
    bool PartsMade() const { return partsMade_; }
    void PartsNeeded();

protected:
    // Makes the parts and gives them the settings stored so far; called once.
    virtual void CreateParts() {}
    void showEvent(QShowEvent* e) override;
    // With the focus on a control that takes no typed characters, a letter
    // alone presses the window's button that has it as accelerator.
    void keyPressEvent(QKeyEvent* e) override;

private:
    int tabOrder_ = -1;
    bool tabStop_ = true;
    bool partsMade_ = false;
};

// The window offers a typed letter to its controls: the first shown, enabled
// control among `window`'s components that has it as its accelerator is
// pressed. True when one took it.
bool OfferAccelerator(const TComponent& window, QChar letter);
