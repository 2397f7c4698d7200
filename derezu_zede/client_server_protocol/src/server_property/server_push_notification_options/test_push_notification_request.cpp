#include "test_push_notification_request.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

// The target travels as a plain Int32 and prints by its name. A number without a name is refused rather than
// read as some target: a stray number must not send test notifications to every user's devices.
struct TargetWire : MessageWire<qint32> {
    static qint32 read(ArgReader &reader)
    {
        const qint32 target = MessageWire<qint32>::read(reader);
        if (!reader.hasError() && target != TestPushNotificationRequest::SenderOnly
            && target != TestPushNotificationRequest::AllUsers)
            reader.refuse();
        return target;
    }
    static QString text(qint32 target) { return TestPushNotificationRequest::targetName(target); }
};

} // namespace

QString TestPushNotificationRequest::targetName(qint32 target)
{
    switch (target) {
    case SenderOnly:
        return QStringLiteral("SenderOnly");
    case AllUsers:
        return QStringLiteral("AllUsers");
    default:
        return QStringLiteral("Unknown");
    }
}

// "isNull" is no null flag for the text builder: a null request prints all three pairs.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(TestPushNotificationRequest,
                                 MessageForm{.nullLabel = "isNull", .requestIdLabel = "requestId"})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TestPushNotificationResponse)

} // namespace client_server_protocol
