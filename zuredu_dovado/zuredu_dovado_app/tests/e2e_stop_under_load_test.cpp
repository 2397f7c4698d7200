// End to end, against the real program: a stop (SIGTERM) that comes while web logins and user creations wait on the
// password pool ends cleanly, round after round: exit code 0, not one sanitizer line, the database in its one file,
// and every creation that was answered as done is stored.
#include "e2e_raw_https_connection.h"
#include "own_server.h"
#include "process_helpers.h"
#include "test_timing.h"

#include "create_user_request.h"
#include "create_user_response.h"
#include "send_email_address_verification_code_request.h"
#include "set_smtp_server_options_request.h"
#include "set_user_self_registration_options_request.h"
#include "smtp_server_options.h"
#include "user_self_registration_options.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <iostream>
#include <memory>
#include <vector>

using namespace client_server_protocol;
using e2e_raw_https::RawHttpsConnection;

namespace e2e_stop_under_load {
namespace {

// Six rounds reach every stop point of the cycle below (round % 4) at least once; raise it to hunt a rare race.
constexpr int kRounds = 6;
constexpr int kWebLogins = 24;
constexpr int kCreators = 8;

QByteArray webLoginRequest(const QString &userName, const QString &password)
{
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("userName"), userName}, {QStringLiteral("password"), password}})
            .toJson(QJsonDocument::Compact);
    return "POST /api/v1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A web login connection that asks again as soon as it is answered.
struct WebLoginLoop {
    std::unique_ptr<RawHttpsConnection> connection;
    int answered = 0;
};

// An administrator's framed connection that creates one user after another.
struct Creator {
    std::unique_ptr<E2eClient> client;
    QHash<quint32, QString> sent;
    QSet<quint32> counted;
    int answered = 0;
};

// The lines a sanitizer writes when it finds a fault.
bool hasSanitizerLine(const QString &output)
{
    return output.contains(QLatin1String("runtime error:")) || output.contains(QLatin1String("Sanitizer"));
}

TEST(E2eStopUnderLoadTest, AStopWhileLoginsAndCreationsWaitOnThePasswordPoolEndsCleanly)
{
    int cleanRounds = 0;
    int storedCreations = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        OwnServer server;
        ASSERT_TRUE(server.start());
        const QByteArray login = webLoginRequest(QStringLiteral("admin"), server.adminPassword());

        std::vector<Creator> creators(kCreators);
        for (Creator &creator : creators) {
            creator.client = server.loginAsAdmin();
            ASSERT_TRUE(creator.client);
        }
        std::vector<WebLoginLoop> logins(kWebLogins);
        for (WebLoginLoop &loop : logins) {
            loop.connection = std::make_unique<RawHttpsConnection>(server.port());
            ASSERT_TRUE(loop.connection->waitForEncrypted());
            loop.connection->write(login);
        }

        QSet<QString> created;
        int nextName = 0;
        const auto sendCreation = [&](Creator &creator) {
            const QString name = QStringLiteral("r%1u%2").arg(round).arg(nextName++);
            const quint32 requestId = creator.client->nextRequestId();
            creator.sent.insert(requestId, name);
            creator.client->send(CreateUserRequest(requestId, name, QStringLiteral("a-Secret-1"), UserProperties()));
        };
        // Takes in what came: creations answered as done, and logins answered, each then asked again.
        const auto takeAnswers = [&](bool askAgain) {
            for (Creator &creator : creators) {
                for (const auto &response : creator.client->received<CreateUserResponse>()) {
                    if (creator.counted.contains(response->requestId()))
                        continue;
                    creator.counted.insert(response->requestId());
                    ++creator.answered;
                    if (response->error().errorText().isEmpty() && response->createdUser().userId() > 0)
                        created.insert(creator.sent.value(response->requestId()));
                    if (askAgain)
                        sendCreation(creator);
                }
            }
            for (WebLoginLoop &loop : logins) {
                for (;;) {
                    const e2e_raw_https::Answer answer = loop.connection->waitForAnswer(0);
                    if (answer.status == 0)
                        break;
                    ++loop.answered;
                    if (askAgain)
                        loop.connection->write(login);
                }
            }
        };
        for (Creator &creator : creators)
            sendCreation(creator);
        // The pool is full of both kinds before the stop; later rounds stop a little further on.
        const int creationsBeforeStop = kCreators * (1 + round % 4);
        const auto answeredCreations = [&] {
            int count = 0;
            for (const Creator &creator : creators)
                count += creator.answered;
            return count;
        };
        const auto answeredLogins = [&] {
            int count = 0;
            for (const WebLoginLoop &loop : logins)
                count += loop.answered;
            return count;
        };
        ASSERT_TRUE(E2eClient::waitFor(
            [&] {
                takeAnswers(true);
                return answeredCreations() >= creationsBeforeStop && answeredLogins() >= kWebLogins;
            },
            waitCeilingMs(120000)));

        const bool stopped = server.stop();
        const QString output = server.lastOutput();
        // What the server wrote before it closed is read now.
        E2eClient::waitFor(
            [&] {
                takeAnswers(false);
                for (const Creator &creator : creators) {
                    if (creator.client->isConnected())
                        return false;
                }
                return true;
            },
            waitCeilingMs(20000));
        takeAnswers(false);

        EXPECT_TRUE(stopped) << output.right(4000).toStdString();
        EXPECT_FALSE(hasSanitizerLine(output)) << output.right(6000).toStdString();
        for (const char *suffix : {"-wal", "-journal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(server.database() + QLatin1String(suffix))) << suffix;
        const QStringList storedNames =
            sqlite3(server.database(), QStringLiteral("SELECT USER_NAME FROM USER WHERE USER_NAME LIKE 'r%1u%'")
                                           .arg(round))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QSet<QString> stored(storedNames.begin(), storedNames.end());
        for (const QString &name : created)
            EXPECT_TRUE(stored.contains(name)) << name.toStdString() << " was answered as created";
        storedCreations += int(created.size());
        if (stopped && !hasSanitizerLine(output))
            ++cleanRounds;
        if (::testing::Test::HasFatalFailure())
            return;
    }
    std::cout << "[figures] " << cleanRounds << " of " << kRounds << " stops clean; " << storedCreations
              << " creations answered and stored" << std::endl;
}

// The mail server accepts and then says nothing: each code request waits on it when the stop comes, and the peer
// greets only once the server has been told to stop.
TEST(E2eStopUnderLoadTest, AStopWhileMailsWaitOnTheMailServerEndsCleanly)
{
    QTcpServer mailPeer;
    ASSERT_TRUE(mailPeer.listen(QHostAddress::LocalHost));
    OwnServer server;
    ASSERT_TRUE(server.start());
    const auto admin = server.loginAsAdmin();
    ASSERT_TRUE(admin);
    const SmtpServerOptions options(QStringLiteral("127.0.0.1"), mailPeer.serverPort(), QString(), QString(),
                                    QStringLiteral("server@tesmar.test"), QStringLiteral("Tesmar"), false, true);
    const auto stored =
        admin->call<SetSmtpServerOptionsResponse>(SetSmtpServerOptionsRequest(admin->nextRequestId(), options));
    ASSERT_TRUE(stored && stored->error().errorCode() == 0) << admin->describeReceived();
    const auto on = admin->call<SetUserSelfRegistrationOptionsResponse>(
        SetUserSelfRegistrationOptionsRequest(admin->nextRequestId(), UserSelfRegistrationOptions(true, true)));
    ASSERT_TRUE(on && on->error().errorCode() == 0) << admin->describeReceived();

    constexpr int kGuests = 4;
    std::vector<std::unique_ptr<E2eClient>> guests;
    for (int i = 0; i < kGuests; ++i) {
        auto guest = std::make_unique<E2eClient>(server.port());
        ASSERT_TRUE(guest->waitForEncrypted());
        ASSERT_TRUE(guest->handshake());
        guest->send(SendEmailAddressVerificationCodeRequest(guest->nextRequestId(), QStringLiteral("guest%1").arg(i),
                                                            QStringLiteral("guest%1@example.test").arg(i)));
        guests.push_back(std::move(guest));
    }
    std::vector<QTcpSocket *> sessions;
    ASSERT_TRUE(E2eClient::waitFor(
        [&] {
            while (QTcpSocket *session = mailPeer.nextPendingConnection())
                sessions.push_back(session);
            return !sessions.empty();
        },
        waitCeilingMs(30000)));

    const bool stopped = server.stop();
    const QString output = server.lastOutput();
    for (QTcpSocket *session : sessions)
        session->write("220 mail.example.test ESMTP\r\n");
    EXPECT_TRUE(stopped) << output.right(4000).toStdString();
    EXPECT_FALSE(hasSanitizerLine(output)) << output.right(6000).toStdString();
}

} // namespace
} // namespace e2e_stop_under_load
