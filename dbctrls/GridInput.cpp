// The grid's input: keys between rows and cells and into a cell, the focus
// leaving it, the mouse on cells and titles, the wheel and the scroll bar.
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "dbctrls/DBGrids.h"

// Tab or Shift+Tab without Ctrl or Alt: the grid takes it as a move between cells.
bool TDBGrid::IsPlainTab(const QKeyEvent* k) {
    return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

void TDBGrid::KeyUp() {
    TDataSet* ds = DataSet();
    const bool pending = editorShown_ && editor_->Pending();
    if (ds->State() == dsInsert && !ds->Modified() && !pending && ds->Eof()) ds->Cancel();
    else ds->Prior();
}

void TDBGrid::KeyDown() {
    TDataSet* ds = DataSet();
    const bool pending = editorShown_ && editor_->Pending();
    if (ds->State() == dsInsert && !ds->Modified() && !pending) {
        if (ds->Eof()) return;  // an untouched appended row: nothing at all
        ds->Cancel();
    } else {
        ds->Next();
    }
    if (ds->Eof() && CanModifyTable()) ds->Append();
}

void TDBGrid::ToColumn(int column) {
    if (column < 0 || column >= ColumnCount() || column == col_) return;
    UpdateData();
    HideEditor();
    col_ = column;
    EnsureColumnVisible();
    update();
}

void TDBGrid::MoveColumnBy(int step) { ToColumn(col_ + step); }

void TDBGrid::TabKey(bool back) {
    if (ColumnCount() == 0) return;
    if (!back) {
        if (col_ < ColumnCount() - 1) return ToColumn(col_ + 1);
        KeyDown();
        HideEditor();
        col_ = 0;
    } else {
        if (col_ > 0) return ToColumn(col_ - 1);
        KeyUp();
        HideEditor();
        col_ = ColumnCount() - 1;
    }
    EnsureColumnVisible();
    update();
}

void TDBGrid::InsertKey() {
    if (CanModifyTable()) DataSet()->Insert();
}

void TDBGrid::DeleteKey() {
    TDataSet* ds = DataSet();
    if (!CanModifyTable() || ds->WindowCount() < 1) return;
    if (options_ & dgConfirmDelete) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), QStringLiteral("Delete record?"),
                        QMessageBox::NoButton, window());
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(cancel);
        Application->ExecModal(box);
        if (box.clickedButton() != ok) return;
    }
    HideEditor();
    ds->Delete();
}

void TDBGrid::EscapeKey() {
    if (editorShown_ && editor_->Pending()) {
        editor_->SetPending(false);
        LoadEditorText();  // the field's value again
    } else {
        DataSet()->Cancel();
    }
    HideEditor();
}

void TDBGrid::EnterKey() {
    UpdateData();
    if (editorShown_) HideEditor();
    else ShowEditor();
}

bool TDBGrid::GridKey(QKeyEvent* e, bool editorKey) {
    if (!Active()) return false;
    TDataSet* ds = DataSet();
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool ctrl = m & Qt::ControlModifier;
    const bool shift = m & Qt::ShiftModifier;
    const bool alt = m & Qt::AltModifier;
    if (alt) return false;
    const int last = ColumnCount() - 1;
    switch (e->key()) {
    case Qt::Key_Up:
        if (ctrl) ds->MoveBy(-std::max(0, ds->ActiveRow()));
        else KeyUp();
        return true;
    case Qt::Key_Down:
        if (ctrl) ds->MoveBy(std::max(0, ds->WindowCount() - 1 - ds->ActiveRow()));
        else KeyDown();
        return true;
    case Qt::Key_PageUp:
        if (ctrl) ds->MoveBy(-std::max(0, ds->ActiveRow()));
        else ds->MoveBy(-VisibleRowCount());
        return true;
    case Qt::Key_PageDown:
        if (ctrl) ds->MoveBy(std::max(0, ds->WindowCount() - 1 - ds->ActiveRow()));
        else ds->MoveBy(VisibleRowCount());
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (ctrl || !(options_ & dgTabs)) return false;
        TabKey(e->key() == Qt::Key_Backtab || shift);
        return true;
    case Qt::Key_Escape:
        EscapeKey();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EnterKey();
        return true;
    case Qt::Key_Insert:
        if (ctrl || shift) return false;
        InsertKey();
        return true;
    case Qt::Key_Delete:
        if (!ctrl) return false;
        DeleteKey();
        return true;
    case Qt::Key_F2:
        ShowEditor();
        return true;
    default:
        break;
    }
    if (editorKey) return false;  // the rest work inside the cell's text
    switch (e->key()) {
    case Qt::Key_Home:
        if (ctrl || last == 0) ds->First();
        else ToColumn(0);
        return true;
    case Qt::Key_End:
        if (ctrl || last == 0) ds->Last();
        else ToColumn(last);
        return true;
    case Qt::Key_Left:
        if (ctrl) ToColumn(0);
        else MoveColumnBy(-1);
        return true;
    case Qt::Key_Right:
        if (ctrl) ToColumn(last);
        else MoveColumnBy(1);
        return true;
    default:
        break;
    }
    return false;
}

bool TDBGrid::event(QEvent* e) {
    if (e->type() == QEvent::FontChange) FontChanged();
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (IsPlainTab(k) && Active() && (options_ & dgTabs)) {
            keyPressEvent(k);
            return true;
        }
    }
    return TWinControl::event(e);
}

bool TDBGrid::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab are taken as keys (event()); inside the grid nothing
    // else passes the focus on.
    if (Active() && (options_ & dgTabs)) return true;
    return TWinControl::focusNextPrevChild(next);
}

void TDBGrid::keyPressEvent(QKeyEvent* e) {
    bool handled = false;
    Guard([&] {
        if (GridKey(e, false)) {
            handled = true;
            return;
        }
        if (!Active()) return;
        // What is left that makes a character starts the cell's editor with
        // it (Enter and Esc never get here: they are the grid's own keys).
        QChar c;
        if (!CharOf(e, c)) return;
        handled = true;
        ShowEditorChar(c);
    });
    if (!handled) e->ignore();
}

void TDBGrid::focusInEvent(QFocusEvent* e) {
    TWinControl::focusInEvent(e);
    focusedByThisPress_ = e->reason() == Qt::MouseFocusReason;
    if (editorShown_ && e->reason() != Qt::PopupFocusReason) editor_->setFocus(Qt::OtherFocusReason);
    update();
}

void TDBGrid::focusOutEvent(QFocusEvent* e) {
    TWinControl::focusOutEvent(e);
    update();
}

// The focus moved to another control of the window: an untouched new record
// goes, else the typed text is written and the record stays pending.
void TDBGrid::FocusLeft() {
    if (inFocusLeave_) return;
    inFocusLeave_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inFocusLeave_};
    if (!Active()) {
        HideEditor();
        return;
    }
    TDataSet* ds = DataSet();
    const bool pending = editorShown_ && editor_->Pending();
    if ((options_ & dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified() && !pending) {
        ds->Cancel();
        HideEditor();
        return;
    }
    try {
        UpdateData();
    } catch (...) {
        setFocus(Qt::OtherFocusReason);
        throw;
    }
    HideEditor();
}

void TDBGrid::Scrolled(int action) {
    if (!Active()) return;
    // The thumb follows the pointer until it is let go; only then does the
    // current record move.
    if (action == QAbstractSlider::SliderMove) return;
    Guard([&] {
        TDataSet* ds = DataSet();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: ds->Next(); break;
        case QAbstractSlider::SliderSingleStepSub: ds->Prior(); break;
        case QAbstractSlider::SliderPageStepAdd: ds->MoveBy(VisibleRowCount()); break;
        case QAbstractSlider::SliderPageStepSub: ds->MoveBy(-VisibleRowCount()); break;
        case QAbstractSlider::SliderToMinimum: ds->First(); break;
        case QAbstractSlider::SliderToMaximum: ds->Last(); break;
        case QAbstractSlider::SliderNoAction: {  // the thumb was let go: at an end, to that end
            const int pos = vbar_->sliderPosition();
            if (pos <= vbar_->minimum()) ds->First();
            else if (pos >= vbar_->maximum()) ds->Last();
            break;
        }
        default: break;
        }
    });
    // Back in step with the current record (also after a let-go between the ends).
    UpdateScrollBars();
}

void TDBGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // The toolkit gives the focus before the press arrives: a press that
    // brought it is no click on the grid's current cell.
    const bool hadFocus = !focusedByThisPress_ && Focused();
    focusedByThisPress_ = false;
    if (!Focused()) setFocus(Qt::MouseFocusReason);
    if (!Active()) return;
    const QPoint p = e->position().toPoint();
    const QRect area = DataArea();
    if (!area.contains(p)) return;
    if (p.y() < area.top() + TitleHeight()) {
        // A title: drag its right border to resize, or the title to move it.
        if (!(options_ & dgColumnResize)) return;
        if (const int i = TitleBorderAt(p.x()); i >= 0) {
            drag_ = Drag::Resize;
            dragColumn_ = i;
            dragStartX_ = p.x();
            dragStartWidth_ = Columns(i).width;
            return;
        }
        const int c = ColumnAt(p.x());
        if (c >= 0) {
            drag_ = Drag::Move;
            dragColumn_ = c;
            dragStartX_ = p.x();
            dragMoved_ = false;
        }
        return;
    }
    const int row = geometry_.RowAt(p.y() - CellsOrigin().y());
    const int column = ColumnAt(p.x());
    Guard([&] {
        TDataSet* ds = DataSet();
        if (row < ds->WindowCount() && row != ds->ActiveRow() && ds->ActiveRow() >= 0) {
            ds->MoveBy(row - ds->ActiveRow());
            HideEditor();
            if (column >= 0) col_ = column;
            EnsureColumnVisible();
        } else if (column >= 0 && column != col_) {
            ToColumn(column);
        } else if (column >= 0 && hadFocus) {
            ShowEditor();  // a click on the current cell opens its editor
        }
    });
    update();
}

void TDBGrid::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (drag_ == Drag::Resize) {
        SetColumnWidth(dragColumn_, dragStartWidth_ + p.x() - dragStartX_);
        return;
    }
    if (drag_ == Drag::Move) {
        if (std::abs(p.x() - dragStartX_) > 3) dragMoved_ = true;
        return;
    }
    const QRect area = DataArea();
    const bool onBorder = (options_ & dgColumnResize) && p.y() >= area.top() && p.y() < area.top() + TitleHeight() &&
                          TitleBorderAt(p.x()) >= 0;
    setCursor(onBorder ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (drag_ == Drag::Move && dragMoved_) {
        int target = ColumnAt(e->position().toPoint().x());
        if (target < 0) target = e->position().toPoint().x() < ColumnLeft(0) ? 0 : ColumnCount() - 1;
        MoveColumn(dragColumn_, target);
    }
    drag_ = Drag::None;
    dragColumn_ = -1;
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && Active() && ColumnAt(e->position().toPoint().x()) >= 0 &&
        e->position().toPoint().y() >= DataArea().top() + TitleHeight())
        Guard([&] { ShowEditor(); });
}

void TDBGrid::wheelEvent(QWheelEvent* e) {
    if (!Active()) return;
    const int steps = e->angleDelta().y() / 120;
    Guard([&] {
        for (int i = 0; i < std::abs(steps); ++i) {
            if (steps < 0) DataSet()->Next();
            else DataSet()->Prior();
        }
    });
    e->accept();
}

