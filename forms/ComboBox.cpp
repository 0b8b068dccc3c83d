#include "forms/ComboBox.h"

#include <QApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "forms/Forms.h"
#include "forms/Streaming.h"

namespace {

// The virtual-key code of a Qt key, as the key events report it.
Word VirtualKeyOf(const QKeyEvent* e) {
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<Word>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<Word>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<Word>(0x70 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
    }
    // Signs: the code of their unshifted key is not known here; report the
    // character's own code, which is what a handler comparing it would expect.
    const QString t = e->text();
    if (t.size() == 1 && t.at(0).unicode() < 0x80) return static_cast<Word>(t.at(0).toUpper().unicode());
    return 0;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    return s;
}

// The character a key makes; none with Ctrl or Alt held.
bool CharOf(const QKeyEvent* e, QChar& c) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    switch (e->key()) {
    case Qt::Key_Backspace: c = QChar(0x08); return true;
    case Qt::Key_Return: case Qt::Key_Enter: c = QChar(0x0D); return true;
    case Qt::Key_Escape: c = QChar(0x1B); return true;
    case Qt::Key_Tab: case Qt::Key_Backtab: return false;
    default: break;
    }
    const QString t = e->text();
    if (t.size() == 1 && t.at(0).isPrint()) {
        c = t.at(0);
        return true;
    }
    return false;
}

bool IsModifierKey(int k) {
    return k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_AltGr ||
           k == Qt::Key_Meta;
}

}  // namespace

namespace combobox_detail {

EditField::EditField(TComboBox* box) : QLineEdit(box), box_(box) {
    setFrame(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

bool EditField::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // A key with Alt may be taken by an accelerator of the window before
        // it reaches the box as a key-down; the box's key-down handler runs
        // first all the same.
        auto* k = static_cast<QKeyEvent*>(e);
        box_->keyDownDone_ = 0;
        if ((k->modifiers() & Qt::AltModifier) && !IsModifierKey(k->key())) {
            Word key = VirtualKeyOf(k);
            const TShiftState shift = ShiftOf(k->modifiers());
            if (box_->OnKeyDown) Guard([&] { box_->OnKeyDown(box_, key, shift); });
            box_->keyDownDone_ = k->key() | static_cast<int>(k->modifiers() & Qt::KeyboardModifierMask);
            // Alt+Up and Alt+Down are the box's own: no accelerator takes them.
            if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void EditField::keyPressEvent(QKeyEvent* e) { box_->HandleKeyDown(e); }
void EditField::keyReleaseEvent(QKeyEvent* e) { box_->HandleKeyUp(e); }

void EditField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Tab into the box selects its whole text; a click leaves the caret where it lands.
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) selectAll();
}

void EditField::mousePressEvent(QMouseEvent* e) {
    if (box_->DroppedDown()) box_->CloseUp();
    QLineEdit::mousePressEvent(e);
}

DropList::DropList(TComboBox* box) : QListWidget(box), box_(box) {
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
}

// While the list is dropped the keys still belong to the box.
void DropList::keyPressEvent(QKeyEvent* e) { box_->HandleKeyDown(e); }
void DropList::keyReleaseEvent(QKeyEvent* e) { box_->HandleKeyUp(e); }

void DropList::mousePressEvent(QMouseEvent* e) {
    if (!rect().contains(e->position().toPoint())) {
        box_->CloseUp();
        return;
    }
    pressedInside_ = true;
    if (QListWidgetItem* it = itemAt(e->position().toPoint())) setCurrentItem(it);
}

void DropList::mouseMoveEvent(QMouseEvent* e) {
    // The row under the pointer is highlighted, as the user aims.
    if (QListWidgetItem* it = itemAt(e->position().toPoint())) setCurrentItem(it);
}

void DropList::mouseReleaseEvent(QMouseEvent* e) {
    const bool inside = pressedInside_;
    pressedInside_ = false;
    if (!inside || e->button() != Qt::LeftButton) return;
    const int row = indexAt(e->position().toPoint()).row();
    if (row >= 0) box_->ChooseFromList(row);
}

bool DropList::event(QEvent* e) {
    // A box that takes the input (the message of a failed open) closes the
    // list, as the box loses the focus to it.
    if (e->type() == QEvent::WindowBlocked && isVisible()) box_->CloseUp();
    return QListWidget::event(e);
}

void DropList::hideEvent(QHideEvent* e) {
    QListWidget::hideEvent(e);
    pressedInside_ = false;
    box_->update();
}

}  // namespace combobox_detail

using combobox_detail::DropList;
using combobox_detail::EditField;

TComboBox::TComboBox(TComponent* owner, QWidget* parent)
    : TWinControl(owner, parent), edit_(new EditField(this)), list_(new DropList(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(edit_);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString&) { UserEdited(); });
    color_ = QApplication::palette().color(QPalette::Base);
    LayoutParts();
}

TComboBox::~TComboBox() = default;

QLineEdit* TComboBox::EditWidget() const { return edit_; }
QListWidget* TComboBox::ListWidget() const { return list_; }

std::string TComboBox::Text() const { return edit_->text().toStdString(); }

void TComboBox::SetText(const std::string& text) {
    const QString t = Cased(QString::fromStdString(text));
    if (t == edit_->text()) return;
    PutText(t, 0);
}

void TComboBox::PutText(const QString& text, int caret) {
    ++programEdit_;
    edit_->setText(text);
    if (caret >= 0) edit_->setCursorPosition(caret);
    --programEdit_;
}

QString TComboBox::Cased(const QString& text) const {
    switch (charCase_) {
    case ecUpperCase: return text.toUpper();
    case ecLowerCase: return text.toLower();
    default: return text;
    }
}

void TComboBox::SetItems(const QStringList& items) {
    items_ = items;
    if (sorted_) items_.sort(Qt::CaseInsensitive);
    list_->clear();
    list_->addItems(items_);
    itemIndex_ = -1;
}

void TComboBox::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (sorted_) SetItems(items_);
}

void TComboBox::SetItemIndex(int index) {
    itemIndex_ = (index >= 0 && index < items_.size()) ? index : -1;
    if (itemIndex_ >= 0) SetText(items_.at(itemIndex_).toStdString());
}

void TComboBox::SetCharCase(TEditCharCase charCase) {
    charCase_ = charCase;
    const QString t = Cased(edit_->text());
    if (t != edit_->text()) PutText(t);
}

void TComboBox::SetMaxLength(int length) {
    maxLength_ = length;
    edit_->setMaxLength(length > 0 ? length : 32767);
}

void TComboBox::SetColor(const QColor& color) {
    color_ = color;
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color);
    edit_->setPalette(p);
    edit_->setAutoFillBackground(true);
    update();
}

QRect TComboBox::ButtonRect() const {
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    opt.editable = true;
    return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
}

void TComboBox::LayoutParts() {
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    opt.editable = true;
    QRect r = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (!r.isValid()) r = rect().adjusted(2, 2, -18, -2);
    edit_->setGeometry(r);
}

void TComboBox::resizeEvent(QResizeEvent* e) {
    TWinControl::resizeEvent(e);
    LayoutParts();
}

void TComboBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    opt.editable = true;
    opt.frame = true;
    opt.palette.setColor(QPalette::Base, color_);
    opt.palette.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
    opt.subControls = QStyle::SC_All;
    if (DroppedDown()) {
        opt.activeSubControls = QStyle::SC_ComboBoxArrow;
        opt.state |= QStyle::State_Sunken | QStyle::State_On;
    }
    if (edit_->hasFocus()) opt.state |= QStyle::State_HasFocus;
    style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
}

void TComboBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    edit_->setFocus(Qt::MouseFocusReason);
    if (ButtonRect().contains(e->position().toPoint()) || !edit_->geometry().contains(e->position().toPoint()))
        SetDroppedDown(!DroppedDown());
}

bool TComboBox::DroppedDown() const { return list_->isVisible(); }

void TComboBox::SetDroppedDown(bool dropped) {
    if (dropped == DroppedDown()) return;
    if (dropped) DropDown();
    else CloseUp();
}

void TComboBox::DropDown() {
    Fire(OnDropDown);
    // Dropping selects the item that begins with the box's text.
    const QString t = edit_->text();
    if (!t.isEmpty()) {
        for (int i = 0; i < items_.size(); ++i) {
            if (items_.at(i).startsWith(t, Qt::CaseInsensitive)) {
                itemIndex_ = i;
                break;
            }
        }
    }
    list_->setCurrentRow(itemIndex_);
    if (itemIndex_ < 0) list_->clearSelection();

    // Sized for the smaller of DropDownCount and the number of items.
    const int rows = std::max(1, std::min<int>(dropDownCount_ > 0 ? dropDownCount_ : 8, items_.size()));
    const int rowHeight = items_.isEmpty() ? fontMetrics().height() + 2 : list_->sizeHintForRow(0);
    const int frame = list_->frameWidth();
    list_->setVerticalScrollBarPolicy(rows >= items_.size() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    const QSize size(width(), rows * rowHeight + 2 * frame);
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        if (at.y() + size.height() > avail.bottom() && mapToGlobal(QPoint(0, 0)).y() - size.height() >= avail.top())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
    }
    list_->setGeometry(QRect(at, size));
    list_->show();
    if (itemIndex_ >= 0) list_->scrollToItem(list_->item(itemIndex_));
    edit_->selectAll();
    update();
}

void TComboBox::CloseUp() {
    if (!DroppedDown()) return;
    list_->hide();
    // The box's window is active again, also where the platform would leave
    // the closed pop-up as the active window.
    if (QWidget* w = window(); w && !w->isActiveWindow()) w->activateWindow();
    Fire(OnCloseUp);
    update();
}

void TComboBox::Fire(const TNotifyEvent& event) {
    if (event) Guard([&] { event(this); });
}

void TComboBox::ReportChange() { Fire(OnChange); }

void TComboBox::ReportSelection() {
    Fire(OnClick);
    if (OnSelect) Fire(OnSelect);
    else ReportChange();
}

void TComboBox::UserEdited() {
    if (programEdit_) return;
    // Pasted or typed by the edit field itself: hold the case, then report.
    const QString cased = Cased(edit_->text());
    if (cased != edit_->text()) PutText(cased, edit_->cursorPosition());
    ReportChange();
}

void TComboBox::ChooseFromList(int index) {
    if (index < 0 || index >= items_.size()) return;
    CloseUp();
    itemIndex_ = index;
    PutText(Cased(items_.at(index)));
    edit_->selectAll();
    if (!edit_->hasFocus()) edit_->setFocus(Qt::MouseFocusReason);
    edit_->selectAll();
    ReportSelection();
}

void TComboBox::MoveSelection(int step) {
    if (items_.isEmpty()) return;
    int next = itemIndex_ < 0 ? 0 : itemIndex_ + step;
    if (next < 0 || next >= items_.size()) return;  // at an end: nothing moves
    itemIndex_ = next;
    PutText(Cased(items_.at(next)));
    edit_->selectAll();
    if (DroppedDown()) list_->setCurrentRow(next);
    ReportSelection();
}

bool TComboBox::SystemKeyDown(Word key, TShiftState shift) {
    const bool alt = shift & ssAlt;
    if ((key == VK_UP || key == VK_DOWN) && alt) {
        SetDroppedDown(!DroppedDown());
        return true;
    }
    if (key == VK_F4 && !alt) {
        SetDroppedDown(!DroppedDown());
        return true;
    }
    if ((key == VK_UP || key == VK_DOWN) && !(shift & ssCtrl)) {
        MoveSelection(key == VK_UP ? -1 : 1);
        return true;
    }
    if (key == VK_DELETE && !(shift & (ssShift | ssCtrl | ssAlt))) {
        QString t = edit_->text();
        int at;
        if (edit_->hasSelectedText()) {
            at = edit_->selectionStart();
            t.remove(at, edit_->selectedText().size());
        } else {
            at = edit_->cursorPosition();
            if (at >= t.size()) return true;  // nothing after the caret
            t.remove(at, 1);
        }
        PutText(t, at);
        ReportChange();
        return true;
    }
    return false;
}

bool TComboBox::AutoCompleteChar(QChar c) {
    const QString text = edit_->text();
    if (c.unicode() == 0x08) {
        QString t = text;
        int at;
        if (edit_->hasSelectedText()) {
            at = edit_->selectionStart();
            t.remove(at, edit_->selectedText().size());
        } else {
            at = edit_->cursorPosition();
            if (at > 0) t.remove(--at, 1);
        }
        itemIndex_ = -1;
        list_->clearSelection();
        list_->setCurrentRow(-1);
        PutText(t, at);
        ReportChange();
        return true;
    }
    if (c.unicode() == 0x1B || c.unicode() == 0x09) return false;

    const QString search = edit_->hasSelectedText() ? text.left(edit_->selectionStart()) + c : text + c;
    for (int i = 0; i < items_.size(); ++i) {
        const QString& item = items_.at(i);
        if (!item.startsWith(search, Qt::CaseInsensitive)) continue;
        const bool changed = i != itemIndex_;
        itemIndex_ = i;
        if (DroppedDown()) list_->setCurrentRow(i);
        const QString shown = Cased(search + item.mid(search.size()));
        ++programEdit_;
        edit_->setText(shown);
        // Caret after the search text, the rest of the item selected.
        edit_->setSelection(shown.size(), -(shown.size() - search.size()));
        if (shown.size() == search.size()) edit_->setCursorPosition(search.size());
        --programEdit_;
        if (changed) ReportSelection();
        return true;
    }
    return false;
}

void TComboBox::EditFieldChar(QChar c) {
    if (c.unicode() < 0x20) return;
    const QString cc = Cased(QString(c));
    QString t = edit_->text();
    int at;
    if (edit_->hasSelectedText()) {
        at = edit_->selectionStart();
        t.replace(at, edit_->selectedText().size(), cc);
    } else {
        if (maxLength_ > 0 && t.size() >= maxLength_) return;  // the length limit refuses it
        at = edit_->cursorPosition();
        t.insert(at, cc);
    }
    if (maxLength_ > 0 && t.size() > maxLength_) return;
    PutText(t, at + cc.size());
    ReportChange();
}

void TComboBox::HandleKeyDown(QKeyEvent* e) {
    const int qtKey = e->key();
    if ((qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab) && !(e->modifiers() & Qt::ControlModifier)) {
        e->ignore();  // the window's: it moves the focus
        return;
    }
    const bool alreadyDown = keyDownDone_ == (qtKey | static_cast<int>(e->modifiers() & Qt::KeyboardModifierMask));
    keyDownDone_ = 0;
    Word key = VirtualKeyOf(e);
    TShiftState shift = ShiftOf(e->modifiers());
    if (!alreadyDown && OnKeyDown) Guard([&] { OnKeyDown(this, key, shift); });
    if (key == 0 && VirtualKeyOf(e) != 0) return;  // the handler took the key

    bool consumed = SystemKeyDown(key, shift);
    QChar c;
    if (CharOf(e, c)) {
        TKeyChar ch = c.unicode();
        if (OnKeyPress) Guard([&] { OnKeyPress(this, ch); });
        if (ch == 0) return;
        c = QChar(ch);
        if (!(autoComplete_ && AutoCompleteChar(c))) EditFieldChar(c);
        // With the list dropped, Enter and Escape close it; nothing is chosen.
        if ((ch == 0x0D || ch == 0x1B) && DroppedDown()) CloseUp();
        return;
    }
    if (consumed) return;
    if (e->keyCombination() == kCloseWindowKey) {
        // Only reaches the box while its list is dropped: the list, a pop-up
        // of its own, holds the keyboard, and the window's own handling of
        // the key never sees it. The list goes, and the window closes as on
        // the key anywhere else.
        CloseUp();
        if (QWidget* w = window()) w->close();
        return;
    }
    if (e->modifiers() & Qt::AltModifier) {
        e->ignore();  // left to the window's accelerators
        return;
    }
    if (IsModifierKey(qtKey)) return;
    // Caret moves, selection, cut, copy and paste are the edit field's own.
    edit_->QLineEdit::keyPressEvent(e);
}

void TComboBox::HandleKeyUp(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;  // a held key is released once
    Word key = VirtualKeyOf(e);
    TShiftState shift = ShiftOf(e->modifiers());
    if (OnKeyUp) Guard([&] { OnKeyUp(this, key, shift); });
}

bool TComboBox::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "Items" || name == "Items.Strings") {
        QStringList items;
        if (value.isArray()) {
            for (const auto& v : value.toArray()) items << v.toString();
        } else {
            items = value.toString().split('\n', Qt::SkipEmptyParts);
        }
        SetItems(items);
        return true;
    }
    if (name == "Sorted") { SetSorted(value.toBool()); return true; }
    if (name == "CharCase") {
        const QString s = value.toString();
        SetCharCase(s == "ecUpperCase" ? ecUpperCase : s == "ecLowerCase" ? ecLowerCase : ecNormal);
        return true;
    }
    if (name == "MaxLength") { SetMaxLength(value.toInt()); return true; }
    if (name == "DropDownCount") { SetDropDownCount(value.toInt()); return true; }
    if (name == "AutoComplete") { SetAutoComplete(value.toBool()); return true; }
    if (name == "Color") {
        QColor c;
        if (!ReadColorValue(value, c)) return false;
        SetColor(c);
        return true;
    }
    if (name == "Text") { SetText(value.toString().toStdString()); return true; }
    if (name == "ItemIndex") { SetItemIndex(value.toInt()); return true; }
    // Accepted and without effect here: the style is the drop-down edit, and
    // the rows are as tall as the system makes them.
    if (name == "Style" || name == "ItemHeight" || name == "AutoDropDown" || name == "AutoCloseUp" ||
        name == "ParentColor" || name == "ParentFont" || name == "Ctl3D" || name == "ParentCtl3D")
        return true;
    if (name.rfind("Font.", 0) == 0) {
        QColor ignored;  // the text colour stays the system's
        return ReadWidgetFont(*this, name.substr(5), value, ignored);
    }
    return TWinControl::ReadProperty(name, value);
}

bool TComboBox::BindEvent(const std::string& event, const TMethodRef& method) {
    if (event == "OnKeyDown" || event == "OnKeyUp") {
        const auto* h = std::get_if<TKeyEvent>(&method.handler);
        if (!h) return false;
        (event == "OnKeyDown" ? OnKeyDown : OnKeyUp) = *h;
        return true;
    }
    if (event == "OnKeyPress") {
        const auto* h = std::get_if<TKeyPressEvent>(&method.handler);
        if (!h) return false;
        OnKeyPress = *h;
        return true;
    }
    TNotifyEvent* target = event == "OnChange"     ? &OnChange
                           : event == "OnClick"    ? &OnClick
                           : event == "OnSelect"   ? &OnSelect
                           : event == "OnDropDown" ? &OnDropDown
                           : event == "OnCloseUp"  ? &OnCloseUp
                           : event == "OnEnter"    ? &OnEnter
                           : event == "OnExit"     ? &OnExit
                                                   : nullptr;
    if (!target) return TWinControl::BindEvent(event, method);
    const auto* h = std::get_if<TNotifyEvent>(&method.handler);
    if (!h) return false;
    *target = *h;
    return true;
}

void RegisterComboBoxClass() {
    RegisterComponentClass(TComponentClass{
        "TComboBox",
        [](TComponent* owner, QWidget* parent) -> TComponent* { return new TComboBox(owner, parent); },
        [](TComponent* c, const std::string& property, const QJsonValue& value, TReader&) {
            return static_cast<TComboBox*>(c)->ReadProperty(property, value);
        },
        [](TComponent* c, const std::string& event, const TMethodRef& method) {
            return static_cast<TComboBox*>(c)->BindEvent(event, method);
        },
    });
}
