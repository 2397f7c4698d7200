#include "impl/fcm_push_token_fetcher.h"
#include "test_timing.h"
#include "token_mock_server.h"

#include "log_capture.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace push_token_provider_impl;

namespace {

const QString kTokenPath = QStringLiteral("/token");

class FcmPushTokenFetcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isRunning());
        m_keys = makeTestKeyPair(m_server.openssl(), QStringLiteral("account"), QStringLiteral("rsa:2048"));
        m_server.setPublicKey(m_keys.publicPem);
    }

    // The settings as an operator pastes them from the service account's JSON file: line breaks of the key as "\n".
    FcmPushTokenFetcherSettings settings() const
    {
        FcmPushTokenFetcherSettings settings;
        settings.m_isNull = false;
        settings.m_projectId = QStringLiteral("project-7");
        settings.m_privateKeyId = QStringLiteral("kid-7");
        settings.m_privateKey = QString::fromUtf8(m_keys.privatePem).replace(QLatin1String("\n"), QLatin1String("\\n"));
        settings.m_clientEmail = QStringLiteral("pusher@project-7.iam.example");
        settings.m_tokenUri = m_server.url(kTokenPath);
        return settings;
    }

    // Runs one exchange to its done signal: the token and the error text. The fetcher's time budget is given for a
    // quick machine and stretched by the test time factor.
    std::pair<PushToken, QString> exchange(const FcmPushTokenFetcherSettings &settings, int timeoutMs = 10000)
    {
        auto *fetcher = new FcmPushTokenFetcher(settings, nullptr, waitCeilingMs(timeoutMs));
        QSignalSpy done(fetcher, &FcmPushTokenFetcher::done);
        fetcher->fetch();
        EXPECT_TRUE(done.wait(waitCeilingMs(timeoutMs + 20000)));
        if (done.isEmpty())
            return {};
        EXPECT_EQ(done.size(), 1);
        return {done.at(0).at(0).value<PushToken>(), done.at(0).at(1).toString()};
    }

    TokenMockServer m_server;
    TestKeyPair m_keys;
};

} // namespace

// The endpoint gets a form with the grant type and an RS256 assertion of the service account that its public key
// verifies, asking for the messaging scope for one hour; the token it answers expires expires_in seconds later.
TEST_F(FcmPushTokenFetcherTest, ExchangesASignedAssertionForAnAccessToken)
{
    const TrustedTestCa ca(m_server.caCertificatePath());
    m_server.setReply(200, R"({"access_token":"ya29.token","expires_in":3599,"token_type":"Bearer"})");
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto [token, error] = exchange(settings());
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(token.accessToken(), QStringLiteral("ya29.token"));
    EXPECT_GE(token.expiresAt().toSecsSinceEpoch(), before + 3599);
    EXPECT_LE(token.expiresAt().toSecsSinceEpoch(), after + 3599);

    const QList<QJsonObject> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject &request = requests.at(0);
    EXPECT_EQ(request.value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(request.value("path").toString(), kTokenPath);
    EXPECT_EQ(request.value("content_type").toString(), QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(request.value("form").toObject().value("grant_type").toString(),
              QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer"));
    const QJsonObject jwt = request.value("jwt").toObject();
    ASSERT_TRUE(jwt.value("verified").toBool()) << jwt.value("error").toString().toStdString();
    EXPECT_EQ(jwt.value("header").toObject(), (QJsonObject{{"alg", "RS256"}, {"kid", "kid-7"}, {"typ", "JWT"}}));
    const QJsonObject claims = jwt.value("claims").toObject();
    EXPECT_EQ(claims.keys(), (QStringList{"aud", "exp", "iat", "iss", "scope"}));
    EXPECT_EQ(claims.value("iss").toString(), QStringLiteral("pusher@project-7.iam.example"));
    EXPECT_EQ(claims.value("aud").toString(), m_server.url(kTokenPath).toString());
    EXPECT_EQ(claims.value("scope").toString(), QStringLiteral("https://www.googleapis.com/auth/firebase.messaging"));
    EXPECT_EQ(claims.value("exp").toInteger() - claims.value("iat").toInteger(), 3600);
    EXPECT_GE(claims.value("iat").toInteger(), before);
}

// A key with real line breaks signs as well as one with escaped ones.
TEST_F(FcmPushTokenFetcherTest, KeyWithRealLineBreaksSignsToo)
{
    FcmPushTokenFetcherSettings plain = settings();
    plain.m_privateKey = QString::fromUtf8(m_keys.privatePem);
    const QString assertion = FcmPushTokenFetcher(plain, nullptr).createJwt();
    QString error;
    EXPECT_FALSE(verifyJwt(assertion, m_keys.publicPem, m_server.openssl(), &error).isEmpty()) << error.toStdString();
}

// Every failure ends in done with a null token and its reason, logged as critical.
TEST_F(FcmPushTokenFetcherTest, FailuresDeliverANullTokenWithTheReason)
{
    struct Case
    {
        const char *name;
        int status;
        const char *body;
        int delayMs; // stretched, like the time budget, by the test time factor
        int timeoutMs;
        bool trusted;
        const char *errorPart;
    };
    const Case cases[] = {
        {"timeout", 200, R"({"access_token":"t","expires_in":60})", 1500, 200, true, "Timeout"},
        {"HTTP error", 503, "{}", 0, 10000, true, "Service Unavailable"},
        {"untrusted certificate", 200, R"({"access_token":"t","expires_in":60})", 0, 10000, false, "certificate"},
        {"no lifetime", 200, R"({"access_token":"t"})", 0, 10000, true, "\"expires_in\" is required"},
        {"blank token", 200, R"({"access_token":" ","expires_in":60})", 0, 10000, true,
         "\"access_token\" cannot be blank"},
        {"lifetime not a number", 200, R"({"access_token":"t","expires_in":"soon"})", 0, 10000, true,
         "Cannot parse qint64"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TrustedTestCa> ca;
        if (c.trusted)
            ca.emplace(m_server.caCertificatePath());
        m_server.setReply(c.status, c.body, waitCeilingMs(c.delayMs));
        LogCapture log(QtCriticalMsg);
        const auto [token, error] = exchange(settings(), c.timeoutMs);
        EXPECT_TRUE(token.isNull());
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.errorPart), Qt::CaseInsensitive)) << error.toStdString();
        EXPECT_TRUE(log.contains(QtCriticalMsg, error)) << log.text().toStdString();
    }
}

// An unreadable key is logged and still tried: the endpoint refuses the empty assertion.
TEST_F(FcmPushTokenFetcherTest, UnreadableKeySendsAnAssertionTheEndpointRefuses)
{
    const TrustedTestCa ca(m_server.caCertificatePath());
    FcmPushTokenFetcherSettings broken = settings();
    broken.m_privateKey = QStringLiteral("-----BEGIN PRIVATE KEY-----\\nAAAA\\n-----END PRIVATE KEY-----\\n");
    LogCapture log;
    const auto [token, error] = exchange(broken);
    EXPECT_TRUE(token.isNull());
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("PEM_read_bio_PrivateKey failed.")));
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests().at(0).value("form").toObject().value("assertion").toString(), QString());
    EXPECT_FALSE(m_server.requests().at(0).value("jwt").toObject().value("verified").toBool());
    EXPECT_FALSE(log.text().contains(QStringLiteral("AAAA")));
}
