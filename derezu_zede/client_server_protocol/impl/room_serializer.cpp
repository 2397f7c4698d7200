#include "room_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "entity_list_reader.h"

#include <QDebug>

namespace client_server_protocol_impl {

bool RoomSerializer::fromByteArray(const QByteArray &bytes, Room *room)
{
    if (bytes.isEmpty()) {
        *room = Room();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 roomId = reader.readInt64();
    const qint8 roomType = reader.readInt8();
    const QString roomName = reader.readString();
    const QByteArray properties = reader.readByteArray();
    const qint64 createdUtcMillis = reader.readInt64();
    const qint64 lastModifiedUtcMillis = reader.readInt64();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *room = Room(roomId, RoomType::fromInt(roomType), roomName, RoomProperties::fromByteArray(properties),
                 createdUtcMillis, lastModifiedUtcMillis);
    return true;
}

bool RoomSerializer::fromByteArray(const QByteArray &bytes, RoomSet *rooms)
{
    return EntityListReader::readEntities<Room>(bytes, rooms, &RoomSerializer::fromByteArray,
                                                "Empty element in a room set");
}

QByteArray RoomSerializer::toByteArray(const Room &room)
{
    if (room.isNull())
        return QByteArray();
    ArgList args;
    args.appendInt64(room.roomId());
    args.appendInt8(static_cast<qint8>(room.roomType().toInt()));
    args.appendString(room.roomName());
    args.appendByteArray(room.properties().toByteArray());
    args.appendInt64(room.createdUtcMillis());
    args.appendInt64(room.lastModifiedUtcMillis());
    return args.toByteArray();
}

QByteArray RoomSerializer::toByteArray(const RoomSet &rooms)
{
    return EntityListWriter::writeEntities<Room>(rooms, &RoomSerializer::toByteArray);
}

} // namespace client_server_protocol_impl
