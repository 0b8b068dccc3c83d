// Where the grid's columns and cells lie, without a widget: widths in display
// order, the horizontal scroll, hit tests, in the cells' own coordinates.
#pragma once

#include <QRect>
#include <vector>

class ColumnGeometry {
public:
    // One column: the field it shows and its width in pixels.
    struct Column {
        int field;
        int width;
    };

    int Count() const { return static_cast<int>(columns_.size()); }
    const Column& Columns(int index) const { return columns_.at(static_cast<std::size_t>(index)); }
    void Clear() { columns_.clear(); }
    void Add(Column column) { columns_.push_back(column); }
    // Moves a column to another place in the display order; nothing for a
    // place out of range.
    void Move(int from, int to);
    // At least 2 pixels; nothing for a column out of range.
    void SetWidth(int index, int width);

    // The horizontal scroll offset, pixels.
    int Offset() const { return offset_; }
    void SetOffset(int offset) { offset_ = offset; }
    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int height) { rowHeight_ = height; }

    int TotalWidth() const;                    // of all the columns
    int Left(int column) const;                // left edge, scrolled; Count() gives the right end of the last
    int ColumnAt(int x) const;                 // the column under x, -1 for none (x < 0 lies before the cells)
    int BorderAt(int x, int zone) const;       // the column whose right edge is within `zone` of x, -1 for none
    QRect CellRect(int row, int column) const; // a column out of range gives an empty width
    int RowAt(int y) const { return y / rowHeight_; }
    // The scroll offset that shows `column` whole in a view `visible` pixels
    // wide, moving as little as it can; a column wider than the view shows
    // its left edge. Not clamped to the scroll range.
    int OffsetShowing(int column, int visible) const;

private:
    std::vector<Column> columns_;
    int offset_ = 0;
    int rowHeight_ = 18;
};
