// End to end, against the real server program: what an answer promises still holds when the process ends right
// after it. The web sessions of a user whose password, name or status an administrator changed stay ended after a
// stop or a kill that follows the answer at once (another user's session comes back, as a restart keeps it); so
// does a web session whose logout was answered; a history whose clearing was answered is gone after a kill that
// follows the answer.
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"
#include "own_server.h"

#include "clear_chat_history_request.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "create_user_request.h"
#include "create_user_response.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "set_user_name_request.h"
#include "set_user_name_response.h"
#include "set_user_password_request.h"
#include "set_user_password_response.h"
#include "set_user_status_request.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace client_server_protocol;

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_durable_answers {

using e2e_raw_https::RawHttpsConnection;

// A web login's session id (hex), empty when the login failed.
QByteArray webLogin(quint16 port, const QString &userName, const QString &password)
{
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("userName"), userName}, {QStringLiteral("password"), password}})
            .toJson(QJsonDocument::Compact);
    RawHttpsConnection connection(port);
    EXPECT_TRUE(connection.waitForEncrypted());
    connection.write("POST /api/v1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     "Content-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    const e2e_raw_https::Answer answer = connection.waitForAnswer();
    EXPECT_EQ(answer.status, 200) << answer.describe();
    return e2e_raw_https::sessionIdOf(answer);
}

// The status a request of the web session is answered with: 200 while it lives, 401 once it has ended.
int webSessionStatus(quint16 port, const QByteArray &sessionId)
{
    RawHttpsConnection connection(port);
    EXPECT_TRUE(connection.waitForEncrypted());
    connection.write("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: TesmarUserSessionId=" + sessionId
                     + "\r\n\r\n");
    return connection.waitForAnswer().status;
}

qint64 createUser(E2eClient &admin, const QString &userName, const QString &password)
{
    const auto created =
        admin.call<CreateUserResponse>(CreateUserRequest(admin.nextRequestId(), userName, password, UserProperties()));
    EXPECT_TRUE(created);
    if (!created)
        return -1;
    EXPECT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
    return created->createdUser().userId();
}

enum class Change { Password, Suspension, UserName };
enum class Ending { Stop, Kill };

struct SessionCase {
    const char *name;
    Change change;
    Ending ending;
};

class E2eDurableSessionEndingsTest : public testing::TestWithParam<SessionCase>
{ };

// The administrator changes carol's account and the process ends as soon as the answer is in: her two web sessions
// answer 401 after the restart, while dave's, which nothing changed, comes back.
TEST_P(E2eDurableSessionEndingsTest, TheChangedUsersWebSessionsStayEndedAfterTheRestart)
{
    const SessionCase &c = GetParam();
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const QString password = QStringLiteral("carols-Secret-1");
    QList<QByteArray> carols;
    QByteArray daves;
    {
        const auto admin = own.loginAsAdmin();
        const qint64 carol = createUser(*admin, QStringLiteral("carol"), password);
        ASSERT_GT(carol, 0);
        ASSERT_GT(createUser(*admin, QStringLiteral("dave"), password), 0);
        for (int i = 0; i < 2; ++i)
            carols.append(webLogin(own.port(), QStringLiteral("carol"), password));
        daves = webLogin(own.port(), QStringLiteral("dave"), password);
        for (const QByteArray &session : std::as_const(carols)) {
            ASSERT_FALSE(session.isEmpty());
            ASSERT_EQ(webSessionStatus(own.port(), session), 200);
        }
        ASSERT_FALSE(daves.isEmpty());

        ResponseError error;
        switch (c.change) {
        case Change::Password: {
            const auto answer = admin->call<SetUserPasswordResponse>(
                SetUserPasswordRequest(admin->nextRequestId(), carol, QString(), QStringLiteral("carols-Secret-2")));
            ASSERT_TRUE(answer);
            error = answer->error();
            break;
        }
        case Change::Suspension: {
            const auto answer = admin->call<SetUserStatusResponse>(
                SetUserStatusRequest(admin->nextRequestId(), carol, UserStatus(UserStatus::Suspended)));
            ASSERT_TRUE(answer);
            error = answer->error();
            break;
        }
        case Change::UserName: {
            const auto answer = admin->call<SetUserNameResponse>(
                SetUserNameRequest(admin->nextRequestId(), carol, QStringLiteral("caroline")));
            ASSERT_TRUE(answer);
            error = answer->error();
            break;
        }
        }
        ASSERT_EQ(error.errorCode(), 0) << error.errorText().toStdString();
        if (c.ending == Ending::Kill)
            own.kill();
        else
            ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
    }

    ASSERT_TRUE(own.start()) << own.output().toStdString();
    for (const QByteArray &session : std::as_const(carols))
        EXPECT_EQ(webSessionStatus(own.port(), session), 401) << own.output().toStdString();
    EXPECT_EQ(webSessionStatus(own.port(), daves), 200) << own.output().toStdString();
}

const SessionCase kSessionCases[] = {
    {"PasswordThenStop", Change::Password, Ending::Stop},     {"PasswordThenKill", Change::Password, Ending::Kill},
    {"SuspensionThenStop", Change::Suspension, Ending::Stop}, {"SuspensionThenKill", Change::Suspension, Ending::Kill},
    {"UserNameThenStop", Change::UserName, Ending::Stop},     {"UserNameThenKill", Change::UserName, Ending::Kill},
};

INSTANTIATE_TEST_SUITE_P(Changes, E2eDurableSessionEndingsTest, testing::ValuesIn(kSessionCases),
                         [](const testing::TestParamInfo<SessionCase> &info) { return info.param.name; });

// A web logout answered 200 and a kill right after it: the session stays ended after the restart, and the other
// session of the same user comes back.
TEST(E2eDurableLogoutTest, ALoggedOutWebSessionStaysEndedAfterAKill)
{
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const QByteArray leaving = webLogin(own.port(), QStringLiteral("admin"), own.adminPassword());
    const QByteArray staying = webLogin(own.port(), QStringLiteral("admin"), own.adminPassword());
    ASSERT_FALSE(leaving.isEmpty());
    ASSERT_FALSE(staying.isEmpty());
    {
        RawHttpsConnection connection(own.port());
        ASSERT_TRUE(connection.waitForEncrypted());
        // From the server's own page, as a browser's logout comes.
        const QByteArray host = "127.0.0.1:" + QByteArray::number(own.port());
        connection.write("POST /api/v1/logout HTTP/1.1\r\nHost: " + host + "\r\nOrigin: https://" + host
                         + "\r\nCookie: TesmarUserSessionId=" + leaving + "\r\nContent-Length: 0\r\n\r\n");
        const e2e_raw_https::Answer answer = connection.waitForAnswer();
        ASSERT_EQ(answer.status, 200) << answer.describe();
    }
    own.kill();

    ASSERT_TRUE(own.start()) << own.output().toStdString();
    EXPECT_EQ(webSessionStatus(own.port(), leaving), 401) << own.output().toStdString();
    EXPECT_EQ(webSessionStatus(own.port(), staying), 200) << own.output().toStdString();
}

// Twenty messages, a clearing of all of them answered without error, and a kill right after the answer: the
// restarted server serves none of them.
TEST(E2eDurableHistoryClearingTest, AnAnsweredClearingStaysAfterAKill)
{
    constexpr int kMessages = 20;
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    qint64 roomId = 0;
    const auto textsOf = [&roomId](E2eClient &client) {
        const auto page = client.call<LatestTextMessagesInRoomResponse>(
            LatestTextMessagesInRoomRequest(client.nextRequestId(), roomId, 0, 1000));
        EXPECT_TRUE(page);
        return page ? page->textMessages().textMessages().size() : -1;
    };
    {
        const auto admin = own.loginAsAdmin();
        roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Cleared"), {});
        ASSERT_GT(roomId, 0);
        for (int i = 0; i < kMessages; ++i) {
            const auto created = admin->call<CreateTextMessageResponse>(
                CreateTextMessageRequest(admin->nextRequestId(), roomId, 0, TextMessageType::Regular,
                                         TextMarkupType::TextPlain, QStringLiteral("message %1").arg(i), QByteArray()));
            ASSERT_TRUE(created);
            ASSERT_EQ(created->error().errorCode(), 0);
        }
        ASSERT_EQ(textsOf(*admin), kMessages);
        // A minimum age of 0: everything written until now.
        const auto cleared = admin->call<ClearChatHistoryResponse>(
            ClearChatHistoryRequest(admin->nextRequestId(), roomId, 0, TimeRange()));
        ASSERT_TRUE(cleared);
        ASSERT_EQ(cleared->error().errorCode(), 0) << cleared->error().errorText().toStdString();
        own.kill();
    }

    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    EXPECT_EQ(textsOf(*admin), 0) << own.output().toStdString();
}

} // namespace e2e_durable_answers
