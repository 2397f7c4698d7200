#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the server's directory server options; the answer never holds the administrator password.
class DirectoryServerOptionsRequest : public Request
{
public:
    DirectoryServerOptionsRequest(); // the null request
    explicit DirectoryServerOptionsRequest(quint32 requestId);

    static DirectoryServerOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(DirectoryServerOptionsRequest)

} // namespace client_server_protocol
