#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the Firebase settings an Android client registers with for push notifications.
class FirebaseOptionsRequest : public Request
{
public:
    FirebaseOptionsRequest(); // the null request
    explicit FirebaseOptionsRequest(quint32 requestId);

    static FirebaseOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(FirebaseOptionsRequest)

} // namespace client_server_protocol
