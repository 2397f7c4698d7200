// End to end, against the running server program: password guesses sent at once, on the framed protocol in one
// write and on the web API pipelined on several connections (the JSON login and Basic credentials), are checked no
// more often than guesses sent one after another: the lock-out's allowance of failures, and the right password
// among the later guesses is refused. Each case prints its figures on a line starting with "[ figures ]".
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"

#include "data_frame.h"
#include "login_request.h"
#include "login_throttle.h"
#include "test_timing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <iostream>
#include <memory>
#include <vector>

using namespace client_server_protocol;
using e2e_raw_https::RawHttpsConnection;

namespace concurrent_logins_e2e {

// The server's lines that say a login of the name (framed or web) or Basic credentials of it failed a password
// check.
int failedChecksIn(const QString &output, const QString &userName)
{
    const QRegularExpression line(QStringLiteral("The login of user \"%1\" [^\\n]*failed: InvalidPasswordError|"
                                                 "Basic credentials of user \"%1\" [^\\n]*failed their check")
                                      .arg(userName));
    return int(output.count(line));
}

class E2eConcurrentFramedLoginsTest : public E2eFixture
{ };

TEST_F(E2eConcurrentFramedLoginsTest, LoginsWrittenAtOnceAreCheckedNoMoreOftenThanOneAfterAnother)
{
    // Twelve guesses at bob's password in one write; the eighth is right.
    const std::unique_ptr<E2eClient> guesser = connectClient();
    constexpr int kGuesses = 12;
    constexpr int kRight = 7;
    QByteArray burst;
    QList<quint32> requestIds;
    for (int i = 0; i < kGuesses; ++i) {
        const QString guess = i == kRight ? password(QStringLiteral("bob")) : QStringLiteral("guess %1").arg(i);
        const LoginRequest login(guesser->nextRequestId(), QStringLiteral("bob"), guess, ClientType::Windows, QString(),
                                 true);
        requestIds.append(login.requestId());
        burst += DataFrame(login.toByteArray(false)).toByteArray();
    }
    guesser->sendRaw(burst);
    const auto answerTo = [&](quint32 requestId) {
        return guesser->waitForEvent<LoginResponse>(
            [requestId](const LoginResponse &response) { return response.requestId() == requestId; });
    };
    const std::shared_ptr<LoginResponse> right = answerTo(requestIds.at(kRight));
    ASSERT_TRUE(right);
    const int checked = failedChecksIn(server().output(), QStringLiteral("bob"));
    std::cout << "[ figures ] " << kGuesses << " logins in one write: " << checked
              << " passwords found wrong, the right one (number " << kRight + 1 << ") answered "
              << right->status().name().toStdString() << std::endl;
    // The framed client is told as before: a wrong password's answer, also for the right one once locked out.
    EXPECT_EQ(right->status(), LoginResponseStatus(LoginResponseStatus::InvalidPasswordError));
    EXPECT_LE(checked, LoginThrottle::kMaxFailures);
    for (int i = 0; i < kRight; ++i) {
        const std::shared_ptr<LoginResponse> answer = answerTo(requestIds.at(i));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status(), LoginResponseStatus(LoginResponseStatus::InvalidPasswordError));
    }
}

class E2eConcurrentWebLoginsTest : public E2eFixture
{
protected:
    // Pipelines perConnection requests on each of `connections` connections from the source; the last request of
    // the last connection, written after all the others are under way, carries the right password. Returns the
    // answers' statuses in the order written.
    static QList<int> pipelined(const QString &source, int connections, int perConnection,
                                const std::function<QByteArray(const QString &password)> &request,
                                const QString &rightPassword)
    {
        std::vector<std::unique_ptr<RawHttpsConnection>> open;
        for (int c = 0; c < connections; ++c) {
            open.push_back(std::make_unique<RawHttpsConnection>(port(), source));
            EXPECT_TRUE(open.back()->waitForEncrypted());
        }
        for (int c = 0; c < connections; ++c) {
            QByteArray requests;
            for (int i = 0; i < perConnection; ++i) {
                const bool isRight = c == connections - 1 && i == perConnection - 1;
                if (!isRight)
                    requests += request(QStringLiteral("guess %1-%2").arg(c).arg(i));
            }
            EXPECT_TRUE(open.at(c)->writeAll(requests));
        }
        open.back()->writeAll(request(rightPassword));
        QList<int> statuses;
        for (int c = 0; c < connections; ++c) {
            for (int i = 0; i < perConnection; ++i)
                statuses.append(open.at(c)->waitForAnswer(waitCeilingMs(120000)).status);
        }
        return statuses;
    }
};

TEST_F(E2eConcurrentWebLoginsTest, PipelinedGuessesAreCheckedNoMoreOftenThanOneAfterAnother)
{
    const auto jsonLogin = [](const QString &userName) {
        return [userName](const QString &password) {
            const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("userName"), userName},
                                                              {QStringLiteral("password"), password}})
                                        .toJson(QJsonDocument::Compact);
            return "POST /api/v1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                   "Content-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        };
    };
    const auto basicStatus = [](const QString &userName) {
        return [userName](const QString &password) {
            return "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
                + (userName + QLatin1Char(':') + password).toUtf8().toBase64() + "\r\n\r\n";
        };
    };
    struct Case {
        const char *name;
        QString source;
        QString userName;
        std::function<QByteArray(const QString &)> request;
    };
    const Case cases[] = {
        {"JSON login", QStringLiteral("127.0.0.61"), QStringLiteral("bob"), jsonLogin(QStringLiteral("bob"))},
        {"Basic credentials", QStringLiteral("127.0.0.62"), QStringLiteral("alice"),
         basicStatus(QStringLiteral("alice"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int> statuses = pipelined(c.source, 10, 10, c.request, password(c.userName));
        ASSERT_EQ(statuses.size(), 100);
        const int checked = failedChecksIn(server().output(), c.userName);
        std::cout << "[ figures ] " << c.name << ", 10 connections pipelining 10 each: " << checked
                  << " passwords found wrong; answers: " << statuses.count(401) << " 401, " << statuses.count(429)
                  << " 429, " << statuses.count(200) << " 200; the right one " << statuses.constLast() << std::endl;
        EXPECT_LE(checked, LoginThrottle::kMaxFailures);
        // Paused, or refused as a wrong password when the lock-out began between its start and its check.
        EXPECT_NE(statuses.constLast(), 200);
        EXPECT_EQ(statuses.count(401) + statuses.count(429), 100) << "other answers than 401 and 429";
    }
}

} // namespace concurrent_logins_e2e
