#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for rooms by their ids, with the memberships of those rooms.
class RoomsByRoomIdsRequest : public Request
{
public:
    RoomsByRoomIdsRequest(); // the null request
    RoomsByRoomIdsRequest(quint32 requestId, const FlatSet<qint64> &roomIds);

    const FlatSet<qint64> &roomIds() const { return m_roomIds; }

    static RoomsByRoomIdsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    FlatSet<qint64> m_roomIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomsByRoomIdsRequest)

} // namespace client_server_protocol
