// The glyphs: the seven record buttons' glyphs on their disc, the search
// glyph and the icon at 16 and 32 pixels.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "tools/draw_pictures/Drawing.h"

namespace pictures {

namespace {

QImage glyphDisc() {
    QImage img(55, 55, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPointF c(27.5, 27.5);
    QRadialGradient g(QPointF(22, 18), 34);
    g.setColorAt(0.0, QColor(128, 236, 228));
    g.setColorAt(0.5, QColor(24, 178, 178));
    g.setColorAt(1.0, QColor(0, 104, 116));
    p.setPen(QPen(QColor(0, 86, 96), 1));
    p.setBrush(g);
    p.drawEllipse(c, 26.5, 26.5);
    // The gloss: a bright crescent over the upper half.
    QLinearGradient gloss(0, 2, 0, 28);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 190));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(7, 2.5, 41, 25));
    return img;
}

void outlinedPath(QPainter& p, const QPainterPath& path, const QColor& fill) {
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(fill.darker(150), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

QPainterPath barPath(QRectF r) {
    QPainterPath path;
    path.addRoundedRect(r, 1.2, 1.2);
    return path;
}

void drawPlus(QPainter& p) {
    QPainterPath plus = barPath(QRectF(34, 11.5, 15, 5)).united(barPath(QRectF(39, 6.5, 5, 15)));
    outlinedPath(p, plus, QColor(40, 190, 50));
}

void drawMinus(QPainter& p) {
    outlinedPath(p, barPath(QRectF(33, 11, 16, 5.5)), QColor(226, 36, 30));
}

// Violet seal with a white tick: the confirm emblem.
void drawEmblem(QPainter& p, QPointF c) {
    QPainterPath star;
    const int points = 12;
    for (int i = 0; i < points * 2; ++i) {
        qreal a = M_PI * i / points;
        qreal r = (i % 2) ? 6.3 : 8.0;
        QPointF pt(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    outlinedPath(p, star, QColor(142, 68, 204));
    p.setPen(QPen(Qt::white, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPolygonF tick;
    tick << c + QPointF(-3.4, 0.2) << c + QPointF(-0.9, 2.8) << c + QPointF(3.6, -2.6);
    p.drawPolyline(tick);
}

void drawProhibition(QPainter& p, QPointF c) {
    const qreal r = 8.6;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 4.6));
    p.drawEllipse(c, r, r);
    p.drawLine(c + QPointF(-r * 0.7, -r * 0.7), c + QPointF(r * 0.7, r * 0.7));
    p.setPen(QPen(QColor(222, 28, 24), 2.4));
    p.drawEllipse(c, r, r);
    p.drawLine(c + QPointF(-r * 0.7, -r * 0.7), c + QPointF(r * 0.7, r * 0.7));
}

void drawSideArrow(QPainter& p, bool right) {
    QPainterPath arrow;
    arrow.moveTo(0, -2.6);
    arrow.lineTo(5, -2.6);
    arrow.lineTo(5, -7);
    arrow.lineTo(13, 0);
    arrow.lineTo(5, 7);
    arrow.lineTo(5, 2.6);
    arrow.lineTo(0, 2.6);
    arrow.closeSubpath();
    QTransform t;
    if (right)
        t.translate(34.5, 14);
    else
        t.translate(48, 14).scale(-1, 1);
    outlinedPath(p, t.map(arrow), QColor(40, 190, 50));
}

// Four small blue arrows pointing out to the corners.
void drawCornerArrows(QPainter& p) {
    QPainterPath arrow;  // pointing along +x from the origin
    arrow.moveTo(0, -1.6);
    arrow.lineTo(4.5, -1.6);
    arrow.lineTo(4.5, -4.2);
    arrow.lineTo(9.5, 0);
    arrow.lineTo(4.5, 4.2);
    arrow.lineTo(4.5, 1.6);
    arrow.lineTo(0, 1.6);
    arrow.closeSubpath();
    for (int i = 0; i < 4; ++i) {
        QTransform t;
        t.translate(27.5, 27.5).rotate(-135 + 90 * i).translate(14.5, 0);
        outlinedPath(p, t.map(arrow), QColor(40, 110, 235));
    }
}

// A hand holding a pen, writing over the book.
void drawWritingHand(QPainter& p) {
    p.save();
    p.translate(43, 32);
    p.scale(0.8, 0.8);
    p.rotate(-40);
    // The pen: yellow barrel with a dark nib, slanting down to the left.
    QPainterPath pen;
    pen.addRoundedRect(QRectF(-13, -1.9, 19, 3.8), 1, 1);
    outlinedPath(p, pen, QColor(250, 200, 40));
    QPolygonF nib;
    nib << QPointF(-13, -1.9) << QPointF(-18, 0) << QPointF(-13, 1.9);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(nib);
    // The hand around the barrel: a rounded fist with a cuff.
    QPainterPath fist;
    fist.addRoundedRect(QRectF(-6, -5.5, 10, 9), 4, 4);
    outlinedPath(p, fist, QColor(250, 206, 162));
    p.setPen(QPen(QColor(190, 130, 90), 0.8));
    p.drawLine(QPointF(-3, -5), QPointF(-3, 3));
    p.drawLine(QPointF(0, -5), QPointF(0, 3));
    QPainterPath cuff;
    cuff.addRoundedRect(QRectF(4, -5, 6, 8), 1.5, 1.5);
    outlinedPath(p, cuff, QColor(60, 90, 200));
    p.restore();
}

}  // namespace

QImage recordGlyph(int which) {
    QImage img = glyphDisc();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The motif stays inside the disc, so the corners keep transparent.
    QPainterPath disc;
    disc.addEllipse(QPointF(27.5, 27.5), 26, 26);
    if (which == 3) {
        // Smaller person and book in the middle, so the arrows fit around them.
        p.save();
        p.setClipPath(disc);
        p.translate(27.5, 27.5);
        p.scale(0.74, 0.74);
        p.translate(-27, -29);
        drawPersonAndBook(p);
        p.restore();
        drawCornerArrows(p);
        drawWritingHand(p);
        return img;
    }
    // The motif sits low and to the left, leaving the top right for the sign.
    p.save();
    p.setClipPath(disc);
    p.translate(-1, 2);
    drawPersonAndBook(p);
    p.restore();
    switch (which) {
    case 1: drawPlus(p); break;
    case 2: drawMinus(p); break;
    case 4: drawEmblem(p, QPointF(40.5, 14)); break;
    case 5:
        drawEmblem(p, QPointF(40.5, 14));
        drawProhibition(p, QPointF(40.5, 14));
        break;
    case 6: drawSideArrow(p, false); break;
    case 7: drawSideArrow(p, true); break;
    }
    return img;
}

QImage searchGlyph() {
    QImage img(30, 30, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // The small grey box with its blue light.
        QRectF box(2.5, 13.5, 18, 11);
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0.0, QColor(214, 216, 220));
        g.setColorAt(1.0, QColor(136, 140, 148));
        p.setPen(QPen(QColor(80, 84, 92), 1));
        p.setBrush(g);
        p.drawRoundedRect(box, 1.5, 1.5);
        p.setPen(QPen(QColor(100, 104, 112), 1));
        p.drawLine(QPointF(11, 21.5), QPointF(18, 21.5));
        QRadialGradient led(QPointF(6.5, 20.5), 3);
        led.setColorAt(0.0, QColor(200, 236, 255));
        led.setColorAt(0.5, QColor(40, 140, 255));
        led.setColorAt(1.0, QColor(40, 140, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(led);
        p.drawEllipse(QPointF(6.5, 20.5), 3, 3);

        // The magnifying glass over it.
        p.setPen(QPen(QColor(60, 50, 40), 3.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22.5, 14.5), QPointF(27, 20.5));
        QRadialGradient glass(QPointF(16.5, 7.5), 8);
        glass.setColorAt(0.0, QColor(255, 255, 255, 200));
        glass.setColorAt(1.0, QColor(150, 200, 240, 110));
        p.setPen(QPen(QColor(70, 74, 84), 2));
        p.setBrush(glass);
        p.drawEllipse(QPointF(18, 9.5), 6.5, 6.5);
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(14, 5.5, 8, 8), 100 * 16, 70 * 16);
    }
    // The button cuts off the lowest rows; they must hold nothing.
    for (int y = 26; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            img.setPixel(x, y, 0);
    return img;
}

namespace {

// A sheet with green and blue lines of text in front of an open envelope with a red stamp.
void drawIcon32(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // The envelope's back and its open flap.
    QPolygonF flap;
    flap << QPointF(1.5, 13) << QPointF(16, 2.5) << QPointF(30.5, 13);
    p.setPen(QPen(QColor(150, 120, 70), 1));
    p.setBrush(QColor(236, 214, 160));
    p.drawPolygon(flap);
    p.setBrush(QColor(248, 232, 190));
    p.drawRect(QRectF(1.5, 13, 29, 16.5));
    // The sheet, standing out of the envelope.
    p.setPen(QPen(QColor(120, 120, 130), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 5.5, 16, 22));
    for (int i = 0; i < 6; ++i) {
        qreal y = 9 + i * 3;
        qreal right = (i % 3 == 2) ? 14.5 : 18.5;
        p.setPen(QPen(i % 2 ? QColor(40, 90, 220) : QColor(30, 160, 50), 1.6, Qt::SolidLine,
                      Qt::FlatCap));
        p.drawLine(QPointF(8, y), QPointF(right, y));
    }
    // The red stamp on the envelope, beside the sheet.
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor(218, 30, 30));
    p.drawRect(QRectF(23.5, 16.5, 6, 7));
    p.setPen(QPen(QColor(255, 200, 200), 1));
    p.drawLine(QPointF(25, 20), QPointF(28, 20));
}

// The same drawing on the 16-pixel grid, pixel by pixel so it stays crisp.
void drawIcon16(QPainter& p) {
    const QColor edge(150, 120, 70);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF flap;
    flap << QPointF(0.5, 6.5) << QPointF(8, 1) << QPointF(15.5, 6.5);
    p.setPen(QPen(edge, 1));
    p.setBrush(QColor(236, 214, 160));
    p.drawPolygon(flap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 6, 16, 9), edge);
    p.fillRect(QRect(1, 7, 14, 7), QColor(248, 232, 190));
    p.fillRect(QRect(2, 2, 9, 12), QColor(120, 120, 130));
    p.fillRect(QRect(3, 3, 7, 10), Qt::white);
    const QColor green(30, 160, 50), blue(40, 90, 220);
    p.fillRect(QRect(4, 4, 5, 1), green);
    p.fillRect(QRect(4, 6, 5, 1), blue);
    p.fillRect(QRect(4, 8, 3, 1), green);
    p.fillRect(QRect(4, 10, 5, 1), blue);
    p.fillRect(QRect(11, 8, 4, 4), QColor(218, 30, 30));
}

}  // namespace

QImage icon(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    if (size == 16)
        drawIcon16(p);
    else
        drawIcon32(p);
    return img;
}

}  // namespace pictures
