// End to end, one user's camera snapshots sent as fast as the server takes them, against the real server program,
// while room mates read and others do not read for a while. A snapshot has no answer, so nothing holds its sender
// back but the server's own ration: the flood reaches the readers at a camera's pace, a mate who is behind gets the
// newest snapshot instead of a queue of old ones, and nobody is cut off, slowed down or made to cost the server
// memory by another user's broadcasts.
#include "e2e_figures.h"
#include "e2e_fixture.h"

#include "tsan_annotations.h"

#include "add_user_to_public_room_request.h"
#include "camera_snapshot_broadcast.h"
#include "create_user_request.h"
#include "create_user_response.h"
#include "data_frame.h"
#include "login_request.h"
#include "login_response.h"
#include "typing_state_broadcast.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <iostream>

using namespace client_server_protocol;

namespace {

class E2eHostileSnapshotsTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        // Hundreds of megabytes over TLS: beyond the test run's limit under ThreadSanitizer, where the output queue's
        // replacement is covered by the socket worker's own tests.
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "the hostile snapshot case runs in the ASan build";
        E2eFixture::SetUp();
    }

    static qint64 serverRssKib() { return residentKiBOf(server().processId()); }

    static QByteArray frameOf(const NetworkMessage &message) { return DataFrame(message.toByteArray(false)).toByteArray(); }

    // Accounts made at once by the administrator, each logged in on a client of its own.
    static std::vector<std::unique_ptr<E2eClient>> loggedInUsers(E2eClient &admin, const QString &prefix, int count)
    {
        const QString password = QStringLiteral("a-Secret-1");
        QByteArray creates;
        for (int i = 0; i < count; ++i)
            creates += frameOf(CreateUserRequest(admin.nextRequestId(), prefix + QString::number(i), password,
                                                 UserProperties()));
        admin.sendRaw(creates);
        E2eClient::waitFor(
            [&] { return admin.received<CreateUserResponse>().size() >= count || !admin.isConnected(); }, 120000);
        for (const auto &created : admin.received<CreateUserResponse>())
            EXPECT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
        std::vector<std::unique_ptr<E2eClient>> clients;
        for (int i = 0; i < count; ++i)
            clients.push_back(std::make_unique<E2eClient>(port()));
        EXPECT_EQ(handshakeAll(clients), count);
        for (int i = 0; i < count; ++i)
            clients[i]->send(LoginRequest(clients[i]->nextRequestId(), prefix + QString::number(i), password,
                                          ClientType::Windows, QString(), true));
        E2eClient::waitFor(
            [&] {
                return std::all_of(clients.begin(), clients.end(), [](const std::unique_ptr<E2eClient> &client) {
                    return !client->received<LoginResponse>().isEmpty() || !client->isConnected();
                });
            },
            120000);
        for (const auto &client : clients) {
            const auto answers = client->received<LoginResponse>();
            EXPECT_TRUE(!answers.isEmpty() && answers.first()->status() == LoginResponseStatus::Success);
        }
        return clients;
    }
};

} // namespace

// One member of a room sends snapshots of 1 MiB, with one of 8 MiB among every ten, as fast as the server takes them
// (a flood of 8 MiB snapshots for 20 s, scaled down), while 10 mates read (one of them pings) and 10 stay connected
// without reading. Before the snapshots were rationed and replaced in the queues, every one went to every mate: the
// mates who did not read were cut off at the 40 MiB output bound, the readers fell behind (their pings waited 4 to 5
// s, and now and then one was cut off too) and the 8 MiB ones went out as well. Now the readers get the snapshots at a
// camera's pace, none larger than the bound, each mate holds at most the snapshot it is being sent and the newest
// one, and when the others read again they all answer and hear what the room says next.
TEST_F(E2eHostileSnapshotsTest, ASnapshotFloodCutsNoRoomMateOffAndReachesReadersAtACamerasPace)
{
    constexpr int kReaders = 10;
    constexpr int kIdlers = 10;
    constexpr int kSnapshots = 60;
    constexpr qsizetype kSnapshotBytes = 1024 * 1024;
    // Just under a frame's payload bound: as large as a client can send.
    constexpr qsizetype kLargeSnapshotBytes = 8 * 1024 * 1024 - 1024;
    // What the server lets through: 4 at once, then 2 a second.
    constexpr int kBurst = 4;
    constexpr int kPerSecond = 2;

    auto admin = loginAs(QStringLiteral("admin"));
    auto mates = loggedInUsers(*admin, QStringLiteral("snap"), 1 + kReaders + kIdlers);
    ASSERT_FALSE(HasFailure());
    QList<qint64> memberIds;
    for (const auto &mate : mates)
        memberIds.append(mate->received<LoginResponse>().first()->userId());
    const qint64 room = createPublicRoom(*admin, QStringLiteral("Cameras"), memberIds);
    ASSERT_GT(room, 0);
    // The administrator made the room and is in it: it reads as a member does, without keeping what it read.
    admin->forgetReceived();
    std::unique_ptr<E2eClient> sender = std::move(mates.front());
    mates.erase(mates.begin());
    const qint64 senderId = sender->received<LoginResponse>().first()->userId();
    E2eClient &pinger = *mates.front();
    for (int i = kReaders; i < kReaders + kIdlers; ++i)
        mates[i]->setReading(false);

    // Framed once: the test's one thread also reads for every mate, and making each frame anew would slow it.
    const QByteArray snapshot = frameOf(CameraSnapshotBroadcast(senderId, QByteArray(kSnapshotBytes, 's')));
    const QByteArray largeSnapshot = frameOf(CameraSnapshotBroadcast(senderId, QByteArray(kLargeSnapshotBytes, 'l')));
    int sent = 0;
    int largeSent = 0;
    QElapsedTimer sinceFirst;
    // The sender writes the next snapshot whenever the server has taken nearly all of the last ones.
    const auto floodDone = [&] { return sent == kSnapshots && sender->bytesToWrite() == 0; };
    QTimer pump;
    pump.setInterval(1);
    QObject::connect(&pump, &QTimer::timeout, [&] {
        while (sent < kSnapshots && sender->bytesToWrite() < 2 * kSnapshotBytes) {
            if (sent == 0)
                sinceFirst.start();
            ++sent;
            sender->sendRaw(snapshot);
            if (sent % 10 == 0) {
                ++largeSent;
                sender->sendRaw(largeSnapshot);
            }
        }
    });

    // The readers count the snapshots they read by their frames' size, and let them go.
    std::vector<int> snapshotsRead(kReaders, 0);
    int largeRelayed = 0;
    const auto countAndForget = [&](E2eClient &client, int *count) {
        for (const QByteArray &payload : client.payloads()) {
            if (payload.size() > 2 * kSnapshotBytes)
                ++largeRelayed;
            else if (payload.size() > kSnapshotBytes / 2 && count != nullptr)
                ++*count;
        }
        client.forgetReceived();
    };
    const PingFigures idle = pingFigures(pinger, 100);
    const qint64 rssBefore = serverRssKib();
    qint64 rssPeak = rssBefore;
    pump.start();
    int pingsSent = 1;
    const PingFigures pings = pingFigures(pinger, 1000000, [&] {
        rssPeak = std::max(rssPeak, serverRssKib());
        for (int i = 0; i < kReaders; ++i)
            countAndForget(*mates[i], &snapshotsRead[i]);
        countAndForget(*sender, nullptr);
        countAndForget(*admin, nullptr);
        if (floodDone() || !sender->isConnected())
            return false;
        ++pingsSent;
        return true;
    });
    // A pinger cut off ends the pings early: the flood goes on to its end all the same.
    E2eClient::waitFor(
        [&] {
            rssPeak = std::max(rssPeak, serverRssKib());
            for (int i = 0; i < kReaders; ++i)
                countAndForget(*mates[i], &snapshotsRead[i]);
            return floodDone() || !sender->isConnected();
        },
        120000);
    pump.stop();
    const qint64 floodMsec = sinceFirst.elapsed();
    const qint64 rssAfterFlood = serverRssKib();
    rssPeak = std::max(rssPeak, rssAfterFlood);
    const auto readersCutOff = std::count_if(mates.begin(), mates.begin() + kReaders,
                                             [](const std::unique_ptr<E2eClient> &mate) { return !mate->isConnected(); });
    const auto idlersCutOff = std::count_if(mates.begin() + kReaders, mates.end(),
                                            [](const std::unique_ptr<E2eClient> &mate) { return !mate->isConnected(); });

    // The mates who did not read read again; the room's next word reaches everyone, and everyone answers.
    for (int i = kReaders; i < kReaders + kIdlers; ++i)
        mates[i]->setReading(true);
    sender->send(TypingStateBroadcast(senderId, room, true, -1, 0));
    int matesServed = 0;
    for (const auto &mate : mates) {
        const auto typing = mate->waitForEvent<TypingStateBroadcast>(
            [&](const TypingStateBroadcast &event) { return event.userId() == senderId; });
        matesServed += typing && mate->roundTrip() ? 1 : 0;
        countAndForget(*mate, nullptr);
    }
    const int fewestRead = *std::min_element(snapshotsRead.begin(), snapshotsRead.end());
    const int mostRead = *std::max_element(snapshotsRead.begin(), snapshotsRead.end());
    printFigures("60 snapshots of 1 MiB and 6 of 8 MiB to 10 reading and 10 idle mates", pings, rssBefore,
                 rssPeak);
    std::cout << "[figures] flood " << floodMsec << " ms (" << sent << " + " << largeSent
              << " large sent); snapshots each reader read " << fewestRead << " to " << mostRead
              << "; large ones relayed " << largeRelayed << "; cut off: readers " << readersCutOff << ", idle "
              << idlersCutOff << "; mates served afterwards " << matesServed << " of " << kReaders + kIdlers
              << std::endl;

    EXPECT_EQ(sent, kSnapshots);
    EXPECT_TRUE(sender->isConnected());
    EXPECT_EQ(readersCutOff, 0);
    EXPECT_EQ(idlersCutOff, 0);
    EXPECT_EQ(matesServed, kReaders + kIdlers);
    // The ration: a camera's pace whatever the sender does, and never a snapshot above the bound.
    EXPECT_GE(fewestRead, 1);
    EXPECT_LE(mostRead, kBurst + kPerSecond * (floodMsec / 1000 + 1));
    EXPECT_EQ(largeRelayed, 0);
    // The flood's snapshots pass through the server's decoding a few at a time, and each mate holds at most two of the
    // relayed ones, all of them shared (+30 to +40 MB under the sanitizer; +99 MB before, when the cut-offs ended the
    // backlogs).
    EXPECT_LT(rssPeak - rssBefore, 128 * 1024);
    // The pinger reads the snapshots too, on the test's one thread with every other mate's: most of its wait is that
    // reading (p99 0.1 to 1.3 s at the time factor 2; 4 to 5 s before, behind a backlog of snapshots).
    EXPECT_EQ(pings.answered, pingsSent);
    EXPECT_TRUE(latencyHeld(idle, pings, {1500}));
}
