// Reads a printed PDF back with poppler's tools, as a person would look at it.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pdf {

inline QString Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int Pages(const QString& file) {
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto match = pages.match(Run(QStringLiteral("pdfinfo"), {file}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The value of one pdfinfo line ("Title", "Page size"), empty when absent.
inline QString Info(const QString& file, const QString& key) {
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) + QStringLiteral(":[ \\t]*(.*)$"),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(Run(QStringLiteral("pdfinfo"), {file}));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// The text of one page (1-based) laid out as printed, or of all pages for 0.
inline QString Text(const QString& file, int page = 0) {
    QStringList args{QStringLiteral("-layout")};
    if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << file << QStringLiteral("-");
    return Run(QStringLiteral("pdftotext"), args);
}

// The non-empty lines of a page's text, trailing blanks cut.
inline QStringList Lines(const QString& file, int page) {
    QStringList lines;
    for (QString line : Text(file, page).split(QLatin1Char('\n'))) {
        while (line.endsWith(QLatin1Char(' '))) line.chop(1);
        line.remove(QLatin1Char('\f'));
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

inline QString Fonts(const QString& file) { return Run(QStringLiteral("pdffonts"), {file}); }

// One page rendered in grey at the resolution, cut to the area (in pixels of
// that resolution from the paper's top-left corner); `base` names the picture
// file, base.png, so that a person can look at it.
inline QImage Render(const QString& file, int page, int dpi, const QRect& area, const QString& base) {
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
         QString::number(page), QStringLiteral("-x"), QString::number(area.x()), QStringLiteral("-y"),
         QString::number(area.y()), QStringLiteral("-W"), QString::number(area.width()), QStringLiteral("-H"),
         QString::number(area.height()), QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
         file, base});
    return QImage(base + QStringLiteral(".png"));
}

}  // namespace pdf
