#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the basic permissions of public rooms.
class BasicPublicRoomPermissionsRequest : public Request
{
public:
    BasicPublicRoomPermissionsRequest(); // the null request
    explicit BasicPublicRoomPermissionsRequest(quint32 requestId);

    static BasicPublicRoomPermissionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPublicRoomPermissionsRequest)

} // namespace client_server_protocol
