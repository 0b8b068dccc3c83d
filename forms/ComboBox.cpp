// The letter box: edit field and dropped list, text and items, dropping and
// closing, a choice by the mouse, painting, stored properties and events.
#include "forms/ComboBox.h"

#include <QApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace combobox_detail {

// The frame is off because the box paints one frame around field and button together.
EditField::EditField(TComboBox* box) : QLineEdit(box), box_(box) {
    setFrame(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void EditField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Tab into the box selects its whole text; a click leaves the caret where it lands.
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) selectAll();
}

void EditField::mousePressEvent(QMouseEvent* e) {
    if (box_->DroppedDown()) box_->CloseUp();
    QLineEdit::mousePressEvent(e);
}

// The list takes no focus, so the caret stays in the edit field. Mouse tracking is needed for move
// events without a pressed button, which drive the highlight. Uniform row heights match DropDown,
// which measures row 0 only.
DropList::DropList(TComboBox* box) : QListWidget(box), box_(box) {
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
}

// A pop-up also receives presses outside its own area; such a press closes the list without
// choosing. A press inside only marks the row, and the choice waits for the release.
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

// Only a release that follows a press inside the list chooses, so letting go of the click that
// opened the list picks nothing. The flag is cleared first, so each press counts for one release.
// Blank space below the rows gives row -1 and is skipped.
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

// Runs however the list gets hidden. It drops a half-finished click and repaints the box, whose
// button is drawn sunken while the list is visible.
void DropList::hideEvent(QHideEvent* e) {
    QListWidget::hideEvent(e);
    pressedInside_ = false;
    box_->update();
}

}  // namespace combobox_detail

using combobox_detail::DropList;
using combobox_detail::EditField;

TComboBox::TComboBox(TComponent* owner, QWidget* parent) : TWinControl(owner, parent) {
    setFocusPolicy(Qt::StrongFocus);
    color_ = QApplication::palette().color(QPalette::Base);
}

TComboBox::~TComboBox() = default;

void TComboBox::CreateParts() {
    edit_ = new EditField(this);
    list_ = new DropList(this);
    setFocusProxy(edit_);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString&) { UserEdited(); });
    edit_->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
    if (colorSet_) ApplyColor();
    list_->addItems(items_);
    LayoutParts();
    edit_->show();
}

QLineEdit* TComboBox::EditWidget() {
    PartsNeeded();
    return edit_;
}

QListWidget* TComboBox::ListWidget() {
    PartsNeeded();
    return list_;
}

QString TComboBox::EditText() const { return edit_ ? edit_->text() : QString(); }

std::string TComboBox::Text() const { return EditText().toStdString(); }

void TComboBox::SetText(const std::string& text) {
    const QString t = Cased(QString::fromStdString(text));
    if (t == EditText()) return;
    PutText(t, 0);
}

void TComboBox::PutText(const QString& text, int caret) {
    PartsNeeded();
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
    if (list_) {
        list_->clear();
        list_->addItems(items_);
    }
    itemIndex_ = -1;
}

// Switching on sorts at once and, through SetItems, also clears the item index. Switching off
// keeps the present order.
void TComboBox::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (sorted_) SetItems(items_);
}

// An index out of range becomes -1 and leaves the text as it is.
void TComboBox::SetItemIndex(int index) {
    itemIndex_ = (index >= 0 && index < items_.size()) ? index : -1;
    if (itemIndex_ >= 0) SetText(items_.at(itemIndex_).toStdString());
}

void TComboBox::SetCharCase(TEditCharCase charCase) {
    charCase_ = charCase;
    const QString t = Cased(EditText());
    if (t != EditText()) PutText(t);
}

void TComboBox::SetMaxLength(int length) {
    maxLength_ = length;
    if (edit_) edit_->setMaxLength(length > 0 ? length : 32767);
}

void TComboBox::SetColor(const QColor& color) {
    color_ = color;
    colorSet_ = true;
    if (edit_) ApplyColor();
    update();
}

void TComboBox::ApplyColor() {
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, color_);
    p.setColor(QPalette::Window, color_);
    edit_->setPalette(p);
    edit_->setAutoFillBackground(true);
}

// Uses the same editable style option as LayoutParts and paintEvent, so the clickable area agrees
// with the drawn button.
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
    if (edit_) edit_->setGeometry(r);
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
    if (edit_ && edit_->hasFocus()) opt.state |= QStyle::State_HasFocus;
    style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
}

void TComboBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    edit_->setFocus(Qt::MouseFocusReason);
    // Clicks on the edit field go to that child, so what arrives here is mostly the button or the
    // border; both toggle the list.
    if (ButtonRect().contains(e->position().toPoint()) || !edit_->geometry().contains(e->position().toPoint()))
        SetDroppedDown(!DroppedDown());
}

bool TComboBox::DroppedDown() const { return list_ && list_->isVisible(); }

void TComboBox::SetDroppedDown(bool dropped) {
    if (dropped == DroppedDown()) return;
    if (dropped) DropDown();
    else CloseUp();
}

void TComboBox::DropDown() {
    PartsNeeded();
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

// The early return makes repeated calls harmless and gives one OnCloseUp per closing. The list is
// hidden before the event, so a handler already sees DroppedDown as false.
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

// OnChange stands in for OnSelect: once OnSelect is bound, choosing an item no longer raises
// OnChange. Typing still does.
void TComboBox::ReportSelection() {
    Fire(OnClick);
    if (OnSelect) Fire(OnSelect);
    else ReportChange();
}

void TComboBox::UserEdited() {
    if (programEdit_) return;
    // Pasted or typed by the edit field itself: hold the case, then report.
    const QString cased = Cased(edit_->text());
    // The caret is read before the text is replaced, so editing in the middle doesn't throw it to
    // the end.
    if (cased != edit_->text()) PutText(cased, edit_->cursorPosition());
    ReportChange();
}

// The list closes first, so handlers see OnCloseUp before OnClick and OnSelect, and the latter two
// find the new text and index in place.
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

// Returns true when the property was taken. Items and Sorted both clear the item index, so
// ItemIndex has to come after them to last.
bool TComboBox::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "Items" || name == "Items.Strings") {
        QStringList items;
        if (value.isArray()) {
            for (const auto& v : value.toArray()) items << v.toString();
        } else {
            // A single string is split at line breaks and empty lines are dropped: "One\n\nTwo"
            // gives two items. The array form keeps empty entries.
            items = value.toString().split('\n', Qt::SkipEmptyParts);
        }
        SetItems(items);
        return true;
    }
    if (name == "Sorted") { SetSorted(value.toBool()); return true; }
    if (name == "CharCase") {
        const QString s = value.toString();
        // Any other word counts as normal case.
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
    // Tests for the prefix and passes on the remainder, so "Font.Size" is handled as "Size".
    if (name.rfind("Font.", 0) == 0) {
        QColor ignored;  // the text colour stays the system's
        return ReadWidgetFont(*this, name.substr(5), value, ignored);
    }
    return TWinControl::ReadProperty(name, value);
}

bool TComboBox::BindEvent(const std::string& event, const TMethodRef& method) {
    if (event == "OnKeyDown" || event == "OnKeyUp") {
        const auto* h = std::any_cast<TKeyEvent>(&method.handler);
        if (!h) return false;
        (event == "OnKeyDown" ? OnKeyDown : OnKeyUp) = *h;
        return true;
    }
    if (event == "OnKeyPress") {
        const auto* h = std::any_cast<TKeyPressEvent>(&method.handler);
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
    const auto* h = std::any_cast<TNotifyEvent>(&method.handler);
    if (!h) return false;
    *target = *h;
    return true;
}
