#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the two checksums over the stored pictures, so that a client fetches pictures only when one changed.
class UserPicturesChecksumRequest : public Request
{
public:
    UserPicturesChecksumRequest(); // the null request
    explicit UserPicturesChecksumRequest(quint32 requestId);

    static UserPicturesChecksumRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(UserPicturesChecksumRequest)

} // namespace client_server_protocol
