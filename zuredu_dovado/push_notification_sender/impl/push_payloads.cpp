/*
 * Holds the data of each push kind and renders it in two forms: toJson for the phone and toString
 * for diagnostics. The base class contributes the kind, server and recipient, and each derived
 * class extends the base result with its own fields. The constructors fix the kind, so it can't
 * disagree with the class. The generic alert texts are separate from the content, for use where
 * the content must not be shown.
 */
#include "push_payloads.h"

#include "to_string_builder.h"

namespace push_notification_sender_impl {

namespace {

// Takes the one-byte kind, text sizes and 64-bit ids alike, as all of them widen to qint64 without
// loss.
QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace

// The server id is copied out of the recipient, so the payload keeps no reference to it. The user
// id is a separate argument, which is not compared with the recipient's own.
PushPayload::PushPayload(Type type, const PushNotificationRecipient &recipient, qint64 recipientUserId)
    : m_type(type)
    , m_serverId(recipient.serverId())
    , m_recipientUserId(recipientUserId)
{
}

QString PushPayload::toString() const
{
    ToStringBuilder builder(QStringLiteral("PushPayload"));
    builder.add(QStringLiteral("m_type"), number(m_type));
    builder.add(QStringLiteral("m_serverId"), m_serverId);
    builder.add(QStringLiteral("m_recipientUserId"), number(m_recipientUserId));
    return builder.toString();
}

// The kind is written as its number, so a text message has type "2". The FCM client adds
// "channel_id" to a copy of this object, so a payload field of that name would be overwritten.
QJsonObject PushPayload::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("type"), number(m_type));
    json.insert(QStringLiteral("serverId"), m_serverId);
    json.insert(QStringLiteral("recipientUserId"), number(m_recipientUserId));
    return json;
}

TestPushPayload::TestPushPayload(const PushNotificationRecipient &recipient, qint64 recipientUserId,
                                 const QString &title, const QString &body)
    : PushPayload(TestKind, recipient, recipientUserId)
    , m_title(title)
    , m_body(body)
{
}

// The local static is built on the first call, and the reference stays valid until the program
// ends.
const QString &TestPushPayload::genericAlertText()
{
    static const QString text = QStringLiteral("Test Push Notification");
    return text;
}

QString TestPushPayload::toString() const
{
    // The base text is handed to the builder, so the common fields appear here without being
    // listed again.
    ToStringBuilder builder(QStringLiteral("TestPushPayload"), PushPayload::toString());
    builder.add(QStringLiteral("m_title"), m_title);
    // "Test Push Notification" shows up as 22, its length in UTF-16 units.
    builder.add(QStringLiteral("m_body.size()"), number(m_body.size()));
    return builder.toString();
}

QJsonObject TestPushPayload::toJson() const
{
    // The class name is needed: a plain toJson() would call this override again without end.
    QJsonObject json = PushPayload::toJson();
    json.insert(QStringLiteral("title"), m_title);
    json.insert(QStringLiteral("body"), m_body);
    return json;
}

// The title and body are copied, so the payload can wait in the push queue after the caller's
// texts have been cleared.
TextMessagePushPayload::TextMessagePushPayload(const PushNotificationRecipient &recipient, qint64 recipientUserId,
                                               const QString &title, const QString &body, qint64 roomId,
                                               qint64 textMessageId)
    : PushPayload(TextMessageKind, recipient, recipientUserId)
    , m_title(title)
    , m_body(body)
    , m_roomId(roomId)
    , m_textMessageId(textMessageId)
{
}

// Fixed and free of the author's name, since the push service can read it.
const QString &TextMessagePushPayload::genericAlertText()
{
    static const QString text = QStringLiteral("You have a new message");
    return text;
}

QString TextMessagePushPayload::toString() const
{
    ToStringBuilder builder(QStringLiteral("TextMessagePushPayload"), PushPayload::toString());
    builder.add(QStringLiteral("m_title"), m_title);
    // The body is reduced to its length, but the title is written in full.
    builder.add(QStringLiteral("m_body.size()"), number(m_body.size()));
    builder.add(QStringLiteral("m_roomId"), number(m_roomId));
    builder.add(QStringLiteral("m_textMessageId"), number(m_textMessageId));
    return builder.toString();
}

// Message 42 in room 7 adds "roomId":"7" and "textMessageId":"42" to the common fields, which lets
// the phone tell which message the push belongs to.
QJsonObject TextMessagePushPayload::toJson() const
{
    QJsonObject json = PushPayload::toJson();
    json.insert(QStringLiteral("title"), m_title);
    json.insert(QStringLiteral("body"), m_body);
    json.insert(QStringLiteral("roomId"), number(m_roomId));
    json.insert(QStringLiteral("textMessageId"), number(m_textMessageId));
    return json;
}

NudgePushPayload::NudgePushPayload(const PushNotificationRecipient &recipient, qint64 recipientUserId,
                                   const QString &title, const QString &body, qint64 roomId, qint64 senderUserId)
    : PushPayload(NudgeKind, recipient, recipientUserId)
    , m_title(title)
    , m_body(body)
    , m_roomId(roomId)
    , m_senderUserId(senderUserId)
{
}

// Says "Someone" because the sender's name is part of the content; the named text is in m_body.
const QString &NudgePushPayload::genericAlertText()
{
    static const QString text = QStringLiteral("Someone is nudging you");
    return text;
}

QString NudgePushPayload::toString() const
{
    ToStringBuilder builder(QStringLiteral("NudgePushPayload"), PushPayload::toString());
    builder.add(QStringLiteral("m_title"), m_title);
    builder.add(QStringLiteral("m_body.size()"), number(m_body.size()));
    builder.add(QStringLiteral("m_roomId"), number(m_roomId));
    builder.add(QStringLiteral("m_senderUserId"), number(m_senderUserId));
    return builder.toString();
}

// Has the same title, body and room fields as a text message, but names the sender where that
// names the message.
QJsonObject NudgePushPayload::toJson() const
{
    QJsonObject json = PushPayload::toJson();
    json.insert(QStringLiteral("title"), m_title);
    json.insert(QStringLiteral("body"), m_body);
    json.insert(QStringLiteral("roomId"), number(m_roomId));
    json.insert(QStringLiteral("senderUserId"), number(m_senderUserId));
    return json;
}

// callerUserName may be empty when the caller's name is unknown; toJson then omits it.
VoIpPushPayload::VoIpPushPayload(const PushNotificationRecipient &recipient, qint64 recipientUserId,
                                 const QString &callerUserName, qint64 callerUserId, qint64 roomId)
    : PushPayload(VoIpKind, recipient, recipientUserId)
    , m_callerUserName(callerUserName)
    , m_callerUserId(callerUserId)
    , m_roomId(roomId)
{
}

QString VoIpPushPayload::toString() const
{
    ToStringBuilder builder(QStringLiteral("VoIpPushPayload"), PushPayload::toString());
    builder.add(QStringLiteral("m_callerUserName"), m_callerUserName);
    builder.add(QStringLiteral("m_callerUserId"), number(m_callerUserId));
    builder.add(QStringLiteral("m_roomId"), number(m_roomId));
    return builder.toString();
}

// The server and recipient appear twice: under the common names from the base class and again
// under the "callkit." names. This is the form a call push takes in FCM data when the device has
// no key; the encrypted form is assembled by the FCM client from the getters.
QJsonObject VoIpPushPayload::toJson() const
{
    QJsonObject json = PushPayload::toJson();
    json.insert(QStringLiteral("callkit.messageType"), QStringLiteral("incoming-call"));
    json.insert(QStringLiteral("callkit.serverId"), serverId());
    json.insert(QStringLiteral("callkit.callerUserId"), number(m_callerUserId));
    json.insert(QStringLiteral("callkit.calleeUserId"), number(recipientUserId()));
    json.insert(QStringLiteral("callkit.roomId"), number(m_roomId));
    // An unknown caller leaves the key out altogether, so a reader has to test for its presence
    // and not for an empty string.
    if (!m_callerUserName.isEmpty())
        json.insert(QStringLiteral("callkit.callerUserName"), m_callerUserName);
    return json;
}

} // namespace push_notification_sender_impl
