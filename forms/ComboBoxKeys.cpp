// The letter box's keys: the order of a key-down, its character and its
// release, handlers first; Alt keys seen before the window's accelerators.
#include <QKeyEvent>

#include "forms/ComboBox.h"

namespace combobox_detail {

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

// While the list is dropped the keys still belong to the box.
void DropList::keyPressEvent(QKeyEvent* e) { box_->HandleKeyDown(e); }
void DropList::keyReleaseEvent(QKeyEvent* e) { box_->HandleKeyUp(e); }

}  // namespace combobox_detail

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
        if (!RemoveAtCaret(t, at, false)) return true;  // nothing after the caret
        PutText(t, at);
        ReportChange();
        return true;
    }
    return false;
}

bool TComboBox::RemoveAtCaret(QString& text, int& at, bool before) const {
    if (edit_->hasSelectedText()) {
        at = edit_->selectionStart();
        text.remove(at, edit_->selectedText().size());
        return true;
    }
    at = edit_->cursorPosition();
    if (before ? at == 0 : at >= text.size()) return false;
    if (before) --at;
    text.remove(at, 1);
    return true;
}

bool TComboBox::AutoCompleteChar(QChar c) {
    const QString text = edit_->text();
    if (c.unicode() == 0x08) {
        QString t = text;
        int at;
        RemoveAtCaret(t, at, true);  // at the start it still clears the selected item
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
