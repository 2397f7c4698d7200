#include "room_wires.h"

#include "network_message_util.h"
#include "room_serializer.h"

#include <QList>

using client_server_protocol_impl::NetworkMessageUtil;
using client_server_protocol_impl::RoomSerializer;

namespace client_server_protocol {

void RoomSetWire::write(ArgList &args, const RoomSet &rooms)
{
    args.appendByteArray(RoomSerializer::toByteArray(rooms));
}

RoomSet RoomSetWire::read(ArgReader &reader)
{
    return readSerializedInPlace<RoomSet>(
        reader, [](const QByteArray &bytes, RoomSet *rooms) { return RoomSerializer::fromByteArray(bytes, rooms); });
}

void UserToRoomRelationSetWire::write(ArgList &args, const UserToRoomRelationSet &relations)
{
    args.appendByteArray(NetworkMessageUtil::toByteArray(relations.relations()));
}

UserToRoomRelationSet UserToRoomRelationSetWire::read(ArgReader &reader)
{
    return UserToRoomRelationSet(readSerializedInPlace<QList<UserToRoomRelation>>(
        reader, [](const QByteArray &bytes, QList<UserToRoomRelation> *relations) {
            return NetworkMessageUtil::fromByteArray(bytes, relations);
        }));
}

} // namespace client_server_protocol
