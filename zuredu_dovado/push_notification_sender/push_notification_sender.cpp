#include "push_notification_sender.h"

#include "impl/push_notification_sender_impl.h"

PushNotificationSender *PushNotificationSender::create(Engine *engine, QObject *parent)
{
    return new push_notification_sender_impl::PushNotificationSenderImpl(engine, parent);
}
