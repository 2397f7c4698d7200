#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the checksum over the pictures of the requester's rooms.
class RoomPicturesChecksumRequest : public Request
{
public:
    RoomPicturesChecksumRequest(); // the null request
    explicit RoomPicturesChecksumRequest(quint32 requestId);

    static RoomPicturesChecksumRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomPicturesChecksumRequest)

} // namespace client_server_protocol
