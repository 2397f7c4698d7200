#include "room_picture_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDebug>

namespace client_server_protocol_impl {

template <typename Picture>
QByteArray RoomPictureSerializer::encode(qint64 ownerId, const Picture &picture)
{
    if (picture.isNull())
        return QByteArray();
    ArgList args;
    args.reserve(3 * 9 + 2 * 5 + picture.imageData().size(), 5);
    args.appendInt64(ownerId);
    args.appendByteArray(picture.imageData());
    // The picture property records have no fields.
    args.appendByteArray(QByteArray());
    args.appendInt64(picture.createdUtcMillis());
    args.appendInt64(picture.lastModifiedUtcMillis());
    return args.toByteArray();
}

QByteArray RoomPictureSerializer::toByteArray(const RoomPicture &picture)
{
    return encode(picture.roomId(), picture);
}

QByteArray RoomPictureSerializer::toByteArray(const UserPicture &picture)
{
    return encode(picture.userId(), picture);
}

template <typename Picture>
bool RoomPictureSerializer::decode(const QByteArray &bytes, Picture *picture)
{
    if (bytes.isEmpty()) {
        *picture = Picture();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 ownerId = reader.readInt64();
    const QByteArray imageData = reader.readByteArray();
    reader.readByteArray(); // properties: any bytes, no fields
    const qint64 createdUtcMillis = reader.readInt64();
    const qint64 lastModifiedUtcMillis = reader.readInt64();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    // The property records carry no data: the default one is the only one.
    *picture = Picture(ownerId, imageData, {}, createdUtcMillis, lastModifiedUtcMillis);
    return true;
}

bool RoomPictureSerializer::fromByteArray(const QByteArray &bytes, RoomPicture *picture)
{
    return decode(bytes, picture);
}

bool RoomPictureSerializer::fromByteArray(const QByteArray &bytes, UserPicture *picture)
{
    return decode(bytes, picture);
}

} // namespace client_server_protocol_impl
