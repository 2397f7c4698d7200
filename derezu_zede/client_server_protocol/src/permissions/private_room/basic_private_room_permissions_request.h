#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the basic permissions of private rooms.
class BasicPrivateRoomPermissionsRequest : public Request
{
public:
    BasicPrivateRoomPermissionsRequest(); // the null request
    explicit BasicPrivateRoomPermissionsRequest(quint32 requestId);

    static BasicPrivateRoomPermissionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPrivateRoomPermissionsRequest)

} // namespace client_server_protocol
