// The standard controls: pictures, labels, the edit box, push and picture
// buttons with their stored properties, and this layer's registration.
#include "forms/StdControls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QJsonValue>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <qdrawutil.h>

#include "forms/ComboBox.h"
#include "forms/Streaming.h"

namespace {

constexpr int kGlyphGap = 4;  // between a record button's glyph and its caption

// On a value of another type out keeps what it held, so a caller may pass a member directly and a
// refused setting leaves it as it was.
bool ReadBool(const QJsonValue& value, bool& out) {
    if (!value.isBool()) return false;
    out = value.toBool();
    return true;
}

// Settings the layout stores for the toolkit of its time that change nothing
// here.
bool IsInertSetting(const std::string& name) {
    return name == "ParentShowHint" || name == "ShowHint" || name == "Ctl3D" || name == "ParentCtl3D";
}

}  // namespace

// --- TImage -------------------------------------------------------------

TImage::TImage(TComponent* owner, QWidget* parent) : TGraphicControl(owner, parent) {}

void TImage::SetPicture(const StoredPicture& picture) {
    picture_ = picture;
    if (autoSize_ && !picture_.IsNull()) resize(picture_.Size());
    UpdateOpaque();
    update();
}

void TImage::SetAutoSize(bool on) {
    autoSize_ = on;
    if (autoSize_ && !picture_.IsNull()) resize(picture_.Size());
}

void TImage::UpdateOpaque() {
    const bool covers = picture_.Opaque() && QRect(QPoint(0, 0), picture_.Size()).contains(rect());
    if (covers != testAttribute(Qt::WA_OpaquePaintEvent)) setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

void TImage::resizeEvent(QResizeEvent* e) {
    TGraphicControl::resizeEvent(e);
    UpdateOpaque();
}

bool TImage::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "Picture") {
        if (!value.isString()) return false;
        SetPicture(StoredPicture::Read(value.toString()));
        return true;
    }
    if (name == "AutoSize") {
        bool on = false;
        if (!ReadBool(value, on)) return false;
        SetAutoSize(on);
        return true;
    }
    return TGraphicControl::ReadProperty(name, value);
}

void TImage::paintEvent(QPaintEvent*) {
    const QPixmap& pixels = picture_.Pixmap();
    if (pixels.isNull()) {
        // Pixels that could not be decoded after all cover nothing.
        if (testAttribute(Qt::WA_OpaquePaintEvent)) {
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            update();
        }
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixels);  // own size, no stretching or centring
}

// --- TLabel -------------------------------------------------------------

TLabel::TLabel(TComponent* owner, QWidget* parent) : TGraphicControl(owner, parent) {
    fontColor_ = palette().color(QPalette::WindowText);
}

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    AdjustSize();
    update();
}

void TLabel::AdjustSize() {
    if (!autoSize_) return;
    if (!isVisible()) {
        sizePending_ = true;
        return;
    }
    sizePending_ = false;
    const QFontMetrics metrics(font());
    QString shown = QString::fromStdString(caption_);
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    resize(metrics.horizontalAdvance(shown), metrics.height());
}

bool TLabel::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "Caption") {
        if (!value.isString()) return false;
        SetCaption(value.toString().toStdString());
        return true;
    }
    if (name == "Color") {
        if (!ReadColorValue(value, color_)) return false;
        colorSet_ = true;
        return true;
    }
    if (name == "ParentColor" || name == "ParentFont") {
        bool on = false;
        return ReadBool(value, on);
    }
    if (name == "Transparent") {
        bool on = false;
        if (!ReadBool(value, on)) return false;
        // True takes the fill away; false leaves colorSet_ alone, so a label that stored no Color
        // stays unfilled.
        colorSet_ = colorSet_ && !on;
        return true;
    }
    if (name == "AutoSize") {
        if (!ReadBool(value, autoSize_)) return false;
        AdjustSize();
        return true;
    }
    if (name.rfind("Font.", 0) == 0) {
        if (!ReadWidgetFont(*this, name.substr(5), value, fontColor_)) return false;
        AdjustSize();
        return true;
    }
    // Stored sizes come before the caption's own; the caption decides.
    if (name == "Width" || name == "Height") {
        // The base class applies the stored number first; with AutoSize off AdjustSize returns at
        // once and that number stands.
        if (!TGraphicControl::ReadProperty(name, value)) return false;
        AdjustSize();
        return true;
    }
    return TGraphicControl::ReadProperty(name, value);
}

void TLabel::showEvent(QShowEvent* e) {
    if (sizePending_) AdjustSize();
    TGraphicControl::showEvent(e);
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (colorSet_) painter.fillRect(rect(), color_);
    painter.setPen(fontColor_);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, QString::fromStdString(caption_));
}

// --- TEdit --------------------------------------------------------------

TEdit::TEdit(TComponent* owner, QWidget* parent) : TWinControl(owner, parent) {
    setFocusPolicy(Qt::StrongFocus);
    color_ = QApplication::palette("QLineEdit").color(QPalette::Base);
}

void TEdit::CreateParts() {
    edit_ = new QLineEdit(text_, this);
    setFocusProxy(edit_);
    edit_->setMaxLength(maxLength_);
    if (colorSet_) ApplyColor();
    edit_->setGeometry(rect());
    edit_->show();
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        if (Loading() || !OnChange) return;
        Guard([this] { OnChange(this); });
    });
}

QLineEdit* TEdit::EditWidget() {
    PartsNeeded();
    return edit_;
}

std::string TEdit::Text() const { return (edit_ ? edit_->text() : text_).toStdString(); }

void TEdit::SetText(const std::string& text) { EditWidget()->setText(QString::fromStdString(text)); }

void TEdit::ApplyColor() {
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, color_);
    edit_->setPalette(p);
}

void TEdit::resizeEvent(QResizeEvent* e) {
    TWinControl::resizeEvent(e);
    if (edit_) edit_->setGeometry(rect());
}

bool TEdit::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "Text") {
        if (!value.isString()) return false;
        text_ = value.toString();
        if (edit_) edit_->setText(text_);
        return true;
    }
    if (name == "Color") {
        if (!ReadColorValue(value, color_)) return false;
        colorSet_ = true;
        if (edit_) ApplyColor();
        return true;
    }
    if (name == "MaxLength") {
        if (!value.isDouble() || value.toInt() < 0) return false;
        const int maxLength = value.toInt();
        // 0 is no limit of the edit box's own.
        maxLength_ = maxLength > 0 ? maxLength : 32767;
        if (edit_) edit_->setMaxLength(maxLength_);
        return true;
    }
    if (IsInertSetting(name)) return true;
    return TWinControl::ReadProperty(name, value);
}

bool TEdit::BindEvent(const std::string& event, const TMethodRef& method) {
    if (event == "OnChange") {
        const auto* handler = std::any_cast<TNotifyEvent>(&method.handler);
        if (!handler) return false;
        OnChange = *handler;
        return true;
    }
    return TWinControl::BindEvent(event, method);
}

// --- TButton ------------------------------------------------------------

TButton::TButton(TComponent* owner, QWidget* parent) : TWinControl(owner, parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void TButton::SetCaption(const QString& caption) {
    caption_ = caption;
    // The old letter's grabs go first; otherwise it would still press the button after the caption
    // changed. An id of 0 means no grab.
    if (shortcutId_) releaseShortcut(shortcutId_);
    if (shiftShortcutId_) releaseShortcut(shiftShortcutId_);
    shortcutId_ = shiftShortcutId_ = 0;
    // Alt with the letter, in either case, presses the button from anywhere in
    // the window, while the button is shown and enabled.
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption_);
    // "&Save" grabs Alt+S and Alt+Shift+S. A caption without a marked letter gives an empty
    // sequence, so mnemonic[0] is read only inside this test and both ids stay 0.
    if (!mnemonic.isEmpty()) {
        shortcutId_ = grabShortcut(mnemonic, Qt::WindowShortcut);
        shiftShortcutId_ = grabShortcut(
            QKeySequence(QKeyCombination(mnemonic[0].keyboardModifiers() | Qt::ShiftModifier, mnemonic[0].key())),
            Qt::WindowShortcut);
    }
    update();
}

bool TButton::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "Caption") {
        if (!value.isString()) return false;
        SetCaption(value.toString());
        return true;
    }
    if (IsInertSetting(name)) return true;
    return TWinControl::ReadProperty(name, value);
}

// The letter is upper-cased before comparing, so a typed s counts as S. The null test keeps a
// button with no accelerator from matching a null letter.
bool TButton::DialogChar(QChar letter) {
    if (Accelerator().isNull() || Accelerator() != letter.toUpper() || !isVisible() || !isEnabled()) return false;
    Guard([this] { Click(); });
    return true;
}

bool TButton::event(QEvent* e) {
    if (e->type() == QEvent::Shortcut) {
        // Either grabbed key arrives here, as the id is not compared. A hidden or disabled button
        // skips the click but still reports the event as handled.
        if (isVisible() && isEnabled()) Guard([this] { Click(); });
        return true;
    }
    return TWinControl::event(e);
}

void TButton::keyPressEvent(QKeyEvent* e) {
    // Enter on the number pad carries KeypadModifier, so that flag is masked out; with Ctrl, Alt
    // or Shift held the key goes to the base class.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == 0;
    if (plain && e->key() == Qt::Key_Space) {
        // Space only marks the button as down; the click waits for the release. Repeats from a
        // held key are swallowed.
        if (!e->isAutoRepeat()) {
            spaceDown_ = true;
            update();
        }
        e->accept();
        return;
    }
    if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        e->accept();
        Guard([this] { Click(); });
        return;
    }
    TWinControl::keyPressEvent(e);
}

void TButton::keyReleaseEvent(QKeyEvent* e) {
    // spaceDown_ ties the release to a press made here: if focus left in between, focusOutEvent
    // cleared it and no click follows.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && spaceDown_) {
        // Reset before Click, so a handler finds the space bar's hold already ended.
        spaceDown_ = false;
        update();
        e->accept();
        Guard([this] { Click(); });
        return;
    }
    TWinControl::keyReleaseEvent(e);
}

void TButton::focusOutEvent(QFocusEvent* e) {
    spaceDown_ = false;
    TWinControl::focusOutEvent(e);
}

// The focus frame lies on the bevel, so it is drawn second. The bevel element carries no text,
// which leaves caption and glyph to the calling paintEvent.
void TButton::PaintFace(QStylePainter& painter) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= Down() ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void TButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    PaintFace(painter);
    QRect r = rect();
    if (Down()) r.translate(1, 1);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, caption_);
}

// --- TPngBitBtn -----------------------------------------------------------

TPngBitBtn::TPngBitBtn(TComponent* owner, QWidget* parent) : TButton(owner, parent) {}

void TPngBitBtn::SetPngImage(const StoredPicture& glyph) {
    glyph_ = glyph;
    update();
}

QRect TPngBitBtn::GlyphRect() const {
    const int line = fontMetrics().height();
    const QSize glyph = glyph_.Size();
    const int block = glyph.height() + kGlyphGap + line;
    return QRect((width() - glyph.width()) / 2, (height() - block) / 2, glyph.width(), glyph.height());
}

// QRect::bottom() is the last row inside, hence the + 1. For a glyph 32 high with its top at 5,
// that row is 36 and the caption starts at 36 + 1 + 4 = 41.
QRect TPngBitBtn::CaptionRect() const {
    const QRect glyph = GlyphRect();
    return QRect(0, glyph.bottom() + 1 + kGlyphGap, width(), fontMetrics().height());
}

bool TPngBitBtn::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "PngImage") {
        if (!value.isString()) return false;
        SetPngImage(StoredPicture::Read(value.toString()));
        return true;
    }
    if (name == "Layout") return value.toString() == "blGlyphTop";
    return TButton::ReadProperty(name, value);
}

void TPngBitBtn::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    PaintFace(painter);
    const QPoint shift = Down() ? QPoint(1, 1) : QPoint(0, 0);
    painter.drawPixmap(GlyphRect().topLeft() + shift, glyph_.Pixmap());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(CaptionRect().translated(shift), Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic,
                     Caption());
}

// --- TPngSpeedButton --------------------------------------------------------

TPngSpeedButton::TPngSpeedButton(TComponent* owner, QWidget* parent) : TGraphicControl(owner, parent) {}

QRect TPngSpeedButton::GlyphRect() const {
    const QSize glyph = glyph_.Size();
    const int top = margin_ >= 0 ? margin_ : (height() - glyph.height()) / 2;
    return QRect((width() - glyph.width()) / 2, top, glyph.width(), glyph.height());
}

bool TPngSpeedButton::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "PngImage") {
        if (!value.isString()) return false;
        glyph_ = StoredPicture::Read(value.toString());
        return true;
    }
    if (name == "Flat") return ReadBool(value, flat_);
    if (name == "Layout") return value.toString() == "blGlyphTop";
    if (name == "Margin") {
        if (!value.isDouble()) return false;
        margin_ = value.toInt();
        return true;
    }
    if (IsInertSetting(name)) return true;
    return TGraphicControl::ReadProperty(name, value);
}

void TPngSpeedButton::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    TGraphicControl::enterEvent(e);
}

void TPngSpeedButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    TGraphicControl::leaveEvent(e);
}

void TPngSpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool down = MouseHeldInside();
    if (!flat_ || hovered_ || down)
        qDrawShadePanel(&painter, rect(), palette(), down, 1);
    // The glyph's lowest rows fall outside a button shorter than it.
    painter.drawPixmap(GlyphRect().topLeft() + (down ? QPoint(1, 1) : QPoint(0, 0)), glyph_.Pixmap());
}

// --- registration -----------------------------------------------------------

void RegisterStandardClasses() {
    RegisterControlClass<TImage>("TImage");
    RegisterControlClass<TLabel>("TLabel");
    RegisterControlClass<TEdit>("TEdit");
    RegisterControlClass<TButton>("TButton");
    RegisterControlClass<TPngBitBtn>("TPngBitBtn");
    RegisterControlClass<TPngSpeedButton>("TPngSpeedButton");
    RegisterControlClass<TComboBox>("TComboBox");
    RegisterNonVisualClass<TXPManifest>("TXPManifest");
}
