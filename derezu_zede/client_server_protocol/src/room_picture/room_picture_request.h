#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for a room's picture unless the client's copy is current.
class RoomPictureRequest : public Request
{
public:
    RoomPictureRequest(); // the null request
    RoomPictureRequest(quint32 requestId, qint64 roomId, qint64 roomPictureLastModifiedUtcMillis);

    qint64 roomId() const { return m_roomId; }
    // The last-modified time of the client's copy, UTC milliseconds.
    qint64 roomPictureLastModifiedUtcMillis() const { return m_roomPictureLastModifiedUtcMillis; }

    static RoomPictureRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = -1;
    qint64 m_roomPictureLastModifiedUtcMillis = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomPictureRequest)

} // namespace client_server_protocol
