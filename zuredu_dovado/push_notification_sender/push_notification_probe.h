#pragma once

// What a tool may build and read of the push side from outside (the push benchmarks): the request body a new
// message's push sends, and a sender that can never send, with the number of new-message pushes it holds.

#include "push_notification_recipient.h"
#include "push_service_settings.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

class Engine;
class PushNotificationSender;
class QObject;

namespace push_notification_probe {

// The body that a new message's push sends to the recipient's service, its payload encrypted under the device's
// key where the device set one: FCM's for an Android phone, APNs' for an iPhone, an empty object for any other
// client. title and body: what the push shows of the message.
QJsonObject textMessagePushRequestBody(const PushNotificationRecipient &recipient, const QString &title,
                                       const QString &body, qint64 roomId, qint64 textMessageId);

// A sender as PushNotificationSender::create makes one, but without access tokens, which it never fetches either:
// its pushes are prepared and queued as ever, and none can leave. Owned by parent.
PushNotificationSender *createSenderWithoutTokens(Engine *engine, const PushServiceSettings &settings, QObject *parent);

// The new-message pushes the sender holds: queued, and not yet due or sent.
qsizetype pendingTextMessagePushCount(const PushNotificationSender *sender);

} // namespace push_notification_probe
