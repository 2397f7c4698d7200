#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// The SHA-1 checksum over the pictures of the requester's rooms. It carries no error.
class RoomPicturesChecksumResponse : public Response
{
public:
    RoomPicturesChecksumResponse(); // the null response
    RoomPicturesChecksumResponse(quint32 requestId, const QByteArray &roomPicturesChecksum);

    const QByteArray &roomPicturesChecksum() const { return m_roomPicturesChecksum; }

    static RoomPicturesChecksumResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QByteArray m_roomPicturesChecksum;
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomPicturesChecksumResponse)

} // namespace client_server_protocol
