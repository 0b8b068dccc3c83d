// The scenes: the landscape (a fixed random seed), and from it the window
// face and the intro picture; the hint picture.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

#include "tools/draw_pictures/Drawing.h"

namespace pictures {

namespace {

// The window's panel: every control of the later screens lies on it, so it must stay
// this exact grey in picture pixels x 35..566, y 51..348 of the face.
const QColor kPanelGrey(244, 244, 244);
const QRect kPanelRect(35, 51, 532, 298);

// The drawn title-bar buttons, under the window's click spots.
const QRect kMinimiseRect(511, 22, 28, 15);  // x 511..538, y 22..36
const QRect kCloseRect(541, 21, 30, 17);     // x 541..570, y 21..37

// The translucent window or card drawn on the landscape.
const QRectF kCardRect(14.5, 11.5, 571, 377);

void drawCloud(QPainter& p, QPointF at, qreal scale) {
    // A cloud is a cluster of soft puffs; each puff fades out at its rim.
    static const struct { qreal dx, dy, r; } puffs[] = {
        {0, 0, 22}, {24, -8, 26}, {50, -2, 21}, {70, 6, 16}, {-20, 8, 15}, {30, 10, 20},
    };
    for (const auto& puff : puffs) {
        QPointF c(at.x() + puff.dx * scale, at.y() + puff.dy * scale);
        qreal r = puff.r * scale;
        QRadialGradient g(c, r);
        g.setColorAt(0.0, QColor(255, 255, 255, 210));
        g.setColorAt(0.6, QColor(255, 255, 255, 150));
        g.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r * 1.3, r);
    }
}

QPainterPath hillPath(qreal base, qreal amp1, qreal f1, qreal ph1, qreal amp2, qreal f2,
                      qreal ph2) {
    QPainterPath path;
    path.moveTo(0, 400);
    for (int x = 0; x <= 600; x += 4) {
        qreal y = base + amp1 * std::sin(x * f1 + ph1) + amp2 * std::sin(x * f2 + ph2);
        path.lineTo(x, y);
    }
    path.lineTo(600, 400);
    path.closeSubpath();
    return path;
}

}  // namespace

QImage landscape() {
    QImage img(600, 400, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 270);
    sky.setColorAt(0.0, QColor(38, 96, 182));
    sky.setColorAt(0.55, QColor(104, 160, 222));
    sky.setColorAt(1.0, QColor(208, 228, 242));
    p.fillRect(img.rect(), sky);

    QRadialGradient sun(QPointF(455, 120), 150);
    sun.setColorAt(0.0, QColor(255, 252, 230, 230));
    sun.setColorAt(0.12, QColor(255, 246, 210, 170));
    sun.setColorAt(1.0, QColor(255, 240, 200, 0));
    p.fillRect(img.rect(), sun);

    drawCloud(p, QPointF(90, 70), 1.1);
    drawCloud(p, QPointF(300, 45), 0.8);
    drawCloud(p, QPointF(250, 150), 0.7);
    drawCloud(p, QPointF(520, 200), 0.6);
    drawCloud(p, QPointF(40, 190), 0.55);

    p.setPen(Qt::NoPen);
    // Distant hills fade into the haze; nearer ones are greener.
    p.setBrush(QColor(130, 168, 170));
    p.drawPath(hillPath(238, 10, 0.011, 0.4, 6, 0.031, 1.7));
    p.setBrush(QColor(104, 156, 112));
    p.drawPath(hillPath(256, 9, 0.008, 2.1, 5, 0.023, 0.3));

    QLinearGradient field(0, 262, 0, 400);
    field.setColorAt(0.0, QColor(132, 186, 72));
    field.setColorAt(0.5, QColor(96, 160, 50));
    field.setColorAt(1.0, QColor(52, 118, 30));
    p.setBrush(field);
    p.drawPath(hillPath(272, 6, 0.006, 0.9, 3, 0.019, 2.5));

    // Grass blades: longer and darker towards the front.
    QRandomGenerator rng(20261221);
    for (int i = 0; i < 5200; ++i) {
        qreal y = 272 + 128 * std::pow(rng.generateDouble(), 0.8);
        qreal x = rng.generateDouble() * 604 - 2;
        qreal depth = (y - 272) / 128.0;  // 0 far .. 1 near
        qreal len = 2 + depth * 11 * (0.6 + 0.4 * rng.generateDouble());
        qreal lean = (rng.generateDouble() - 0.5) * len * 0.7;
        int g = 120 + rng.bounded(80) - int(depth * 50);
        QColor c(40 + rng.bounded(50), g, 20 + rng.bounded(30), 200);
        p.setPen(QPen(c, 0.6 + depth * 0.9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, y), QPointF(x + lean, y - len));
    }
    // A sprinkle of small flowers in the field.
    for (int i = 0; i < 140; ++i) {
        qreal y = 285 + 115 * rng.generateDouble();
        qreal x = rng.generateDouble() * 600;
        qreal r = 0.8 + (y - 285) / 115.0 * 1.6;
        QColor c = (i % 3 == 0) ? QColor(255, 255, 255, 220)
                   : (i % 3 == 1) ? QColor(255, 220, 60, 220) : QColor(230, 120, 170, 210);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(x, y), r, r);
    }
    return img;
}

namespace {

// The card's drop shadow: soft rings below and to the right of it, the
// card's corners rounded by `radius`.
void drawCardShadow(QPainter& p, qreal radius) {
    p.setPen(Qt::NoPen);
    for (int i = 6; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(kCardRect.translated(2, 3).adjusted(-i, -i, i, i), radius + i, radius + i);
    }
}

void drawCloseButton(QPainter& p) {
    QRectF r = QRectF(kCloseRect).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, QColor(238, 110, 90));
    g.setColorAt(0.5, QColor(214, 52, 36));
    g.setColorAt(1.0, QColor(176, 30, 18));
    p.setPen(QPen(QColor(120, 20, 12), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 3, 3);
    QPointF c = r.center();
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-4.5, -4), c + QPointF(4.5, 4));
    p.drawLine(c + QPointF(-4.5, 4), c + QPointF(4.5, -4));
}

void drawMinimiseButton(QPainter& p) {
    QRectF r = QRectF(kMinimiseRect).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, QColor(206, 232, 252));
    g.setColorAt(0.5, QColor(150, 200, 240));
    g.setColorAt(1.0, QColor(112, 170, 224));
    p.setPen(QPen(QColor(58, 110, 170), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r.center().x() - 5, r.bottom() - 5, 10, 2.2));
}

// The product's mark: an open book on a turquoise disc.
void drawLogo(QPainter& p, QPointF c, qreal r) {
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.4), r * 1.4);
    g.setColorAt(0.0, QColor(110, 226, 220));
    g.setColorAt(1.0, QColor(0, 118, 128));
    p.setPen(QPen(QColor(0, 80, 90), 1));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(30, 110, 40), 1));
    p.setBrush(QColor(250, 250, 244));
    QPainterPath left, right;
    left.moveTo(c + QPointF(0, -r * 0.35));
    left.quadTo(c + QPointF(-r * 0.3, -r * 0.5), c + QPointF(-r * 0.62, -r * 0.35));
    left.lineTo(c + QPointF(-r * 0.62, r * 0.4));
    left.quadTo(c + QPointF(-r * 0.3, r * 0.25), c + QPointF(0, r * 0.4));
    left.closeSubpath();
    right = QTransform().translate(c.x(), 0).scale(-1, 1).translate(-c.x(), 0).map(left);
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(60, 170, 70), 1.2));
    for (int i = 0; i < 3; ++i) {
        qreal y = -r * 0.15 + i * r * 0.17;
        p.drawLine(c + QPointF(-r * 0.5, y), c + QPointF(-r * 0.12, y + r * 0.04));
        p.drawLine(c + QPointF(r * 0.12, y + r * 0.04), c + QPointF(r * 0.5, y));
    }
}

}  // namespace

QImage windowFace(const QImage& photo) {
    QImage img = photo;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Half-transparent window body with a drop shadow.
    drawCardShadow(p, 10);
    p.setBrush(QColor(255, 255, 255, 120));
    p.setPen(QPen(QColor(255, 255, 255, 190), 1));
    p.drawRoundedRect(kCardRect, 10, 10);

    // Title bar along the top.
    QPainterPath bar;
    bar.addRoundedRect(kCardRect, 10, 10);
    QPainterPath barClip;
    barClip.addRect(QRectF(0, 0, 600, 46));
    QLinearGradient barFill(0, 12, 0, 46);
    barFill.setColorAt(0.0, QColor(60, 120, 200, 190));
    barFill.setColorAt(0.5, QColor(30, 84, 168, 170));
    barFill.setColorAt(1.0, QColor(20, 64, 140, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(barFill);
    p.drawPath(bar.intersected(barClip));
    QLinearGradient gloss(0, 12, 0, 29);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 90));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 10));
    QPainterPath glossClip;
    glossClip.addRect(QRectF(0, 0, 600, 29));
    p.setBrush(gloss);
    p.drawPath(bar.intersected(glossClip));

    drawLogo(p, QPointF(33, 29), 10);
    p.setFont(sans(17, QFont::Bold));
    p.setPen(QColor(0, 20, 60, 120));
    p.drawText(QPointF(51, 36), "Quarvelo");
    p.setPen(Qt::white);
    p.drawText(QPointF(50, 35), "Quarvelo");

    drawMinimiseButton(p);
    drawCloseButton(p);

    // An opaque neutral frame around the panel. It reaches past the encoder's 16-pixel
    // blocks that hold the panel's edges, so no colour from the landscape bleeds onto the
    // panel when the picture is compressed.
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.setBrush(QColor(226, 226, 226));
    p.drawRoundedRect(QRectF(27.5, 47.5, 548, 310), 5, 5);
    p.setPen(QPen(QColor(200, 200, 200), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(kPanelRect).adjusted(-0.5, -0.5, 0.5, 0.5));

    // The panel itself: exact grey, no antialiasing at its edges.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(kPanelRect, kPanelGrey);
    p.setRenderHint(QPainter::Antialiasing, true);

    // The maker's name below the panel, at the right.
    QFont f = sans(13, QFont::DemiBold, true);
    p.setFont(f);
    QRectF nameBox(300, 355, 266, 26);
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(nameBox.translated(1, 1), Qt::AlignRight | Qt::AlignVCenter, "Quarvelo Software");
    p.setPen(QColor(255, 255, 255));
    p.drawText(nameBox, Qt::AlignRight | Qt::AlignVCenter, "Quarvelo Software");
    return img;
}

namespace {

void drawAddressCard(QPainter& p) {
    // An address card leaning behind the person: photo square and written lines.
    p.save();
    p.translate(482, 200);
    p.rotate(9);
    QRectF card(-62, -40, 124, 80);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(card.translated(3, 4), 6, 6);
    p.setPen(QPen(QColor(150, 150, 140), 1));
    p.setBrush(QColor(255, 253, 240));
    p.drawRoundedRect(card, 6, 6);
    p.setBrush(QColor(232, 88, 60));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(-62, -40, 124, 12).adjusted(1, 1, -1, 0));
    p.setBrush(QColor(190, 214, 236));
    p.setPen(QPen(QColor(120, 150, 190), 1));
    p.drawRect(QRectF(-52, -20, 30, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 110, 170));
    p.drawEllipse(QPointF(-37, -8), 6, 6);
    p.drawChord(QRectF(-48, 0, 22, 24), 0, 180 * 16);
    p.setPen(QPen(QColor(90, 100, 120), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        qreal y = -14 + i * 10;
        p.drawLine(QPointF(-12, y), QPointF(i % 2 ? 38 : 50, y));
    }
    p.restore();
}

void drawIntroIllustration(QPainter& p) {
    drawAddressCard(p);
    // The person with the green book, at four times the glyph's drawing.
    p.save();
    p.translate(300, 96);
    p.scale(4.2, 4.2);
    QPainterPath fade;
    fade.addRect(QRectF(0, 0, 55, 50.5));
    p.setClipPath(fade);
    drawPersonAndBook(p);
    p.restore();
}

}  // namespace

QImage introPicture(const QImage& photo) {
    QImage img = photo;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    drawCardShadow(p, 12);
    QLinearGradient card(0, 12, 0, 388);
    card.setColorAt(0.0, QColor(255, 255, 255, 175));
    card.setColorAt(1.0, QColor(236, 246, 255, 150));
    p.setBrush(card);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1));
    p.drawRoundedRect(kCardRect, 12, 12);

    drawCloseButton(p);

    // The product's name, the year and the build at the top left.
    p.setFont(sans(46, QFont::Bold));
    p.setPen(QColor(0, 30, 70, 70));
    p.drawText(QPointF(42, 92), "Quarvelo");
    QLinearGradient nameFill(0, 50, 0, 92);
    nameFill.setColorAt(0.0, QColor(30, 96, 190));
    nameFill.setColorAt(1.0, QColor(10, 50, 120));
    p.setPen(QPen(QBrush(nameFill), 1));
    p.drawText(QPointF(40, 90), "Quarvelo");
    p.setFont(sans(16));
    p.setPen(QColor(40, 60, 90));
    p.drawText(QPointF(44, 118), QString::fromUtf8("2026 \u2014 build 101"));
    p.setFont(sans(13, QFont::Normal, true));
    p.setPen(QColor(60, 80, 110));
    p.drawText(QPointF(44, 146), QString::fromUtf8("Sua agenda de contatos"));

    drawIntroIllustration(p);

    // The maker's logo and name at the bottom left.
    drawLogo(p, QPointF(56, 350), 18);
    p.setFont(sans(17, QFont::Bold));
    p.setPen(QColor(20, 50, 100));
    p.drawText(QPointF(82, 348), "Quarvelo");
    p.setFont(sans(12));
    p.setPen(QColor(50, 70, 100));
    p.drawText(QPointF(83, 364), "Software");
    return img;
}

QImage hintPicture() {
    QImage img(513, 248, QImage::Format_RGB32);
    img.fill(kPanelGrey);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // A spiral notepad at the left, slightly turned.
    p.save();
    p.translate(110, 128);
    p.rotate(-6);
    QRectF page(-72, -90, 144, 186);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawRoundedRect(page.translated(4, 5), 4, 4);
    p.setBrush(QColor(255, 255, 255));
    p.setPen(QPen(QColor(180, 180, 180), 1));
    p.drawRoundedRect(page, 4, 4);
    p.setPen(QPen(QColor(150, 190, 230), 1));
    for (qreal y = page.top() + 40; y < page.bottom() - 8; y += 14)
        p.drawLine(QPointF(page.left() + 6, y), QPointF(page.right() - 6, y));
    p.setPen(QPen(QColor(230, 110, 110), 1.2));
    p.drawLine(QPointF(page.left() + 26, page.top() + 20), QPointF(page.left() + 26, page.bottom() - 4));
    // A few handwritten-looking strokes on the lines.
    p.setPen(QPen(QColor(40, 70, 150), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i) {
        qreal y = page.top() + 36 + i * 14;
        qreal x0 = page.left() + 32, x1 = page.right() - 14 - (i * 17) % 40;
        QPainterPath s;
        s.moveTo(x0, y);
        for (qreal x = x0; x < x1; x += 6)
            s.quadTo(x + 1.5, y - 4 - (int(x) % 3), x + 3, y - 1);
        p.drawPath(s);
    }
    // The spiral: holes punched along the top and wire loops through them.
    for (int i = 0; i < 9; ++i) {
        qreal x = page.left() + 14 + i * 14.5;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(205, 205, 205));
        p.drawEllipse(QPointF(x, page.top() + 9), 2.6, 2.6);
        p.setPen(QPen(QColor(90, 90, 96), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(x - 4, page.top() - 4, 8, 14), 0, 180 * 16);
        p.setPen(QPen(QColor(190, 190, 200), 0.8));
        p.drawArc(QRectF(x - 3.2, page.top() - 3.2, 6.4, 12), 40 * 16, 90 * 16);
    }
    p.restore();

    // The sentence, in two lines of capitals, with an arrow pointing up to the menu.
    QFont f = sans(25, QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    p.setFont(f);
    QRectF line1(196, 84, 306, 36), line2(196, 124, 306, 36);
    p.setPen(QColor(0, 0, 0, 40));
    p.drawText(line1.translated(2, 2), Qt::AlignCenter, "ESCOLHA A LETRA");
    p.drawText(line2.translated(2, 2), Qt::AlignCenter, "NO MENU ACIMA");
    p.setPen(QColor(36, 70, 130));
    p.drawText(line1, Qt::AlignCenter, "ESCOLHA A LETRA");
    p.drawText(line2, Qt::AlignCenter, "NO MENU ACIMA");

    // A curved arrow from the sentence up towards the letter box above the picture.
    const QPointF start(262, 78), c1(254, 46), c2(222, 40), end(206, 26);
    QPainterPath arrow;
    arrow.moveTo(start);
    arrow.cubicTo(c1, c2, end);
    p.setPen(QPen(QColor(230, 120, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    QPointF dir = end - c2;
    dir /= std::hypot(dir.x(), dir.y());
    const QPointF side(-dir.y(), dir.x());
    QPolygonF head;
    head << end + dir * 12 << end + side * 8 << end - side * 8;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 120, 30));
    p.drawPolygon(head);
    return img;
}

}  // namespace pictures
