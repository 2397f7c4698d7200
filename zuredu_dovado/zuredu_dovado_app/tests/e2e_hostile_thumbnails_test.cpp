// End to end, against the real program: every user's picture is a JPEG of 4000 x 4000 pixels, and bob asks for the
// thumbnails of all three before any is held. Decoding and scaling such a picture takes a third of a second on a
// quick machine; it is done off the main thread, so two other users' pings go on as before, and the answer holds
// every thumbnail.
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "own_server.h"
#include "process_helpers.h"
#include "test_timing.h"
#include "tsan_annotations.h"

#include "create_user_request.h"
#include "create_user_response.h"
#include "data_frame.h"
#include "set_user_picture_request.h"
#include "user_thumbnails_request.h"
#include "user_thumbnails_response.h"

#include <QBuffer>
#include <QHash>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

namespace e2e_hostile_thumbnails {
namespace {

using namespace client_server_protocol;

// The others' pings on a quick machine while the thumbnails are made: a few milliseconds there, and the main
// thread's reading of the three pictures from the database. Made on the main thread, the three thumbnails held them
// for their whole decoding: 15.7 s in the sanitizer build on a busy machine, against a quarter of a second now.
constexpr qint64 kPingP99BoundMsec = 250;
constexpr int kSide = 4000;

// A JPEG of side x side pixels: a gradient with a few shapes, a few hundred KB.
QByteArray largeJpeg(int side, int seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor::fromHsv((seed * 40) % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 40 + 180) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i)
        painter.drawEllipse(QPoint((i * 97) % side, (i * 61) % side), side / 10, side / 20);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return jpeg;
}

// A PNG of side x side pixels as near to size bytes as rows of noise make it: the largest picture a user may store,
// when size is the picture limit.
QByteArray noisyPng(int side, qsizetype size)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // Noise does not compress: each noisy row takes its three bytes a pixel in the file.
    const int noisyRows = int(std::min<qsizetype>(side, (size - 64 * 1024) / (qsizetype(side) * 3)));
    std::mt19937 random(7);
    for (int y = 0; y < noisyRows; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xff000000u | (random() & 0xffffffu);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The processor time so far of the server's threads other than those a bystander's ping passes (its main thread and
// the connections' threads), the ended ones too: the pools' work, which pings never reach, so that however long
// the pingers ping meanwhile, what this counts is pictures read and made.
qint64 offThePingsWayCpuUsecOf(qint64 serverId)
{
    qint64 usec = processCpuUsecOf(serverId) - mainThreadCpuUsecOf(serverId);
    for (const qint64 workerId : threadIdsOf(serverId, QStringLiteral("TcpSocketWorker")))
        usec -= threadCpuUsecOf(serverId, workerId);
    return usec;
}

// Makes users named sitter<n> from *made on, each with the picture, eight at a time on the administrator's
// connection: a password's hashing and a picture's checks run on the pools, which take the eight side by side.
// Returns their ids; fewer when one was refused (the refusal fails the test).
QList<qint64> usersWithPicture(E2eClient &admin, int users, const QByteArray &picture, int *made)
{
    const auto answersOf = [&](const QList<std::shared_ptr<Request>> &requests) {
        for (const auto &request : requests)
            admin.send(*request);
        QHash<quint32, std::shared_ptr<Response>> answers;
        E2eClient::waitFor(
            [&] {
                for (const auto &response : admin.received<Response>()) {
                    const bool asked = std::any_of(requests.cbegin(), requests.cend(), [&](const auto &request) {
                        return request->requestId() == response->requestId();
                    });
                    if (asked)
                        answers.insert(response->requestId(), response);
                }
                return answers.size() == requests.size() || !admin.isConnected();
            },
            120000);
        admin.forgetReceived();
        QList<std::shared_ptr<Response>> inOrder;
        for (const auto &request : requests)
            inOrder.append(answers.value(request->requestId()));
        return inOrder;
    };
    QList<qint64> userIds;
    for (int first = 0; first < users; first += 8) {
        const int count = std::min(8, users - first);
        QList<std::shared_ptr<Request>> creations;
        for (int i = 0; i < count; ++i, ++*made)
            creations.append(std::make_shared<CreateUserRequest>(admin.nextRequestId(),
                                                                 QStringLiteral("sitter%1").arg(*made),
                                                                 QStringLiteral("a-Secret-1"), UserProperties()));
        QList<std::shared_ptr<Request>> pictures;
        QList<qint64> createdIds;
        for (const auto &answer : answersOf(creations)) {
            const auto created = std::dynamic_pointer_cast<CreateUserResponse>(answer);
            EXPECT_TRUE(created && created->error().errorCode() == 0)
                << (created ? created->error().errorText().toStdString() : "no answer");
            if (!created || created->error().errorCode() != 0)
                return userIds;
            createdIds.append(created->createdUser().userId());
            pictures.append(std::make_shared<SetUserPictureRequest>(admin.nextRequestId(), createdIds.last(), picture,
                                                                    UserPictureProperties()));
        }
        const QList<std::shared_ptr<Response>> stored = answersOf(pictures);
        for (qsizetype i = 0; i < stored.size(); ++i) {
            EXPECT_TRUE(stored.at(i) && stored.at(i)->error().errorText().isEmpty())
                << (stored.at(i) ? stored.at(i)->error().errorText().toStdString() : "no answer");
            if (!stored.at(i) || !stored.at(i)->error().errorText().isEmpty())
                return userIds;
            userIds.append(createdIds.at(i));
        }
    }
    return userIds;
}

class E2eHostileThumbnailsTest : public E2eTeamFixture
{
protected:
    static qint64 serverRssKib() { return residentKiBOf(server().processId()); }

    // The time of one thumbnail that is not held yet, or -1 when it did not come whole.
    static qint64 thumbnailMsec(E2eClient &client, qint64 userId)
    {
        QElapsedTimer timer;
        timer.start();
        const auto answer = client.call<UserThumbnailsResponse>(
            UserThumbnailsRequest(client.nextRequestId(), FlatSet<qint64>(QList<qint64>{userId})));
        if (!answer || answer->userThumbnails().value(userId).isEmpty())
            return -1;
        return timer.elapsed();
    }
};

TEST_F(E2eHostileThumbnailsTest, LargePicturesAreScaledOffTheMainThread)
{
    // The administrator gives each of the three users a picture of its own before anyone is measured.
    const QList<qint64> userIds{m_admin->userId(), m_bob->userId(), m_alice->userId()};
    for (int i = 0; i < userIds.size(); ++i) {
        const QString stored = m_admin->refusalOf(SetUserPictureRequest(m_admin->nextRequestId(), userIds.at(i),
                                                                        largeJpeg(kSide, i), UserPictureProperties()),
                                                  120000);
        ASSERT_EQ(stored, QString()) << stored.toStdString();
    }

    std::shared_ptr<UserThumbnailsResponse> thumbnails;
    const BystanderFigures figures = whileBystandersPing([&] {
        // No thumbnail of the new pictures is held yet: each is made now.
        thumbnails = m_bob->call<UserThumbnailsResponse>(
            UserThumbnailsRequest(m_bob->nextRequestId(), FlatSet<qint64>(userIds)));
    });
    ASSERT_TRUE(figures.pinging);
    figures.print("before the thumbnails", "during 3 thumbnails of 4000 x 4000 pictures");

    ASSERT_TRUE(thumbnails);
    for (const qint64 userId : userIds)
        EXPECT_FALSE(thumbnails->userThumbnails().value(userId).isEmpty()) << userId;
    EXPECT_TRUE(figures.aliceAllAnswered);
    EXPECT_TRUE(figures.adminAllAnswered);
    EXPECT_TRUE(latencyHeld(figures.aliceBefore, figures.aliceDuring, {kPingP99BoundMsec}));
    EXPECT_TRUE(latencyHeld(figures.adminBefore, figures.adminDuring, {kPingP99BoundMsec}));
}

// One user on 20 connections asks four times on each for the thumbnail of his own picture, the largest one a user
// may store (8 MB of PNG, 4000 x 4000 pixels), before it is held: the 80 requests share one reading of the picture
// and one decoding. Each request reading its own copy and queuing its own decoding held the main thread for seconds,
// another user's thumbnail waited behind all 80 decodings (45-56 s), and every request in flight kept 8 MB.
TEST_F(E2eHostileThumbnailsTest, RequestsInFlightForOnePictureShareItsReadingAndDecoding)
{
    // The case bounds the server's own memory; under ThreadSanitizer every decoded picture has shadow memory on top,
    // several times its size. There the sharing is covered by the picture handlers' tests.
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "the hostile thumbnail flood runs in the ASan build";
    constexpr int kConnections = 20;
    constexpr int kRequestsEach = 4;
    const QByteArray largest = noisyPng(kSide, 8 * 1024 * 1024 - 4096);
    ASSERT_GT(largest.size(), 7 * 1024 * 1024);
    ASSERT_LE(largest.size(), 8 * 1024 * 1024);
    const qint64 bobId = m_bob->userId();
    const qint64 aliceId = m_alice->userId();
    const qint64 adminId = m_admin->userId();
    for (const auto &[userId, picture] : {std::pair{bobId, largest}, std::pair{aliceId, largeJpeg(kSide, 5)},
                                          std::pair{adminId, largeJpeg(kSide, 6)}}) {
        const QString stored = m_admin->refusalOf(
            SetUserPictureRequest(m_admin->nextRequestId(), userId, picture, UserPictureProperties()), 120000);
        ASSERT_EQ(stored, QString()) << stored.toStdString();
    }
    // Another user's thumbnail alone, made from its picture: the baseline of the one asked for under the flood, in
    // time and in the pools' processor time; and one making of the flood's picture, for a user of its own.
    const qint64 serverId = server().processId();
    qint64 cpuBefore = offThePingsWayCpuUsecOf(serverId);
    const qint64 aloneMsec = thumbnailMsec(*m_alice, adminId);
    ASSERT_GT(aloneMsec, -1);
    const qint64 aloneCpuUsec = offThePingsWayCpuUsecOf(serverId) - cpuBefore;
    const auto carol = m_admin->call<CreateUserResponse>(CreateUserRequest(
        m_admin->nextRequestId(), QStringLiteral("carol"), QStringLiteral("a-Secret-1"), UserProperties()));
    ASSERT_TRUE(carol);
    ASSERT_EQ(carol->error().errorCode(), 0) << carol->error().errorText().toStdString();
    const qint64 carolId = carol->createdUser().userId();
    const QString carolStored = m_admin->refusalOf(
        SetUserPictureRequest(m_admin->nextRequestId(), carolId, largest, UserPictureProperties()), 120000);
    ASSERT_EQ(carolStored, QString()) << carolStored.toStdString();
    cpuBefore = offThePingsWayCpuUsecOf(serverId);
    ASSERT_GT(thumbnailMsec(*m_alice, carolId), -1);
    const qint64 floodPictureCpuUsec = offThePingsWayCpuUsecOf(serverId) - cpuBefore;

    std::vector<std::unique_ptr<E2eClient>> bobs;
    for (int i = 0; i < kConnections; ++i)
        bobs.push_back(loginAs(QStringLiteral("bob")));
    for (const auto &bob : bobs)
        ASSERT_TRUE(bob && bob->isConnected());

    qint64 othersMsec = -1;
    qint64 othersCpuUsec = -1;
    const qint64 rssBefore = serverRssKib();
    qint64 rssPeak = rssBefore;
    int answered = 0;
    const BystanderFigures figures = whileBystandersPing([&] {
        for (const auto &bob : bobs) {
            QByteArray frames;
            for (int i = 0; i < kRequestsEach; ++i)
                frames += DataFrame(UserThumbnailsRequest(bob->nextRequestId(), FlatSet<qint64>(QList<qint64>{bobId}))
                                        .toByteArray(false))
                              .toByteArray();
            bob->sendRaw(frames);
        }
        const qint64 othersCpuBefore = offThePingsWayCpuUsecOf(serverId);
        othersMsec = thumbnailMsec(*m_alice, aliceId);
        othersCpuUsec = offThePingsWayCpuUsecOf(serverId) - othersCpuBefore;
        E2eClient::waitFor(
            [&] {
                rssPeak = std::max(rssPeak, serverRssKib());
                answered = 0;
                for (const auto &bob : bobs) {
                    for (const auto &thumbnails : bob->received<UserThumbnailsResponse>())
                        answered += thumbnails->userThumbnails().value(bobId).isEmpty() ? 0 : 1;
                }
                return answered == kConnections * kRequestsEach;
            },
            300000);
    });
    ASSERT_TRUE(figures.pinging);
    figures.print("before the flood", "during 80 thumbnails of one 8 MB picture in flight");
    std::cout << "another user's thumbnail alone " << aloneMsec << " ms, under the flood " << othersMsec
              << " ms; server memory +" << (rssPeak - rssBefore) / 1024 << " MiB" << std::endl;
    std::cout << "[figures] the pools' processor time for another user's thumbnail: alone " << aloneCpuUsec / 1000
              << " ms, under the flood " << othersCpuUsec / 1000 << " ms; one making of the flood's picture "
              << floodPictureCpuUsec / 1000 << " ms" << std::endl;

    EXPECT_EQ(answered, kConnections * kRequestsEach);
    EXPECT_TRUE(figures.aliceAllAnswered);
    EXPECT_TRUE(figures.adminAllAnswered);
    // The pings' own share, less the waits for a processor of the threads on their way (withinTheRule): on a
    // machine busy with other work every thread of the flood's server and the pinger's wait their turn on its cores,
    // which stretched the bystanders' round trips past their bound at a load of 40 and more (p99 453 and 719 ms
    // against 700 allowed at a load of 42; 17 and 24 ms less the waits) though the server held them for little of
    // it. What is left is the server's: its threads' work, and the waits of a thread while the ping was elsewhere.
    EXPECT_TRUE(withinTheRule(figures.aliceBefore, figures.aliceDuring));
    EXPECT_TRUE(withinTheRule(figures.adminBefore, figures.adminDuring));
    // Behind one making of the flood's picture at most, never behind the flood's requests. Counted in the processor
    // time of the threads that read and make pictures, which neither the machine's other work (it stretches the
    // wall time, not the work) nor the bystanders' pings (they never reach those threads) add to: while the other
    // user waited they made his own thumbnail and at most one of the flood's picture, and half a making more is the
    // margin, so that a second making of the flood's picture fails it however long the wait lasted.
    EXPECT_GT(othersMsec, -1);
    EXPECT_LT(othersCpuUsec, aloneCpuUsec + floodPictureCpuUsec + floodPictureCpuUsec / 2)
        << "the other user's thumbnail took the pools' processor " << othersCpuUsec / 1000 << " ms";
    // The picture read once and decoded once (64 MB of pixels), not once a request.
    EXPECT_LT(rssPeak - rssBefore, 200 * 1024);
}

// One user asks for the thumbnails of many users at once, none held yet: 300 users with 1 MB pictures on one
// request, or 100 users with 8 MB pictures (4000 x 4000) on four requests of one connection. The pictures are read
// and decoded on the pool a few at a time, so what the server holds does not grow with the users named, and the
// others' pings go on. One job held a pool thread for 4-5 minutes and 700 MB for the first; the second took 4 GB.
TEST_F(E2eHostileThumbnailsTest, RequestsNamingManyLargePicturesHoldAFewAtATime)
{
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "the hostile thumbnail flood runs in the ASan build";
    struct Case {
        const char *name;
        int users;
        int side;
        qsizetype pictureBytes;
        int requests;
    };
    const Case cases[] = {
        {"300 users with 1 MB pictures, one request", 300, 2000, 1024 * 1024, 1},
        {"100 users with 8 MB pictures, four requests", 100, kSide, 8 * 1024 * 1024 - 4096, 4},
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray picture = noisyPng(c.side, c.pictureBytes);
        ASSERT_GT(picture.size(), c.pictureBytes * 7 / 8);
        const QList<qint64> userIds = usersWithPicture(*m_admin, c.users, picture, &made);
        ASSERT_EQ(userIds.size(), c.users);
        std::vector<quint32> requestIds;
        const qint64 rssBefore = serverRssKib();
        qint64 rssPeak = rssBefore;
        int answered = 0;
        const BystanderFigures figures = whileBystandersPing([&] {
            QByteArray frames;
            for (int i = 0; i < c.requests; ++i) {
                requestIds.push_back(m_bob->nextRequestId());
                frames +=
                    DataFrame(UserThumbnailsRequest(requestIds.back(), FlatSet<qint64>(userIds)).toByteArray(false))
                        .toByteArray();
            }
            m_bob->sendRaw(frames);
            E2eClient::waitFor(
                [&] {
                    rssPeak = std::max(rssPeak, serverRssKib());
                    answered = 0;
                    for (const auto &thumbnails : m_bob->received<UserThumbnailsResponse>()) {
                        const bool whole = std::all_of(userIds.cbegin(), userIds.cend(), [&](qint64 userId) {
                            return !thumbnails->userThumbnails().value(userId).isEmpty();
                        });
                        answered += whole ? 1 : 0;
                    }
                    return answered == c.requests;
                },
                600000);
        });
        m_bob->forgetReceived();
        ASSERT_TRUE(figures.pinging);
        figures.print("before the flood", c.name);
        std::cout << "[figures] " << c.name << ": server memory +" << (rssPeak - rssBefore) / 1024 << " MiB"
                  << std::endl;

        EXPECT_EQ(answered, c.requests);
        EXPECT_TRUE(figures.aliceAllAnswered);
        EXPECT_TRUE(figures.adminAllAnswered);
        EXPECT_TRUE(latencyHeld(figures.aliceBefore, figures.aliceDuring, {100}));
        EXPECT_TRUE(latencyHeld(figures.adminBefore, figures.adminDuring, {100}));
        // Two pictures decoded at once (64 MB of pixels each at the largest) and what is read for them, however
        // many are named.
        EXPECT_LT(rssPeak - rssBefore, 256 * 1024);
    }
}

// A server started on a database of 600 users with pictures of about a megabyte, whose page cache is sized for that
// database, answers one request for all 600 thumbnails holding the few pictures under way. Each picture's time was
// read through its row, which took the whole image into the page cache: +718 MB in the release build, and kept.
TEST(E2eThumbnailsOfAStoredDatabaseTest, ARequestNamingEveryUserHoldsOnlyThePicturesUnderWay)
{
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "the hostile thumbnail case runs in the ASan build";
    constexpr int kUsers = 600;
    OwnServer server;
    ASSERT_TRUE(server.start());
    QList<qint64> userIds;
    {
        const std::unique_ptr<E2eClient> admin = server.loginAsAdmin();
        ASSERT_TRUE(admin);
        int made = 0;
        const QByteArray picture = noisyPng(1000, 1000 * 1000);
        ASSERT_GT(picture.size(), 900 * 1000);
        userIds = usersWithPicture(*admin, kUsers, picture, &made);
        ASSERT_EQ(userIds.size(), kUsers);
    }
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    ASSERT_TRUE(server.start());
    const std::unique_ptr<E2eClient> admin = server.loginAsAdmin();
    ASSERT_TRUE(admin);

    const qint64 rssBefore = residentKiBOf(server.processId());
    qint64 rssPeak = rssBefore;
    const quint32 requestId = admin->nextRequestId();
    admin->send(UserThumbnailsRequest(requestId, FlatSet<qint64>(userIds)));
    std::shared_ptr<UserThumbnailsResponse> answer;
    E2eClient::waitFor(
        [&] {
            rssPeak = std::max(rssPeak, residentKiBOf(server.processId()));
            const auto answers = admin->received<UserThumbnailsResponse>();
            answer = answers.isEmpty() ? nullptr : answers.first();
            return answer || !admin->isConnected();
        },
        600000);
    rssPeak = std::max(rssPeak, residentKiBOf(server.processId()));
    std::cout << "[figures] thumbnails of " << kUsers << " users of a stored database: server memory +"
              << (rssPeak - rssBefore) / 1024 << " MiB" << std::endl;
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->requestId(), requestId);
    const qsizetype whole = std::count_if(userIds.cbegin(), userIds.cend(), [&](qint64 userId) {
        return !answer->userThumbnails().value(userId).isEmpty();
    });
    EXPECT_EQ(whole, kUsers);
    // Two pictures decoded at once (4 MB of pixels each) and what is read for them, however many are named.
    EXPECT_LT(rssPeak - rssBefore, 128 * 1024);
}

// A server told to stop while its pool has many large pictures still to make ends after the ones under way, not
// after all of them. The requests for one picture share its making, so the pool's work is one job a picture: one
// request names ten users with pictures of their own, queued behind the administrator's own thumbnail.
TEST(E2eThumbnailsShutdownTest, AStopWhileThePoolWorksEndsWithoutMakingTheRest)
{
    // Under ThreadSanitizer the server this case starts, after the pictures were drawn here, is ended by the sanitizer
    // ("starting new threads after multi-threaded fork is not supported"): the case runs in the ASan build.
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "the thumbnails' stop case runs in the ASan build";
    constexpr int kUsers = 10;
    OwnServer server;
    ASSERT_TRUE(server.start());
    const std::unique_ptr<E2eClient> admin = server.loginAsAdmin();
    ASSERT_TRUE(admin);
    QList<qint64> userIds{admin->userId()};
    for (int i = 0; i < kUsers; ++i) {
        const auto created = admin->call<CreateUserResponse>(
            CreateUserRequest(admin->nextRequestId(), QStringLiteral("painter%1").arg(i), QStringLiteral("a-Secret-1"),
                              UserProperties()));
        ASSERT_TRUE(created);
        ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
        userIds.append(created->createdUser().userId());
    }
    for (int i = 0; i < userIds.size(); ++i) {
        const QString stored = admin->refusalOf(
            SetUserPictureRequest(admin->nextRequestId(), userIds.at(i), largeJpeg(kSide, i), UserPictureProperties()),
            120000);
        ASSERT_EQ(stored, QString()) << stored.toStdString();
    }

    QElapsedTimer sinceSent;
    sinceSent.start();
    const quint32 first = admin->nextRequestId();
    admin->send(UserThumbnailsRequest(first, FlatSet<qint64>({admin->userId()})));
    const quint32 rest = admin->nextRequestId();
    admin->send(UserThumbnailsRequest(rest, FlatSet<qint64>(userIds.mid(1))));
    const auto answered = [&](quint32 requestId) {
        return !admin
                    ->received<UserThumbnailsResponse>(
                        [requestId](const UserThumbnailsResponse &r) { return r.requestId() == requestId; })
                    .isEmpty();
    };
    ASSERT_TRUE(E2eClient::waitFor([&] { return answered(first); }, 120000));
    // One picture's time, with the reading of the requests: the pool holds about kUsers / 2 times as much.
    const qint64 onePictureMsec = sinceSent.elapsed();
    const bool restAnsweredBeforeStop = answered(rest);

    QElapsedTimer sinceStop;
    sinceStop.start();
    EXPECT_TRUE(server.stop()) << server.lastOutput().toStdString();
    const qint64 stopMsec = sinceStop.elapsed();
    std::cout << "[figures] one picture " << onePictureMsec << " ms; the stop took " << stopMsec << " ms" << std::endl;
    ASSERT_FALSE(restAnsweredBeforeStop) << "the pool's queue was gone before the stop";
    EXPECT_LT(stopMsec, 2 * onePictureMsec + boundMsec(1000));
}

} // namespace
} // namespace e2e_hostile_thumbnails
