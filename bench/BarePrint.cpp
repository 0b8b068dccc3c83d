/*
 * Prints one contact list to a PDF in a single pass, drawing each row as the query yields it. The
 * printer's settings come first, because the font size, the column places and the page bottom are
 * worked out from them. One running y then drives the loop: headings at the top of a page, a row,
 * and a page break once y has passed the bottom.
 */
#include "bench/BarePrint.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <stdexcept>

namespace bench {

int BarePrint(const BareJob& job) {
    SQLite::Database db(job.table, SQLite::OPEN_READONLY);
    // The table's own order: the name under its collation, then the row.
    SQLite::Statement rows(db, "SELECT \"Nome\", \"Tel. Residencial\", \"Tel. Celular\", \"E-mail\", \"OBS\" "
                               "FROM contatos ORDER BY \"Nome\", rowid");

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(job.pdf);
    printer.setPageLayout(job.layout);
    printer.setResolution(job.resolution);
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("cannot print to " + job.pdf.toStdString());
    painter.setBackgroundMode(Qt::TransparentMode);
    const int pageHeight = printer.pageRect(QPrinter::DevicePixel).toRect().height();
    painter.setClipRect(QRect(QPoint(0, 0), printer.pageRect(QPrinter::DevicePixel).toRect().size()));

    // 10 points, its em in device pixels; letters one by one, unhinted.
    const int em = (10 * printer.logicalDpiY() + 36) / 72;
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(em);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Measured against the printer, so that widths and heights are in its pixels, not the
    // screen's.
    const QFontMetrics metrics(font, &printer);
    const int ascent = metrics.ascent();
    const int cell = ascent + metrics.descent();
    // The white box leaves this strip free: ascent 150, descent 40 and em 167 give a cell of 190,
    // a leading of 23 and a box 167 high.
    const int leading = std::clamp(cell - em, 0, cell);
    const int a = metrics.horizontalAdvance(QStringLiteral("a"));
    const int columnX[] = {20, 20 + 30 * a, 20 + 50 * a, 20 + 70 * a, 20 + 100 * a};
    const int lineHeight = em + 5;
    const int bottom = pageHeight - (job.layout.orientation() == QPageLayout::Landscape ? 297 : 175);

    const auto text = [&](int x, int y, const QString& s) {
        painter.fillRect(x, y + leading, metrics.horizontalAdvance(s), cell - leading, Qt::white);
        painter.drawText(x, y + ascent, s);
        if (job.trace) job.trace({BareCall::Text, x, y, s.toStdString()});
    };
    const QString heads[] = {QStringLiteral("Nome"), QStringLiteral("Tel. Residencial"), QStringLiteral("Tel. Celular"),
                             QStringLiteral("E-mail"), QStringLiteral("OBS")};
    const QString title = QStringLiteral("Quarvelo - Letra ") + QString::fromStdString(job.letter);
    int pages = 1;
    int y = 20;
    while (rows.executeStep()) {
        // Each line adds to y, so it is 20 only at the top of a page. An empty table never gets
        // here and gives one page without headings.
        if (y == 20) {
            text(0, y, title);
            y += lineHeight;
            for (int c = 0; c < 5; ++c) text(columnX[c], y, heads[c]);
            y += lineHeight;
        }
        for (int c = 0; c < 5; ++c) text(columnX[c], y, QString::fromUtf8(rows.getColumn(c).getText()));
        y += lineHeight;
        // Tested after drawing: the row that crosses the bottom stays on this page, and the
        // headings wait for a next row.
        if (y > bottom) {
            printer.newPage();
            ++pages;
            if (job.trace) job.trace({BareCall::NewPage, 0, 0, {}});
            y = 20;
        }
    }
    painter.end();
    return pages;
}

}  // namespace bench
