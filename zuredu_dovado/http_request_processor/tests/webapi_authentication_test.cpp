#include "webapi_fixture.h"

#include "authentication/user_authenticator.h"
#include "request_context/tesmar_http_server.h"
#include "http_request_context.h"

#include "engine.h"
#include "log_capture.h"
#include "password_store.h"
#include "server_property_engine.h"
#include "test_timing.h"
#include "user.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "web_api_access_tokens.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QTcpSocket>

using http_request_processor_impl::UserAuthenticator;

namespace {

const QString kAccountPassword = QStringLiteral("correct horse");

class WebApiAuthenticationTest : public WebApiFixture
{
protected:
    void SetUp() override
    {
        WebApiFixture::SetUp();
        m_ann = addUser(QStringLiteral("ann"), kAccountPassword);
    }

    qint64 statusUserId(const Headers &headers)
    {
        const Reply reply = get(QStringLiteral("/api/v1/status"), headers);
        return reply.status == 200 ? reply.json.value(QStringLiteral("userId")).toInteger(-2) : -reply.status;
    }

    qint64 m_ann = 0;
};

TEST_F(WebApiAuthenticationTest, EachKindOfCredentialsNamesItsUser)
{
    const QByteArray sessionId = newSessionId(m_ann);
    EXPECT_EQ(statusUserId(cookie(sessionId)), m_ann);
    EXPECT_EQ(statusUserId(bearer(sessionId)), m_ann);
    EXPECT_EQ(statusUserId(basic(QStringLiteral("ann"), kAccountPassword)), m_ann);

    const QByteArray token = QByteArray(32, '\x5a');
    WebApiAccessTokens tokens;
    tokens.insert(WebApiAccessToken(m_ann, -1, QCryptographicHash::hash(token, QCryptographicHash::Sha1)));
    engine()->serverPropertyEngine()->setWebApiAccessTokens(tokens);
    EXPECT_EQ(statusUserId(bearer(token)), m_ann);
    // The scheme's letter case does not matter.
    EXPECT_EQ(statusUserId({{"Authorization", "bEARER " + sessionId.toHex()}}), m_ann);
}

TEST_F(WebApiAuthenticationTest, TheHeaderWinsOverTheCookieEvenWhenItFails)
{
    const QByteArray sessionId = newSessionId(m_ann);
    Headers headers = cookie(sessionId);
    headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer 00")));
    const Reply reply = get(QStringLiteral("/api/v1/status"), headers);
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json.value(QStringLiteral("errorText")).toString(),
              QStringLiteral("Wrong Bearer, please renew Web API Access Token"));
}

TEST_F(WebApiAuthenticationTest, RefusalsAnswerTheirStatusAndText)
{
    const QByteArray suspendedSession = newSessionId(addUser(QStringLiteral("sue"), kAccountPassword, false,
                                                             UserStatus::Suspended));
    const struct
    {
        Headers headers;
        int status;
        QString errorText;
    } cases[] = {
        {{}, 400, QStringLiteral("The Authorization HTTP-header or TesmarUserSessionId cookie expected")},
        {{{"Cookie", "TesmarUserSessionId=zz"}}, 400,
         QStringLiteral("The Authorization HTTP-header or TesmarUserSessionId cookie expected")},
        {{{"Cookie", "tesmarUserSessionId=00"}}, 400,
         QStringLiteral("The Authorization HTTP-header or TesmarUserSessionId cookie expected")},
        {{{"Authorization", "Bearer"}}, 400, QStringLiteral("Malformed the Authorization HTTP-header value")},
        {{{"Authorization", "Digest abc"}}, 400, QStringLiteral("Unsupported Authorization scheme: Digest")},
        {{{"Authorization", "Bearer 0a0b "}}, 400, QStringLiteral("The Bearer must be in hex format")},
        {{{"Authorization", "Bearer 0a0"}}, 400, QStringLiteral("The Bearer must be in hex format")},
        // A cookie whose session ended is told so; the same id as a Bearer is a token to renew.
        {cookie(QByteArray(32, '\x01')), 401, QStringLiteral("The session has ended: please log in again")},
        {bearer(QByteArray(32, '\x01')), 401, QStringLiteral("Wrong Bearer, please renew Web API Access Token")},
        {bearer(suspendedSession), 401, QStringLiteral("User status must be active for user sue")},
        {basic(QStringLiteral("ann"), QStringLiteral("a:b")), 401, QStringLiteral("Invalid authentication parameters")},
        {{{"Authorization", "Basic !!!"}}, 401, QStringLiteral("Invalid authentication parameters")},
        // An unknown name, a wrong password and the right one of an account that may not log in are told apart by
        // nothing.
        {basic(QStringLiteral("sue"), kAccountPassword), 401, QStringLiteral("Invalid user name or password")},
        {basic(QStringLiteral("sue"), QStringLiteral("wrong")), 401, QStringLiteral("Invalid user name or password")},
        // A name no account can have is refused before its look-up and its check.
        {basic(QString(129, QLatin1Char('n')), kAccountPassword), 401, QStringLiteral("Invalid user name or password")},
        {basic(QStringLiteral("nobody"), kAccountPassword), 401, QStringLiteral("Invalid user name or password")},
        {basic(QStringLiteral("ann"), QStringLiteral("wrong")), 401, QStringLiteral("Invalid user name or password")},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.headers.isEmpty() ? "none" : testCase.headers.first().second.constData());
        const Reply reply = get(QStringLiteral("/api/v1/status"), testCase.headers);
        EXPECT_EQ(reply.status, testCase.status);
        EXPECT_EQ(reply.json.value(QStringLiteral("httpStatusCode")).toInt(), testCase.status);
        EXPECT_EQ(reply.json.value(QStringLiteral("errorText")).toString(), testCase.errorText);
    }
}

TEST_F(WebApiAuthenticationTest, SecretsReachTheLogOnlyByTheirLength)
{
    LogCapture log;
    const QByteArray secret = "0123456789abcdef0123456789abcdefXY";
    get(QStringLiteral("/api/v1/status"), {{"Authorization", "Bearer " + secret}});
    get(QStringLiteral("/api/v1/status"), {{"Cookie", "TesmarUserSessionId=" + secret}});
    EXPECT_FALSE(log.contains(QString::fromLatin1(secret)));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Cannot parse userSessionIdHex:")));
}

TEST_F(WebApiAuthenticationTest, ABearerSessionIsProlongedAndActsAsThatSession)
{
    const QByteArray sessionId = newSessionId(m_ann);
    const QByteArray otherSessionId = newSessionId(m_ann);
    const Reply reply = post(QStringLiteral("/api/v1/logout"), {}, bearer(sessionId));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(waitFor([&] { return server()->userSessionPool()->findByUserSessionId(sessionId) == nullptr; }));
    EXPECT_NE(server()->userSessionPool()->findByUserSessionId(otherSessionId), nullptr);
}

TEST_F(WebApiAuthenticationTest, BasicChecksCountInTheThrottleAndALockoutRefusesWithoutACheck)
{
    EXPECT_EQ(statusUserId(basic(QStringLiteral("ann"), QStringLiteral("wrong"))), -401);
    EXPECT_EQ(statusUserId(basic(QStringLiteral("nobody"), QStringLiteral("x"))), -401);
    EXPECT_EQ(m_throttle.failures, (QStringList{QStringLiteral("ann"), QStringLiteral("nobody")}));
    EXPECT_EQ(m_throttle.lastAddress, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(statusUserId(basic(QStringLiteral("ann"), kAccountPassword)), m_ann);
    EXPECT_EQ(m_throttle.successes, QStringList{QStringLiteral("ann")});

    // Even the right password, remembered or not, is refused while the account is locked out, and told apart
    // from a wrong one by how long to wait.
    m_throttle.lockedOut = QStringList{QStringLiteral("ann")};
    const Reply reply = get(QStringLiteral("/api/v1/status"), basic(QStringLiteral("ann"), kAccountPassword));
    EXPECT_EQ(reply.status, 429);
    EXPECT_EQ(reply.header("Retry-After"), "60");
    EXPECT_EQ(reply.json.value(QStringLiteral("errorText")).toString(),
              QStringLiteral("Too many failed logins: this account's logins from this address are paused for 60 "
                             "seconds."));
    EXPECT_EQ(m_throttle.successes.size(), 1);
}

TEST_F(WebApiAuthenticationTest, AnAccountThatMayNotLogInFailsAsAWrongPasswordWhateverThePassword)
{
    // Remembered first, while it may log in: the remembered check must not tell the password right either.
    EXPECT_EQ(statusUserId(basic(QStringLiteral("ann"), kAccountPassword)), m_ann);
    setUserStatus(m_ann, UserStatus::Suspended);
    const qint64 sue = addUser(QStringLiteral("sue"), kAccountPassword, false, UserStatus::Suspended);
    ASSERT_GT(sue, 0);
    const struct {
        QString userName;
        QString password;
    } cases[] = {
        {QStringLiteral("ann"), kAccountPassword},
        {QStringLiteral("sue"), kAccountPassword},
        {QStringLiteral("sue"), QStringLiteral("wrong")},
    };
    QStringList counted;
    for (const auto &c : cases) {
        SCOPED_TRACE((c.userName + QLatin1Char(':') + c.password).toStdString());
        const Reply reply = get(QStringLiteral("/api/v1/status"), basic(c.userName, c.password));
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.json.value(QStringLiteral("errorText")).toString(),
                  QStringLiteral("Invalid user name or password"));
        counted.append(c.userName);
        EXPECT_EQ(m_throttle.failures, counted);
    }
    EXPECT_EQ(m_throttle.successes, QStringList{QStringLiteral("ann")});
}

TEST_F(WebApiAuthenticationTest, AnUnknownNameCostsAPasswordCheckAndADelayedAccountStillGetsIn)
{
    // The pool is kept busy: an answer that waits for a check of its own comes only once the pool has started
    // everything queued before it, so at most a hash per pool thread (four) is still running then.
    QObject context;
    int hashesDone = 0;
    constexpr int kHashes = 8;
    for (int i = 0; i < kHashes; ++i) {
        PasswordStore::makeStoredFormAsync(User::passwordHashFromPassword(QStringLiteral("busy")), &context,
                                           [&hashesDone](const QString &) { ++hashesDone; });
    }
    EXPECT_EQ(statusUserId(basic(QStringLiteral("nobody"), QStringLiteral("x"))), -401);
    EXPECT_GE(hashesDone, kHashes - 4);
    EXPECT_EQ(m_throttle.failures, QStringList{QStringLiteral("nobody")});
    ASSERT_TRUE(PasswordStore::waitForBackgroundWork(waitCeilingMs(60000)));
    processEvents();

    // Failures from elsewhere only make the account's answer wait.
    m_throttle.delayed = QStringList{QStringLiteral("ann")};
    LogCapture log;
    EXPECT_EQ(statusUserId(basic(QStringLiteral("ann"), kAccountPassword)), m_ann);
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("Basic credentials of user \"ann\" wait 1 ms")))
        << log.text().toStdString();
}

TEST_F(WebApiAuthenticationTest, ACallerThatLeavesDuringThePasswordCheckIsStillCounted)
{
    // Plain HTTP on the same port; the client is gone long before the slow password hash is done.
    bool announced = false;
    // Connected after the dispatch: once this runs, the password check has begun.
    QObject::connect(m_httpServer, &HttpServer::httpRequest, m_httpServer, [&announced] { announced = true; });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port());
    ASSERT_TRUE(waitFor([&socket] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
                 + QByteArray("ann:wrong").toBase64() + "\r\n\r\n");
    ASSERT_TRUE(waitFor([&announced] { return announced; }));
    socket.abort();
    EXPECT_TRUE(waitFor([this] { return m_throttle.failures == QStringList{QStringLiteral("ann")}; }));
    processEvents();
}

TEST_F(WebApiAuthenticationTest, ARememberedBasicCheckEndsWithTheAccountsChangeOrItsTime)
{
    qint64 now = 0;
    m_authenticator->setClock([&now] { return now; });
    EXPECT_EQ(statusUserId(basic(QStringLiteral("ann"), kAccountPassword)), m_ann);
    EXPECT_EQ(m_authenticator->rememberedCount(), 1);
    // Remembered: a second call is answered without another check, which the throttle would hear of.
    EXPECT_EQ(statusUserId(basic(QStringLiteral("ann"), kAccountPassword)), m_ann);
    EXPECT_EQ(m_throttle.successes.size(), 1);
    // A suspension is seen at once.
    setUserStatus(m_ann, UserStatus::Suspended);
    EXPECT_EQ(statusUserId(basic(QStringLiteral("ann"), kAccountPassword)), -401);
    setUserStatus(m_ann, UserStatus::Active);
    // Once its time is over the password is checked again.
    now += UserAuthenticator::kRememberMsec;
    EXPECT_EQ(statusUserId(basic(QStringLiteral("ann"), kAccountPassword)), m_ann);
    EXPECT_EQ(m_throttle.successes.size(), 2);
}

// A request that carries a body is refused on its head, before the body is read, when no route takes it or its
// caller's credentials fail; the refusal is the answer the dispatch would give, and the connection closes.
TEST_F(WebApiAuthenticationTest, ABodyIsReadOnlyForACallerWhoseCredentialsPass)
{
    QByteArray output;
    const QString bodyFile = m_dir.filePath(QStringLiteral("body.bin"));
    QFile file(bodyFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Within what the logout route takes (64 KiB), so that a caller whose credentials pass is answered in full.
    file.write(QByteArray(1 << 15, 'x'));
    file.close();
    const auto header = [](const QByteArray &name, const QByteArray &value) {
        return QStringList{QStringLiteral("-H"), QString::fromLatin1(name + ": " + value)};
    };
    const QByteArray session = newSessionId(m_ann).toHex();
    const struct
    {
        const char *label;
        QString path;
        QStringList extra;
        QByteArray answer;
    } cases[] = {
        {"no credentials", QStringLiteral("/api/v1/logout"), {},
         "400 close The Authorization HTTP-header or TesmarUserSessionId cookie expected"},
        {"no route", QStringLiteral("/api/v1/nowhere"), {}, "404 close "},
        {"an unknown Bearer", QStringLiteral("/api/v1/logout"), header("Authorization", "Bearer 00"),
         "401 close Wrong Bearer, please renew Web API Access Token"},
        {"a wrong Basic password", QStringLiteral("/api/v1/logout"),
         header("Authorization", "Basic " + QByteArray("ann:wrong").toBase64()),
         "401 close Invalid user name or password"},
        {"the cookie from another site", QStringLiteral("/api/v1/logout"),
         header("Cookie", "TesmarUserSessionId=" + session) + header("Origin", "https://evil.example"),
         "403 close A request with the session cookie must come from this server's own pages"},
        // With credentials that pass the body is read and the request answered in full.
        {"a session's Bearer", QStringLiteral("/api/v1/logout"), header("Authorization", "Bearer " + session),
         "200 keep-alive "},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        EXPECT_EQ(curl(QStringList{QStringLiteral("-o"), m_dir.filePath(QStringLiteral("answer.json")),
                                   QStringLiteral("-w"), QStringLiteral("%{http_code} %header{connection} "),
                                   QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                                   QStringLiteral("--data-binary"), QLatin1Char('@') + bodyFile,
                                   baseUrl() + testCase.path}
                           + testCase.extra,
                       &output),
                  0);
        QFile answer(m_dir.filePath(QStringLiteral("answer.json")));
        ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
        output += QJsonDocument::fromJson(answer.readAll()).object().value(QStringLiteral("errorText")).toString().toUtf8();
        EXPECT_EQ(output, testCase.answer);
    }
    // The failed password was checked once, on the head.
    EXPECT_EQ(m_throttle.failures, QStringList{QStringLiteral("ann")});
}

// The session cookie changes something only on a request from the server's own pages, as its Origin or, without
// one, its Referer says; reading needs no such proof, and Bearer credentials are not sent by browsers on their own.
TEST_F(WebApiAuthenticationTest, TheCookieChangesStateOnlyFromTheServersOwnPages)
{
    const QByteArray own = baseUrl().toLatin1();
    const struct
    {
        const char *label;
        QByteArray method;
        Headers site;
        bool bearer;
        int status;
    } cases[] = {
        {"another site", "POST", {{"Origin", "https://evil.example"}}, false, 403},
        {"another port", "POST", {{"Origin", "https://127.0.0.1:1"}}, false, 403},
        {"another subdomain", "POST", {{"Origin", "https://a.127.0.0.1:" + QByteArray::number(port())}}, false, 403},
        {"plain http", "POST", {{"Origin", "http://127.0.0.1:" + QByteArray::number(port())}}, false, 403},
        {"an opaque origin", "POST", {{"Origin", "null"}}, false, 403},
        {"no origin or referrer", "POST", {}, false, 403},
        {"referred by another site", "POST", {{"Referer", "https://evil.example" + own.mid(8) + "/"}}, false, 403},
        {"the own origin", "POST", {{"Origin", own}}, false, 200},
        {"referred by the own page", "POST", {{"Referer", own + "/index.html?x#y"}}, false, 200},
        {"the own origin over a foreign referrer", "POST", {{"Origin", own}, {"Referer", "https://evil.example/"}},
         false, 200},
        {"a DELETE from another site", "DELETE", {{"Origin", "https://evil.example"}}, false, 403},
        {"a Bearer from another site", "POST", {{"Origin", "https://evil.example"}}, true, 200},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const QByteArray sessionId = newSessionId(m_ann);
        Headers headers = testCase.site;
        headers.append(testCase.bearer ? bearer(sessionId).first()
                                       : qMakePair(QByteArray("Cookie"), "TesmarUserSessionId=" + sessionId.toHex()));
        // Logging out changes the session; deleting a message that is not there is refused only after the check.
        const QString path = testCase.method == "POST" ? QStringLiteral("/api/v1/logout")
                                                       : QStringLiteral("/api/v1/messages/999999");
        const Reply reply = call(testCase.method, path, {}, headers);
        if (testCase.status == 403) {
            EXPECT_EQ(reply.status, 403);
            EXPECT_EQ(reply.json.value(QStringLiteral("errorText")).toString(),
                      QStringLiteral("A request with the session cookie must come from this server's own pages"));
            EXPECT_NE(server()->userSessionPool()->findByUserSessionId(sessionId), nullptr);
        } else {
            EXPECT_EQ(reply.status, testCase.status) << reply.body.constData();
        }
    }
    // Reading with the cookie from anywhere is served.
    const QByteArray sessionId = newSessionId(m_ann);
    EXPECT_EQ(statusUserId({{"Origin", "https://evil.example"}, {"Cookie", "TesmarUserSessionId=" + sessionId.toHex()}}),
              m_ann);
}

} // namespace
