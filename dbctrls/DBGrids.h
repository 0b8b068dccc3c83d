// The data grid: shows the linked data set's window of records, one titled
// column per field, and edits the records in place. It never reads more
// than the rows it shows.
#pragma once

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "data/DB.h"
#include "dbctrls/ColumnGeometry.h"
#include "forms/Forms.h"

class QScrollBar;
class TReader;
class TDBGrid;

enum TDBGridOption : unsigned {
    dgEditing = 1u << 0, dgAlwaysShowEditor = 1u << 1, dgTitles = 1u << 2, dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4, dgColLines = 1u << 5, dgRowLines = 1u << 6, dgTabs = 1u << 7,
    dgRowSelect = 1u << 8, dgAlwaysShowSelection = 1u << 9, dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11, dgMultiSelect = 1u << 12,
};
using TDBGridOptions = unsigned;
inline constexpr TDBGridOptions DefaultDBGridOptions =
    dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
    dgConfirmDelete | dgCancelOnExit;

namespace dbgrid_detail {

// The cell editor laid over the current cell.
class InplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit InplaceEdit(TDBGrid* grid);
    bool Pending() const { return pending_; }
    void SetPending(bool on) { pending_ = on; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    TDBGrid* grid_;
    bool pending_ = false;  // typed text not yet written into the record
};

}  // namespace dbgrid_detail

class TDBGrid : public TWinControl {
    Q_OBJECT
public:
    TDBGrid(TComponent* owner, QWidget* parent);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    void SetOptions(TDBGridOptions options);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    QFont TitleFont() const { return titleFont_; }
    void SetTitleFont(const QFont& font);

    // Columns, in display order: the field each shows and its width.
    using Column = ColumnGeometry::Column;
    int ColumnCount() const { return geometry_.Count(); }
    const Column& Columns(int index) const { return geometry_.Columns(index); }
    std::string ColumnTitle(int index) const;
    void MoveColumn(int from, int to);
    void SetColumnWidth(int index, int width);
    int SelectedIndex() const { return col_; }  // the current column

    // What is on the screen, for tests and the benchmark.
    int VisibleRowCount() const;  // data rows the grid has room for
    int TitleHeight() const;
    int IndicatorWidth() const;
    QRect CellRect(int row, int column) const;  // row of the data set's window
    std::string CellText(int row, int column) const;
    bool EditorMode() const;
    QLineEdit* Editor() const;  // null until the grid first shows
    QScrollBar* VerticalBar() const { return vbar_; }
    QScrollBar* HorizontalBar() const { return hbar_; }
    // Writes the editor's typed text into the record; true when it wrote.
    bool UpdateData();

    bool ReadProperty(const std::string& name, const QJsonValue& value) override;
    bool ReadReference(const std::string& name, const QJsonValue& value, TReader& reader) override;
    bool TakesTypedCharacters() const override { return true; }

protected:
    // The parts, made when the grid first shows: its cell editor, and the
    // heights of its rows and titles and its columns' widths, which come from
    // its fonts. Until then it has no columns and asks for no rows.
    void CreateParts() override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* e) override;

private:
    class Link;
    friend class Link;
    friend class dbgrid_detail::InplaceEdit;

    TDataSet* DataSet() const;
    bool Active() const;
    TField* ColumnField(int column) const;
    bool CanEditField(int column) const;
    bool CanModifyTable() const;

    // Notifications from the data link.
    void LinkActive();
    void LinkDataChanged();
    void LinkScrolled();
    void LinkRecordChanged(TField* field);
    void LinkEditingChanged();

    // Tab or Shift+Tab without Ctrl or Alt: a move between cells.
    static bool IsPlainTab(const QKeyEvent* k);
    void FontChanged();
    void ApplyEditorColor();

    void BuildColumns();
    void UpdateBufferCount();
    void UpdateScrollBars();
    void EnsureColumnVisible();
    void LayoutEditor();

    // Keys; `editorKey` when the key came to the open editor.
    bool GridKey(QKeyEvent* e, bool editorKey);
    void KeyUp();
    void KeyDown();
    void TabKey(bool back);
    void InsertKey();
    void DeleteKey();
    void EscapeKey();
    void EnterKey();
    void MoveColumnBy(int step);
    void ToColumn(int column);

    // The editor: opened on the current cell; a typed character starts its text.
    void ShowEditor();
    void HideEditor();
    void ShowEditorChar(QChar c);
    // Asked before the editor's text changes: the data set goes into edit.
    bool CanEditModify();
    void EditorEdited();  // the user changed the editor's text
    void LoadEditorText();
    int FieldLimit(int column) const;  // characters the column's field takes

    void FocusLeft();  // the focus moved to another control of the window
    void Scrolled(int action);

    int ColumnAt(int x) const;     // display column under x, -1 none
    int TitleBorderAt(int x) const;  // column whose right title border is at x, -1 none
    int ColumnLeft(int column) const;
    QRect DataArea() const;        // where the titles and cells lie (without scroll bars)
    QPoint CellsOrigin() const;    // the top-left of the first row's first column, unscrolled

    std::unique_ptr<TDataLink> link_;  // a Link
    dbgrid_detail::InplaceEdit* editor_ = nullptr;
    QScrollBar* vbar_;
    QScrollBar* hbar_;
    ColumnGeometry geometry_;
    TDBGridOptions options_ = DefaultDBGridOptions;
    QColor color_;
    QFont titleFont_;
    int col_ = 0;  // the current column, in display order
    int titleHeight_ = 18;
    bool colorSet_ = false;
    bool editorShown_ = false;
    bool titleFontSet_ = false;  // stored; else it follows the grid's font
    bool inFocusLeave_ = false;
    bool focusedByThisPress_ = false;
    QMetaObject::Connection focusWatch_;
    // Dragging a title: resizing a column or moving it.
    enum class Drag { None, Resize, Move } drag_ = Drag::None;
    int dragColumn_ = -1;
    int dragStartX_ = 0;
    int dragStartWidth_ = 0;
    bool dragMoved_ = false;
};
