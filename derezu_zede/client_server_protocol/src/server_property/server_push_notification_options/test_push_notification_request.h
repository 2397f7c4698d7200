#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Asks the server for one test push notification per user session: the requesting user's sessions for
// SenderOnly, every user session of the server for any other target.
class TestPushNotificationRequest : public Request
{
public:
    // A plain number on the wire; a number without a name is refused on reading.
    enum Target : qint32 { SenderOnly = 0, AllUsers = 1 };

    // "SenderOnly", "AllUsers" or "Unknown".
    static QString targetName(qint32 target);

#define TestPushNotificationRequest_FIELDS(F)                                                                          \
    F(qint32, target, {SenderOnly}, Labelled(Value, "target"), Required, TargetWire)
    TESMAR_REQUEST_FIELDS(TestPushNotificationRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(TestPushNotificationRequest)

// Confirms that the test notifications were handed to the push sender; says nothing of their delivery.
class TestPushNotificationResponse : public Response
{
#define TestPushNotificationResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(TestPushNotificationResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TestPushNotificationResponse)

} // namespace client_server_protocol
