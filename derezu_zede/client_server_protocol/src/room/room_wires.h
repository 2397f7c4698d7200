#pragma once

// How the room messages carry rooms and memberships: each as one ByteArray element. Bytes that do not decode fail
// the message.
//
// Large sets are decoded in place: the element is handed to its serializer without a copy of its own, and the
// serializer copies each record out of it.

#include "message_wires.h"
#include "room_serializer.h"
#include "room_set.h"
#include "user_to_room_relation_set.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace client_server_protocol {

// Rooms by ascending id, in the form of the room serializer.
using RoomSetWire = SerializedWire<RoomSet, client_server_protocol_impl::RoomSerializer>;

// Memberships by user id, then room id; a received list is sorted and cleared of repeated pairs.
struct UserToRoomRelationSetWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const UserToRoomRelationSet &relations);
    static UserToRoomRelationSet read(ArgReader &reader);
    static QString text(const UserToRoomRelationSet &relations) { return relations.toString(); }
};

} // namespace client_server_protocol
