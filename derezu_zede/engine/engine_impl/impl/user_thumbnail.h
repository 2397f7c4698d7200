#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace engine_impl {

// Makes the thumbnail of a user picture: the image scaled to 64 x 64 pixels (stretched, smoothly filtered) and
// written as JPEG at the writer's default quality.
//
// Pictures come from clients as they were sent. Before anything is decoded the image's header must name a format
// this server reads and a size of at most kMaximumSide pixels a side whose decoded pixels fit in
// kMaximumDecodedBytes; a picture that fails this is refused with a warning, so a few bytes claiming a huge image
// cannot make the server allocate gigabytes.
class UserThumbnail
{
public:
    static constexpr int kSide = 64;
    static constexpr int kMaximumSide = 10000;
    static constexpr qint64 kMaximumDecodedBytes = qint64(64) * 1024 * 1024;

    // The thumbnail, or empty when the picture is refused (with a warning naming the user) or does not decode.
    static QByteArray fromImageData(qint64 userId, const QByteArray &imageData);
};

} // namespace engine_impl
