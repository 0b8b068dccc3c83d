// The window's standard controls: pictures, labels, the edit box, push
// buttons, the picture buttons and the manifest component.
#pragma once

#include <QPixmap>
#include <QString>
#include <string>

#include "forms/Controls.h"
#include "forms/StoredPicture.h"

class QLineEdit;

// A picture drawn at its own size from the top-left corner. Without a
// picture it draws nothing but still takes the press across its rectangle.
// Its pixels are decoded when it is first painted.
class TImage : public TGraphicControl {
    Q_OBJECT
public:
    TImage(TComponent* owner, QWidget* parent);

    const QPixmap& Picture() const { return picture_.Pixmap(); }
    void SetPicture(const StoredPicture& picture);
    void SetAutoSize(bool on);

    bool ReadProperty(const std::string& name, const QJsonValue& value) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // An opaque picture that covers the whole control hides what lies
    // beneath, which then is not painted at all (the face under the intro).
    void UpdateOpaque();
    StoredPicture picture_;
    bool autoSize_ = false;
};

// A line of text on its own colour; its size follows the caption, measured
// once the label shows (a hidden one keeps its stored size until then, so
// that no font is looked up before any text is on the screen).
class TLabel : public TGraphicControl {
    Q_OBJECT
public:
    TLabel(TComponent* owner, QWidget* parent);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    QColor Color() const { return color_; }

    bool ReadProperty(const std::string& name, const QJsonValue& value) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void AdjustSize();
    std::string caption_;
    QColor color_;
    QColor fontColor_;
    bool colorSet_ = false;
    bool autoSize_ = true;
    bool sizePending_ = false;  // to be measured when it shows
};

// A one-line edit box; OnChange follows every change of its text. Its line
// edit is made when it first shows.
class TEdit : public TWinControl {
    Q_OBJECT
public:
    TEdit(TComponent* owner, QWidget* parent);

    std::string Text() const;
    void SetText(const std::string& text);
    QColor Color() const { return color_; }
    QLineEdit* EditWidget();

    TNotifyEvent OnChange;

    bool ReadProperty(const std::string& name, const QJsonValue& value) override;
    bool BindEvent(const std::string& event, const TMethodRef& method) override;

protected:
    void CreateParts() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ApplyColor();
    QLineEdit* edit_ = nullptr;
    // The settings until the line edit exists.
    QString text_;
    int maxLength_ = 32767;
    QColor color_;
    bool colorSet_ = false;
};

// A push button with a caption whose "&" marks its accelerator letter.
class TButton : public TWinControl {
    Q_OBJECT
public:
    TButton(TComponent* owner, QWidget* parent);

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QChar Accelerator() const { return AcceleratorOf(caption_); }
    // Drawn held down: by the mouse inside it, or by the space bar.
    bool Down() const { return MouseHeldInside() || spaceDown_; }

    bool ReadProperty(const std::string& name, const QJsonValue& value) override;
    bool DialogChar(QChar letter) override;
    bool TakesTypedCharacters() const override { return false; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // Draws the face and frame of the system's push button.
    void PaintFace(class QStylePainter& painter);

private:
    QString caption_;
    int shortcutId_ = 0;
    int shiftShortcutId_ = 0;  // the same letter typed with Shift held
    bool spaceDown_ = false;
};

// A push button with a PNG glyph above its caption: glyph, a 4-pixel gap and
// the caption's line form one block centred in the button.
class TPngBitBtn : public TButton {
    Q_OBJECT
public:
    TPngBitBtn(TComponent* owner, QWidget* parent);

    const QPixmap& PngImage() const { return glyph_.Pixmap(); }
    void SetPngImage(const StoredPicture& glyph);
    // Where the glyph and the caption's line are drawn while the button is up.
    QRect GlyphRect() const;
    QRect CaptionRect() const;

    bool ReadProperty(const std::string& name, const QJsonValue& value) override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    StoredPicture glyph_;  // decoded when first painted
};

// A flat picture button: no focus, a frame only while the mouse is over it or
// it is held down; the glyph touches the top edge, centred across.
class TPngSpeedButton : public TGraphicControl {
    Q_OBJECT
public:
    TPngSpeedButton(TComponent* owner, QWidget* parent);

    const QPixmap& PngImage() const { return glyph_.Pixmap(); }
    bool Flat() const { return flat_; }
    QRect GlyphRect() const;

    bool ReadProperty(const std::string& name, const QJsonValue& value) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    StoredPicture glyph_;  // decoded when first painted
    bool flat_ = false;
    bool hovered_ = false;
    int margin_ = -1;
};

// The component that brought in the visual-styles manifest; the toolkit's
// own style is always on here, so it does nothing.
class TXPManifest : public TComponent {
public:
    using TComponent::TComponent;
};

// Registers the controls of this layer with the form reader: TImage, TLabel,
// TEdit, TButton, TPngBitBtn, TPngSpeedButton, TComboBox and TXPManifest.
void RegisterStandardClasses();
