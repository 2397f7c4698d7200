/*
 * Hides the implementation class behind the two factories; the shorter one passes default settings
 * on to the other, so senders are constructed in one place.
 */
#include "push_notification_sender.h"

#include "impl/push_notification_sender_impl.h"

PushNotificationSender *PushNotificationSender::create(Engine *engine, QObject *parent)
{
    return create(engine, PushServiceSettings(), parent);
}

PushNotificationSender *PushNotificationSender::create(Engine *engine, const PushServiceSettings &settings,
                                                       QObject *parent)
{
    return new push_notification_sender_impl::PushNotificationSenderImpl(engine, settings, nullptr, parent);
}
