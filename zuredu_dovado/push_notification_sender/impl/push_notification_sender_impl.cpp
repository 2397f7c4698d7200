/*
 * Turns server events into push payloads and passes them on for delivery. Each send method first
 * checks that pushes are enabled for some platform, then looks up names, builds the payload and
 * hands it over. Text messages go to a queue set up with a delay, while nudges, calls and tests go
 * straight to the push client. The token source, client and queue depend on one another in that
 * order, which fixes how they are built and torn down.
 */
#include "push_notification_sender_impl.h"

#include "push_notification_client.h"
#include "push_payloads.h"
#include "push_text.h"
#include "text_message_push_queue.h"

#include "engine.h"
#include "push_token_manager.h"
#include "server_property_engine.h"
#include "user_engine.h"

#include <QDebug>

namespace push_notification_sender_impl {

namespace {

// Title for messages and nudges whose author has no display name. Calls don't use it: they pass
// the empty name on, and the payload then leaves the name out.
const QString kUnknownUser = QStringLiteral("Unknown User");

// The tokens that the server's token upkeep keeps fresh.
class ManagedPushAccessTokens : public PushAccessTokens
{
public:
    explicit ManagedPushAccessTokens(PushTokenManager *manager)
        : m_manager(manager)
    {
    }

    // Asks the manager anew on each call, so a refreshed token is used by the next push.
    QString apnsAccessToken() const override { return m_manager->pushTokens().apnsPushToken().accessToken(); }
    QString fcmAccessToken() const override { return m_manager->pushTokens().fcmPushToken().accessToken(); }

private:
    // Not owned. The manager is a child of the sender, so it is deleted in the QObject destructor,
    // after the member holding this adapter is gone.
    PushTokenManager *m_manager;
};

} // namespace

PushNotificationSenderImpl::PushNotificationSenderImpl(Engine *engine, const PushServiceSettings &settings,
                                                       std::unique_ptr<PushAccessTokens> accessTokens,
                                                       QObject *parent)
    : PushNotificationSender(parent)
    , m_engine(engine)
    , m_accessTokens(std::move(accessTokens))
{
    // A token manager is created only when the caller supplied no token source. An empty service
    // address selects the constructor without an address.
    if (!m_accessTokens) {
        auto *manager = settings.m_pushTokenServiceAddress.isEmpty()
                            ? new PushTokenManager(engine, this)
                            : new PushTokenManager(engine, settings.m_pushTokenServiceAddress, this);
        m_accessTokens = std::make_unique<ManagedPushAccessTokens>(manager);
    }
    // Must follow the block above, because the client keeps the raw token pointer; the queue in
    // turn needs the client.
    m_pushNotificationClient = new PushNotificationClient(engine, settings, m_accessTokens.get(), this);
    m_textMessagePushQueue =
        new TextMessagePushQueue(engine, m_pushNotificationClient, settings.m_textMessagePushDelayMs, this);
}

// The children that read the tokens go first.
PushNotificationSenderImpl::~PushNotificationSenderImpl()
{
    // The queue holds a pointer to the client, so it goes before it. Left to the QObject
    // destructor, both would outlive m_accessTokens, which is destroyed as a member before that.
    // Deleting a child also detaches it from its parent, so nothing is deleted twice.
    delete m_textMessagePushQueue;
    delete m_pushNotificationClient;
}

// A coarse check that saves the name lookups and payload when all pushes are off. The recipient's
// own platform is checked later, in the push client.
bool PushNotificationSenderImpl::isPushEnabledForAnyPlatform() const
{
    return m_engine->serverPropertyEngine()->serverPushNotificationOptions().isPushNotificationsEnabledForAnyPlatform();
}

QString PushNotificationSenderImpl::displayName(qint64 userId) const
{
    const User user = m_engine->userEngine()->userByUserId(userId);
    return user.isNull() ? QString() : user.displayName();
}

// Returns a reference to a member that the next different message or the queued clearing
// overwrites, so callers must copy the texts at once. A message to 50 members in one turn is
// prepared once; the sequence A, B, A is prepared three times, as only the last message is kept.
const std::pair<QString, QString> &PushNotificationSenderImpl::titleAndBody(const TextMessage &textMessage)
{
    // A null m_preparedTextMessage means that nothing is prepared, so it must not count as a
    // match.
    if (m_preparedTextMessage.isNull() || !(m_preparedTextMessage == textMessage)) {
        const QString author = displayName(textMessage.userId());
        m_preparedTitleAndBody = {author.isEmpty() ? kUnknownUser : author,
                                  textMessagePushBody(textMessage, m_engine)};
        m_preparedTextMessage = textMessage;
        // One clearing per turn is enough: it also covers messages prepared after it was
        // scheduled.
        if (!m_isPreparedClearScheduled) {
            // Names may change later; only the calls of this turn share the prepared texts.
            m_isPreparedClearScheduled = true;
            // The queued call runs once control is back in the event loop. With this as its
            // context, Qt drops it if the sender is destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_preparedTextMessage = TextMessage();
                    m_preparedTitleAndBody = {};
                    m_isPreparedClearScheduled = false;
                },
                Qt::QueuedConnection);
        }
    }
    return m_preparedTitleAndBody;
}

void PushNotificationSenderImpl::sendTextMessagePushNotification(const TextMessage &textMessage,
                                                                 const PushNotificationRecipient &recipient)
{
    if (!isPushEnabledForAnyPlatform())
        return;
    // Binds to the prepared pair without copying; the payload constructor below copies both
    // strings.
    const auto &[title, body] = titleAndBody(textMessage);
    m_textMessagePushQueue->enqueue(TextMessagePushPayload(recipient, recipient.recipientUserId(), title, body,
                                                           textMessage.roomId(), textMessage.textMessageId()),
                                    recipient);
}

void PushNotificationSenderImpl::sendNudgePushNotification(qint64 senderUserId, qint64 roomId,
                                                           const PushNotificationRecipient &recipient)
{
    if (!isPushEnabledForAnyPlatform())
        return;
    QString title = displayName(senderUserId);
    if (title.isEmpty())
        title = kUnknownUser;
    // Built after the fallback, so a sender without a name gives "Unknown User is nudging you".
    const QString body = title + QStringLiteral(" is nudging you");
    m_pushNotificationClient->sendNudgePushNotification(
        NudgePushPayload(recipient, recipient.recipientUserId(), title, body, roomId, senderUserId), recipient);
}

void PushNotificationSenderImpl::sendVoIPPushNotification(qint64 roomId, qint64 callerUserId,
                                                          const PushNotificationRecipient &recipient)
{
    if (!isPushEnabledForAnyPlatform())
        return;
    // A call goes out at once, without the delay of the text message queue.
    m_pushNotificationClient->sendVoIPPushNotification(
        VoIpPushPayload(recipient, recipient.recipientUserId(), displayName(callerUserId), callerUserId, roomId),
        recipient);
}

void PushNotificationSenderImpl::sendTestPushNotification(const PushNotificationRecipient &recipient)
{
    if (!isPushEnabledForAnyPlatform())
        return;
    m_pushNotificationClient->sendTestPushNotification(
        TestPushPayload(recipient, recipient.recipientUserId(), QStringLiteral("Test"),
                        QStringLiteral("Test Push Notification")),
        recipient);
}

} // namespace push_notification_sender_impl
