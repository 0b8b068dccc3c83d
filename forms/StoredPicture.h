// A picture that the stored layout names: the file is checked when the layout
// is read, its pixels are decoded once, when they are first needed. So the
// pictures and glyphs of the later screens cost nothing before the first one
// is on the screen, and a missing or unreadable picture still fails the read.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class StoredPicture {
public:
    StoredPicture() = default;  // no picture

    // Checks the named file without decoding its pixels: it opens, and its
    // header is that of a picture format the toolkit reads, with a size.
    // Raises EReadError ("Picture <name> cannot be read") otherwise.
    static StoredPicture Read(const QString& name);

    bool IsNull() const { return name_.isEmpty(); }
    QSize Size() const { return size_; }
    // The format has no alpha channel: the picture covers what lies beneath.
    bool Opaque() const { return opaque_; }
    // The pixels, decoded on the first call; null without a picture (or if
    // the file's pixels cannot be decoded after all).
    const QPixmap& Pixmap() const;

private:
    QString name_;
    QSize size_;
    bool opaque_ = false;
    mutable QPixmap pixmap_;
    mutable bool decoded_ = false;
};
