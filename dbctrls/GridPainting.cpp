// The grid's painting: the sunken frame, the cells with the current one
// highlighted, the lines between them, the titles and the indicator column.
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "dbctrls/DBGrids.h"

// Repaints the whole control in layers, taking its colours from the palette and its rows from the
// data set's current window. Frame and background come first, then cells, separator lines, titles,
// the indicator column and the corner. Later layers draw over earlier ones, and the clip is reset
// between them so that a partly scrolled column cannot spill into its neighbours. Row numbers are
// positions in the window, the same count that ActiveRow() uses. Painting only reads the grid's
// state.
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
    // A null ds stands for an inactive grid: rows and rowsShown become 0 and active -1, so the row
    // loops below never run.
    TDataSet* ds = Active() ? DataSet() : nullptr;
    const int rows = ds ? ds->WindowCount() : 0;
    const int active = ds ? ds->ActiveRow() : -1;
    const bool focused = Focused();
    const int rowsShown = std::max(rows, ds && ColumnCount() > 0 ? 1 : 0);  // an empty table shows one blank row

    // Leaves the painter's pen on the dark colour, so callers set their own pen before drawing
    // text or marks.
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
    // Replaces the wider clip, keeping scrolled cells off the titles and the indicator column.
    p.setClipRect(cellsClip);
    p.setFont(font());
    for (int r = 0; r < rowsShown; ++r) {
        for (int c = 0; c < ColumnCount(); ++c) {
            const QRect cell = CellRect(r, c);
            if (cell.right() < cellsClip.left() || cell.left() > cellsClip.right()) continue;
            // With no active row (-1), max() picks row 0, so the blank row of an empty table can
            // still show the current cell.
            const bool selected = r == std::max(active, 0) && c == col_ && focused && !editorShown_ &&
                                  !(options_ & dgRowSelect);
            // Leaves the last pixel column and row free for the separators: an 80 pixel wide cell
            // is filled for 79 when column lines are on.
            const QRect inner = cell.adjusted(0, 0, (options_ & dgColLines) ? -1 : 0, (options_ & dgRowLines) ? -1 : 0);
            p.fillRect(inner, selected ? pal.color(QPalette::Highlight) : color_);
            // The blank row has no record behind it, so no text is fetched for it.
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
    const int rowHeight = geometry_.RowHeight();
    // Last pixel of the last row shown: top 2, titles 20 and three rows of 18 give 75. Column
    // lines end there, not at the bottom of the area.
    const int bottom = area.top() + titleH + rowsShown * rowHeight - 1;
    if (options_ & dgColLines) {
        for (int c = 0; c < ColumnCount(); ++c) {
            const int x = ColumnLeft(c) + Columns(c).width - 1;
            p.drawLine(x, area.top() + titleH, x, bottom);
        }
    }
    if (options_ & dgRowLines) {
        // Asking for the column one past the last gives the right end of all columns, where row
        // lines stop if the area is wider.
        const int right = std::min(area.right(), ColumnLeft(ColumnCount()) - 1);
        for (int r = 0; r < rowsShown; ++r) {
            const int y = area.top() + titleH + (r + 1) * rowHeight - 1;
            p.drawLine(area.left() + indW, y, right, y);
        }
    }

    // Titles.
    p.setClipRect(area);
    if (titleH > 0) {
        p.setClipRect(QRect(area.left() + indW, area.top(), area.width() - indW, titleH));
        p.setFont(titleFont_);
        for (int c = 0; c < ColumnCount(); ++c) {
            const QRect r(ColumnLeft(c), area.top(), Columns(c).width, titleH);
            raised(r);
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromStdString(ColumnTitle(c)));
        }
        // The corner above the indicator lies outside the titles' clip, so the clip widens first.
        p.setClipRect(area);
        if (indW > 0) raised(QRect(area.left(), area.top(), indW, titleH));
    }

    // Indicator column: an arrow while browsing, an I-beam while editing, a star for a new record.
    if (indW > 0) {
        for (int r = 0; r < rowsShown; ++r) {
            const QRect ir(area.left(), area.top() + titleH + r * rowHeight, indW, rowHeight);
            raised(ir);
            // Uses active as it is, unlike the cell highlight: at -1 no row gets a mark.
            if (!ds || r != active) continue;
            p.setPen(pal.color(QPalette::ButtonText));
            p.setBrush(pal.color(QPalette::ButtonText));
            const QPoint m = ir.center();
            if (ds->State() == dsInsert) {
                // The painter may still carry the title font from above.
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
    // The corner lies outside the data area, hence the clipping turned off first.
    if (!vbar_->isHidden() && !hbar_->isHidden())
        p.fillRect(QRect(vbar_->geometry().left(), hbar_->geometry().top(), vbar_->width(), hbar_->height()), face);
}
