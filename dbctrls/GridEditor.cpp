// The grid's in-place editor: the line edit over the current cell, the text
// it loads and writes back, the field's size limit, the edit state it asks for.
#include <QKeyEvent>
#include <algorithm>

#include "dbctrls/DBGrids.h"

namespace dbgrid_detail {

InplaceEdit::InplaceEdit(TDBGrid* grid) : QLineEdit(grid), grid_(grid) {
    setFrame(false);
    setContextMenuPolicy(Qt::NoContextMenu);  // every change goes through the keys
    setAcceptDrops(false);
    hide();
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) { pending_ = true; });
}

bool InplaceEdit::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (TDBGrid::IsPlainTab(k)) {
            keyPressEvent(k);
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
        // No paste of the X selection past the edit-state question.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton) return true;
    }
    return QLineEdit::event(e);
}

void InplaceEdit::keyPressEvent(QKeyEvent* e) {
    Guard([&] {
        if (grid_->GridKey(e, true)) return;
        const int k = e->key();
        const bool navigation = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home ||
                                k == Qt::Key_End || k == Qt::Key_Shift || k == Qt::Key_Control ||
                                k == Qt::Key_Alt || e->matches(QKeySequence::Copy) ||
                                e->matches(QKeySequence::SelectAll);
        const bool changes = !navigation && (k == Qt::Key_Backspace || k == Qt::Key_Delete ||
                                             e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
                                             e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo) ||
                                             (!e->text().isEmpty() && e->text().at(0).isPrint() &&
                                              !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))));
        if (changes && !grid_->CanEditModify()) return;  // refused: the key is dropped
        const QString before = text();
        QLineEdit::keyPressEvent(e);
        if (text() != before) {
            pending_ = true;
            grid_->EditorEdited();
        }
    });
}

void InplaceEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (!e->commitString().isEmpty()) {
        bool ok = false;
        Guard([&] { ok = grid_->CanEditModify(); });
        if (!ok) return;
    }
    const QString before = text();
    QLineEdit::inputMethodEvent(e);
    if (text() != before) grid_->EditorEdited();
}

}  // namespace dbgrid_detail

void TDBGrid::LayoutEditor() {
    if (!editorShown_) return;
    TDataSet* ds = DataSet();
    const int row = ds && ds->ActiveRow() >= 0 ? ds->ActiveRow() : 0;
    QRect r = CellRect(row, col_).adjusted(1, 1, -1, -1);
    const QRect area = DataArea();
    r = r.intersected(QRect(area.left() + IndicatorWidth(), area.top(), area.width() - IndicatorWidth(), area.height()));
    editor_->setGeometry(r);
}

int TDBGrid::FieldLimit(int column) const {
    TField* f = ColumnField(column);
    return f && f->DataType() == ftString && f->Size() > 0 ? f->Size() : 32767;
}

void TDBGrid::LoadEditorText() {
    if (editor_->Pending()) return;
    TDataSet* ds = DataSet();
    TField* f = ColumnField(col_);
    QString t;
    if (f && ds->ActiveRow() >= 0) t = QString::fromStdString(ds->RowText(ds->ActiveRow(), f->Index()));
    editor_->setReadOnly(!CanEditField(col_));
    // Text fields take at most their size; a stored value longer than its
    // field is shown whole and takes no more (EditorEdited cuts it once the
    // user changes it).
    const int limit = std::max(FieldLimit(col_), static_cast<int>(t.size()));
    if (editor_->maxLength() == limit && editor_->text() == t) return;
    // The record read again (as edit does at the first key) keeps the caret
    // and the selection where the user left them. Setting the limit resets
    // them, and a limit below the text would cut it: both come first.
    const int start = editor_->selectionStart();
    const int length = editor_->selectionLength();
    const bool backwards = start >= 0 && editor_->cursorPosition() == start;
    const int cursor = editor_->cursorPosition();
    editor_->setMaxLength(limit);
    if (editor_->text() != t) editor_->setText(t);
    const int n = static_cast<int>(t.size());
    if (start >= 0 && length > 0 && start < n) {
        const int end = std::min(start + length, n);
        if (backwards) editor_->setSelection(end, start - end);
        else editor_->setSelection(start, end - start);
    } else {
        editor_->setCursorPosition(std::min(cursor, n));
    }
}

void TDBGrid::ShowEditor() {
    if (!Active() || ColumnCount() == 0 || !(options_ & dgEditing)) return;
    if (editorShown_) return;
    editorShown_ = true;
    editor_->SetPending(false);
    editor_->setFont(font());
    editor_->setText(QString());
    LoadEditorText();
    editor_->selectAll();
    LayoutEditor();
    editor_->show();
    if (Focused()) editor_->setFocus(Qt::OtherFocusReason);
    update();
}

void TDBGrid::HideEditor() {
    if (!editorShown_) return;
    editorShown_ = false;
    editor_->SetPending(false);
    // The focus comes back to the grid first: hiding a focused widget would
    // pass the focus on as a Tab does. So too while a box of the window is
    // up: the window would give its focus back to the hidden editor's
    // neighbour when the box closes.
    if (editor_->hasFocus() || window()->focusWidget() == editor_) setFocus(Qt::OtherFocusReason);
    editor_->hide();
    update();
}

bool TDBGrid::CanEditModify() {
    if (!CanEditField(col_)) return false;
    if (!link_->Editing() && !link_->Edit()) return false;
    return link_->Editing();
}

void TDBGrid::ShowEditorChar(QChar c) {
    if (!CanEditField(col_)) return;  // a read-only table or a memo takes no typing
    ShowEditor();
    if (!editorShown_ || !CanEditModify()) return;
    if (c.unicode() == 0x08) {
        if (editor_->hasSelectedText()) editor_->del();
        else editor_->backspace();
    } else {
        editor_->insert(QString(c));
    }
    editor_->SetPending(true);
    EditorEdited();
    update();
}

// The user changed the editor's text: from now on the field's size holds.
// A longer stored value is cut here rather than at post, so that the cell
// shows what will be written (Esc still gives the whole value back).
void TDBGrid::EditorEdited() {
    const int size = FieldLimit(col_);
    if (editor_->maxLength() == size) return;
    const int cursor = std::min(editor_->cursorPosition(), size);
    editor_->setMaxLength(size);
    editor_->setCursorPosition(cursor);
}

bool TDBGrid::UpdateData() {
    if (!editorShown_ || !editor_->Pending()) return false;
    TField* f = ColumnField(col_);
    if (!f) return false;
    f->SetAsString(editor_->text().toStdString());
    editor_->SetPending(false);
    LoadEditorText();
    return true;
}
