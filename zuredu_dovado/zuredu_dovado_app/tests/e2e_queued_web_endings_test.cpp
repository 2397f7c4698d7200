// End to end: web requests that wait when their user's session ends are served as requests arriving then would be.
// A browser session keeps page reads queued among the large answers, posts whose long bodies wait for the body
// pool, and an upload whose files are being copied, when the session ends (a suspension, a logout, a password set
// or a rename); the administrator then posts. No answer given after the ending carries what he posted after it, and
// nothing the session sent is created after it.
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"
#include "own_server.h"
#include "small_file_system.h"
#include "tsan_annotations.h"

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
#include "test_timing.h"

#include <QElapsedTimer>
#include <QMap>

#include <algorithm>
#include <csignal>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

using namespace client_server_protocol;
using e2e_raw_https::Answer;
using e2e_raw_https::RawHttpsConnection;

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_queued_web_endings {

// Twelve messages of a million letters: a page of the latest holds the seven that fit its frame, about 7 MB, and
// is built in the large answers' line of four places.
constexpr int kRoomMessages = 12;
constexpr int kMessageLetters = 1000000;
constexpr int kReads = 24;
// Posts whose bodies are long enough to be parsed on the body pool (two places), each a few hundred milliseconds
// there under the sanitizers.
constexpr int kPosts = 24;
constexpr int kPostPaddingValues = 1000000;
// An upload long enough to be parsed on the body pool, where it waits behind its user's posts; short enough to be
// whole at the server as soon as it is sent.
constexpr qsizetype kUploadBytes = 1024 * 1024;
// How long after the reads the session ends.
constexpr qint64 kEndingAfterMsec = 50;

class E2eQueuedWebEndingsTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        // Hundreds of megabytes of pages and bodies: under ThreadSanitizer they outlast the case's waits.
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "the queued web endings run in the ASan build";
        E2eFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_admin = loginAs(QStringLiteral("admin"));
    }

    static QByteArray host() { return "127.0.0.1:" + QByteArray::number(port()); }
    static QByteArray request(const QByteArray &method, const QByteArray &path, const QByteArray &headers,
                              const QByteArray &body = {})
    {
        return method + " /api/v1/" + path + " HTTP/1.1\r\nHost: " + host() + "\r\n" + headers
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    // The cookie of a browser session, with the page's origin a change needs.
    static QByteArray cookie(const QByteArray &sessionHex)
    {
        return "Cookie: TesmarUserSessionId=" + sessionHex + "\r\nOrigin: https://" + host() + "\r\n";
    }
    static std::unique_ptr<RawHttpsConnection> connected()
    {
        auto connection = std::make_unique<RawHttpsConnection>(port());
        EXPECT_TRUE(connection->waitForEncrypted());
        return connection;
    }
    static Answer exchange(const QByteArray &bytes)
    {
        const auto connection = connected();
        connection->write(bytes);
        return connection->waitForAnswer(waitCeilingMs(60000));
    }

    qint64 createUser(const QString &userName, const QString &password)
    {
        const auto created = m_admin->call<CreateUserResponse>(
            CreateUserRequest(m_admin->nextRequestId(), userName, password, UserProperties()));
        return created && created->error().errorCode() == 0 ? created->createdUser().userId() : -1;
    }
    qint64 adminPost(qint64 roomId, const QString &text)
    {
        const auto created = m_admin->call<CreateTextMessageResponse>(
            CreateTextMessageRequest(m_admin->nextRequestId(), roomId, 0, TextMessageType::Regular,
                                     TextMarkupType::TextPlain, text, QByteArray()));
        return created && created->error().errorCode() == 0 ? created->createdTextMessageId() : -1;
    }
    // The texts of the room's messages with an id above the given one.
    QStringList textsAfter(qint64 roomId, qint64 textMessageId)
    {
        QStringList texts;
        const auto page = m_admin->call<LatestTextMessagesInRoomResponse>(
            LatestTextMessagesInRoomRequest(m_admin->nextRequestId(), roomId, 0, 100));
        EXPECT_TRUE(page);
        if (page) {
            for (const TextMessage &message : page->textMessages().textMessages()) {
                if (message.textMessageId() > textMessageId)
                    texts.append(message.text());
            }
        }
        return texts;
    }

    std::unique_ptr<E2eClient> m_admin;
};

QByteArray shareFilesBody(const QByteArray &boundary, const QByteArray &text, const QByteArray &file)
{
    return "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"message\"\r\nContent-Type: application/json\r\n\r\n"
          "{\"content\":\""
        + text + "\"}\r\n--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"queued.bin\"\r\n"
          "Content-Type: application/octet-stream\r\n\r\n"
        + file + "\r\n--" + boundary + "--\r\n";
}

TEST_F(E2eQueuedWebEndingsTest, NothingReadOrCreatedForASessionAfterItsEnding)
{
    const QString password = QStringLiteral("queued-Pass1");
    const struct {
        const char *label;
        // Ends the session and waits for the ending's answer; false when it did not succeed.
        std::function<bool(E2eClient &admin, qint64 userId, const QByteArray &sessionHex)> end;
    } rows[] = {
        {"suspension",
         [](E2eClient &admin, qint64 userId, const QByteArray &) {
             const auto set = admin.call<SetUserStatusResponse>(SetUserStatusRequest(
                 admin.nextRequestId(), userId, UserStatus(UserStatus::Suspended)));
             return set && set->error().errorCode() == 0;
         }},
        {"web logout",
         [](E2eClient &, qint64, const QByteArray &sessionHex) {
             const Answer answer = exchange(request("POST", "logout", cookie(sessionHex)));
             EXPECT_EQ(answer.status, 200) << answer.describe();
             return answer.status == 200;
         }},
        {"password set",
         [](E2eClient &admin, qint64 userId, const QByteArray &) {
             const auto set = admin.call<SetUserPasswordResponse>(SetUserPasswordRequest(
                 admin.nextRequestId(), userId, QString(), QStringLiteral("queued-Other2")));
             return set && set->error().errorCode() == 0;
         }},
        {"rename",
         [](E2eClient &admin, qint64 userId, const QByteArray &) {
             const auto set = admin.call<SetUserNameResponse>(SetUserNameRequest(
                 admin.nextRequestId(), userId, QStringLiteral("queued-renamed%1").arg(userId)));
             return set && set->error().errorCode() == 0;
         }},
    };
    constexpr int kRows = int(std::size(rows));

    // One room of long messages that every row's user reads.
    QList<qint64> userIds;
    for (int row = 0; row < kRows; ++row) {
        userIds.append(createUser(QStringLiteral("queued%1").arg(row), password));
        ASSERT_GT(userIds.last(), 0);
    }
    const qint64 readRoom = createPublicRoom(*m_admin, QStringLiteral("Long pages"), userIds);
    ASSERT_GT(readRoom, 0);
    for (int i = 0; i < kRoomMessages; ++i)
        ASSERT_GT(adminPost(readRoom, QString(kMessageLetters, QChar(u'a' + i))), 0);
    const QByteArray pagePath = "rooms/" + QByteArray::number(readRoom) + "/messages?direction=back&limit=100";
    const QByteArray file(kUploadBytes, 'q');
    // A post's text, and a padding member of many small values: a body that is long to parse for its size.
    const QByteArray padding = "[" + QByteArray("0,").repeated(kPostPaddingValues) + "0]";
    const auto postBody = [&padding](int index) {
        return "{\"content\":\"queued post " + QByteArray::number(index) + "\",\"padding\":" + padding + "}";
    };

    int row = 0;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.label);
        const qint64 userId = userIds.at(row);
        const QString userName = QStringLiteral("queued%1").arg(row++);
        const qint64 postRoom = createPublicRoom(*m_admin, userName + QStringLiteral("-posts"), {userId});
        ASSERT_GT(postRoom, 0);
        const Answer login = exchange(request(
            "POST", "login", "Content-Type: application/json\r\n",
            QStringLiteral("{\"userName\":\"%1\",\"password\":\"%2\"}").arg(userName, password).toUtf8()));
        ASSERT_EQ(login.status, 200) << login.describe();
        const QByteArray sessionHex = e2e_raw_https::sessionIdOf(login);
        ASSERT_FALSE(sessionHex.isEmpty());
        const QByteArray withCookie = cookie(sessionHex);

        // Every connection is past its handshake before anything is sent, so that the requests come at once; the
        // handshakes are made together, well within the time the server gives a connection for its first request.
        const auto upload = std::make_unique<RawHttpsConnection>(port());
        std::vector<std::unique_ptr<RawHttpsConnection>> reads;
        std::vector<std::unique_ptr<RawHttpsConnection>> posts;
        for (int i = 0; i < kReads; ++i)
            reads.push_back(std::make_unique<RawHttpsConnection>(port()));
        for (int i = 0; i < kPosts; ++i)
            posts.push_back(std::make_unique<RawHttpsConnection>(port()));
        // Each asks for the caller's status first: a connection that has not sent its first request within a few
        // seconds of its acceptance is closed.
        const QByteArray status = request("GET", "status", withCookie);
        std::vector<RawHttpsConnection *> all{upload.get()};
        for (auto &connection : reads)
            all.push_back(connection.get());
        for (auto &connection : posts)
            all.push_back(connection.get());
        for (RawHttpsConnection *connection : all) {
            ASSERT_TRUE(connection->waitForEncrypted());
            connection->write(status);
        }
        for (RawHttpsConnection *connection : all)
            ASSERT_EQ(connection->waitForAnswer().status, 200);

        QList<QByteArray> postRequests;
        for (int i = 0; i < kPosts; ++i) {
            postRequests.append(request("POST", "rooms/" + QByteArray::number(postRoom) + "/messages",
                                        withCookie + "Content-Type: application/json\r\n", postBody(i)));
        }

        // The posts first, then the upload, each whole before the session ends: they wait for the body pool, the
        // upload behind the posts of its user. Then the reads, which wait for a place among the large answers.
        QElapsedTimer sinceSent;
        sinceSent.start();
        for (int i = 0; i < kPosts; ++i)
            posts.at(i)->write(postRequests.at(i));
        const QByteArray boundary = "queued-boundary";
        upload->write(request("POST", "share-files?roomId=" + QByteArray::number(postRoom),
                              withCookie + "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n",
                              shareFilesBody(boundary, "queued upload", file)));
        for (RawHttpsConnection *connection : all)
            ASSERT_TRUE(connection->writeAll({}));
        const qint64 bodiesSentMsec = sinceSent.elapsed();
        QElapsedTimer sinceReads;
        sinceReads.start();
        for (auto &read : reads)
            read->write(request("GET", pagePath, withCookie));
        ASSERT_TRUE(E2eClient::waitFor([&] { return sinceReads.elapsed() >= kEndingAfterMsec; }));
        ASSERT_TRUE(r.end(*m_admin, userId, sessionHex));
        QElapsedTimer sinceEnded;
        sinceEnded.start();

        // What the administrator posts after the ending's answer: no answer may carry the secret, and nothing of the
        // session may be created after the mark.
        const QString secret = QStringLiteral("secret after the %1").arg(QString::fromLatin1(r.label));
        ASSERT_GT(adminPost(readRoom, secret), 0);
        const qint64 mark = adminPost(postRoom, QStringLiteral("mark"));
        ASSERT_GT(mark, 0);

        QMap<int, int> statuses;
        // The first answer of each status, for the failure message.
        QMap<int, std::string> examples;
        int carrySecret = 0;
        for (auto &read : reads) {
            const Answer answer = read->waitForAnswer(waitCeilingMs(120000));
            ++statuses[answer.status];
            examples.insert(answer.status, answer.describe());
            carrySecret += answer.body.contains(secret.toUtf8()) ? 1 : 0;
        }
        for (auto &post : posts) {
            const Answer answer = post->waitForAnswer(waitCeilingMs(120000));
            ++statuses[answer.status];
            examples.insert(answer.status, answer.describe());
        }
        const Answer uploaded = upload->waitForAnswer(waitCeilingMs(120000));
        const qint64 answeredMsec = sinceEnded.elapsed();
        ++statuses[uploaded.status];
        const QStringList createdAfter = textsAfter(postRoom, mark);

        QString statusesText;
        for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
            statusesText += QStringLiteral(" %1x%2").arg(it.value()).arg(it.key());
        std::cout << "[ figures ] " << r.label << ": " << carrySecret << " of " << kReads
                  << " pages carried the secret posted after the ending; " << createdAfter.size()
                  << " messages created after it (" << createdAfter.join(QStringLiteral(", ")).toStdString()
                  << "); upload HTTP " << uploaded.status << "; bodies sent in " << bodiesSentMsec
                  << " ms, all answered by +" << answeredMsec << " ms; statuses" << statusesText.toStdString()
                  << std::endl;
        EXPECT_EQ(carrySecret, 0);
        EXPECT_TRUE(createdAfter.isEmpty()) << createdAfter.join(QStringLiteral(", ")).toStdString();
        // Whatever was refused was refused as a request arriving then would be, not as a failure of the server.
        for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
            EXPECT_TRUE(it.key() > 0 && it.key() < 500) << it.value() << " times " << examples.value(it.key());
    }
}

// Long posts of a session that wait for the body pool when the session ends are refused as they come to the pool,
// not parsed first: another user's long post sent after the ending waits for none of them.
TEST_F(E2eQueuedWebEndingsTest, PostsOfAnEndedSessionAreRefusedBeforeTheirBodiesAreParsed)
{
    const QString password = QStringLiteral("queued-Pass1");
    const qint64 lostId = createUser(QStringLiteral("queued-lost"), password);
    const qint64 otherId = createUser(QStringLiteral("queued-other"), password);
    ASSERT_GT(lostId, 0);
    ASSERT_GT(otherId, 0);
    const qint64 roomId = createPublicRoom(*m_admin, QStringLiteral("Long posts"), {lostId, otherId});
    ASSERT_GT(roomId, 0);
    const auto webLogin = [&](const QString &userName) {
        const Answer login = exchange(request(
            "POST", "login", "Content-Type: application/json\r\n",
            QStringLiteral("{\"userName\":\"%1\",\"password\":\"%2\"}").arg(userName, password).toUtf8()));
        EXPECT_EQ(login.status, 200) << login.describe();
        return e2e_raw_https::sessionIdOf(login);
    };
    const QByteArray lostCookie = cookie(webLogin(QStringLiteral("queued-lost")));
    const QByteArray otherCookie = cookie(webLogin(QStringLiteral("queued-other")));
    const QByteArray padding = "[" + QByteArray("0,").repeated(kPostPaddingValues) + "0]";
    const auto post = [&](const QByteArray &withCookie, const QByteArray &text) {
        return request("POST", "rooms/" + QByteArray::number(roomId) + "/messages",
                       withCookie + "Content-Type: application/json\r\n",
                       "{\"content\":\"" + text + "\",\"padding\":" + padding + "}");
    };

    std::vector<std::unique_ptr<RawHttpsConnection>> lost;
    for (int i = 0; i < kPosts; ++i)
        lost.push_back(connected());
    const auto other = connected();
    for (int i = 0; i < kPosts; ++i)
        lost.at(i)->write(post(lostCookie, "lost post " + QByteArray::number(i)));
    for (auto &connection : lost)
        ASSERT_TRUE(connection->writeAll({}));
    const auto set = m_admin->call<SetUserStatusResponse>(
        SetUserStatusRequest(m_admin->nextRequestId(), lostId, UserStatus(UserStatus::Suspended)));
    ASSERT_TRUE(set && set->error().errorCode() == 0);
    ASSERT_TRUE(other->writeAll(post(otherCookie, "other post")));

    // The order in which the answers come: the lost session's still waiting when the other post is answered.
    std::vector<int> lostStatuses(kPosts, 0);
    int otherStatus = 0;
    int lostAfterOther = 0;
    ASSERT_TRUE(E2eClient::waitFor(
        [&] {
            for (int i = 0; i < kPosts; ++i) {
                Answer answer;
                if (lostStatuses.at(i) == 0 && lost.at(i)->takeAnswer(&answer)) {
                    lostStatuses.at(i) = answer.status;
                    lostAfterOther += otherStatus != 0 ? 1 : 0;
                }
            }
            Answer answer;
            if (otherStatus == 0 && other->takeAnswer(&answer))
                otherStatus = answer.status;
            return otherStatus != 0 && std::count(lostStatuses.cbegin(), lostStatuses.cend(), 0) == 0;
        },
        waitCeilingMs(120000)));
    std::cout << "[ figures ] " << lostAfterOther << " of " << kPosts
              << " posts of the suspended session answered after another user's post sent after the suspension"
              << std::endl;
    EXPECT_EQ(otherStatus, 200);
    EXPECT_EQ(lostAfterOther, 0);
    for (const int status : lostStatuses)
        EXPECT_TRUE(status == 200 || status == 401) << status;
}

// A suspension taken in one turn with a post whose write the full disk refuses is rolled back: a read of the user's
// web session taken between them waits for the turn to settle and is served, not refused as one of an ended session.
TEST(E2eQueuedWebEndingsRollbackTest, AReadTakenInAnEndingsTurnThatRollsBackIsServed)
{
    // Under ThreadSanitizer the server takes the stopped turns apart, and no suspension shares its turn with the
    // post that the full disk refuses.
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "the rolled-back ending runs in the ASan build";
    SmallFileSystem disk(QStringLiteral("32m"));
    if (!disk.isMounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (the tests need root for it)";
    OwnServer own(disk.path() + QStringLiteral("/storage"));
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    const auto created = admin->call<CreateUserResponse>(CreateUserRequest(
        admin->nextRequestId(), QStringLiteral("reader"), QStringLiteral("reader-Pass1"), UserProperties()));
    ASSERT_TRUE(created && created->error().errorCode() == 0);
    const qint64 readerId = created->createdUser().userId();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Rolled back"), {readerId});
    ASSERT_GT(roomId, 0);
    const QByteArray host = "127.0.0.1:" + QByteArray::number(own.port());
    const auto webRequest = [&](const QByteArray &method, const QByteArray &path, const QByteArray &headers,
                                const QByteArray &body) {
        return method + " /api/v1/" + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + headers
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    const auto webLogin = [&] {
        RawHttpsConnection connection(own.port());
        EXPECT_TRUE(connection.waitForEncrypted());
        connection.write(webRequest("POST", "login", "Content-Type: application/json\r\n",
                                    "{\"userName\":\"reader\",\"password\":\"reader-Pass1\"}"));
        const Answer login = connection.waitForAnswer(waitCeilingMs(60000));
        EXPECT_EQ(login.status, 200) << login.describe();
        return e2e_raw_https::sessionIdOf(login);
    };

    constexpr int kRounds = 8;
    // Reads on several connections, so that some are taken after the end whatever order the server reads them in.
    constexpr int kReads = 6;
    int rolledBack = 0;
    int readsAfterRollBack = 0;
    int refusedAfterRollBack = 0;
    QByteArray sessionHex = webLogin();
    ASSERT_FALSE(sessionHex.isEmpty());
    ASSERT_TRUE(disk.fill(0));
    for (int round = 0; round < kRounds; ++round) {
        const QByteArray withCookie = "Cookie: TesmarUserSessionId=" + sessionHex + "\r\n";
        std::vector<std::unique_ptr<RawHttpsConnection>> reads;
        for (int i = 0; i < kReads; ++i) {
            reads.push_back(std::make_unique<RawHttpsConnection>(own.port()));
            ASSERT_TRUE(reads.back()->waitForEncrypted());
            reads.back()->write(webRequest("GET", "status", withCookie, {}));
            ASSERT_EQ(reads.back()->waitForAnswer().status, 200);
        }
        // They wait in the system while the server is stopped, so that it takes them in one slice of turns: the
        // suspension, the reads (the reader's turns come between the administrator's), and the post that the full
        // disk refuses.
        const CreateTextMessageRequest post(admin->nextRequestId(), roomId, 0, TextMessageType::Regular,
                                            TextMarkupType::TextPlain, QString(512 * 1024, u'p'), QByteArray());
        const SetUserStatusRequest end(admin->nextRequestId(), readerId, UserStatus(UserStatus::Suspended));
        ASSERT_EQ(::kill(pid_t(own.processId()), SIGSTOP), 0);
        admin->send(end);
        admin->send(post);
        bool written = E2eClient::waitFor([&] { return admin->bytesToWrite() == 0; });
        for (auto &read : reads) {
            written = read->writeAll(webRequest("GET", "rooms/" + QByteArray::number(roomId) + "/messages",
                                                withCookie, {}))
                && written;
        }
        ASSERT_EQ(::kill(pid_t(own.processId()), SIGCONT), 0);
        ASSERT_TRUE(written);
        const std::shared_ptr<SetUserStatusResponse> endAnswer = admin->waitForResponse<SetUserStatusResponse>(end.requestId());
        ASSERT_TRUE(endAnswer) << admin->describeReceived();
        QList<int> statuses;
        for (auto &read : reads)
            statuses.append(read->waitForAnswer(waitCeilingMs(60000)).status);
        if (endAnswer->error().errorCode() == 0) {
            // Carried out: the reader is active again, with a session of a new login for the next round.
            ASSERT_TRUE(disk.release());
            const auto set = admin->call<SetUserStatusResponse>(
                SetUserStatusRequest(admin->nextRequestId(), readerId, UserStatus(UserStatus::Active)));
            ASSERT_TRUE(set && set->error().errorCode() == 0);
            sessionHex = webLogin();
            ASSERT_FALSE(sessionHex.isEmpty());
            ASSERT_TRUE(disk.fill(0));
            continue;
        }
        ++rolledBack;
        for (const int status : statuses) {
            ++readsAfterRollBack;
            refusedAfterRollBack += status == 401 ? 1 : 0;
            // Served: a read taken in the open turn and answered from it is failed as a storage failure instead.
            EXPECT_TRUE(status == 200 || status == 503) << status;
        }
    }
    std::cout << "[ figures ] reads taken with " << rolledBack << " suspensions that were rolled back: "
              << refusedAfterRollBack << " of " << readsAfterRollBack << " refused as of an ended session" << std::endl;
    EXPECT_GT(rolledBack, 0) << "no suspension was rolled back by the full disk";
}

} // namespace e2e_queued_web_endings

