#pragma once

// The content of one push notification as the mobile application reads it: the kind, the server and user it
// concerns, and the data of the event. Every JSON value is a string (FCM wants strings in its data), numbers in
// decimal.

#include "push_notification_recipient.h"

#include <QJsonObject>
#include <QString>

namespace push_notification_sender_impl {

// The sounds a phone is asked to play, the same on both push services.
inline const QString kDefaultPushSound = QStringLiteral("default");
inline const QString kNudgePushSound = QStringLiteral("nudge.wav");

class PushPayload
{
public:
    enum Type : qint8 { TestKind = 1, TextMessageKind = 2, NudgeKind = 3, VoIpKind = 4 };

    virtual ~PushPayload() = default;

    qint8 type() const { return m_type; }
    const QString &serverId() const { return m_serverId; }
    qint64 recipientUserId() const { return m_recipientUserId; }

    // Message texts appear by length only.
    virtual QString toString() const;
    virtual QJsonObject toJson() const;

protected:
    PushPayload(Type type, const PushNotificationRecipient &recipient, qint64 recipientUserId);
    PushPayload(const PushPayload &) = default;
    PushPayload(PushPayload &&) = default;
    PushPayload &operator=(const PushPayload &) = default;
    PushPayload &operator=(PushPayload &&) = default;

private:
    qint8 m_type;
    QString m_serverId;
    qint64 m_recipientUserId;
};

class TestPushPayload : public PushPayload
{
public:
    TestPushPayload(const PushNotificationRecipient &recipient, qint64 recipientUserId, const QString &title,
                    const QString &body);

    // What the push service shows: never the content.
    static const QString &genericAlertText();

    const QString &title() const { return m_title; }
    const QString &body() const { return m_body; }

    QString toString() const override;
    QJsonObject toJson() const override;

private:
    QString m_title;
    QString m_body;
};

class TextMessagePushPayload : public PushPayload
{
public:
    TextMessagePushPayload(const PushNotificationRecipient &recipient, qint64 recipientUserId, const QString &title,
                           const QString &body, qint64 roomId, qint64 textMessageId);
    TextMessagePushPayload(const TextMessagePushPayload &) = default;
    TextMessagePushPayload(TextMessagePushPayload &&) = default;
    TextMessagePushPayload &operator=(const TextMessagePushPayload &) = default;
    TextMessagePushPayload &operator=(TextMessagePushPayload &&) = default;

    static const QString &genericAlertText();

    const QString &title() const { return m_title; }
    const QString &body() const { return m_body; }
    qint64 roomId() const { return m_roomId; }
    qint64 textMessageId() const { return m_textMessageId; }

    QString toString() const override;
    QJsonObject toJson() const override;

private:
    QString m_title;
    QString m_body;
    qint64 m_roomId;
    qint64 m_textMessageId;
};

class NudgePushPayload : public PushPayload
{
public:
    NudgePushPayload(const PushNotificationRecipient &recipient, qint64 recipientUserId, const QString &title,
                     const QString &body, qint64 roomId, qint64 senderUserId);

    static const QString &genericAlertText();

    const QString &title() const { return m_title; }
    const QString &body() const { return m_body; }
    qint64 roomId() const { return m_roomId; }
    qint64 senderUserId() const { return m_senderUserId; }

    QString toString() const override;
    QJsonObject toJson() const override;

private:
    QString m_title;
    QString m_body;
    qint64 m_roomId;
    qint64 m_senderUserId;
};

class VoIpPushPayload : public PushPayload
{
public:
    VoIpPushPayload(const PushNotificationRecipient &recipient, qint64 recipientUserId,
                    const QString &callerUserName, qint64 callerUserId, qint64 roomId);

    const QString &callerUserName() const { return m_callerUserName; }
    qint64 callerUserId() const { return m_callerUserId; }
    qint64 roomId() const { return m_roomId; }

    QString toString() const override;
    // The "callkit." keys the call screens of the phones read; the caller's name only when known.
    QJsonObject toJson() const override;

private:
    QString m_callerUserName;
    qint64 m_callerUserId;
    qint64 m_roomId;
};

} // namespace push_notification_sender_impl
