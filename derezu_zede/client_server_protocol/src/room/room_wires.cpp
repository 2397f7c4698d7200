/*
 * Carries a membership set as the bytes of a plain list and rebuilds the set from it on arrival.
 */
#include "room_wires.h"

#include "network_message_util.h"

#include <QList>

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol {

void UserToRoomRelationSetWire::write(ArgList &args, const UserToRoomRelationSet &relations)
{
    args.appendByteArray(NetworkMessageUtil::toByteArray(relations.relations()));
}

// The set is built from the decoded list, so received pairs of user and room id (2, 1), (1, 5),
// (1, 5) become (1, 5), (2, 1).
UserToRoomRelationSet UserToRoomRelationSetWire::read(ArgReader &reader)
{
    return UserToRoomRelationSet(readSerializedInPlace<QList<UserToRoomRelation>>(
        reader, [](const QByteArray &bytes, QList<UserToRoomRelation> *relations) {
            return NetworkMessageUtil::fromByteArray(bytes, relations);
        }));
}

} // namespace client_server_protocol
