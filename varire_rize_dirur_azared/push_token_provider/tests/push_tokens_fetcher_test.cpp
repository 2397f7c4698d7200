#include "impl/push_token_server_reply.h"
#include "impl/push_tokens_fetcher.h"
#include "test_timing.h"
#include "token_mock_server.h"

#include "log_capture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace push_token_provider_impl;

namespace {

const QString kPath = QStringLiteral("/pushtoken/api/v1/push_tokens");

// The ceiling of every wait for something that normally takes milliseconds.
int waitMsec()
{
    return waitCeilingMs(30000);
}

PushToken token(const char *text, qint64 expiresAt)
{
    return PushToken(QString::fromLatin1(text), QDateTime::fromSecsSinceEpoch(expiresAt, Qt::UTC));
}

} // namespace

TEST(PushTokenJsonUtilTest, DecodesTheServiceAnswer)
{
    struct Case
    {
        const char *name;
        const char *body;
        PushTokens tokens;
        int errorCode;
        const char *critical;
    };
    const Case cases[] = {
        {"both tokens",
         R"({"tokens":{"apns":{"access_token":"a1","expiration_time":1800000000},
                       "fcm":{"access_token":"f1","expiration_time":1800000100}}})",
         PushTokens(token("a1", 1800000000), token("f1", 1800000100)), 0, nullptr},
        {"APNs only", R"({"tokens":{"apns":{"access_token":"a1","expiration_time":1800000000},"fcm":{}}})",
         PushTokens(token("a1", 1800000000), PushToken()), 0, nullptr},
        {"no tokens object", R"({"server_error":{"code":0}})", PushTokens(), 0, nullptr},
        {"empty tokens object", R"({"tokens":{}})", PushTokens(), 0, nullptr},
        {"service error", R"({"server_error":{"code":3,"details":"quota"}})", PushTokens(), 3, nullptr},
        {"unknown error code", R"({"server_error":{"code":42}})", PushTokens(), 100, "Unhandled case: 42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(QtCriticalMsg);
        PushTokenServerReply reply;
        ASSERT_TRUE(PushTokenJsonUtil::fromJson(c.body, &reply));
        EXPECT_EQ(reply.m_pushTokens, c.tokens);
        EXPECT_EQ(reply.m_serverError.code(), c.errorCode);
        EXPECT_EQ(log.singleCritical(), c.critical ? QString::fromLatin1(c.critical) : QString());
    }

    LogCapture log(QtCriticalMsg);
    PushTokenServerReply reply;
    reply.m_pushTokens = PushTokens(token("kept", 1), PushToken());
    EXPECT_FALSE(PushTokenJsonUtil::fromJson("<html>", &reply));
    EXPECT_EQ(reply.m_pushTokens.apnsPushToken().accessToken(), QStringLiteral("kept"));
    EXPECT_TRUE(log.single().startsWith(QStringLiteral("Invalid json"))) << log.text().toStdString();
}

TEST(PushTokenTest, DebugTextsShowTokenLengthsOnly)
{
    const PushTokens tokens(token("secret-apns", 0), PushToken());
    const QString text = tokens.toString();
    EXPECT_FALSE(text.contains(QStringLiteral("secret")));
    EXPECT_TRUE(text.contains(QStringLiteral("m_accessToken.size()=11"))) << text.toStdString();
    EXPECT_FALSE(tokens.isNull());
    EXPECT_TRUE(PushTokens().isNull());
}

class PushTokensFetcherTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_server.isRunning()); }

    // Starts a fetcher for the mock; the spy records its done signal.
    QPointer<PushTokensFetcher> fetch(qint64 timeoutMs = waitCeilingMs(PushTokensFetcher::kDefaultTimeoutMs))
    {
        auto *fetcher = new PushTokensFetcher(m_server.url(), nullptr, timeoutMs);
        m_done = std::make_unique<QSignalSpy>(fetcher, &PushTokensFetcher::done);
        fetcher->fetch();
        return fetcher;
    }

    TokenMockServer m_server;
    std::unique_ptr<QSignalSpy> m_done;
};

TEST_F(PushTokensFetcherTest, AsksForTheTokensOfThisVersionAndDeliversThem)
{
    const TrustedTestCa ca(m_server.caCertificatePath());
    m_server.setReply(200, R"({"tokens":{"apns":{"access_token":"a1","expiration_time":1800000000},
                                         "fcm":{"access_token":"f1","expiration_time":1800000100}}})");
    const QPointer<PushTokensFetcher> fetcher = fetch();
    ASSERT_TRUE(m_done->wait(waitMsec()));
    EXPECT_EQ(m_done->at(0).at(0).value<PushTokens>(),
              PushTokens(token("a1", 1800000000), token("f1", 1800000100)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fetcher.isNull(); }, waitMsec()));

    const QList<QJsonObject> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).value("method").toString(), QStringLiteral("GET"));
    EXPECT_EQ(requests.at(0).value("path").toString(), kPath);
    EXPECT_EQ(requests.at(0).value("query").toObject(),
              (QJsonObject{{"tesmar-version", QStringLiteral(TESMAR_VERSION_FOR_TESTS)}}));
}

// An answer that is not JSON still ends in done, with two null tokens that replace the current ones.
TEST_F(PushTokensFetcherTest, AnswerThatIsNotJsonDeliversNullTokens)
{
    const TrustedTestCa ca(m_server.caCertificatePath());
    m_server.setReply(200, "not json");
    LogCapture log(QtCriticalMsg);
    fetch();
    ASSERT_TRUE(m_done->wait(waitMsec()));
    EXPECT_TRUE(m_done->at(0).at(0).value<PushTokens>().isNull());
    EXPECT_TRUE(log.single().startsWith(QStringLiteral("Invalid json")));
}

// A failed request logs where it went without its query and delivers nothing; so does a server whose certificate
// the server does not trust: the service's answer is verified like every other.
TEST_F(PushTokensFetcherTest, FailedRequestsLogTheAddressWithoutQuery)
{
    const QString warning = QStringLiteral("Can't access the pushtoken API at: \"") + m_server.url(kPath).toString() +
                            QStringLiteral("\". Likely you need to open this address in the firewall. Push "
                                           "notifications for mobile clients will not work until this issue is "
                                           "resolved.");
    m_server.setReply(200, R"({"tokens":{"apns":{"access_token":"a1","expiration_time":1800000000}}})");
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "HTTP error" : "untrusted certificate");
        std::optional<TrustedTestCa> ca;
        if (trusted) {
            ca.emplace(m_server.caCertificatePath());
            m_server.setReply(500, "{}");
        }
        LogCapture log(QtWarningMsg);
        // A short time budget, so that the fetcher soon goes; stretched, so that the failure comes within it.
        const QPointer<PushTokensFetcher> fetcher = fetch(waitCeilingMs(1000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !log.isEmpty(); }, waitMsec()));
        EXPECT_EQ(log.single(), warning);
        EXPECT_FALSE(log.text().contains(QStringLiteral("tesmar-version")));
        // The fetcher goes with its time budget, without done.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fetcher.isNull(); }, waitMsec()));
        EXPECT_EQ(m_done->size(), 0);
    }
    // Only the trusted attempt reached the service.
    EXPECT_EQ(m_server.requests().size(), 1);
}

TEST_F(PushTokensFetcherTest, SlowAnswerIsDroppedSilently)
{
    const TrustedTestCa ca(m_server.caCertificatePath());
    // The answer's delay is stretched like the waits, so that it stays well behind the time budget.
    const int delayMs = waitCeilingMs(700);
    m_server.setReply(200, R"({"tokens":{"apns":{"access_token":"a1","expiration_time":1800000000}}})", delayMs);
    LogCapture log;
    const QPointer<PushTokensFetcher> fetcher = fetch(200);
    const std::unique_ptr<QSignalSpy> dropped = std::move(m_done);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fetcher.isNull(); }, waitMsec()));
    // The late answer is written (or finds its client gone); then an answer of another fetch, written after it, is
    // taken: whatever the late one could have caused here has come by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.answeredCount() == 1; }, waitMsec()));
    m_server.setReply(200, R"({"tokens":{"apns":{"access_token":"a2","expiration_time":1800000000}}})");
    fetch();
    ASSERT_TRUE(m_done->wait(waitMsec()));
    EXPECT_EQ(dropped->size(), 0);
    EXPECT_EQ(log.count(QtWarningMsg) + log.criticalCount(), 0) << log.text().toStdString();
}
