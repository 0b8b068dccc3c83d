// Reads a printed PDF back with poppler's tools, as a person would look at it.
#pragma once

#include <QProcess>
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

}  // namespace pdf
