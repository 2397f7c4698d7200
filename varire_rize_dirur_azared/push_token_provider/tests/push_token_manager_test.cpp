#include "push_token_manager.h"

#include "impl/push_tokens_fetcher.h"
#include "token_mock_server.h"

#include "engine_fixture.h"
#include "log_capture.h"
#include "server_property_engine.h"
#include "test_timing.h"

#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

using push_notification_sender_impl::PushTokenManager;
using push_token_provider_impl::PushTokensFetcher;

namespace {

// The mock serves both peers with one answer: the push-token service reads "tokens", the OAuth token endpoint of an
// own Firebase project reads "access_token" and "expires_in".
QByteArray answer(qint64 expiresInSecs, const char *suffix = "1")
{
    const qint64 at = QDateTime::currentSecsSinceEpoch() + expiresInSecs;
    return QStringLiteral(R"({"tokens":{"apns":{"access_token":"apns-%1","expiration_time":%2},
                                        "fcm":{"access_token":"fcm-%1","expiration_time":%2}},
                             "access_token":"own-fcm-%1","expires_in":%3})")
        .arg(QString::fromLatin1(suffix))
        .arg(at)
        .arg(expiresInSecs)
        .toUtf8();
}

class PushTokenManagerTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(m_server.isRunning());
        m_ca.emplace(m_server.caCertificatePath());
    }

    void TearDown() override
    {
        m_manager.reset();
        EngineFixture::TearDown();
    }

    void start() { m_manager = std::make_unique<PushTokenManager>(m_engine, m_server.url(), nullptr); }

    void setOptions(bool android, bool ios, bool customAndroid = false)
    {
        CustomPushOptionsForAndroid custom;
        if (customAndroid) {
            const TestKeyPair keys = makeTestKeyPair(m_server.openssl(), QStringLiteral("account"),
                                                     QStringLiteral("rsa:2048"));
            m_server.setPublicKey(keys.publicPem);
            custom = CustomPushOptionsForAndroid(QStringLiteral("project-7"), QStringLiteral("app"),
                                                 QStringLiteral("api-key"), QStringLiteral("kid-7"),
                                                 QString::fromUtf8(keys.privatePem),
                                                 QStringLiteral("pusher@project-7.iam.example"),
                                                 m_server.url(QStringLiteral("/token")).toString());
        }
        m_engine->serverPropertyEngine()->setServerPushNotificationOptions(ServerPushNotificationOptions(
            android, ios, customAndroid, false, custom, CustomPushOptionsForIOS()));
        finishTurn(); // the manager hears of committed settings
    }

    const PushTokens &tokens() const { return m_manager->pushTokens(); }
    QString apns() const { return tokens().apnsPushToken().accessToken(); }
    QString fcm() const { return tokens().fcmPushToken().accessToken(); }

    // Whether a request to the push-token service is under way.
    bool isFetching() const { return !m_manager->findChildren<PushTokensFetcher *>().isEmpty(); }

    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, waitCeilingMs(30000)); }

    TokenMockServer m_server;
    std::optional<TrustedTestCa> m_ca;
    std::unique_ptr<PushTokenManager> m_manager;
};

} // namespace

// With push notifications enabled (the default), the first check runs at once and the minute checks follow.
TEST_F(PushTokenManagerTest, FetchesAtOnceWhenPushNotificationsAreEnabled)
{
    m_server.setReply(200, answer(3600));
    start();
    EXPECT_TRUE(m_manager->isServiceTimerActive());
    EXPECT_TRUE(tokens().isNull());
    ASSERT_TRUE(waitFor([&] { return !tokens().isNull(); }));
    EXPECT_EQ(apns(), QStringLiteral("apns-1"));
    EXPECT_EQ(fcm(), QStringLiteral("fcm-1"));
    EXPECT_EQ(m_server.requests().size(), 1);
}

// A token is renewed while it has less than ten minutes left, and a renewal fetches both tokens of the service.
TEST_F(PushTokenManagerTest, RenewsTokensThatExpireWithinTenMinutes)
{
    struct Case
    {
        bool android;
        bool ios;
        qint64 expiresIn;
        bool renewed;
    };
    // Lifetimes either side of the ten minutes, apart by more than a fetch ever takes (ten seconds on a quick
    // machine, stretched by the test time factor).
    const qint64 margin = qMin<qint64>(waitCeilingMs(10000) / 1000, 300);
    const Case cases[] = {
        {true, true, 600 + margin, false}, {true, true, 600 - margin, true},   {false, true, 600 - margin, true},
        {true, false, 600 - margin, true}, {true, false, 600 + margin, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "android " << c.android << ", iOS " << c.ios << ", " << c.expiresIn);
        setOptions(c.android, c.ios);
        m_server.setReply(200, answer(c.expiresIn));
        start();
        ASSERT_TRUE(waitFor([&] { return !tokens().isNull() && !isFetching(); }));
        m_server.setReply(200, answer(3600, "2"));
        m_manager->checkTokens();
        EXPECT_EQ(isFetching(), c.renewed);
        if (c.renewed) {
            ASSERT_TRUE(waitFor([&] { return apns() == QStringLiteral("apns-2"); }));
            EXPECT_EQ(fcm(), QStringLiteral("fcm-2"));
        }
    }
}

// Every change of the push settings drops both tokens; disabling both platforms stops the upkeep, enabling one
// fetches anew.
TEST_F(PushTokenManagerTest, SettingsChangesDropTheTokens)
{
    m_server.setReply(200, answer(3600));
    start();
    ASSERT_TRUE(waitFor([&] { return !tokens().isNull(); }));

    setOptions(false, false);
    EXPECT_TRUE(tokens().isNull());
    EXPECT_FALSE(m_manager->isServiceTimerActive());
    m_manager->checkTokens();
    EXPECT_FALSE(isFetching());

    setOptions(false, true);
    EXPECT_TRUE(tokens().isNull());
    EXPECT_TRUE(m_manager->isServiceTimerActive());
    ASSERT_TRUE(waitFor([&] { return !tokens().isNull(); }));
    EXPECT_EQ(m_server.requests().size(), 2);
}

// A failed request leaves the tokens as they are; the next check asks again.
TEST_F(PushTokenManagerTest, NextCheckRetriesAfterAFailure)
{
    m_server.setReply(503, "{}");
    LogCapture log(QtWarningMsg);
    start();
    ASSERT_TRUE(waitFor([&] { return log.count(QtWarningMsg, QStringLiteral("Can't access the pushtoken API")) == 1; }));
    EXPECT_TRUE(tokens().isNull());

    m_server.setReply(200, answer(3600));
    m_manager->checkTokens();
    ASSERT_TRUE(waitFor([&] { return !tokens().isNull(); }));
    EXPECT_EQ(m_server.requests().size(), 2);
}

// With an own Firebase project the FCM token comes from its token endpoint, and a pair from the push-token service
// never replaces it; a failed exchange clears the FCM token until a later check gets one.
TEST_F(PushTokenManagerTest, OwnFirebaseProjectSuppliesTheFcmToken)
{
    setOptions(true, true, true);
    m_server.setReply(200, answer(3600));
    start();
    ASSERT_TRUE(waitFor([&] { return !apns().isEmpty() && !fcm().isEmpty(); }));
    EXPECT_EQ(apns(), QStringLiteral("apns-1"));
    EXPECT_EQ(fcm(), QStringLiteral("own-fcm-1"));
    ASSERT_TRUE(m_server.waitForRequests(2));
    for (const QJsonObject &request : m_server.requests()) {
        if (request.value("method") == QStringLiteral("POST")) {
            EXPECT_TRUE(request.value("jwt").toObject().value("verified").toBool());
        }
    }

    m_manager->onPushTokensFetcherDone(PushTokens(PushToken(QStringLiteral("apns-3"), QDateTime()),
                                                  PushToken(QStringLiteral("fcm-3"), QDateTime())));
    EXPECT_EQ(apns(), QStringLiteral("apns-3"));
    EXPECT_EQ(fcm(), QStringLiteral("own-fcm-1"));

    // Android alone with its own project asks the token endpoint only.
    setOptions(true, false, true);
    m_server.setReply(400, R"({"error":"invalid_grant"})");
    const qsizetype before = m_server.requests().size();
    LogCapture log(QtCriticalMsg);
    m_manager->startFcmPushTokenFetcher();
    ASSERT_TRUE(waitFor([&] { return log.criticalCount() > 0; }));
    EXPECT_TRUE(tokens().fcmPushToken().isNull());
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() > before; }));
    EXPECT_EQ(m_server.requests().last().value("method").toString(), QStringLiteral("POST"));
}
