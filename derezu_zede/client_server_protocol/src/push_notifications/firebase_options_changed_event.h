#pragma once

#include "firebase_options.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells Android clients the new Firebase settings after a change of the server's push notification options.
class FirebaseOptionsChangedEvent : public NetworkMessage
{
public:
    FirebaseOptionsChangedEvent(); // the null event: three empty strings
    explicit FirebaseOptionsChangedEvent(const FirebaseOptions &firebaseOptions);

    const FirebaseOptions &firebaseOptions() const { return m_firebaseOptions; }

    static FirebaseOptionsChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    FirebaseOptions m_firebaseOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(FirebaseOptionsChangedEvent)

} // namespace client_server_protocol
