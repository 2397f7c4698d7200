/*
 * Reads and writes rooms, singly or as a set, through the shared entity codec that the macro below
 * sets up for Room. The set reader hands its elements to the single-room reader.
 */
#include "room_serializer.h"

#include "entity_fields_codec.h"
#include "entity_list_reader.h"

TESMAR_ENTITY_FIELDS_CODEC(Room)

namespace client_server_protocol_impl {

bool RoomSerializer::fromByteArray(const QByteArray &bytes, Room *room)
{
    return readEntity(bytes, room);
}

bool RoomSerializer::fromByteArray(const QByteArray &bytes, RoomSet *rooms)
{
    // The overloaded name resolves to the Room reader by the expected parameter type.
    return EntityListReader::readEntities<Room>(bytes, rooms, &RoomSerializer::fromByteArray,
                                                "Empty element in a room set");
}

QByteArray RoomSerializer::toByteArray(const Room &room)
{
    return writeEntity(room);
}

QByteArray RoomSerializer::toByteArray(const RoomSet &rooms)
{
    return writeEntityList<Room>(rooms);
}

} // namespace client_server_protocol_impl
