// The drop-down box: an edit field that takes typed text, with a list that
// drops below it. It reports only what the user edits and selects; texts set
// by the program raise no change event.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <string>

#include "forms/Controls.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TComboBox;

namespace combobox_detail {

// The edit field of the box; its keys go through the box's event order.
class EditField : public QLineEdit {
    Q_OBJECT
public:
    explicit EditField(TComboBox* box);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TComboBox* box_;
    friend class ::TComboBox;
};

// The dropped list: a pop-up that leaves the keys to the box.
class DropList : public QListWidget {
    Q_OBJECT
public:
    explicit DropList(TComboBox* box);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool event(QEvent* e) override;

private:
    TComboBox* box_;
    bool pressedInside_ = false;
};

}  // namespace combobox_detail

// Its edit field and list are made when it first shows.
class TComboBox : public TWinControl {
    Q_OBJECT
public:
    TComboBox(TComponent* owner, QWidget* parent);
    ~TComboBox() override;

    // The edit field's text. Setting an equal text changes nothing; another
    // text replaces it with the caret at the start and nothing selected.
    std::string Text() const;
    void SetText(const std::string& text);

    const QStringList& Items() const { return items_; }
    void SetItems(const QStringList& items);
    void SetItemIndex(int index);  // by the program: no event
    void SetSorted(bool sorted);
    void SetCharCase(TEditCharCase charCase);
    void SetMaxLength(int length);
    void SetDropDownCount(int count) { dropDownCount_ = count; }
    void SetAutoComplete(bool on) { autoComplete_ = on; }
    void SetColor(const QColor& color);
    QColor Color() const { return color_; }

    bool DroppedDown() const;
    void SetDroppedDown(bool dropped);

    // Parts for tests and the window: the edit field and the dropped list.
    QLineEdit* EditWidget();
    QListWidget* ListWidget();
    // The rectangle of the drop-down button, in the box's coordinates.
    QRect ButtonRect() const;

    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp, OnEnter, OnExit;  // OnClick: TControl's

    bool ReadProperty(const std::string& name, const QJsonValue& value) override;
    bool BindEvent(const std::string& event, const TMethodRef& method) override;

protected:
    void CreateParts() override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class combobox_detail::EditField;
    friend class combobox_detail::DropList;

    // The event order of one key-down and of its release.
    void HandleKeyDown(QKeyEvent* e);
    void HandleKeyUp(QKeyEvent* e);
    // The box's own handling of a key-down; true when the key was consumed.
    bool SystemKeyDown(Word key, TShiftState shift);
    // Typing support for one character; true when it consumed it.
    bool AutoCompleteChar(QChar c);
    // Removes the edit field's selection from `text`, or else the one character
    // before the caret (Backspace) or after it (Delete); `at` is where the caret
    // goes. False when there was nothing to remove.
    bool RemoveAtCaret(QString& text, int& at, bool before) const;
    // The edit field takes one character.
    void EditFieldChar(QChar c);
    void MoveSelection(int step);
    void ChooseFromList(int index);  // a click on an item of the dropped list
    void ReportSelection();          // click, select, and so the change event
    void ReportChange();
    void UserEdited();
    QString Cased(const QString& text) const;
    QString EditText() const;  // empty until the edit field is made
    void ApplyColor();
    // The box itself puts text into the edit field (no change event from it),
    // with the caret at `caret` when given.
    void PutText(const QString& text, int caret = -1);
    void LayoutParts();
    void DropDown();
    void CloseUp();
    void Fire(const TNotifyEvent& event);

    combobox_detail::EditField* edit_ = nullptr;
    combobox_detail::DropList* list_ = nullptr;
    QStringList items_;
    int itemIndex_ = -1;
    bool sorted_ = false;
    TEditCharCase charCase_ = ecNormal;
    int maxLength_ = 0;
    int dropDownCount_ = 8;
    bool autoComplete_ = true;
    QColor color_;
    bool colorSet_ = false;
    int programEdit_ = 0;  // >0 while the box itself changes the edit field
    int keyDownDone_ = 0;  // the key whose key-down ran before an accelerator could take it
};
