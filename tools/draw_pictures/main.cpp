// Draws every picture the window shows: the window face, the intro picture, the hint
// picture, the seven record glyphs, the search glyph and the icon. Everything is drawn
// procedurally with a fixed random seed, so running the tool again gives the same files.
//
//   draw_pictures [output folder]      (default: the project's resources/ folder)

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>

#include "tools/draw_pictures/Drawing.h"

using namespace pictures;

namespace {

bool writeJpeg(const QImage& img, const QString& path) {
    QImageWriter w(path, "jpeg");
    // High quality keeps the flat panel grey free of block artefacts; baseline (not
    // progressive, not optimised) so every decoder reads it.
    w.setQuality(97);
    w.setProgressiveScanWrite(false);
    w.setOptimizedWrite(false);
    if (!w.write(img.convertToFormat(QImage::Format_RGB888))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(w.errorString()));
        return false;
    }
    return true;
}

bool writePng(const QImage& img, const QString& path) {
    QImageWriter w(path, "png");
    if (!w.write(img.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(w.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(DRAW_PICTURES_DEFAULT_OUT);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(out));
        return 1;
    }
    QDir dir(out);
    const QImage photo = landscape();
    bool ok = writeJpeg(windowFace(photo), dir.filePath("face.jpg"));
    ok = writeJpeg(introPicture(photo), dir.filePath("intro.jpg")) && ok;
    ok = writeJpeg(hintPicture(), dir.filePath("hint.jpg")) && ok;
    for (int i = 1; i <= 7; ++i)
        ok = writePng(recordGlyph(i), dir.filePath(QString("btn%1.png").arg(i))) && ok;
    ok = writePng(searchGlyph(), dir.filePath("search.png")) && ok;
    ok = writePng(icon(16), dir.filePath("icon16.png")) && ok;
    ok = writePng(icon(32), dir.filePath("icon32.png")) && ok;
    if (ok)
        std::printf("pictures written to %s\n", qPrintable(dir.absolutePath()));
    return ok ? 0 : 1;
}
