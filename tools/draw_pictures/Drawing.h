// What the drawing rooms of the picture tool share, and the pictures each
// draws for main.cpp to write.
#pragma once

#include <QFont>
#include <QImage>

class QPainter;

namespace pictures {

// The sans-serif face of every caption drawn into a picture.
QFont sans(qreal pixelSize, int weight = QFont::Normal, bool italic = false);
// A person (head and shoulders) and a green book beside it, in a 55-unit box.
void drawPersonAndBook(QPainter& p);

// The pictures (Scenes.cpp): a landscape photograph, and from it the window
// face and the intro picture; the hint picture.
QImage landscape();
QImage windowFace(const QImage& photo);
QImage introPicture(const QImage& photo);
QImage hintPicture();

// The glyphs (Glyphs.cpp): record button 1 to 7, the search button, the icon
// at 16 or 32 pixels.
QImage recordGlyph(int which);
QImage searchGlyph();
QImage icon(int size);

}  // namespace pictures
