/*
 * Turns the bytes of a picture into a small JPEG, going from cheap checks to costly work: the
 * header is examined first, and only a picture that passes is decoded, scaled and encoded. Each
 * failure on the way ends in an empty array, so callers have a single case to handle. Nothing is
 * kept between calls.
 */
#include "user_thumbnail.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace engine_impl {

namespace {

// The bytes the decoded pixels take: the depth the header announces, 32 bits when it announces none (the
// depth most images decode to).
qint64 decodedBytes(const QImageReader &reader)
{
    int bitsPerPixel = 32;
    const QImage::Format format = reader.imageFormat();
    if (format != QImage::Format_Invalid)
        bitsPerPixel = qMax(int(QImage::toPixelFormat(format).bitsPerPixel()), 1);
    const QSize size = reader.size();
    // Widened before multiplying, since 10000 x 10000 pixels at 32 bits are 3,200,000,000 bits,
    // more than an int holds. Adding 7 rounds up to whole bytes: 3 x 3 pixels at 1 bit give (9 +
    // 7) / 8 = 2.
    return (qint64(size.width()) * size.height() * bitsPerPixel + 7) / 8;
}

} // namespace

QByteArray UserThumbnail::fromImageData(qint64 userId, const QByteArray &imageData)
{
    QBuffer input;
    input.setData(imageData);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    if (reader.format().isEmpty()) {
        qWarning() << "Picture of userId=" << userId << "refused: not an image format the server reads, size"
                   << imageData.size();
        return QByteArray();
    }
    const QSize size = reader.size();
    // A header that does not tell the size gives an invalid one and is refused here, before the
    // byte estimate relies on it.
    if (!size.isValid() || size.width() > kMaximumSide || size.height() > kMaximumSide) {
        qWarning() << "Picture of userId=" << userId << "refused: size" << size.width() << "x" << size.height()
                   << "format" << reader.format();
        return QByteArray();
    }
    // Catches what the side limit lets through: 5000 x 4000 pixels at 32 bits take 80,000,000
    // bytes, above the limit of 67,108,864, while 4000 x 4000 take 64,000,000 and pass.
    if (decodedBytes(reader) > kMaximumDecodedBytes) {
        qWarning() << "Picture of userId=" << userId << "refused: decoded it would take" << decodedBytes(reader)
                   << "bytes, format" << reader.format();
        return QByteArray();
    }

    const QImage image = reader.read();
    if (image.isNull())
        return QByteArray(); // a damaged image is no error of the server's
    const QImage thumbnail = image.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore holds the JPEG once the writer is
    // done.
    QBuffer output(&bytes);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "JPEG");
    if (!writer.write(thumbnail)) {
        qWarning() << "Thumbnail of userId=" << userId << "not written:" << writer.errorString();
        return QByteArray();
    }
    return bytes;
}

} // namespace engine_impl
