#include "dbctrls/DBGrids.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>
#include <algorithm>

#include "dbctrls/DBCtrls.h"
#include "forms/Streaming.h"

namespace {

constexpr int kBorder = 2;           // the grid's sunken frame
constexpr int kIndicatorWidth = 11;  // the indicator column
constexpr int kVerticalMax = 4;      // thumb positions: top, middle, bottom
constexpr int kResizeZone = 3;       // pixels either side of a title border

// Tab or Shift+Tab without Ctrl or Alt: the grid takes it as a move between cells.
bool IsPlainTab(const QKeyEvent* k) {
    return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Rows and titles are as tall as their font's line and a small margin.
int LineHeight(const QFont& font) { return QFontMetrics(font).height() + 4; }

TDBGridOptions OptionsFromJson(const QJsonValue& v) {
    TDBGridOptions set = 0;
    static const std::pair<const char*, TDBGridOption> names[] = {
        {"dgEditing", dgEditing}, {"dgAlwaysShowEditor", dgAlwaysShowEditor}, {"dgTitles", dgTitles},
        {"dgIndicator", dgIndicator}, {"dgColumnResize", dgColumnResize}, {"dgColLines", dgColLines},
        {"dgRowLines", dgRowLines}, {"dgTabs", dgTabs}, {"dgRowSelect", dgRowSelect},
        {"dgAlwaysShowSelection", dgAlwaysShowSelection}, {"dgConfirmDelete", dgConfirmDelete},
        {"dgCancelOnExit", dgCancelOnExit}, {"dgMultiSelect", dgMultiSelect},
    };
    QStringList list;
    if (v.isArray()) {
        for (const auto& x : v.toArray()) list << x.toString();
    } else {
        list = v.toString().remove('[').remove(']').split(',', Qt::SkipEmptyParts);
    }
    for (QString s : list) {
        s = s.trimmed();
        for (const auto& [name, bit] : names)
            if (s == name) set |= bit;
    }
    return set;
}

}  // namespace

// ---------------------------------------------------------------- data link

class TDBGrid::Link : public TDataLink {
public:
    explicit Link(TDBGrid* grid) : grid_(grid) {}
    void ActiveChanged() override { grid_->LinkActive(); }
    void DataSetChanged() override { grid_->LinkDataChanged(); }
    void DataSetScrolled(int) override { grid_->LinkScrolled(); }
    void RecordChanged(TField* field) override { grid_->LinkRecordChanged(field); }
    void EditingChanged() override { grid_->LinkEditingChanged(); }
    void UpdateData() override { grid_->UpdateData(); }

private:
    TDBGrid* grid_;
};

// ---------------------------------------------------------------- cell editor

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
        if (IsPlainTab(k)) {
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

using dbgrid_detail::InplaceEdit;

// ---------------------------------------------------------------- the grid

TDBGrid::TDBGrid(TComponent* owner, QWidget* parent)
    : TWinControl(owner, parent),
      link_(std::make_unique<Link>(this)),
      editor_(new InplaceEdit(this)),
      vbar_(new QScrollBar(Qt::Vertical, this)),
      hbar_(new QScrollBar(Qt::Horizontal, this)),
      color_(QApplication::palette().color(QPalette::Base)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    titleFont_ = font();
    vbar_->setRange(0, kVerticalMax);
    vbar_->setPageStep(1);
    vbar_->setFocusPolicy(Qt::NoFocus);
    hbar_->setFocusPolicy(Qt::NoFocus);
    hbar_->hide();
    vbar_->hide();
    connect(vbar_, &QAbstractSlider::actionTriggered, this, [this](int action) { Scrolled(action); });
    connect(vbar_, &QAbstractSlider::sliderReleased, this, [this] { Scrolled(QAbstractSlider::SliderNoAction); });
    connect(hbar_, &QAbstractSlider::valueChanged, this, [this](int v) {
        leftPixel_ = v;
        LayoutEditor();
        update();
    });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        if (inside(old) && now && !inside(now) && now->window() == window()) Guard([this] { FocusLeft(); });
    });
    rowHeight_ = LineHeight(font());
    titleHeight_ = LineHeight(titleFont_);
}

TDBGrid::~TDBGrid() {
    // No focus news may reach a grid that is going away.
    disconnect(focusWatch_);
    link_->SetDataSource(nullptr);
}

TDataSource* TDBGrid::DataSource() const { return link_->DataSource(); }

// The link tells the grid of the change (LinkActive).
void TDBGrid::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

TDataSet* TDBGrid::DataSet() const { return link_->DataSet(); }
bool TDBGrid::Active() const { return link_->Active(); }

void TDBGrid::SetOptions(TDBGridOptions options) {
    options_ = options;
    UpdateScrollBars();
    update();
}

void TDBGrid::SetColor(const QColor& color) {
    color_ = color;
    QPalette p = editor_->palette();
    p.setColor(QPalette::Base, color);
    editor_->setPalette(p);
    update();
}

void TDBGrid::SetTitleFont(const QFont& font) {
    titleFont_ = font;
    titleHeight_ = LineHeight(titleFont_);
    if (Active()) BuildColumns();
    UpdateScrollBars();
    update();
}

std::string TDBGrid::ColumnTitle(int index) const {
    TField* f = ColumnField(index);
    return f ? f->DisplayName() : std::string();
}

TField* TDBGrid::ColumnField(int column) const {
    TDataSet* ds = DataSet();
    if (!ds || !Active() || column < 0 || column >= ColumnCount()) return nullptr;
    const int field = Columns(column).field;
    return field < ds->FieldCount() ? ds->Fields(field) : nullptr;
}

bool TDBGrid::CanModifyTable() const {
    TDataSet* ds = DataSet();
    return Active() && (options_ & dgEditing) && ds->CanModify();
}

bool TDBGrid::CanEditField(int column) const {
    TField* f = ColumnField(column);
    return f && CanModifyTable() && f->CanModify();
}

int TDBGrid::TitleHeight() const { return (options_ & dgTitles) ? titleHeight_ : 0; }
int TDBGrid::IndicatorWidth() const { return (options_ & dgIndicator) ? kIndicatorWidth : 0; }

QRect TDBGrid::DataArea() const {
    QRect r = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    if (!vbar_->isHidden()) r.setRight(vbar_->geometry().left() - 1);
    if (!hbar_->isHidden()) r.setBottom(hbar_->geometry().top() - 1);
    return r;
}

int TDBGrid::VisibleRowCount() const {
    const int h = DataArea().height() - TitleHeight();
    return std::max(1, h / rowHeight_);
}

int TDBGrid::DataWidth() const {
    int w = 0;
    for (const Column& c : columns_) w += c.width;
    return w;
}

int TDBGrid::ColumnLeft(int column) const {
    int x = DataArea().left() + IndicatorWidth() - leftPixel_;
    for (int i = 0; i < column && i < ColumnCount(); ++i) x += columns_[static_cast<std::size_t>(i)].width;
    return x;
}

int TDBGrid::TitleBorderAt(int x) const {
    for (int i = 0; i < ColumnCount(); ++i) {
        const int right = ColumnLeft(i) + columns_[static_cast<std::size_t>(i)].width;
        if (std::abs(x - right) <= kResizeZone) return i;
    }
    return -1;
}

int TDBGrid::ColumnAt(int x) const {
    if (x < DataArea().left() + IndicatorWidth()) return -1;
    int left = ColumnLeft(0);
    for (int i = 0; i < ColumnCount(); ++i) {
        const int w = columns_[static_cast<std::size_t>(i)].width;
        if (x >= left && x < left + w) return i;
        left += w;
    }
    return -1;
}

QRect TDBGrid::CellRect(int row, int column) const {
    const QRect area = DataArea();
    const int y = area.top() + TitleHeight() + row * rowHeight_;
    const int x = ColumnLeft(column);
    const int w = column >= 0 && column < ColumnCount() ? columns_[static_cast<std::size_t>(column)].width : 0;
    return QRect(x, y, w, rowHeight_);
}

std::string TDBGrid::CellText(int row, int column) const {
    TDataSet* ds = DataSet();
    TField* f = ColumnField(column);
    if (!f || row < 0 || row >= ds->WindowCount()) return {};
    return ds->RowText(row, f->Index());
}

bool TDBGrid::EditorMode() const { return editorShown_; }
QLineEdit* TDBGrid::Editor() const { return editor_; }

void TDBGrid::SetSelectedIndex(int index) {
    if (index < 0 || index >= ColumnCount()) return;
    ToColumn(index);
}

void TDBGrid::MoveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= ColumnCount() || to >= ColumnCount() || from == to) return;
    const int currentField = col_ < ColumnCount() ? columns_[static_cast<std::size_t>(col_)].field : -1;
    const Column moved = columns_[static_cast<std::size_t>(from)];
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, moved);
    for (int i = 0; i < ColumnCount(); ++i)
        if (columns_[static_cast<std::size_t>(i)].field == currentField) col_ = i;
    UpdateScrollBars();
    LayoutEditor();
    update();
}

void TDBGrid::SetColumnWidth(int index, int width) {
    if (index < 0 || index >= ColumnCount()) return;
    columns_[static_cast<std::size_t>(index)].width = std::max(2, width);
    UpdateScrollBars();
    LayoutEditor();
    update();
}

// Columns from the fields, in field order: the display width in "0"s plus 4,
// at least the title's width plus 4.
void TDBGrid::BuildColumns() {
    columns_.clear();
    col_ = 0;
    leftPixel_ = 0;
    TDataSet* ds = DataSet();
    if (!ds || !Active()) return;
    const QFontMetrics cell(font());
    const QFontMetrics title(titleFont_);
    const int zero = cell.horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        const int byData = f->DisplayWidth() * zero + 4;
        const int byTitle = title.horizontalAdvance(QString::fromStdString(f->DisplayName())) + 4;
        columns_.push_back({i, std::max(byData, byTitle)});
    }
}

void TDBGrid::UpdateBufferCount() {
    if (link_->BufferCount() != VisibleRowCount()) link_->SetBufferCount(VisibleRowCount());
}

void TDBGrid::UpdateScrollBars() {
    const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool active = Active();
    const bool vertical = active;
    int width = inner.width() - (vertical ? extent : 0);
    const bool horizontal = active && DataWidth() + IndicatorWidth() > width;
    const int height = inner.height() - (horizontal ? extent : 0);
    vbar_->setGeometry(inner.right() - extent + 1, inner.top(), extent, height);
    hbar_->setGeometry(inner.left(), inner.bottom() - extent + 1, width, extent);
    vbar_->setVisible(vertical);
    hbar_->setVisible(horizontal);
    if (horizontal) {
        const int avail = width - IndicatorWidth();
        hbar_->setRange(0, std::max(0, DataWidth() - avail));
        hbar_->setPageStep(std::max(1, avail));
        hbar_->setSingleStep(std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * 4));
        leftPixel_ = std::min(leftPixel_, hbar_->maximum());
        hbar_->setValue(leftPixel_);
    } else {
        leftPixel_ = 0;
    }
    // In step with the current record, without counting the table.
    if (active) {
        TDataSet* ds = DataSet();
        const int pos = ds->Bof() ? 0 : ds->Eof() ? kVerticalMax : kVerticalMax / 2;
        vbar_->setSliderPosition(pos);
    }
}

void TDBGrid::EnsureColumnVisible() {
    if (hbar_->isHidden() || col_ < 0 || col_ >= ColumnCount()) return;
    const QRect area = DataArea();
    const int left = ColumnLeft(col_) + leftPixel_ - (area.left() + IndicatorWidth());  // offset in the columns
    const int w = columns_[static_cast<std::size_t>(col_)].width;
    const int avail = area.width() - IndicatorWidth();
    int v = leftPixel_;
    if (left < v) v = left;
    else if (left + w > v + avail) v = std::min(left, left + w - avail);
    v = std::clamp(v, 0, hbar_->maximum());
    if (v != leftPixel_) hbar_->setValue(v);
}

void TDBGrid::LayoutEditor() {
    if (!editorShown_) return;
    TDataSet* ds = DataSet();
    const int row = ds && ds->ActiveRow() >= 0 ? ds->ActiveRow() : 0;
    QRect r = CellRect(row, col_).adjusted(1, 1, -1, -1);
    const QRect area = DataArea();
    r = r.intersected(QRect(area.left() + IndicatorWidth(), area.top(), area.width() - IndicatorWidth(), area.height()));
    editor_->setGeometry(r);
}

// ---------------------------------------------------------------- notifications

void TDBGrid::LinkActive() {
    HideEditor();
    if (Active()) BuildColumns();
    else {
        columns_.clear();
        col_ = 0;
    }
    UpdateScrollBars();
    UpdateBufferCount();
    update();
}

void TDBGrid::LinkDataChanged() {
    if (Active() && ColumnCount() != DataSet()->FieldCount()) BuildColumns();
    if (editorShown_) {
        LoadEditorText();
        LayoutEditor();
    }
    UpdateScrollBars();
    update();
}

void TDBGrid::LinkScrolled() {
    // Another record: the editor closes; its text was written by the move.
    if (editorShown_ && !editor_->Pending()) HideEditor();
    UpdateScrollBars();
    LayoutEditor();
    update();
}

void TDBGrid::LinkRecordChanged(TField*) {
    if (editorShown_) LoadEditorText();
    update();
}

void TDBGrid::LinkEditingChanged() {
    // Post and the browse-mode rule write the typed text before the edit
    // ends; text still typed once it has ended (cancel, delete, close) was
    // never written and belongs to no record. It goes with the editor, as
    // with Esc, and the cell shows the current record's value.
    if (editorShown_ && editor_->Pending() && !link_->Editing()) HideEditor();
    if (editorShown_) LoadEditorText();
    UpdateScrollBars();
    update();
}

// ---------------------------------------------------------------- editor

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

// ---------------------------------------------------------------- keys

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
        box.exec();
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
    if (e->type() == QEvent::FontChange) {
        // Rows are as tall as the font; an unstored title font follows it.
        rowHeight_ = LineHeight(font());
        if (!titleFontSet_) titleFont_ = font();
        titleHeight_ = LineHeight(titleFont_);
        if (Active()) BuildColumns();
        UpdateScrollBars();
        Guard([&] { UpdateBufferCount(); });
        update();
    }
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
        const Qt::KeyboardModifiers m = e->modifiers();
        if (m & (Qt::ControlModifier | Qt::AltModifier)) return;
        QChar c;
        if (e->key() == Qt::Key_Backspace) c = QChar(0x08);
        else if (!e->text().isEmpty() && e->text().at(0).isPrint()) c = e->text().at(0);
        else return;
        handled = true;
        ShowEditorChar(c);
    });
    if (!handled) e->ignore();
}

// ---------------------------------------------------------------- focus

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

// ---------------------------------------------------------------- mouse and scroll bars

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
            dragStartWidth_ = columns_[static_cast<std::size_t>(i)].width;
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
    const int row = (p.y() - area.top() - TitleHeight()) / rowHeight_;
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

void TDBGrid::showEvent(QShowEvent* e) {
    TWinControl::showEvent(e);
    UpdateScrollBars();
    Guard([&] { UpdateBufferCount(); });
    LayoutEditor();
}

void TDBGrid::resizeEvent(QResizeEvent* e) {
    TWinControl::resizeEvent(e);
    UpdateScrollBars();
    Guard([&] { UpdateBufferCount(); });
    LayoutEditor();
}

// ---------------------------------------------------------------- painting

void TDBGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor line = pal.color(QPalette::Mid);
    // Sunken frame.
    p.fillRect(rect(), color_);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.setPen(pal.color(QPalette::Shadow));
    p.drawLine(1, 1, width() - 2, 1);
    p.drawLine(1, 1, 1, height() - 2);

    const QRect area = DataArea();
    p.setClipRect(area);
    p.fillRect(area, color_);
    const int titleH = TitleHeight();
    const int indW = IndicatorWidth();
    TDataSet* ds = Active() ? DataSet() : nullptr;
    const int rows = ds ? ds->WindowCount() : 0;
    const int active = ds ? ds->ActiveRow() : -1;
    const bool focused = Focused();
    const int rowsShown = std::max(rows, ds && ColumnCount() > 0 ? 1 : 0);  // an empty table shows one blank row

    auto raised = [&](const QRect& r) {
        p.fillRect(r, face);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };

    // Cells.
    const QRect cellsClip(area.left() + indW, area.top() + titleH, area.width() - indW, area.height() - titleH);
    p.setClipRect(cellsClip);
    p.setFont(font());
    for (int r = 0; r < rowsShown; ++r) {
        for (int c = 0; c < ColumnCount(); ++c) {
            const QRect cell = CellRect(r, c);
            if (cell.right() < cellsClip.left() || cell.left() > cellsClip.right()) continue;
            const bool selected = r == std::max(active, 0) && c == col_ && focused && !editorShown_ &&
                                  !(options_ & dgRowSelect);
            const QRect inner = cell.adjusted(0, 0, (options_ & dgColLines) ? -1 : 0, (options_ & dgRowLines) ? -1 : 0);
            p.fillRect(inner, selected ? pal.color(QPalette::Highlight) : color_);
            if (r < rows) {
                p.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
                const QString t = QString::fromStdString(CellText(r, c));
                p.drawText(inner.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
            }
            if (selected) {
                QStyleOptionFocusRect fo;
                fo.rect = inner;
                fo.palette = pal;
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fo, &p, this);
            }
        }
    }
    // Lines between the cells.
    p.setPen(line);
    const int bottom = area.top() + titleH + rowsShown * rowHeight_ - 1;
    if (options_ & dgColLines) {
        for (int c = 0; c < ColumnCount(); ++c) {
            const int x = ColumnLeft(c) + columns_[static_cast<std::size_t>(c)].width - 1;
            p.drawLine(x, area.top() + titleH, x, bottom);
        }
    }
    if (options_ & dgRowLines) {
        const int right = std::min(area.right(), ColumnLeft(ColumnCount()) - 1);
        for (int r = 0; r < rowsShown; ++r) {
            const int y = area.top() + titleH + (r + 1) * rowHeight_ - 1;
            p.drawLine(area.left() + indW, y, right, y);
        }
    }

    // Titles.
    p.setClipRect(area);
    if (titleH > 0) {
        p.setClipRect(QRect(area.left() + indW, area.top(), area.width() - indW, titleH));
        p.setFont(titleFont_);
        for (int c = 0; c < ColumnCount(); ++c) {
            const QRect r(ColumnLeft(c), area.top(), columns_[static_cast<std::size_t>(c)].width, titleH);
            raised(r);
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromStdString(ColumnTitle(c)));
        }
        p.setClipRect(area);
        if (indW > 0) raised(QRect(area.left(), area.top(), indW, titleH));
    }

    // Indicator column: an arrow while browsing, an I-beam while editing, a star for a new record.
    if (indW > 0) {
        for (int r = 0; r < rowsShown; ++r) {
            const QRect ir(area.left(), area.top() + titleH + r * rowHeight_, indW, rowHeight_);
            raised(ir);
            if (!ds || r != active) continue;
            p.setPen(pal.color(QPalette::ButtonText));
            p.setBrush(pal.color(QPalette::ButtonText));
            const QPoint m = ir.center();
            if (ds->State() == dsInsert) {
                p.setFont(font());
                p.drawText(ir, Qt::AlignCenter, QStringLiteral("*"));
            } else if (ds->State() == dsEdit) {
                p.drawLine(m.x(), m.y() - 4, m.x(), m.y() + 4);
                p.drawLine(m.x() - 2, m.y() - 4, m.x() + 2, m.y() - 4);
                p.drawLine(m.x() - 2, m.y() + 4, m.x() + 2, m.y() + 4);
            } else {
                const QPoint tri[3] = {QPoint(m.x() - 2, m.y() - 4), QPoint(m.x() + 2, m.y()), QPoint(m.x() - 2, m.y() + 4)};
                p.drawPolygon(tri, 3);
            }
            p.setBrush(Qt::NoBrush);
        }
    }
    // The corner between the scroll bars.
    p.setClipping(false);
    if (!vbar_->isHidden() && !hbar_->isHidden())
        p.fillRect(QRect(vbar_->geometry().left(), hbar_->geometry().top(), vbar_->width(), hbar_->height()), face);
}

// ---------------------------------------------------------------- stored properties

bool TDBGrid::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "Color") {
        QColor c;
        if (!ReadColorValue(value, c)) return false;
        SetColor(c);
        return true;
    }
    if (name == "Options") {
        SetOptions(OptionsFromJson(value));
        return true;
    }
    if (name.rfind("TitleFont.", 0) == 0) {
        QFont f = titleFont_;
        QColor c;
        if (!ReadFontValue(name.substr(10), value, f, c)) return false;
        titleFontSet_ = true;
        SetTitleFont(f);
        return true;
    }
    if (name.rfind("Font.", 0) == 0) {
        QColor ignored;  // the text colour stays the system's
        return ReadWidgetFont(*this, name.substr(5), value, ignored);
    }
    if (name == "ParentFont" || name == "ParentColor") return value.isBool();
    return TWinControl::ReadProperty(name, value);
}

bool TDBGrid::ReadReference(const std::string& name, const QJsonValue& value, TReader& reader) {
    if (name != "DataSource") return false;
    ReadStoredReference<TDataSource>(reader, name, value, "TDataSource",
                                     [this](TDataSource* source) { SetDataSource(source); });
    return true;
}
