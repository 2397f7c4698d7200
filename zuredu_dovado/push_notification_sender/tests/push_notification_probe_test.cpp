// The push side as tools read it from outside: the body of a new message's push by the recipient's platform, and
// the pushes a sender holds.

#include "push_sender_fixture.h"

#include "push_notification_probe.h"

#include <gtest/gtest.h>

namespace {

class PushNotificationProbeTest : public PushSenderFixture
{ };

TEST_F(PushNotificationProbeTest, TheTextMessageBodyIsThePlatformsAndNoneForOtherClients)
{
    const struct {
        ClientType type;
        const char *key; // the body's top-level key; none: no body
    } cases[] = {{ClientType::Android, "message"},
                 {ClientType::iOS, "aps"},
                 {ClientType::Windows, nullptr},
                 {ClientType::Web, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.name().toStdString());
        for (const bool hasKey : {true, false}) {
            const QJsonObject body = push_notification_probe::textMessagePushRequestBody(
                recipient(5, c.type, QStringLiteral("device-5"), hasKey), QStringLiteral("Ann"),
                QStringLiteral("hello"), 3, 44);
            if (!c.key) {
                EXPECT_TRUE(body.isEmpty());
                continue;
            }
            EXPECT_TRUE(body.contains(QLatin1String(c.key)));
            // The message itself travels only encrypted, under the device's key.
            const bool carriesMessage =
                body.contains(QLatin1String("tesmar.message")) || body.value("message").toObject().contains("data");
            EXPECT_EQ(carriesMessage, hasKey);
        }
    }
}

TEST_F(PushNotificationProbeTest, ASenderWithoutTokensHoldsWhatItQueues)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    PushServiceSettings settings;
    settings.m_textMessagePushDelayMs = 3600000;
    const std::unique_ptr<PushNotificationSender> sender(
        push_notification_probe::createSenderWithoutTokens(m_engine, settings, nullptr));
    for (const ClientType type :
         {ClientType(ClientType::Android), ClientType(ClientType::iOS), ClientType(ClientType::Windows)}) {
        sender->sendTextMessagePushNotification(TextMessage(7, ann, 1, 0, TextMessageType::Regular,
                                                            TextMarkupType::TextPlain, "hi", TextMessageProperties(), 1,
                                                            1),
                                                recipient(2, type));
    }
    // The platform is decided when a push becomes due: every one waits until then.
    EXPECT_EQ(push_notification_probe::pendingTextMessagePushCount(sender.get()), 3);
}

} // namespace
