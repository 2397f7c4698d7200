#pragma once

#include "firebase_options.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The Firebase settings of the server's custom Android push options, or three empty strings when those are not
// in use. Carries no error on the wire.
class FirebaseOptionsResponse : public Response
{
public:
    FirebaseOptionsResponse(); // the null response: three empty strings
    FirebaseOptionsResponse(quint32 requestId, const FirebaseOptions &firebaseOptions);

    const FirebaseOptions &firebaseOptions() const { return m_firebaseOptions; }

    static FirebaseOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    FirebaseOptions m_firebaseOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(FirebaseOptionsResponse)

} // namespace client_server_protocol
