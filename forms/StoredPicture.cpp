// Stored pictures: the header read with the layout, the pixels on first use.
#include "forms/StoredPicture.h"

#include <QImage>
#include <QImageReader>

#include "forms/Streaming.h"

StoredPicture StoredPicture::Read(const QString& name) {
    QImageReader reader(name);
    StoredPicture picture;
    // size() and imageFormat() read the header alone.
    picture.size_ = reader.canRead() ? reader.size() : QSize();
    if (!picture.size_.isValid() || picture.size_.isEmpty())
        throw EReadError(Format("Picture %s cannot be read", name.toStdString().c_str()));
    // A colour table may hold transparent entries: only a format without
    // alpha of its own is opaque (JPEG's always are).
    const QImage::Format format = reader.imageFormat();
    const QPixelFormat pixels = QImage::toPixelFormat(format);
    picture.opaque_ = format != QImage::Format_Invalid && pixels.colorModel() != QPixelFormat::Indexed &&
                      pixels.alphaUsage() == QPixelFormat::IgnoresAlpha;
    picture.name_ = name;
    return picture;
}

const QPixmap& StoredPicture::Pixmap() const {
    if (!decoded_) {
        decoded_ = true;
        if (!name_.isEmpty()) pixmap_ = QPixmap(name_);
    }
    return pixmap_;
}
