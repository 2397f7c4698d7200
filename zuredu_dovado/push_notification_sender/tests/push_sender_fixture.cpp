/*
 * Sets up a sender whose requests end at the local mock, and helps tests wait for and find what
 * arrived there. The mock and the trusted CA are made once per suite and shared through static
 * pointers, while the request log is emptied before each test. A test calls createSender() itself,
 * after any choice of delay and tokens, and TearDown() destroys that sender.
 */
#include "push_sender_fixture.h"

#include "server_property_engine.h"

#include "impl/push_access_tokens.h"
#include "impl/push_request_poster.h"

using push_notification_sender_impl::PushRequestPoster;

#include <QTest>

PushMockServer *PushSenderFixture::s_mock = nullptr;
TrustedTestCa *PushSenderFixture::s_trustedCa = nullptr;

namespace {

// Gives back the strings it was built with on every call, so a test picks a wrong or empty token
// simply by passing it to createSender().
class FixedTokens : public push_notification_sender_impl::PushAccessTokens
{
public:
    FixedTokens(const QString &apns, const QString &fcm)
        : m_apns(apns)
        , m_fcm(fcm)
    {
    }
    QString apnsAccessToken() const override { return m_apns; }
    QString fcmAccessToken() const override { return m_fcm; }

private:
    QString m_apns;
    QString m_fcm;
};

} // namespace

void PushSenderFixture::SetUpTestSuite()
{
    // The mock comes first because its constructor makes the CA certificate that the next line
    // trusts.
    s_mock = new PushMockServer();
    s_trustedCa = new TrustedTestCa(s_mock->caCertificatePath());
}

void PushSenderFixture::TearDownTestSuite()
{
    // The connections close before their server goes, while their leftovers can still be deleted.
    PushRequestPoster::instance()->closeIdleConnections();
    // Objects given to deleteLater() go only when their event is delivered. No event loop is
    // running here, so the events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete s_trustedCa;
    s_trustedCa = nullptr;
    delete s_mock;
    s_mock = nullptr;
}

void PushSenderFixture::SetUp()
{
    // A failure here returns from SetUp(), and GoogleTest then skips the test body.
    ASSERT_TRUE(s_mock->isRunning());
    EngineFixture::SetUp();
    // Lets the counts given to waitForRequests() start from zero in each test.
    s_mock->clear();
}

void PushSenderFixture::TearDown()
{
    // The sender goes before the wait, so it can add no request while the count falls, and before
    // the engine it was given is torn down.
    m_sender.reset();
    // No reply may still be on its way when the test program ends.
    EXPECT_TRUE(
        QTest::qWaitFor([] { return PushRequestPoster::instance()->inFlightCount() == 0; }, waitCeilingMs(10000)));
    EngineFixture::TearDown();
}

void PushSenderFixture::createSender(int textMessagePushDelayMs, const QString &apnsToken, const QString &fcmToken)
{
    PushServiceSettings settings;
    settings.m_apnsProductionBaseUrl = s_mock->url(QStringLiteral("/production"));
    settings.m_apnsSandboxBaseUrl = s_mock->url(QStringLiteral("/sandbox"));
    settings.m_apnsTopic = PushMockServer::kTopic;
    settings.m_fcmUrlPrefix = s_mock->url();
    settings.m_fcmDefaultProjectId = QStringLiteral("tesmar-test");
    settings.m_textMessagePushDelayMs = textMessagePushDelayMs;
    m_sender = std::make_unique<push_notification_sender_impl::PushNotificationSenderImpl>(
        m_engine, settings, std::make_unique<FixedTokens>(apnsToken, fcmToken), nullptr);
}

void PushSenderFixture::setPushOptions(bool isAndroidEnabled, bool isIosEnabled)
{
    m_engine->serverPropertyEngine()->setServerPushNotificationOptions(ServerPushNotificationOptions(
        isAndroidEnabled, isIosEnabled, false, false, CustomPushOptionsForAndroid(), CustomPushOptionsForIOS()));
}

PushNotificationRecipient PushSenderFixture::recipient(qint64 userId, const ClientType &clientType,
                                                       const QString &deviceToken, bool hasKey, bool isProduction)
{
    return PushNotificationRecipient(QStringLiteral("server-1"), userId, clientType, deviceToken,
                                     QStringLiteral("voip-") + deviceToken, isProduction,
                                     hasKey ? PushMockServer::deviceKey() : QByteArray());
}

QList<QJsonObject> PushSenderFixture::waitForRequests(qsizetype count)
{
    // A timeout fails the test but does not stop it, so the returned list can be shorter than
    // count. It can also be longer, as the wait asks for at least count.
    EXPECT_TRUE(s_mock->waitForRequests(count)) << "requests: " << s_mock->requests().size();
    return s_mock->requests();
}

QJsonObject PushSenderFixture::requestTo(const QString &device) const
{
    // With several requests for one device the earliest recorded one is returned.
    for (const QJsonObject &request : s_mock->requests()) {
        if (request.value(QStringLiteral("device")).toString() == device)
            return request;
    }
    ADD_FAILURE() << "no request to " << device.toStdString();
    return QJsonObject();
}
