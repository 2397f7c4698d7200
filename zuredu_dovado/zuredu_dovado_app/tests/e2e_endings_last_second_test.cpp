// End to end: the second between a change that ends a user's sessions and their going. From the change's answer on,
// an ending session hears no camera frame, though the sessions that watch with it go on hearing them; and a phone
// that logs in again at once, with its device token and its new credentials, is given a new session that serves
// it, not the ending one, and keeps it once the old one has gone.
#include "e2e_fixture.h"

#include "create_user_request.h"
#include "create_user_response.h"
#include "set_user_intercom_summary_request.h"
#include "set_user_name_request.h"
#include "set_user_name_response.h"
#include "set_user_password_request.h"
#include "set_user_password_response.h"
#include "test_timing.h"
#include "transmit_video_frame_request.h"
#include "video_frame_event.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <iostream>

using namespace client_server_protocol;

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_endings_last_second {

// A user made by the administrator's client: its id, or -1.
qint64 createUser(E2eClient &admin, const QString &userName, const QString &password)
{
    const auto created =
        admin.call<CreateUserResponse>(CreateUserRequest(admin.nextRequestId(), userName, password, UserProperties()));
    return created && created->error().errorCode() == 0 ? created->createdUser().userId() : -1;
}

std::unique_ptr<E2eClient> loggedIn(quint16 port, const QString &userName, const QString &password,
                                    ClientType clientType = ClientType::Windows, const QString &deviceToken = {})
{
    auto client = std::make_unique<E2eClient>(port);
    EXPECT_TRUE(client->waitForEncrypted() && client->handshake());
    EXPECT_EQ(client->login(userName, password, clientType, deviceToken).status(), LoginResponseStatus::Success)
        << userName.toStdString();
    return client;
}

bool setCamera(E2eClient &client, const FlatSet<qint64> &watch, const FlatSet<qint64> &stream)
{
    const auto set = client.call<SetUserIntercomSummaryResponse>(
        SetUserIntercomSummaryRequest(client.nextRequestId(), {}, {}, watch, stream));
    return set && set->error().errorCode() == 0;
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

// A change that ends the user's sessions, sent by the administrator or, given the user's own client, by the user.
struct Ending {
    const char *label;
    // The request, and the name and password the user logs in with after it.
    std::function<std::unique_ptr<Request>(E2eClient &sender, qint64 userId, QString *userName, QString *password)>
        change;
    bool isTheUsersOwn = false;
};

const Ending kPasswordSet = {
    "password set by the administrator",
    [](E2eClient &sender, qint64 userId, QString *, QString *password) {
        *password = QStringLiteral("second-Pass2");
        return std::make_unique<SetUserPasswordRequest>(sender.nextRequestId(), userId, QString(), *password);
    }};
const Ending kOwnPassword = {
    "password changed by the user",
    [](E2eClient &sender, qint64 userId, QString *, QString *password) {
        const QString old = *password;
        *password = QStringLiteral("second-Pass2");
        return std::make_unique<SetUserPasswordRequest>(sender.nextRequestId(), userId, old, *password);
    },
    true};
const Ending kRename = {"name", [](E2eClient &sender, qint64 userId, QString *userName, QString *) {
                            *userName += QStringLiteral("-renamed");
                            return std::make_unique<SetUserNameRequest>(sender.nextRequestId(), userId, *userName);
                        }};

class E2eEndingsLastSecondTest : public E2eFixture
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

// u watches the room's cameras while v streams a frame every 20 ms, each frame numbered by its presentation time;
// the administrator watches too. Frames that v sent after the change's answer was in are frames the server took
// after the change: none of them may reach u's connection, and the administrator's keep coming.
TEST_F(E2eEndingsLastSecondTest, AnEndingSessionHearsNoCameraFrameFromTheChangesAnswerOn)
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
        auto watcher = loggedIn(port(), userName, password);
        auto streamer = loggedIn(port(), streamerName, password);
        ASSERT_TRUE(setCamera(*watcher, {roomId}, {}));
        ASSERT_TRUE(setCamera(*m_admin, {roomId}, {}));
        ASSERT_TRUE(setCamera(*streamer, {}, {roomId}));

        qint64 nextFrame = 0;
        QTimer frames;
        QObject::connect(&frames, &QTimer::timeout, [&] {
            streamer->send(TransmitVideoFrameRequest(
                streamer->nextRequestId(), TesmarVideoFrame(VideoCodingFormat::VP9, QByteArray(600, 'f'), 0, false, 20,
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
                  << " frames arrived at the ending session after the answer (" << sentAfter << " of them sent after it)"
                  << (lastHeardMsec >= 0 ? ", the last at +" + std::to_string(lastHeardMsec) + " ms" : std::string())
                  << "; the other watcher heard "
                  << framesOf(*m_admin, firstAfterAnswer) << " of the " << nextFrame - firstAfterAnswer
                  << " frames sent after it" << std::endl;
    }
}

// The phone's connection stays until its session goes; a new connection of the same phone logs in right after the
// change's answer, with the same device token and the credentials as they are now.
TEST_F(E2eEndingsLastSecondTest, APhoneLoggingInRightAfterAnEndingIsGivenANewSessionThatServesIt)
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
        auto phone = loggedIn(port(), userName, password, ClientType::Android, deviceToken);
        ASSERT_FALSE(phone->userSessionId().isEmpty());
        auto again = connectClient();

        E2eClient &sender = ending.isTheUsersOwn ? *phone : *m_admin;
        const std::unique_ptr<Request> change = ending.change(sender, userId, &userName, &password);
        ASSERT_TRUE(answered(sender, *change)) << sender.describeReceived();
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        const LoginResponse login = again->login(userName, password, ClientType::Android, deviceToken);
        const qint64 loginMsec = sinceAnswer.elapsed();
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
                  << ", which " << (again->isConnected() ? "serves it" : "is gone") << " after the old one went"
                  << std::endl;
    }
}

} // namespace e2e_endings_last_second
