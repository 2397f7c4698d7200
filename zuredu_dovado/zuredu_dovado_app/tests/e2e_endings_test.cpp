// End to end: what ends a session or a web API token ends it at the change's commit, on every door. After the
// administrator's answer to a suspension, a deletion, a new password or a new name, the user's framed connection
// reads nothing more, a new connection cannot bind the old session, its cookie opens neither a request nor a new
// WebSocket, and its open stream hears nothing posted after the answer. A token ends at its end, and with its
// user's new password whoever sets it (the administrator, the user, the account command), across a restart too. A
// Basic upload whose password changes while its body comes is refused and stores nothing. A session ending on
// request that its turn rolls back goes on. In the second between the change and the session's going, the session
// hears no camera frame, and a phone that logs in again at once with its device token is given a new session.
#include "e2e_fixture.h"
#include "e2e_web_doors.h"
#include "e2e_peer_process.h"
#include "e2e_raw_https_connection.h"
#include "own_server.h"
#include "small_file_system.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "create_user_request.h"
#include "create_user_response.h"
#include "delete_user_session_request.h"
#include "init_connection_request.h"
#include "init_connection_response.h"
#include "login_request.h"
#include "renew_web_api_access_token_request.h"
#include "renew_web_api_access_token_response.h"
#include "set_user_intercom_summary_request.h"
#include "set_user_name_request.h"
#include "set_user_name_response.h"
#include "set_user_password_request.h"
#include "set_user_password_response.h"
#include "set_user_status_request.h"
#include "test_timing.h"
#include "text_messages_request.h"
#include "transmit_video_frame_request.h"
#include "user_session_id_hash.h"
#include "video_frame_event.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <functional>
#include <iostream>

using namespace client_server_protocol;

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_endings {

const QString kWebSocketClient =
    QStringLiteral(TESMAR_SOURCE_DIR "/zuredu_dovado/http_request_processor/tests/websocket_client.py");

QString serverUrl(quint16 port, const QString &path)
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port) + path;
}

int httpStatus(const QStringList &arguments, QByteArray *head)
{
    const QString maxSeconds = QString::number(waitCeilingMs(30000) / 1000);
    PeerProcess curl(QStringLiteral("curl"),
                     QStringList{QStringLiteral("-sk"), QStringLiteral("--max-time"), maxSeconds, QStringLiteral("-o"),
                                 QStringLiteral("/dev/null"), QStringLiteral("-D"), QStringLiteral("-"),
                                 QStringLiteral("-w"), QStringLiteral("\nSTATUS %{http_code}\n")}
                         + arguments);
    const QString line = curl.waitForLine(QStringLiteral("STATUS "), 40000);
    if (head)
        *head = curl.standardOutput();
    return line.mid(7).toInt();
}

QStringList bearer(const QByteArray &token)
{
    return {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + QString::fromLatin1(token.toHex())};
}

QString webLogin(quint16 port, const QString &userName, const QString &password)
{
    QByteArray head;
    const int status = httpStatus({QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                                   QStringLiteral("--data-raw"),
                                   QStringLiteral("{\"userName\":\"%1\",\"password\":\"%2\"}").arg(userName, password),
                                   serverUrl(port, QStringLiteral("/api/v1/login"))},
                                  &head);
    EXPECT_EQ(status, 200) << head.constData();
    static const QRegularExpression cookie(QStringLiteral("TesmarUserSessionId=([0-9a-f]{64});"));
    return cookie.match(QString::fromLatin1(head)).captured(1);
}

QStringList cookieOf(quint16 port, const QString &sessionIdHex)
{
    return {QStringLiteral("-b"), QStringLiteral("TesmarUserSessionId=") + sessionIdHex, QStringLiteral("-H"),
            QStringLiteral("Origin: ") + serverUrl(port, QString())};
}

std::unique_ptr<PeerProcess> openStream(quint16 port, const QString &sessionIdHex)
{
    return std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                         QStringList{kWebSocketClient, QStringLiteral("--port"), QString::number(port),
                                                     QStringLiteral("--cookie"),
                                                     QStringLiteral("TesmarUserSessionId=") + sessionIdHex,
                                                     QStringLiteral("--origin"), serverUrl(port, QString())});
}

qint64 post(E2eClient &client, qint64 roomId, const QString &text)
{
    const auto created = client.call<CreateTextMessageResponse>(CreateTextMessageRequest(
        client.nextRequestId(), roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text, QByteArray()));
    return created && created->error().errorCode() == 0 ? created->createdTextMessageId() : -1;
}

qint64 createUser(E2eClient &admin, const QString &userName, const QString &password)
{
    const auto created =
        admin.call<CreateUserResponse>(CreateUserRequest(admin.nextRequestId(), userName, password, UserProperties()));
    return created && created->error().errorCode() == 0 ? created->createdUser().userId() : -1;
}

// A client of the server logged in as the user (a desktop client unless told otherwise).
std::unique_ptr<E2eClient> loggedInClient(quint16 port, const QString &userName, const QString &password,
                                          ClientType clientType = ClientType::Windows, const QString &deviceToken = {})
{
    auto client = std::make_unique<E2eClient>(port);
    EXPECT_TRUE(client->waitForEncrypted() && client->handshake());
    EXPECT_EQ(client->login(userName, password, clientType, deviceToken).status(), LoginResponseStatus::Success)
        << userName.toStdString();
    return client;
}

// Sends the change and waits for its answer; false when it was refused or none came.
bool answered(E2eClient &client, const Request &change)
{
    client.send(change);
    bool isAccepted = false;
    const bool came = E2eClient::waitFor([&] {
        for (const auto &response : client.received<Response>()) {
            if (response->requestId() == change.requestId()) {
                isAccepted = response->error().errorCode() == 0;
                return true;
            }
        }
        return false;
    });
    return came && isAccepted;
}

bool setCamera(E2eClient &client, const FlatSet<qint64> &watch, const FlatSet<qint64> &stream)
{
    const auto set = client.call<SetUserIntercomSummaryResponse>(
        SetUserIntercomSummaryRequest(client.nextRequestId(), {}, {}, watch, stream));
    return set && set->error().errorCode() == 0;
}

// A change that ends the user's sessions, sent by the administrator or, given the user's own client, by the user.
struct Ending {
    const char *label;
    // The request, and the name and password the user logs in with after it.
    std::function<std::unique_ptr<Request>(E2eClient &sender, qint64 userId, QString *userName, QString *password)>
        change;
    bool isTheUsersOwn = false;
};

const Ending kSuspension = {"suspension", [](E2eClient &sender, qint64 userId, QString *, QString *) {
                                return std::make_unique<SetUserStatusRequest>(sender.nextRequestId(), userId,
                                                                              UserStatus(UserStatus::Suspended));
                            }};
const Ending kDeletion = {"deletion", [](E2eClient &sender, qint64 userId, QString *, QString *) {
                              return std::make_unique<SetUserStatusRequest>(sender.nextRequestId(), userId,
                                                                            UserStatus(UserStatus::DeletionInProgress));
                          }};
const Ending kPasswordSet = {
    "password set by the administrator", [](E2eClient &sender, qint64 userId, QString *, QString *password) {
        *password = QStringLiteral("second-Pass2");
        return std::make_unique<SetUserPasswordRequest>(sender.nextRequestId(), userId, QString(), *password);
    }};
const Ending kOwnPassword = {"password changed by the user",
                             [](E2eClient &sender, qint64 userId, QString *, QString *password) {
                                 const QString old = *password;
                                 *password = QStringLiteral("second-Pass2");
                                 return std::make_unique<SetUserPasswordRequest>(sender.nextRequestId(), userId, old,
                                                                                 *password);
                             },
                             true};
const Ending kRename = {"name", [](E2eClient &sender, qint64 userId, QString *userName, QString *) {
                            *userName += QStringLiteral("-renamed");
                            return std::make_unique<SetUserNameRequest>(sender.nextRequestId(), userId, *userName);
                        }};

class E2eEndingsTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        E2eFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_admin = loginAs(QStringLiteral("admin"));
    }

    std::unique_ptr<E2eClient> m_admin;
};

TEST_F(E2eEndingsTest, AnEndingServesNothingOnAnyDoorFromItsAnswerOn)
{
    const QString password = QStringLiteral("endings-Pass1");
    int row = 0;
    for (const Ending &c : {kSuspension, kDeletion, kPasswordSet, kRename}) {
        SCOPED_TRACE(c.label);
        QString userName = QStringLiteral("ending%1").arg(++row);
        const qint64 userId = createUser(*m_admin, userName, password);
        ASSERT_GT(userId, 0);
        const qint64 roomId = createPublicRoom(*m_admin, userName + QStringLiteral("-room"), {userId});
        ASSERT_GT(roomId, 0);
        const qint64 before = post(*m_admin, roomId, QStringLiteral("before"));
        ASSERT_GT(before, 0);

        auto framed = connectClient();
        ASSERT_EQ(framed->login(userName, password).status(), LoginResponseStatus::Success);
        const QString cookie = webLogin(port(), userName, password);
        ASSERT_FALSE(cookie.isEmpty());
        auto stream = openStream(port(), cookie);
        ASSERT_FALSE(stream->waitForLine(QStringLiteral("OPEN")).isEmpty()) << stream->output();

        QString newPassword = password;
        const std::unique_ptr<Request> change = c.change(*m_admin, userId, &userName, &newPassword);
        ASSERT_TRUE(answered(*m_admin, *change)) << m_admin->describeReceived();
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();

        // Each door at once after the answer, well within the second the connections still stand.
        const QString posted = QStringLiteral("after the %1").arg(QString::fromLatin1(c.label));
        ASSERT_GT(post(*m_admin, roomId, posted), 0);
        const QString read = framed->refusalOf(TextMessagesRequest(framed->nextRequestId(), FlatSet<qint64>({before})));
        EXPECT_FALSE(read.isEmpty()) << "the room was read " << sinceAnswer.elapsed() << " ms after the answer";
        auto second = connectClient();
        const auto bound = second->call<InitConnectionResponse>(
            InitConnectionRequest(second->nextRequestId(), framed->userSessionId()));
        EXPECT_TRUE(!bound || bound->status() != InitConnectionResponse::Status::Success)
            << "a new connection bound the session " << sinceAnswer.elapsed() << " ms after the answer";
        const int byCookie =
            httpStatus(cookieOf(port(), cookie) + QStringList{serverUrl(port(), QStringLiteral("/api/v1/status"))});
        EXPECT_EQ(byCookie, 401) << "the cookie answered " << sinceAnswer.elapsed() << " ms after the answer";
        auto late = openStream(port(), cookie);
        const QString lateEnd = late->waitForLine(QStringLiteral("CLOSED"));
        EXPECT_EQ(lateEnd, QStringLiteral("CLOSED 1008 Authentication failed"))
            << "a stream opened " << sinceAnswer.elapsed() << " ms after the answer: " << late->output();
        const qint64 doorsMsec = sinceAnswer.elapsed();

        // The old stream closes with the session, and what was posted after the answer never reached it.
        EXPECT_FALSE(stream->waitForLine(QStringLiteral("CLOSED")).isEmpty()) << stream->output();
        EXPECT_FALSE(stream->standardOutput().contains(posted.toUtf8())) << stream->output();
        EXPECT_TRUE(E2eClient::waitFor([&] { return !framed->isConnected(); }));
        std::cout << "[ figures ] " << c.label << ": framed read " << read.toStdString() << "; cookie " << byCookie
                  << "; late stream " << lateEnd.toStdString() << "; doors tried within " << doorsMsec << " ms"
                  << std::endl;
    }
}

// u watches the room's cameras while v streams a frame every 20 ms, each frame numbered by its presentation time;
// the administrator watches too. Frames that v sent after the change's answer was in are frames the server took
// after the change: none of them may reach u's connection, and the administrator's keep coming.
TEST_F(E2eEndingsTest, AnEndingSessionHearsNoCameraFrameFromTheChangesAnswerOn)
{
    int row = 0;
    for (const Ending &ending : {kPasswordSet, kRename}) {
        SCOPED_TRACE(ending.label);
        ++row;
        QString userName = QStringLiteral("watcher%1").arg(row);
        QString password = QStringLiteral("first-Pass1");
        const qint64 u = createUser(*m_admin, userName, password);
        const QString streamerName = QStringLiteral("streamer%1").arg(row);
        const qint64 v = createUser(*m_admin, streamerName, password);
        ASSERT_TRUE(u > 0 && v > 0);
        const qint64 roomId = createPublicRoom(*m_admin, QStringLiteral("cameras%1").arg(row), {u, v});
        ASSERT_GT(roomId, 0);
        auto watcher = loggedInClient(port(), userName, password);
        auto streamer = loggedInClient(port(), streamerName, password);
        ASSERT_TRUE(setCamera(*watcher, {roomId}, {}));
        ASSERT_TRUE(setCamera(*m_admin, {roomId}, {}));
        ASSERT_TRUE(setCamera(*streamer, {}, {roomId}));

        qint64 nextFrame = 0;
        QTimer frames;
        QObject::connect(&frames, &QTimer::timeout, [&] {
            streamer->send(
                TransmitVideoFrameRequest(streamer->nextRequestId(),
                                          TesmarVideoFrame(VideoCodingFormat::VP9, QByteArray(600, 'f'), 0, false, 20,
                                                           nextFrame, nextFrame, QSize(1, 1000), QByteArray())));
            ++nextFrame;
        });
        frames.start(20);
        const auto framesOf = [v](E2eClient &client, qint64 from) {
            return client
                .received<VideoFrameEvent>([v, from](const VideoFrameEvent &event) {
                    return event.senderUserId() == v && event.videoFrame().presentationTimestamp() >= from;
                })
                .size();
        };
        ASSERT_TRUE(E2eClient::waitFor([&] { return framesOf(*watcher, 0) >= 5 && framesOf(*m_admin, 0) >= 5; }))
            << "the watchers hear no frames before the change: " << watcher->describeReceived();

        const std::unique_ptr<Request> change = ending.change(*m_admin, u, &userName, &password);
        ASSERT_TRUE(answered(*m_admin, *change)) << m_admin->describeReceived();
        const qint64 firstAfterAnswer = nextFrame;
        const qsizetype heardAtAnswer = framesOf(*watcher, 0);
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        qint64 lastHeardMsec = -1;
        qsizetype heard = heardAtAnswer;
        // Until the old connection closes with its session, and a little longer than the second it may stand.
        E2eClient::waitFor(
            [&] {
                if (framesOf(*watcher, 0) > heard) {
                    heard = framesOf(*watcher, 0);
                    lastHeardMsec = sinceAnswer.elapsed();
                }
                return !watcher->isConnected() && sinceAnswer.elapsed() > 1500;
            },
            30000);
        frames.stop();
        const qsizetype sentAfter = framesOf(*watcher, firstAfterAnswer);
        EXPECT_EQ(sentAfter, 0) << "frames sent after the answer reached the ending session, the last at +"
                                << lastHeardMsec << " ms";
        EXPECT_FALSE(watcher->isConnected());
        EXPECT_GT(framesOf(*m_admin, firstAfterAnswer), 0) << "the other watcher's frames stopped with the change";
        std::cout << "[ figures ] " << ending.label << ": " << heard - heardAtAnswer
                  << " frames arrived at the ending session after the answer (" << sentAfter
                  << " of them sent after it)"
                  << (lastHeardMsec >= 0 ? ", the last at +" + std::to_string(lastHeardMsec) + " ms" : std::string())
                  << "; the other watcher heard " << framesOf(*m_admin, firstAfterAnswer) << " of the "
                  << nextFrame - firstAfterAnswer << " frames sent after it" << std::endl;
    }
}

// The phone's connection stays until its session goes; a new connection of the same phone logs in right after the
// change's answer, with the same device token and the credentials as they are now.
TEST_F(E2eEndingsTest, APhoneLoggingInRightAfterAnEndingIsGivenANewSessionThatServesIt)
{
    int row = 0;
    for (const Ending &ending : {kPasswordSet, kOwnPassword, kRename}) {
        SCOPED_TRACE(ending.label);
        ++row;
        QString userName = QStringLiteral("phone%1").arg(row);
        QString password = QStringLiteral("first-Pass1");
        const qint64 userId = createUser(*m_admin, userName, password);
        ASSERT_GT(userId, 0);
        const QString deviceToken = QStringLiteral("phone-device-%1").arg(row);
        auto phone = loggedInClient(port(), userName, password, ClientType::Android, deviceToken);
        ASSERT_FALSE(phone->userSessionId().isEmpty());
        auto again = connectClient();

        E2eClient &sender = ending.isTheUsersOwn ? *phone : *m_admin;
        const std::unique_ptr<Request> change = ending.change(sender, userId, &userName, &password);
        ASSERT_TRUE(answered(sender, *change)) << sender.describeReceived();
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        const LoginResponse login = again->login(userName, password, ClientType::Android, deviceToken);
        const qint64 loginMsec = sinceAnswer.elapsed();
        // Whether the login was answered within the old session's last second, as the case means it to be.
        const bool isOldStanding = phone->isConnected();
        ASSERT_EQ(login.status(), LoginResponseStatus::Success);
        EXPECT_TRUE(login.userSessionId() != phone->userSessionId())
            << "the login at +" << loginMsec << " ms was handed the ending session";
        EXPECT_TRUE(again->roundTrip());
        EXPECT_TRUE(again->serverErrors().isEmpty()) << again->serverErrors().join(u'\n').toStdString();

        // The old session goes, and takes nothing of the new one's with it.
        EXPECT_TRUE(E2eClient::waitFor([&] { return !phone->isConnected(); }));
        EXPECT_TRUE(again->roundTrip());
        EXPECT_TRUE(again->isConnected());
        EXPECT_TRUE(again->serverErrors().isEmpty()) << again->serverErrors().join(u'\n').toStdString();
        std::cout << "[ figures ] " << ending.label << ": the phone logged in again at +" << loginMsec << " ms, "
                  << (login.userSessionId() == phone->userSessionId() ? "handed the ending session"
                                                                      : "given a new session")
                  << (isOldStanding ? " while the old one stood" : " once the old one had gone") << ", which "
                  << (again->isConnected() ? "serves it" : "is gone") << " after the old one went" << std::endl;
    }
}

// The phone logs in on two new connections at once right after the change's answer: both are given the same new
// session, so the device has one session (and one push) beside the ending one, and its next login is handed it.
TEST_F(E2eEndingsTest, APhoneLoggingInTwiceAtOnceAfterAnEndingIsGivenOneNewSession)
{
    QString userName = QStringLiteral("twice");
    QString password = QStringLiteral("first-Pass1");
    const qint64 userId = createUser(*m_admin, userName, password);
    ASSERT_GT(userId, 0);
    const QString deviceToken = QStringLiteral("twice-device");
    auto phone = loggedInClient(port(), userName, password, ClientType::Android, deviceToken);
    std::unique_ptr<E2eClient> connections[] = {connectClient(), connectClient()};

    const std::unique_ptr<Request> change = kPasswordSet.change(*m_admin, userId, &userName, &password);
    ASSERT_TRUE(answered(*m_admin, *change)) << m_admin->describeReceived();
    QList<quint32> requestIds;
    for (auto &connection : connections) {
        requestIds.append(connection->nextRequestId());
        connection->send(
            LoginRequest(requestIds.last(), userName, password, ClientType(ClientType::Android), deviceToken, true));
    }
    QList<QByteArray> sessionIds;
    for (qsizetype i = 0; i < 2; ++i) {
        std::shared_ptr<LoginResponse> login;
        ASSERT_TRUE(E2eClient::waitFor([&] {
            for (const auto &response : connections[i]->received<LoginResponse>()) {
                if (response->requestId() == requestIds.at(i))
                    login = response;
            }
            return login != nullptr;
        }));
        EXPECT_EQ(login->status(), LoginResponseStatus::Success);
        sessionIds.append(login->userSessionId());
    }
    const bool isOldStanding = phone->isConnected();
    EXPECT_NE(sessionIds.at(0), phone->userSessionId());
    EXPECT_EQ(sessionIds.at(0), sessionIds.at(1));
    EXPECT_TRUE(E2eClient::waitFor([&] { return !phone->isConnected(); }));
    const auto later = loggedInClient(port(), userName, password, ClientType::Android, deviceToken);
    EXPECT_EQ(later->userSessionId(), sessionIds.at(0));
    std::cout << "[ figures ] two logins at once " << (isOldStanding ? "while the old session stood" : "after it went")
              << ": " << (sessionIds.at(0) == sessionIds.at(1) ? "one new session" : "two new sessions")
              << ", the next login handed " << (later->userSessionId() == sessionIds.at(0) ? "it" : "another")
              << std::endl;
}

// How a new connection's binding to the session is answered: whether the session stands.
InitConnectionResponse::Status bindStatus(quint16 port, const QByteArray &sessionId)
{
    E2eClient client(port);
    EXPECT_TRUE(client.waitForEncrypted() && client.handshake());
    const auto bound = client.call<InitConnectionResponse>(InitConnectionRequest(client.nextRequestId(), sessionId));
    return bound ? bound->status() : InitConnectionResponse::Status(InitConnectionResponse::Status::UnknownError);
}

// A token renewed by a framed client of the user: the token, or empty.
QByteArray renewToken(E2eClient &client, qint64 expireUtcMillis)
{
    const auto renewed = client.call<RenewWebApiAccessTokenResponse>(
        RenewWebApiAccessTokenRequest(client.nextRequestId(), client.userId(), expireUtcMillis));
    return renewed ? renewed->webApiAccessToken() : QByteArray();
}

TEST(E2eTokenEndingsTest, ATokenEndsAtItsEndAndWithItsUsersPasswordAcrossARestart)
{
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    const QString userName = QStringLiteral("tina");
    QString password = QStringLiteral("tinas-First1");
    const qint64 userId = createUser(*admin, userName, password);
    ASSERT_GT(userId, 0);
    const auto status = [&](const QByteArray &token) {
        return httpStatus(bearer(token) + QStringList{serverUrl(own.port(), QStringLiteral("/api/v1/status"))});
    };
    const qint64 inAnHour = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;

    // Each row: a token renewed on a fresh login of tina's, then what ends it.
    QList<QPair<QString, QByteArray>> ended;
    const auto loggedIn = [&] { return loggedInClient(own.port(), userName, password); };
    {
        SCOPED_TRACE("the password set by the administrator");
        auto tina = loggedIn();
        const QByteArray token = renewToken(*tina, inAnHour);
        ASSERT_EQ(token.size(), 16);
        ASSERT_EQ(status(token), 200);
        password = QStringLiteral("tinas-Second2");
        const auto set = admin->call<SetUserPasswordResponse>(
            SetUserPasswordRequest(admin->nextRequestId(), userId, QString(), password));
        ASSERT_TRUE(set && set->error().errorCode() == 0);
        EXPECT_EQ(status(token), 401);
        ended.append({QStringLiteral("the administrator's password"), token});
    }
    {
        SCOPED_TRACE("the password set by the user");
        auto tina = loggedIn();
        const QByteArray token = renewToken(*tina, inAnHour);
        ASSERT_EQ(status(token), 200);
        const QString next = QStringLiteral("tinas-Third3");
        const auto set =
            tina->call<SetUserPasswordResponse>(SetUserPasswordRequest(tina->nextRequestId(), userId, password, next));
        ASSERT_TRUE(set && set->error().errorCode() == 0);
        password = next;
        EXPECT_EQ(status(token), 401);
        ended.append({QStringLiteral("the user's password"), token});
    }
    {
        SCOPED_TRACE("the end asked for");
        auto tina = loggedIn();
        EXPECT_TRUE(renewToken(*tina, QDateTime::currentMSecsSinceEpoch() - 1).isEmpty())
            << "a token whose end has come was issued";
        const qint64 end = QDateTime::currentMSecsSinceEpoch() + 3000;
        const QByteArray token = renewToken(*tina, end);
        ASSERT_EQ(token.size(), 16);
        const int before = status(token);
        if (QDateTime::currentMSecsSinceEpoch() < end) {
            EXPECT_EQ(before, 200);
        }
        EXPECT_TRUE(E2eClient::waitFor([&] { return status(token) == 401; }));
        EXPECT_GE(QDateTime::currentMSecsSinceEpoch(), end);
        ended.append({QStringLiteral("the end"), token});
    }
    {
        SCOPED_TRACE("the password set by the account command");
        auto tina = loggedIn();
        const QByteArray token = renewToken(*tina, inAnHour);
        ASSERT_EQ(status(token), 200);
        tina.reset();
        ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
        password = QStringLiteral("tinas-Fourth4");
        ASSERT_TRUE(own.start({QStringLiteral("--change-password"), QStringLiteral("--username"), userName,
                               QStringLiteral("--password"), password}))
            << own.output().toStdString();
        ASSERT_TRUE(E2eClient::waitFor([&] {
            return own.output().contains(QStringLiteral("Successfully updated password of user: tina"));
        })) << own.output().toStdString();
        ended.append({QStringLiteral("the account command"), token});
    }
    // Every token stays ended after the restart.
    for (const auto &[label, token] : ended)
        EXPECT_EQ(status(token), 401) << label.toStdString();
    // The user's new password opens a token again.
    auto tina = loggedIn();
    EXPECT_EQ(status(renewToken(*tina, inAnHour)), 200);
}

// A Basic upload whose user's password the administrator sets while its body still comes: the head was taken with
// the old password, the end of the body is not.
TEST(E2eTokenEndingsTest, ABasicUploadWhosePasswordChangesWhileItsBodyComesStoresNothing)
{
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    const QString password = QStringLiteral("umas-First1");
    const qint64 userId = createUser(*admin, QStringLiteral("uma"), password);
    ASSERT_GT(userId, 0);
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Uploads"), {userId});
    ASSERT_GT(roomId, 0);

    const QByteArray authorization =
        "Authorization: Basic " + (QByteArray("uma:") + password.toUtf8()).toBase64() + "\r\n";
    e2e_raw_https::RawHttpsConnection connection(own.port());
    ASSERT_TRUE(connection.waitForEncrypted());
    // The credentials are checked on the pool once; the upload's head is then taken at once.
    connection.write("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n" + authorization + "\r\n");
    ASSERT_EQ(connection.waitForAnswer().status, 200);

    // More than the loopback's buffers hold: once the first part is written, the server has read past the head.
    const QByteArray file(24 * 1024 * 1024, 'u');
    const qsizetype firstPart = 16 * 1024 * 1024;
    const QByteArray boundary = "endings-boundary";
    const QByteArray bodyHead = "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"message\"\r\nContent-Type: application/json\r\n\r\n"
          "{\"content\":\"sent with the old password\"}\r\n--"
        + boundary
        + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"large.bin\"\r\n"
          "Content-Type: application/octet-stream\r\n\r\n";
    const QByteArray bodyTail = "\r\n--" + boundary + "--\r\n";
    const qsizetype length = bodyHead.size() + file.size() + bodyTail.size();
    const QByteArray head = "POST /api/v1/share-files?roomId=" + QByteArray::number(roomId)
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + authorization + "Content-Type: multipart/form-data; boundary=" + boundary
        + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
    ASSERT_TRUE(connection.writeAll(head + bodyHead + file.left(firstPart)));

    const auto set = admin->call<SetUserPasswordResponse>(
        SetUserPasswordRequest(admin->nextRequestId(), userId, QString(), QStringLiteral("umas-Second2")));
    ASSERT_TRUE(set && set->error().errorCode() == 0);
    connection.write(file.mid(firstPart) + bodyTail);
    const e2e_raw_https::Answer answer = connection.waitForAnswer(waitCeilingMs(60000));
    EXPECT_EQ(answer.status, 401) << answer.describe();
    EXPECT_FALSE(E2eFixture::roomTexts(*admin, roomId).contains(QStringLiteral("sent with the old password")));
    std::cout << "[ figures ] Basic upload whose password changed mid-body: HTTP " << answer.status << std::endl;
}

// The server stops, asked (SIGTERM) or at once (SIGKILL), after a phone was given a new session in its old one's last
// second and before the old one went. After the start the old session stays ended, the new one is back, and the
// phone's next login with its device token is handed the new one: one session for the device, so one push.
TEST(E2eTokenEndingsTest, APhonesNewSessionMadeInItsOldOnesLastSecondIsTheOneThatOutlivesAStop)
{
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    int row = 0;
    for (const bool isKilled : {false, true}) {
        SCOPED_TRACE(isKilled ? "SIGKILL" : "SIGTERM");
        ++row;
        const auto admin = own.loginAsAdmin();
        const QString userName = QStringLiteral("stopped%1").arg(row);
        QString password = QStringLiteral("first-Pass1");
        const qint64 userId = createUser(*admin, userName, password);
        ASSERT_GT(userId, 0);
        const QString deviceToken = QStringLiteral("stopped-device-%1").arg(row);
        auto phone = loggedInClient(own.port(), userName, password, ClientType::Android, deviceToken);
        const QByteArray oldSessionId = phone->userSessionId();
        ASSERT_FALSE(oldSessionId.isEmpty());

        const std::unique_ptr<Request> change = kPasswordSet.change(*admin, userId, nullptr, &password);
        ASSERT_TRUE(answered(*admin, *change)) << admin->describeReceived();
        const auto again = loggedInClient(own.port(), userName, password, ClientType::Android, deviceToken);
        const QByteArray newSessionId = again->userSessionId();
        ASSERT_FALSE(newSessionId.isEmpty());
        ASSERT_NE(newSessionId, oldSessionId);
        const bool isOldStanding = phone->isConnected();
        if (isKilled) {
            own.kill();
        } else {
            ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
        }
        ASSERT_TRUE(own.start()) << own.output().toStdString();

        const InitConnectionResponse::Status oldStatus = bindStatus(own.port(), oldSessionId);
        EXPECT_EQ(oldStatus, InitConnectionResponse::Status::UserSessionNotFoundError);
        EXPECT_EQ(bindStatus(own.port(), newSessionId), InitConnectionResponse::Status::Success);
        const auto later = loggedInClient(own.port(), userName, password, ClientType::Android, deviceToken);
        EXPECT_EQ(later->userSessionId(), newSessionId);
        std::cout << "[ figures ] " << (isKilled ? "SIGKILL" : "SIGTERM") << " with the old session "
                  << (isOldStanding ? "still standing" : "already gone") << ": after the start the old session "
                  << (oldStatus == InitConnectionResponse::Status::Success ? "serves" : "is ended")
                  << ", the phone's login is handed "
                  << (later->userSessionId() == newSessionId ? "the new one" : "another one") << std::endl;
    }
}

// An end of another session of the user asked in one turn ahead of a post whose write the full disk refuses: the
// turn is rolled back, the end is answered as not carried out, and the session goes on, served, and stays after a
// restart.
TEST(E2eTokenEndingsTest, ASessionEndRolledBackWithItsTurnLeavesTheSessionServed)
{
    SmallFileSystem disk(QStringLiteral("32m"));
    if (!disk.isMounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (the tests need root for it)";
    OwnServer own(disk.path() + QStringLiteral("/storage"));
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Sessions"), {});
    ASSERT_GT(roomId, 0);
    constexpr int kSessions = 8;
    std::vector<std::unique_ptr<E2eClient>> others;
    // Phone sessions that pushes reach: the sessions a restart brings back.
    for (int i = 0; i < kSessions; ++i) {
        auto phone = std::make_unique<E2eClient>(own.port());
        ASSERT_TRUE(phone->waitForEncrypted() && phone->handshake());
        ASSERT_EQ(phone
                      ->login(QStringLiteral("admin"), own.adminPassword(), ClientType::Android,
                              QStringLiteral("device-token-%1").arg(i))
                      .status(),
                  LoginResponseStatus::Success);
        others.push_back(std::move(phone));
    }

    ASSERT_TRUE(disk.fill(0));
    QList<QByteArray> keptSessionIds;
    QList<QByteArray> endedSessionIds;
    for (auto &other : others) {
        // Both requests wait in the system while the server is stopped, so that it takes them in one turn.
        const CreateTextMessageRequest post(admin->nextRequestId(), roomId, 0, TextMessageType::Regular,
                                            TextMarkupType::TextPlain, QString(512 * 1024, u'p'), QByteArray());
        const DeleteUserSessionRequest end(admin->nextRequestId(), calculateUserSessionIdHash(other->userSessionId()));
        ASSERT_EQ(::kill(pid_t(own.processId()), SIGSTOP), 0);
        admin->send(end);
        admin->send(post);
        const bool written = E2eClient::waitFor([&] { return admin->bytesToWrite() == 0; });
        ASSERT_EQ(::kill(pid_t(own.processId()), SIGCONT), 0);
        ASSERT_TRUE(written);
        const std::shared_ptr<DeleteUserSessionResponse> endAnswer = admin->waitForResponse<DeleteUserSessionResponse>(end.requestId());
        ASSERT_TRUE(endAnswer) << admin->describeReceived();
        if (endAnswer->error().errorCode() == 0) {
            endedSessionIds.append(other->userSessionId());
            continue;
        }
        // Not carried out: the session and its connection go on.
        EXPECT_TRUE(other->roundTrip()) << endAnswer->error().errorText().toStdString();
        EXPECT_TRUE(other->isConnected());
        keptSessionIds.append(other->userSessionId());
    }
    ASSERT_FALSE(keptSessionIds.isEmpty()) << "no end was refused by the full disk";

    ASSERT_TRUE(disk.release());
    ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    // The sessions whose end was carried out stay ended; the others are back.
    for (const QByteArray &sessionId : keptSessionIds)
        EXPECT_EQ(bindStatus(own.port(), sessionId), InitConnectionResponse::Status::Success);
    for (const QByteArray &sessionId : endedSessionIds)
        EXPECT_EQ(bindStatus(own.port(), sessionId), InitConnectionResponse::Status::UserSessionNotFoundError);
    std::cout << "[ figures ] session ends in a turn the full disk rolled back: " << keptSessionIds.size() << " of "
              << kSessions << " (" << endedSessionIds.size() << " committed)" << std::endl;
}

} // namespace e2e_endings
