#pragma once

// A push notification sender over a real engine, whose APNs and FCM requests go to the push mock over verified
// TLS (the mock's CA is trusted for the suite) with fixed access tokens. Production APNs requests go to the
// mock's path prefix "/production", sandbox ones to "/sandbox"; the default Firebase project is "tesmar-test".

#include "engine_fixture.h"
#include "push_mock_server.h"
#include "push_notification_recipient.h"
#include "push_service_settings.h"
#include "test_timing.h"
#include "token_mock_server.h"

#include "impl/push_notification_sender_impl.h"

#include <QJsonObject>

#include <memory>

class PushSenderFixture : public EngineFixture
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Makes the sender with the given text-message delay; tokens empty for that service when not given.
    void createSender(int textMessagePushDelayMs = 5000, const QString &apnsToken = PushMockServer::kApnsToken,
                      const QString &fcmToken = PushMockServer::kFcmToken);
    void setPushOptions(bool isAndroidEnabled, bool isIosEnabled);

    // A recipient with the given device token (also its VoIP token, prefixed "voip-"), with the device key or
    // none.
    static PushNotificationRecipient recipient(qint64 userId, const ClientType &clientType,
                                               const QString &deviceToken = QStringLiteral("device-1"),
                                               bool hasKey = true, bool isProduction = true);

    PushMockServer &mock() { return *s_mock; }
    // Waits until count requests have arrived.
    QList<QJsonObject> waitForRequests(qsizetype count);
    // The request received for the device token (requests may arrive in any order); empty when none.
    QJsonObject requestTo(const QString &device) const;

    std::unique_ptr<push_notification_sender_impl::PushNotificationSenderImpl> m_sender;

private:
    static PushMockServer *s_mock;
    static TrustedTestCa *s_trustedCa;
};
