// The grid's column geometry: widths, scrolled edges, hit tests and cells.
#include "dbctrls/ColumnGeometry.h"

#include <algorithm>
#include <cstdlib>

// The target index counts in the finished order, after the column has been taken out. With A B C
// D, Move(0, 2) leaves B C D and then gives B C A D.
void ColumnGeometry::Move(int from, int to) {
    if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return;
    const Column moved = columns_[static_cast<std::size_t>(from)];
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, moved);
}

void ColumnGeometry::SetWidth(int index, int width) {
    if (index < 0 || index >= Count()) return;
    columns_[static_cast<std::size_t>(index)].width = std::max(2, width);
}

int ColumnGeometry::TotalWidth() const {
    int w = 0;
    for (const Column& c : columns_) w += c.width;
    return w;
}

// Scrolling shifts every edge left, so the result can be negative: widths 50 and 40 with offset 30
// put column 1 at 20.
int ColumnGeometry::Left(int column) const {
    int x = -offset_;
    for (int i = 0; i < column && i < Count(); ++i) x += columns_[static_cast<std::size_t>(i)].width;
    return x;
}

int ColumnGeometry::ColumnAt(int x) const {
    if (x < 0) return -1;
    int left = Left(0);
    for (int i = 0; i < Count(); ++i) {
        const int w = columns_[static_cast<std::size_t>(i)].width;
        // The right edge is exclusive, so a pixel on a border belongs to the next column.
        if (x >= left && x < left + w) return i;
        left += w;
    }
    return -1;
}

int ColumnGeometry::BorderAt(int x, int zone) const {
    for (int i = 0; i < Count(); ++i) {
        const int right = Left(i) + columns_[static_cast<std::size_t>(i)].width;
        // The first match wins, so where narrow columns put two borders within reach, the left one
        // is taken.
        if (std::abs(x - right) <= zone) return i;
    }
    return -1;
}

QRect ColumnGeometry::CellRect(int row, int column) const {
    const int w = column >= 0 && column < Count() ? columns_[static_cast<std::size_t>(column)].width : 0;
    return QRect(Left(column), row * rowHeight_, w, rowHeight_);
}

int ColumnGeometry::OffsetShowing(int column, int visible) const {
    const int left = Left(column) + offset_;  // in the unscrolled columns
    const int w = columns_.at(static_cast<std::size_t>(column)).width;
    if (left < offset_) return left;
    // With offset 0, a view of 100 and a column at 80, a width of 50 gives min(80, 30) = 30, while
    // a width of 150 gives min(80, 130) = 80, its left edge.
    if (left + w > offset_ + visible) return std::min(left, left + w - visible);
    return offset_;
}
