#include "push_notification_sender_impl.h"

#include "engine.h"
#include "server_property_engine.h"

#include <QDebug>

namespace push_notification_sender_impl {

PushNotificationSenderImpl::PushNotificationSenderImpl(Engine *engine, QObject *parent)
    : PushNotificationSender(parent)
    , m_engine(engine)
{
}

bool PushNotificationSenderImpl::isPushEnabledForAnyPlatform() const
{
    return m_engine->serverPropertyEngine()->serverPushNotificationOptions().isPushNotificationsEnabledForAnyPlatform();
}

void PushNotificationSenderImpl::sendTextMessagePushNotification(const TextMessage &textMessage,
                                                                 const PushNotificationRecipient &recipient)
{
    if (!isPushEnabledForAnyPlatform())
        return;
    qDebug() << "Text message push for" << recipient.toString() << "message" << textMessage.textMessageId();
}

void PushNotificationSenderImpl::sendNudgePushNotification(qint64 senderUserId, qint64 roomId,
                                                           const PushNotificationRecipient &recipient)
{
    if (!isPushEnabledForAnyPlatform())
        return;
    qDebug() << "Nudge push for" << recipient.toString() << "from" << senderUserId << "room" << roomId;
}

void PushNotificationSenderImpl::sendVoIPPushNotification(qint64 roomId, qint64 callerUserId,
                                                          const PushNotificationRecipient &recipient)
{
    if (!isPushEnabledForAnyPlatform())
        return;
    qDebug() << "VoIP push for" << recipient.toString() << "from" << callerUserId << "room" << roomId;
}

void PushNotificationSenderImpl::sendTestPushNotification(const PushNotificationRecipient &recipient)
{
    if (!isPushEnabledForAnyPlatform())
        return;
    qDebug() << "Test push for" << recipient.toString();
}

} // namespace push_notification_sender_impl
