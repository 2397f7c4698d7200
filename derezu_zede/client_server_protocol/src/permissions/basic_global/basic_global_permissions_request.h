#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the server-wide basic global permissions.
class BasicGlobalPermissionsRequest : public Request
{
public:
    BasicGlobalPermissionsRequest(); // the null request
    explicit BasicGlobalPermissionsRequest(quint32 requestId);

    static BasicGlobalPermissionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicGlobalPermissionsRequest)

} // namespace client_server_protocol
