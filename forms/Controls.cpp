// The controls' common ground: stored colours and fonts, shared properties and
// mouse rules, focus and tab order, and the offer of accelerator letters.
#include "forms/Controls.h"

#include <QApplication>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonValue>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

bool ReadColorValue(const QJsonValue& value, QColor& out) {
    if (!value.isString()) return false;
    const QString s = value.toString();
    const QPalette palette = QApplication::palette();
    // A "$" and eight hex digits, blue before green before red, with a zero top byte. "$00FF8000"
    // gives red 0, green 128 and blue 255.
    if (s.startsWith('$') && s.size() == 9) {
        bool ok = false;
        const unsigned c = s.mid(1).toUInt(&ok, 16);
        if (!ok || (c >> 24) != 0) return false;
        out = QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        return true;
    }
    if (s == "clBlack") out = QColor(0, 0, 0);
    else if (s == "clWhite") out = QColor(255, 255, 255);
    else if (s == "clWindowText") out = palette.color(QPalette::WindowText);
    else if (s == "clWindow") out = palette.color(QPalette::Base);
    else if (s == "clBtnFace") out = palette.color(QPalette::Button);
    else return false;
    return true;
}

bool ReadFontValue(const std::string& setting, const QJsonValue& value, QFont& font, QColor& color) {
    if (setting == "Name") {
        // The stored face name is checked for its type but not used.
        if (!value.isString()) return false;
        // The layout was drawn for a narrow sans-serif face: a condensed face
        // keeps captions inside their places ("Procurar" beside the search
        // box); the system's own sans-serif stands in where it is missing.
        QStringList families{QStringLiteral("DejaVu Sans Condensed")};
        families += QFontDatabase::systemFont(QFontDatabase::GeneralFont).families();
        font.setFamilies(families);
        font.setStyleHint(QFont::SansSerif);
        return true;
    }
    if (setting == "Height") {
        // toInt gives 0 for a number that is not whole, so 12.5 is refused along with 0. A pixel
        // size must be above zero.
        if (!value.isDouble() || value.toInt() == 0) return false;
        const int h = value.toInt();
        // A negative height is the character height in pixels; a positive one
        // includes the leading, which the system's face leaves to itself.
        font.setPixelSize(h < 0 ? -h : h);
        return true;
    }
    if (setting == "Style") {
        if (!value.isArray()) return false;
        // The flags are gathered first, so an unknown style leaves the font untouched. Styles that
        // are not listed are switched off, and an empty array gives a plain face.
        bool bold = false, italic = false, underline = false, strike = false;
        for (const auto& v : value.toArray()) {
            const QString s = v.toString();
            if (s == "fsBold") bold = true;
            else if (s == "fsItalic") italic = true;
            else if (s == "fsUnderline") underline = true;
            else if (s == "fsStrikeOut") strike = true;
            else return false;
        }
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        font.setStrikeOut(strike);
        return true;
    }
    if (setting == "Color") return ReadColorValue(value, color);
    if (setting == "Charset") return value.isString();  // text is Unicode throughout
    return false;
}

bool ReadWidgetFont(QWidget& widget, const std::string& setting, const QJsonValue& value, QColor& color) {
    // Works on a copy that is set back only on success. The colour goes back to the caller, since
    // a QFont carries none.
    QFont font = widget.font();
    if (!ReadFontValue(setting, value, font, color)) return false;
    widget.setFont(font);
    return true;
}

TControl::TControl(TComponent* owner, QWidget* parent) : QWidget(parent), TComponent(owner) {}

TControl::~TControl() = default;

void TControl::SetVisible(bool visible) {
    // Compares with the wanted state, not with isVisible(), which is also false while a parent is
    // hidden. Changing visibility through QWidget directly would leave visible_ out of step.
    if (visible == visible_) return;
    visible_ = visible;
    if (!visible) CancelMouse();
    QWidget::setVisible(visible);
}

void TControl::SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

bool TControl::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "Left" || name == "Top" || name == "Width" || name == "Height") {
        if (!value.isDouble()) return false;
        QRect r = geometry();
        const int v = value.toInt();
        // moveLeft and moveTop keep the size, whereas setLeft and setTop would stretch the
        // rectangle. The four settings can therefore come in any order.
        if (name == "Left") r.moveLeft(v);
        else if (name == "Top") r.moveTop(v);
        else if (name == "Width") r.setWidth(v);
        else r.setHeight(v);
        setGeometry(r);
        return true;
    }
    if (name == "Visible") {
        if (!value.isBool()) return false;
        SetVisible(value.toBool());
        return true;
    }
    if (name == "Enabled") {
        if (!value.isBool()) return false;
        SetEnabled(value.toBool());
        return true;
    }
    return false;
}

bool TControl::BindEvent(const std::string& event, const TMethodRef& method) {
    if (event != "OnClick") return false;
    const auto* handler = std::any_cast<TNotifyEvent>(&method.handler);
    if (!handler) return false;
    OnClick = *handler;
    return true;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

QChar TControl::AcceleratorOf(const QString& caption) {
    // Stops one short of the end, so a trailing "&" marks nothing. "A && &b" skips the pair and
    // gives 'B'; upper case is what TForm::DialogChar passes on for comparison.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;  // "&&" is a plain "&"
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return QChar();
}

bool OfferAccelerator(const TComponent& window, QChar letter) {
    const QChar upper = letter.toUpper();
    for (int i = 0; i < window.ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(window.Components(i));
        if (control && control->isVisible() && control->isEnabled() && control->DialogChar(upper)) return true;
    }
    return false;
}

void TControl::mousePressEvent(QMouseEvent* e) {
    e->accept();  // never passed on to what lies beneath
    if (e->button() != Qt::LeftButton) return;
    held_ = true;
    heldInside_ = true;
    update();
}

void TControl::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (!held_) return;
    // Qt keeps sending moves to the pressed widget, so the position may lie outside it. A repaint
    // is asked for only when the pointer crosses the edge.
    const bool inside = rect().contains(e->position().toPoint());
    if (inside != heldInside_) {
        heldInside_ = inside;
        update();
    }
}

void TControl::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton || !held_) return;
    // The press is over before Click runs, because the handler may open a modal box or hide this
    // control. Nothing of the control is touched after the click.
    held_ = false;
    heldInside_ = false;
    update();
    if (rect().contains(e->position().toPoint())) Guard([this] { Click(); });
}

void TControl::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double click is no press for a click.
    e->accept();
    // Qt sends this event in place of the second press, so held_ stays false and the release that
    // follows clicks nothing.
    CancelMouse();
}

void TControl::CancelMouse() {
    if (!held_) return;
    held_ = false;
    heldInside_ = false;
    update();
}

TGraphicControl::TGraphicControl(TComponent* owner, QWidget* parent) : TControl(owner, parent) {
    setFocusPolicy(Qt::NoFocus);
}

TWinControl::TWinControl(TComponent* owner, QWidget* parent) : TControl(owner, parent) {}

bool TWinControl::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "TabOrder") {
        if (!value.isDouble()) return false;
        tabOrder_ = value.toInt();
        return true;
    }
    if (name == "TabStop") {
        if (!value.isBool()) return false;
        tabStop_ = value.toBool();
        return true;
    }
    return TControl::ReadProperty(name, value);
}

bool TWinControl::CanFocus() const {
    return isVisible() && isEnabled() && window() && window()->isVisible();
}

void TWinControl::PartsNeeded() {
    if (partsMade_) return;
    partsMade_ = true;
    CreateParts();
}

void TWinControl::showEvent(QShowEvent* e) {
    PartsNeeded();
    TControl::showEvent(e);
}

void TWinControl::SetFocus() { setFocus(Qt::OtherFocusReason); }

bool TWinControl::Focused() const {
    const QWidget* f = QApplication::focusWidget();
    // A control may contain an inner widget that holds the real focus, hence the ancestor test.
    return f && (f == this || isAncestorOf(f));
}

void TWinControl::keyPressEvent(QKeyEvent* e) {
    if (!TakesTypedCharacters() && (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
        const QString text = e->text();
        if (text.size() == 1 && text[0].isLetterOrNumber()) {
            bool taken = false;
            if (const auto* form = dynamic_cast<const TComponent*>(window()))
                Guard([&] { taken = OfferAccelerator(*form, text[0]); });
            if (taken) {
                e->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(e);
}
