// The data grid: its link and what the data set tells it, the columns from
// the fields, the scroll bars and the rows it asks for, its stored properties.
#include "dbctrls/DBGrids.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "dbctrls/DBCtrls.h"
#include "forms/Streaming.h"

namespace {

constexpr int kBorder = 2;           // the grid's sunken frame
constexpr int kIndicatorWidth = 11;  // the indicator column
constexpr int kVerticalMax = 4;      // thumb positions: top, middle, bottom
constexpr int kResizeZone = 3;       // pixels either side of a title border

// Rows and titles are as tall as their font's line and a small margin.
int LineHeight(const QFont& font) { return QFontMetrics(font).height() + 4; }

// Takes a JSON array of names or one bracketed string: "[dgEditing, dgTabs]" gives 1 | 128 = 129.
// The set starts at 0 rather than at DefaultDBGridOptions, so an option missing from the stored
// value is off. Names not in the table are skipped.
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
    // Not owned. The grid owns this link through link_, so the pointer holds for as long as the
    // link does.
    TDBGrid* grid_;
};

// The cell editor is not made here but in CreateParts, so editor_ stays null until then and code
// that can run earlier must test it. color_ starts from the palette without setting colorSet_,
// which leaves the editor's own palette alone until SetColor is called.
TDBGrid::TDBGrid(TComponent* owner, QWidget* parent)
    : TWinControl(owner, parent),
      link_(std::make_unique<Link>(this)),
      vbar_(new QScrollBar(Qt::Vertical, this)),
      hbar_(new QScrollBar(Qt::Horizontal, this)),
      color_(QApplication::palette().color(QPalette::Base)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt does not clear the background under this attribute, so paintEvent has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    titleFont_ = font();
    vbar_->setRange(0, kVerticalMax);
    vbar_->setPageStep(1);
    vbar_->setFocusPolicy(Qt::NoFocus);
    hbar_->setFocusPolicy(Qt::NoFocus);
    hbar_->hide();
    vbar_->hide();
    connect(vbar_, &QAbstractSlider::actionTriggered, this, [this](int action) { Scrolled(action); });
    // The end of a thumb drag reaches Scrolled as SliderNoAction, which keeps it apart from the
    // moves reported during the drag.
    connect(vbar_, &QAbstractSlider::sliderReleased, this, [this] { Scrolled(QAbstractSlider::SliderNoAction); });
    // Scrolling sideways goes through the bar's value: this handler copies it into the geometry
    // and moves the open editor along. EnsureColumnVisible relies on that and sets nothing but the
    // bar.
    connect(hbar_, &QAbstractSlider::valueChanged, this, [this](int v) {
        geometry_.SetOffset(v);
        LayoutEditor();
        update();
    });
    // Counts as leaving only when the focus goes from the grid or one of its children, such as the
    // editor, to a widget outside it in the same window. A null `now` (no widget has the focus) or
    // another window, such as a message box, does not count.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        if (inside(old) && now && !inside(now) && now->window() == window()) Guard([this] { FocusLeft(); });
    });
}

TDBGrid::~TDBGrid() {
    // No focus news may reach a grid that is going away.
    disconnect(focusWatch_);
    // Detached while the grid's members still exist, because the link's notices call back into
    // them.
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
    // Remembers a colour set before the editor exists; CreateParts then applies it.
    colorSet_ = true;
    if (editor_) ApplyEditorColor();
    update();
}

void TDBGrid::ApplyEditorColor() {
    QPalette p = editor_->palette();
    p.setColor(QPalette::Base, color_);
    editor_->setPalette(p);
}

void TDBGrid::SetTitleFont(const QFont& font) {
    titleFont_ = font;
    // Before the parts are made the font is just kept, and CreateParts measures it. Afterwards the
    // columns are rebuilt, since a title can set a column's width; that also returns widths, order
    // and the current column to their starting state.
    if (PartsMade()) {
        titleHeight_ = LineHeight(titleFont_);
        if (Active()) BuildColumns();
    }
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
    // `column` is a display position and Column::field an index into the data set's fields; the
    // two differ once a column has been moved. The check below covers a field list that has shrunk
    // before the columns were rebuilt.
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
    // isHidden() tells whether the bar itself was hidden, so the area is right even while the grid
    // is not yet on the screen, when isVisible() would be false.
    if (!vbar_->isHidden()) r.setRight(vbar_->geometry().left() - 1);
    if (!hbar_->isHidden()) r.setBottom(hbar_->geometry().top() - 1);
    return r;
}

int TDBGrid::VisibleRowCount() const {
    const int h = DataArea().height() - TitleHeight();
    // A partly visible row is not counted: 200 pixels of area less an 18 pixel title leave 182,
    // which at 17 a row gives 10. The result is at least 1 however small the grid is. The row
    // height must not be 0.
    return std::max(1, h / geometry_.RowHeight());
}

QPoint TDBGrid::CellsOrigin() const {
    const QRect area = DataArea();
    // With both options on and a title height of 18 the origin is x = 2 + 11 = 13, y = 2 + 18 =
    // 20. The horizontal offset is left to geometry_.
    return QPoint(area.left() + IndicatorWidth(), area.top() + TitleHeight());
}

int TDBGrid::ColumnLeft(int column) const { return CellsOrigin().x() + geometry_.Left(column); }

int TDBGrid::TitleBorderAt(int x) const { return geometry_.BorderAt(x - CellsOrigin().x(), kResizeZone); }

int TDBGrid::ColumnAt(int x) const { return geometry_.ColumnAt(x - CellsOrigin().x()); }

QRect TDBGrid::CellRect(int row, int column) const {
    return geometry_.CellRect(row, column).translated(CellsOrigin());
}

std::string TDBGrid::CellText(int row, int column) const {
    TDataSet* ds = DataSet();
    TField* f = ColumnField(column);
    // A non-null field implies a data set, so ds needs no test of its own.
    if (!f || row < 0 || row >= ds->WindowCount()) return {};
    return ds->RowText(row, f->Index());
}

bool TDBGrid::EditorMode() const { return editorShown_; }
QLineEdit* TDBGrid::Editor() const { return editor_; }

void TDBGrid::MoveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= ColumnCount() || to >= ColumnCount() || from == to) return;
    // The current column follows its field, not its position: if the field ends up at position 2,
    // col_ becomes 2. BuildColumns gives a field one column, so a single position matches; -1
    // matches none and leaves col_ alone.
    const int currentField = col_ < ColumnCount() ? Columns(col_).field : -1;
    geometry_.Move(from, to);
    for (int i = 0; i < ColumnCount(); ++i)
        if (Columns(i).field == currentField) col_ = i;
    UpdateScrollBars();
    LayoutEditor();
    update();
}

void TDBGrid::SetColumnWidth(int index, int width) {
    if (index < 0 || index >= ColumnCount()) return;
    geometry_.SetWidth(index, width);
    UpdateScrollBars();
    LayoutEditor();
    update();
}

void TDBGrid::CreateParts() {
    editor_ = new dbgrid_detail::InplaceEdit(this);
    editor_->stackUnder(vbar_);  // under the scroll bars, as if made before them
    if (colorSet_) ApplyEditorColor();
    geometry_.SetRowHeight(LineHeight(font()));
    titleHeight_ = LineHeight(titleFont_);
    // A data set opened before the parts existed got no columns from LinkActive, because
    // BuildColumns leaves early without them; they are built now.
    if (Active()) BuildColumns();
}

// Columns from the fields, in field order: the display width in "0"s plus 4,
// at least the title's width plus 4.
void TDBGrid::BuildColumns() {
    // Cleared before the test below, so a closed or unmeasured grid ends with no columns. A
    // rebuild drops the user's widths and column order.
    geometry_.Clear();
    col_ = 0;
    geometry_.SetOffset(0);
    TDataSet* ds = DataSet();
    if (!ds || !Active() || !PartsMade()) return;
    const QFontMetrics cell(font());
    const QFontMetrics title(titleFont_);
    const int zero = cell.horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        // With a "0" 7 pixels wide, a display width of 10 gives 74; a title 90 pixels wide gives
        // 94 and wins.
        const int byData = f->DisplayWidth() * zero + 4;
        const int byTitle = title.horizontalAdvance(QString::fromStdString(f->DisplayName())) + 4;
        geometry_.Add({i, std::max(byData, byTitle)});
    }
}

void TDBGrid::UpdateBufferCount() {
    // Until it is measured the grid shows no row and asks for none beyond the
    // data set's current one.
    if (!PartsMade()) return;
    // The row count depends on which scroll bars are shown, so callers run UpdateScrollBars first.
    // An unchanged count is not sent again.
    if (link_->BufferCount() != VisibleRowCount()) link_->SetBufferCount(VisibleRowCount());
}

// The vertical bar shows whenever the data set is open and takes its width first; what is left
// decides on the horizontal one. With 300 pixels inside, a 16 pixel bar and an 11 pixel indicator,
// columns of 280 need 291 of 284, so the bar appears with a range of 0 to 280 - 273 = 7.
void TDBGrid::UpdateScrollBars() {
    const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool active = Active();
    const bool vertical = active;
    int width = inner.width() - (vertical ? extent : 0);
    const bool horizontal = active && geometry_.TotalWidth() + IndicatorWidth() > width;
    const int height = inner.height() - (horizontal ? extent : 0);
    vbar_->setGeometry(inner.right() - extent + 1, inner.top(), extent, height);
    hbar_->setGeometry(inner.left(), inner.bottom() - extent + 1, width, extent);
    vbar_->setVisible(vertical);
    hbar_->setVisible(horizontal);
    if (horizontal) {
        const int avail = width - IndicatorWidth();
        hbar_->setRange(0, std::max(0, geometry_.TotalWidth() - avail));
        hbar_->setPageStep(std::max(1, avail));
        hbar_->setSingleStep(std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * 4));
        // A wider grid or narrower columns lower the maximum; the offset is cut to it so that no
        // gap stays right of the last column.
        geometry_.SetOffset(std::min(geometry_.Offset(), hbar_->maximum()));
        hbar_->setValue(geometry_.Offset());
    } else {
        geometry_.SetOffset(0);
    }
    // In step with the current record, without counting the table.
    if (active) {
        TDataSet* ds = DataSet();
        // Bof is asked first, so a data set at both ends, such as an empty one, puts the thumb at
        // the top. Between the ends it rests at 2.
        const int pos = ds->Bof() ? 0 : ds->Eof() ? kVerticalMax : kVerticalMax / 2;
        vbar_->setSliderPosition(pos);
    }
}

void TDBGrid::EnsureColumnVisible() {
    if (hbar_->isHidden() || col_ < 0 || col_ >= ColumnCount()) return;
    // The offset is not set here: setValue raises valueChanged, whose handler in the constructor
    // updates the geometry, editor and cells.
    const int v = std::clamp(geometry_.OffsetShowing(col_, DataArea().width() - IndicatorWidth()), 0, hbar_->maximum());
    if (v != geometry_.Offset()) hbar_->setValue(v);
}

// ---------------------------------------------------------------- notifications

void TDBGrid::LinkActive() {
    // Closed first, as the editor stands on a column that is about to be rebuilt or removed. Text
    // still pending in it is dropped.
    HideEditor();
    if (Active()) BuildColumns();
    else {
        geometry_.Clear();
        col_ = 0;
    }
    UpdateScrollBars();
    UpdateBufferCount();
    update();
}

void TDBGrid::LinkDataChanged() {
    // Rebuilt only when the number of fields differs, so an ordinary refresh keeps the user's
    // widths and order.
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
    // An editor kept open by pending text is moved to the row that is now active.
    LayoutEditor();
    update();
}

void TDBGrid::LinkRecordChanged(TField*) {
    // The field is not looked at: the editor is reloaded whichever one changed, and LoadEditorText
    // leaves pending text alone.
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

void TDBGrid::FontChanged() {
    // Rows are as tall as the font; an unstored title font follows it.
    if (!titleFontSet_) titleFont_ = font();
    if (!PartsMade()) return;
    geometry_.SetRowHeight(LineHeight(font()));
    titleHeight_ = LineHeight(titleFont_);
    if (Active()) BuildColumns();
    UpdateScrollBars();
    Guard([&] { UpdateBufferCount(); });
    update();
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
    // A starts-with test; 10 is the length of "TitleFont.", so "TitleFont.Name" is read as "Name".
    // The copy starts from the current title font, so parts stored one by one add up. The colour
    // read into c is not used.
    if (name.rfind("TitleFont.", 0) == 0) {
        QFont f = titleFont_;
        QColor c;
        if (!ReadFontValue(name.substr(10), value, f, c)) return false;
        // From now on FontChanged no longer replaces the title font with the grid's own.
        titleFontSet_ = true;
        SetTitleFont(f);
        return true;
    }
    if (name.rfind("Font.", 0) == 0) {
        QColor ignored;  // the text colour stays the system's
        return ReadWidgetFont(*this, name.substr(5), value, ignored);
    }
    // Accepted when boolean, but without effect on the grid.
    if (name == "ParentFont" || name == "ParentColor") return value.isBool();
    return TWinControl::ReadProperty(name, value);
}

bool TDBGrid::ReadReference(const std::string& name, const QJsonValue& value, TReader& reader) {
    if (name != "DataSource") return false;
    // The data source is set through the callback, and the name counts as handled whatever the
    // reference leads to.
    ReadStoredReference<TDataSource>(reader, name, value, "TDataSource",
                                     [this](TDataSource* source) { SetDataSource(source); });
    return true;
}

