// The drawing parts more than one picture uses: the caption face and the
// person with the book.
#include "tools/draw_pictures/Drawing.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pictures {

namespace {

const char* kSans = "DejaVu Sans";

}  // namespace

QFont sans(qreal pixelSize, int weight, bool italic) {
    QFont f(kSans);
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void drawPersonAndBook(QPainter& p) {
    // Shoulders in a blue shirt.
    QPainterPath body;
    body.moveTo(8, 45);
    body.cubicTo(8, 33, 13, 29, 21, 29);
    body.cubicTo(29, 29, 34, 33, 34, 45);
    body.closeSubpath();
    QLinearGradient shirt(0, 29, 0, 45);
    shirt.setColorAt(0.0, QColor(70, 124, 222));
    shirt.setColorAt(1.0, QColor(28, 66, 160));
    p.setPen(QPen(QColor(16, 40, 100), 1));
    p.setBrush(shirt);
    p.drawPath(body);
    // Head with hair.
    QRadialGradient skin(QPointF(19.5, 18), 8);
    skin.setColorAt(0.0, QColor(255, 222, 186));
    skin.setColorAt(1.0, QColor(228, 170, 124));
    p.setPen(QPen(QColor(140, 90, 60), 0.9));
    p.setBrush(skin);
    p.drawEllipse(QPointF(21, 20), 6.8, 7.4);
    QPainterPath hair;
    hair.moveTo(14.2, 19.5);
    hair.cubicTo(13.5, 11.5, 28.5, 11.0, 27.8, 19.0);
    hair.cubicTo(25, 15.5, 18, 15.5, 14.2, 19.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 56, 30));
    p.drawPath(hair);

    // The green book, slightly tilted, standing in front of the shoulders.
    p.save();
    p.translate(35, 36);
    p.rotate(-8);
    QRectF pages(-8.5, -11, 18, 21);
    p.setPen(QPen(QColor(120, 120, 110), 0.8));
    p.setBrush(QColor(252, 250, 238));
    p.drawRoundedRect(pages.translated(1.6, 1.2), 1.5, 1.5);
    QLinearGradient cover(pages.topLeft(), pages.topRight());
    cover.setColorAt(0.0, QColor(24, 120, 40));
    cover.setColorAt(0.25, QColor(60, 176, 70));
    cover.setColorAt(1.0, QColor(36, 146, 52));
    p.setPen(QPen(QColor(14, 80, 26), 1));
    p.setBrush(cover);
    p.drawRoundedRect(pages, 1.5, 1.5);
    p.setPen(QPen(QColor(14, 90, 28), 1.2));
    p.drawLine(QPointF(-5.5, -11), QPointF(-5.5, 10));
    p.setPen(QPen(QColor(200, 240, 200), 1.3));
    p.drawLine(QPointF(-2, -5), QPointF(6, -5));
    p.drawLine(QPointF(-2, -2), QPointF(4, -2));
    p.restore();
}

}  // namespace pictures
