// Where the grid's columns and cells lie, without a widget: edges under a
// horizontal scroll, what lies under a point, the title borders a drag takes,
// the cells of a row, moving and resizing columns, and the scroll that brings
// a column into view.
#include <gtest/gtest.h>

#include "dbctrls/ColumnGeometry.h"

namespace {

// Three columns of 30, 50 and 20 pixels, rows of 18.
ColumnGeometry ThreeColumns(int offset) {
    ColumnGeometry g;
    g.Add({0, 30});
    g.Add({1, 50});
    g.Add({2, 20});
    g.SetRowHeight(18);
    g.SetOffset(offset);
    return g;
}

TEST(ColumnGeometry, EdgesAndHitsFollowTheScroll) {
    struct Case {
        int offset;
        int x;
        int column;  // under x
        int border;  // whose right edge is within 3 pixels of x
    } cases[] = {
        {0, -1, -1, -1},  {0, 0, 0, -1},   {0, 26, 0, -1}, {0, 27, 0, 0},  {0, 29, 0, 0},   {0, 30, 1, 0},
        {0, 33, 1, 0},    {0, 34, 1, -1},  {0, 79, 1, 1},  {0, 99, 2, 2},  {0, 100, -1, 2}, {0, 104, -1, -1},
        {25, 0, 0, -1},   {25, 4, 0, 0},   {25, 5, 1, 0},  {25, 54, 1, 1}, {25, 74, 2, 2},  {25, 75, -1, 2},
        {25, -1, -1, -1},
    };
    for (const auto& c : cases) {
        const ColumnGeometry g = ThreeColumns(c.offset);
        SCOPED_TRACE("offset " + std::to_string(c.offset) + ", x " + std::to_string(c.x));
        EXPECT_EQ(g.ColumnAt(c.x), c.column);
        EXPECT_EQ(g.BorderAt(c.x, 3), c.border);
    }
    const ColumnGeometry g = ThreeColumns(25);
    EXPECT_EQ(g.Left(0), -25);
    EXPECT_EQ(g.Left(1), 5);
    EXPECT_EQ(g.Left(3), 75) << "past the last column: its right end";
    EXPECT_EQ(g.Left(9), 75);
    EXPECT_EQ(g.TotalWidth(), 100);
}

TEST(ColumnGeometry, CellsAndRows) {
    const ColumnGeometry g = ThreeColumns(10);
    EXPECT_EQ(g.CellRect(0, 0), QRect(-10, 0, 30, 18));
    EXPECT_EQ(g.CellRect(2, 1), QRect(20, 36, 50, 18));
    EXPECT_EQ(g.CellRect(1, 3).width(), 0) << "no such column";
    EXPECT_EQ(g.CellRect(1, -1).width(), 0);
    EXPECT_EQ(g.RowAt(0), 0);
    EXPECT_EQ(g.RowAt(17), 0);
    EXPECT_EQ(g.RowAt(18), 1);
    EXPECT_EQ(g.RowAt(55), 3);
}

TEST(ColumnGeometry, MovingAndResizingColumns) {
    ColumnGeometry g = ThreeColumns(0);
    g.Move(0, 2);
    ASSERT_EQ(g.Count(), 3);
    EXPECT_EQ(g.Columns(0).field, 1);
    EXPECT_EQ(g.Columns(1).field, 2);
    EXPECT_EQ(g.Columns(2).field, 0);
    EXPECT_EQ(g.Left(2), 70);
    for (auto [from, to] : {std::pair{-1, 0}, {0, 3}, {3, 0}, {1, 1}}) g.Move(from, to);  // nothing moves
    EXPECT_EQ(g.Columns(0).field, 1);
    EXPECT_EQ(g.Columns(2).field, 0);

    g.SetWidth(0, 0);
    EXPECT_EQ(g.Columns(0).width, 2) << "a column keeps two pixels";
    g.SetWidth(1, 64);
    EXPECT_EQ(g.Columns(1).width, 64);
    g.SetWidth(3, 10);
    EXPECT_EQ(g.TotalWidth(), 2 + 64 + 30);
    g.Clear();
    EXPECT_EQ(g.Count(), 0);
    EXPECT_EQ(g.ColumnAt(0), -1);
}

TEST(ColumnGeometry, ScrollThatShowsAColumn) {
    struct Case {
        int offset;
        int column;
        int visible;
        int showing;
    } cases[] = {
        {0, 0, 60, 0},    // in view already
        {0, 1, 60, 20},   // its right edge comes to the view's
        {0, 2, 60, 40},
        {90, 0, 60, 0},   // scrolled past: its left edge comes back
        {10, 1, 60, 20},
        {0, 1, 40, 30},   // wider than the view: its left edge shows
        {30, 1, 60, 30},  // in view at this offset
        {40, 1, 60, 30},  // its left edge cut off
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThreeColumns(c.offset).OffsetShowing(c.column, c.visible), c.showing)
            << "offset " << c.offset << ", column " << c.column << ", view " << c.visible;
    }
}

}  // namespace
