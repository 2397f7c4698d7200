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
    QList<Room> list;
    QString errorText;
    const bool ok = EntityListReader::forEachElement(bytes, &errorText, [&list](const QByteArray &element) {
        // A set holds real rooms only: a null one (an empty element) has no id to be kept under.
        if (element.isEmpty()) {
            qCritical() << "Empty element in a room set";
            return false;
        }
        Room room;
        if (!fromByteArray(element, &room))
            return false;
        list.append(room);
        return true;
    });
    if (!ok) {
        if (!errorText.isEmpty())
            qCritical().noquote() << errorText;
        return false;
    }
    *rooms = RoomSet(list);
    return true;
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
    ArgList args;
    for (const Room &room : rooms)
        args.appendByteArray(toByteArray(room));
    return args.toByteArray();
}

} // namespace client_server_protocol_impl
