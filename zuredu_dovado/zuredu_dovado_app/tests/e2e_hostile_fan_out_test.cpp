// End to end, one user's large event fanned out to a big room against the real server program: a member of a room
// sets a picture of almost 6 MB again and again while many of the members are connected and read.
// The picture goes to every reader in full; the server holds it once for all of them rather than once for each,
// another user's pings stay quick and the poster is answered soon.
#include "e2e_figures.h"
#include "e2e_fixture.h"

#include "test_timing.h"
#include "tsan_annotations.h"

#include "add_user_to_public_room_request.h"
#include "create_user_request.h"
#include "create_user_response.h"
#include "data_frame.h"
#include "login_request.h"
#include "login_response.h"
#include "set_user_picture_request.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <vector>
#include <zlib.h>

using namespace client_server_protocol;

namespace {

class E2eHostileFanOutTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        // Hundreds of TLS readers of megabytes each: far beyond the test run's limit under ThreadSanitizer, where the
        // output bounds are covered by the socket worker's own tests.
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "the hostile fan-out case runs in the ASan build";
        E2eFixture::SetUp();
    }

    static qint64 serverRssKib() { return residentKiBOf(server().processId()); }

    static QByteArray frameOf(const NetworkMessage &message) { return DataFrame(message.toByteArray(false)).toByteArray(); }

    static void appendChunk(QByteArray *png, const char *type, const QByteArray &data)
    {
        QByteArray chunk(4, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(data.size()), chunk.data());
        const QByteArray typeAndData = QByteArray(type, 4) + data;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef *>(typeAndData.constData()),
                                                         static_cast<uInt>(typeAndData.size()))),
                              crc.data());
        *png += chunk + typeAndData + crc;
    }

    // A PNG of random RGB pixels, which no compression makes smaller: side * side * 3 bytes and a little more.
    static QByteArray randomPng(int side)
    {
        QByteArray header(13, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(side), header.data());
        qToBigEndian<quint32>(static_cast<quint32>(side), header.data() + 4);
        header[8] = 8; // bits per sample
        header[9] = 2; // RGB
        QByteArray rows;
        rows.reserve(qsizetype(side) * (side * 3 + 1));
        for (int y = 0; y < side; ++y) {
            rows.append('\0'); // no filter
            QByteArray row(side * 3, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(row.data()), row.size() / 4);
            rows += row;
        }
        uLongf size = compressBound(static_cast<uLong>(rows.size()));
        QByteArray deflated(static_cast<qsizetype>(size), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef *>(deflated.data()), &size, reinterpret_cast<const Bytef *>(rows.constData()),
                  static_cast<uLong>(rows.size()), Z_BEST_SPEED);
        deflated.resize(static_cast<qsizetype>(size));
        QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
        appendChunk(&png, "IHDR", header);
        appendChunk(&png, "IDAT", deflated);
        appendChunk(&png, "IEND", QByteArray());
        return png;
    }

    // The answer of the type to the request among the payloads received so far, decoding only the small ones.
    template <class ResponseType>
    static QList<std::shared_ptr<ResponseType>> answerAmong(E2eClient &client, quint32 requestId)
    {
        QList<std::shared_ptr<ResponseType>> found;
        for (const QByteArray &payload : client.payloads()) {
            if (payload.size() > 65536)
                continue;
            std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
            const auto *typed = dynamic_cast<ResponseType *>(message.get());
            if (typed != nullptr && typed->requestId() == requestId)
                found.append(std::shared_ptr<ResponseType>(static_cast<ResponseType *>(message.release())));
        }
        return found;
    }

    // Sends all the requests in one write and waits for as many answers of the type; returns them.
    template <class ResponseType>
    static QList<std::shared_ptr<ResponseType>> pipeline(E2eClient &client, const QByteArray &frames, int count)
    {
        client.sendRaw(frames);
        E2eClient::waitFor([&] { return client.received<ResponseType>().size() >= count || !client.isConnected(); },
                           120000);
        return client.received<ResponseType>();
    }

    // The readers of the room, on threads of their own with a share of them each. A reader's thread makes, hands
    // over and logs in its own clients (a client is used only on the thread that made it), then reads and counts
    // the pictures and does nothing else: 200 readers of pictures of 6 MB take gigabytes through TLS and the
    // frames' checksums, more than the test's one thread takes in the server's time for a client that does not
    // take its output when the machine is busy and the build has a sanitizer. Reader i logs in as "fan<i + 1>".
    class ReaderThreads
    {
    public:
        ReaderThreads(int readers, int threads, const QString &password, qsizetype pictureBytes)
            : m_readers(readers)
            , m_picturesRead(static_cast<size_t>(readers))
            , m_isConnected(static_cast<size_t>(readers))
        {
            for (int t = 0; t < threads; ++t) {
                m_threads.emplace_back(
                    QThread::create([this, t, threads, password, pictureBytes] { run(t, threads, password, pictureBytes); }));
                m_threads.back()->start();
            }
        }
        ~ReaderThreads()
        {
            m_isStopping = true;
            for (const auto &thread : m_threads)
                thread->wait();
        }
        ReaderThreads(const ReaderThreads &) = delete;
        ReaderThreads &operator=(const ReaderThreads &) = delete;

        // Until every thread has its readers logged in; false when a thread could not log all of its readers in.
        bool waitUntilLoggedIn()
        {
            const int threads = static_cast<int>(m_threads.size());
            E2eClient::waitFor([&] { return m_threadsLoggedIn.load() + m_threadsFailed.load() == threads; }, 300000);
            return m_threadsLoggedIn.load() == threads;
        }
        // Every reader stops or resumes reading, as a client that no longer reads its socket; returns once every
        // thread has done so.
        bool setReading(bool reading)
        {
            m_reading = reading;
            const int expected = reading ? static_cast<int>(m_threads.size()) : 0;
            return E2eClient::waitFor([&] { return m_threadsReading.load() == expected; });
        }
        int picturesRead(int reader) const { return m_picturesRead[static_cast<size_t>(reader)].load(); }
        // The longest a thread went between two looks at its readers, in which none of them could ping.
        qint64 longestGapMsec() const { return m_longestGapMsec.load(); }
        bool isConnected(int reader) const { return m_isConnected[static_cast<size_t>(reader)].load(); }

    private:
        void run(int t, int threads, const QString &password, qsizetype pictureBytes)
        {
            std::vector<int> readers;
            std::vector<std::unique_ptr<E2eClient>> clients;
            for (int i = t; i < m_readers; i += threads)
                readers.push_back(i);
            // Each reader takes a slice a turn: a reader that took all there was would keep decrypting as long as
            // the server sends, a whole picture on a busy machine, while its thread's other readers took nothing
            // and pinged nothing until the server's ping time-out closed them (a thread went 72 s without a look
            // at its readers, and 91 of 200 were closed at a load of 45).
            constexpr qint64 kReadPerTurn = 256 * 1024;
            // A few at a time: a connection waits for its login behind the password checks of every login sent
            // before it, and the server closes one that has not logged in within its time.
            constexpr size_t kBatch = 5;
            for (size_t first = 0; first < readers.size(); first += kBatch) {
                std::vector<std::unique_ptr<E2eClient>> batch;
                for (size_t k = first; k < std::min(first + kBatch, readers.size()); ++k)
                    batch.push_back(std::make_unique<E2eClient>(port()));
                if (handshakeAll(batch) != static_cast<int>(batch.size())) {
                    ++m_threadsFailed;
                    return;
                }
                for (size_t k = 0; k < batch.size(); ++k) {
                    batch[k]->send(LoginRequest(batch[k]->nextRequestId(),
                                                QStringLiteral("fan%1").arg(readers[first + k] + 1), password,
                                                ClientType::Windows, QString(), true));
                }
                E2eClient::waitFor(
                    [&] {
                        return std::all_of(batch.begin(), batch.end(), [](const std::unique_ptr<E2eClient> &client) {
                            return !client->received<LoginResponse>().isEmpty() || !client->isConnected();
                        });
                    },
                    120000);
                for (auto &client : batch) {
                    const auto answers = client->received<LoginResponse>();
                    if (answers.isEmpty() || answers.first()->status() != LoginResponseStatus::Success) {
                        ++m_threadsFailed;
                        return;
                    }
                    clients.push_back(std::move(client));
                }
            }
            for (size_t k = 0; k < clients.size(); ++k) {
                clients[k]->setReadPerTurn(kReadPerTurn);
                clients[k]->forgetReceived();
                m_isConnected[static_cast<size_t>(readers[k])] = true;
            }
            bool reading = true;
            ++m_threadsReading;
            ++m_threadsLoggedIn;
            // Only the pictures are as large as the picture: the readers count them by the size of their frames
            // and do not decode them.
            QElapsedTimer sinceLastLook;
            sinceLastLook.start();
            const auto count = [&] {
                qint64 seen = m_longestGapMsec.load();
                const qint64 gap = sinceLastLook.restart();
                while (gap > seen && !m_longestGapMsec.compare_exchange_weak(seen, gap)) {
                }
                for (size_t k = 0; k < clients.size(); ++k) {
                    E2eClient &client = *clients[k];
                    const auto &payloads = client.payloads();
                    const auto pictures = std::count_if(payloads.cbegin(), payloads.cend(),
                                                        [&](const QByteArray &payload) { return payload.size() > pictureBytes; });
                    client.forgetReceived();
                    const auto reader = static_cast<size_t>(readers[k]);
                    m_picturesRead[reader] += static_cast<int>(pictures);
                    m_isConnected[reader] = client.isConnected();
                }
            };
            while (!m_isStopping.load()) {
                E2eClient::waitFor(
                    [&] {
                        count();
                        return m_isStopping.load() || m_reading.load() != reading;
                    },
                    1000);
                if (m_reading.load() != reading) {
                    reading = m_reading.load();
                    for (const auto &client : clients)
                        client->setReading(reading);
                    reading ? ++m_threadsReading : --m_threadsReading;
                }
            }
        }

        const int m_readers;
        std::vector<std::atomic<int>> m_picturesRead;
        std::vector<std::atomic<bool>> m_isConnected;
        std::vector<std::unique_ptr<QThread>> m_threads;
        std::atomic<bool> m_isStopping{false};
        std::atomic<bool> m_reading{true};
        std::atomic<int> m_threadsReading{0};
        std::atomic<int> m_threadsLoggedIn{0};
        std::atomic<int> m_threadsFailed{0};
        std::atomic<qint64> m_longestGapMsec{0};
    };
};

} // namespace

// A room whose 200 other members are connected and reading; one member sets a picture of 5.9 MB, first while the
// readers hold off (the server's main thread's share of a picture), then three times, each time once the last one was
// answered and every reader had it, while another user pings on a thread of its own. Every reader gets each picture
// whole; the server grows by far less than a copy of the pictures for every reader, the other user's pings stay quick
// and the poster's answers come. (Members without a connection cost the fan-out nothing, and each account costs a
// password hash that takes half a second under the sanitizer: the room has only the members that read. The readers read
// on threads of their own, a few dozen on each, so that every one of them keeps up with the server however busy the
// test's own thread is: a reader that reads is never cut off.)
TEST_F(E2eHostileFanOutTest, APictureChangeToABigRoomIsHeldOnceAndStallsNobody)
{
    constexpr int kReaders = 200;
    constexpr int kMembers = kReaders + 1;
    constexpr int kPictures = 3;
    const QString userPassword = QStringLiteral("a-Secret-1");

    auto admin = loginAs(QStringLiteral("admin"));
    QByteArray creates;
    for (int i = 0; i < kMembers; ++i)
        creates += frameOf(CreateUserRequest(admin->nextRequestId(), QStringLiteral("fan%1").arg(i), userPassword,
                                             UserProperties()));
    QList<qint64> memberIds;
    for (const auto &created : pipeline<CreateUserResponse>(*admin, creates, kMembers)) {
        ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
        memberIds.append(created->createdUser().userId());
    }
    ASSERT_EQ(memberIds.size(), kMembers);
    const qint64 room = createPublicRoom(*admin, QStringLiteral("Everyone"), {});
    ASSERT_GT(room, 0);
    QByteArray adds;
    for (const qint64 userId : memberIds)
        adds += frameOf(AddUserToPublicRoomRequest(admin->nextRequestId(), userId, room));
    for (const auto &added : pipeline<AddUserToPublicRoomResponse>(*admin, adds, kMembers))
        ASSERT_EQ(added->error().errorCode(), 0) << added->error().errorText().toStdString();
    // The administrator made the room and is in it: it reads as a member does, without keeping what it read.
    admin->forgetReceived();

    // The first member posts, from the test's own thread; the others read, on theirs.
    auto poster = connectClient();
    const LoginResponse posterLogin = poster->login(QStringLiteral("fan0"), userPassword);
    ASSERT_EQ(posterLogin.status(), LoginResponseStatus::Success);
    const qint64 posterId = posterLogin.userId();

    const QByteArray png = randomPng(1400);
    ASSERT_GT(png.size(), 5800000);
    constexpr int kReaderThreads = 8;
    ReaderThreads readers(kReaders, kReaderThreads, userPassword, png.size());
    ASSERT_TRUE(readers.waitUntilLoggedIn());
    QList<qint64> answerMsec;
    QElapsedTimer sincePosted;
    quint32 postedRequestId = 0;
    bool isAnswered = false;
    const auto post = [&] {
        isAnswered = false;
        postedRequestId = poster->nextRequestId();
        poster->send(SetUserPictureRequest(postedRequestId, posterId, png, UserPictureProperties()));
        sincePosted.start();
    };
    qint64 rssPeak = serverRssKib();
    // Counts what came since the last look and lets it go; the poster sends its next picture once the last one is
    // answered and every reader has it, until it has sent count. True when every picture has been answered and read
    // by every reader. (Each picture is 1.2 GB of TLS for the readers; sent while the last one still flows, they
    // would have to take three at once within the server's time for a backlog, which a slower machine cannot give.)
    const auto isDone = [&](int count) {
        rssPeak = std::max(rssPeak, serverRssKib());
        // The poster reads its own pictures too: only the small payloads are decoded.
        const auto answers = answerAmong<SetUserPictureResponse>(*poster, postedRequestId);
        if (!answers.isEmpty() && !isAnswered) {
            EXPECT_EQ(answers.first()->error().errorCode(), 0) << answers.first()->error().errorText().toStdString();
            answerMsec.append(sincePosted.elapsed());
            isAnswered = true;
            poster->forgetReceived();
        }
        bool allRead = true;
        for (int i = 0; i < kReaders; ++i)
            allRead = allRead && (readers.picturesRead(i) >= answerMsec.size() || !readers.isConnected(i));
        if (isAnswered && allRead && answerMsec.size() < count)
            post();
        admin->forgetReceived();
        return isAnswered && allRead && answerMsec.size() == count && poster->isConnected();
    };

    // The main thread's share of one picture, from its request to its answer, while the readers do not read: it
    // stores the picture and hands it on, and nothing of its size is copied, encoded or decoded there. The poster
    // gets the answer behind its own copy of the picture.
    // What the main thread does meanwhile for everything else (its timers, the readers' connections) runs at the
    // rate it runs at without a picture, measured just before: on a busy machine the picture's turn lasts longer
    // and takes more of that work in, which is no share of the picture's and is taken out.
    ASSERT_TRUE(readers.setReading(false));
    QElapsedTimer quiet;
    quiet.start();
    const qint64 quietUsecBefore = mainThreadCpuUsecOf(server().processId());
    E2eClient::waitFor([] { return false; }, 1000);
    const double quietUsecPerMsec =
        double(mainThreadCpuUsecOf(server().processId()) - quietUsecBefore) / double(std::max<qint64>(1, quiet.elapsed()));
    QElapsedTimer picture;
    picture.start();
    const qint64 mainThreadUsecBefore = mainThreadCpuUsecOf(server().processId());
    post();
    // The server closes a client that takes none of its queued output for its own fixed time (45 s without a sign
    // of life), which no time factor stretches: on a busy machine the answer may come later than that, so the
    // readers hold off for at most 30 s from their stop, well within it, and then take the picture while the answer
    // is still awaited.
    constexpr qint64 kHoldOffMsec = 30000;
    const auto isPictureAnswered = [&] { return !answerAmong<SetUserPictureResponse>(*poster, postedRequestId).isEmpty(); };
    E2eClient::waitFor([&] { return isPictureAnswered() || quiet.elapsed() >= kHoldOffMsec; });
    if (!isPictureAnswered()) {
        ASSERT_TRUE(readers.setReading(true));
        E2eClient::waitFor(isPictureAnswered);
    }
    const qint64 mainThreadUsec = mainThreadCpuUsecOf(server().processId()) - mainThreadUsecBefore;
    const qint64 otherWorkUsec = qint64(quietUsecPerMsec * double(picture.elapsed()));
    const qint64 mainThreadMsec = std::max<qint64>(0, mainThreadUsec - otherWorkUsec) / 1000;
    ASSERT_TRUE(readers.setReading(true));
    E2eClient::waitFor([&] { return isDone(1); }, 300000);

    // Then kPictures more, one after the other, while another user pings on a thread of its own.
    PingerThread pinger(port(), QStringLiteral("alice"), password(QStringLiteral("alice")), server().processId());
    ASSERT_TRUE(pinger.waitUntilPinging());
    const PingFigures before = pinger.takeFigures(100);
    const qint64 rssBefore = serverRssKib();
    rssPeak = rssBefore;
    post();
    E2eClient::waitFor([&] { return isDone(1 + kPictures); }, 300000);
    bool allPingsAnswered = false;
    const PingFigures pings = pinger.stop(&allPingsAnswered);
    const qint64 rssAfter = serverRssKib();
    rssPeak = std::max(rssPeak, rssAfter);
    int readersCutOff = 0;
    int readersWithAll = 0;
    for (int i = 0; i < kReaders; ++i) {
        readersCutOff += readers.isConnected(i) ? 0 : 1;
        readersWithAll += readers.picturesRead(i) == 1 + kPictures ? 1 : 0;
    }
    const qint64 slowestAnswer = answerMsec.isEmpty() ? -1 : *std::max_element(answerMsec.begin(), answerMsec.end());
    printFigures("picture of 5.9 MB set 3 times to 200 readers", pings, rssBefore, rssPeak);
    std::cout << "[figures] poster's answers " << slowestAnswer << " ms at most; readers with every picture "
              << readersWithAll << ", cut off " << readersCutOff << "; server RSS after " << rssAfter / 1024
              << " MiB; the server's main thread ran " << mainThreadMsec << " ms for one picture (" << mainThreadUsec / 1000
              << " ms in all while it was taken, " << otherWorkUsec / 1000 << " ms of them at its rate without one)"
              << "; a reader thread's longest turn " << readers.longestGapMsec() << " ms" << std::endl;

    EXPECT_EQ(answerMsec.size(), 1 + kPictures);
    EXPECT_EQ(readersWithAll, kReaders);
    EXPECT_EQ(readersCutOff, 0);
    // A copy of the pictures for every reader would be 3.5 GB; the three of them held once are 18 MB.
    EXPECT_LT(rssPeak - rssBefore, 256 * 1024);
    // The main thread stores and commits the picture and hands it on: about 30 ms under the sanitizer on a busy
    // machine (60 ms while it read the picture back from the database to send it on). Decoding it there took a
    // second or two.
    EXPECT_LT(mainThreadMsec, boundMsec(100));
    // While the socket worker that first needed a picture's frame encoded it, every other worker waited for it, and
    // then each worker gave every reader of its own a megabyte before it looked at anything else: p99 0.8 to 1.7 s,
    // max 1.5 to 2.7 s at the time factor 2, with readers that took their pictures over half a minute. Now the pool
    // encodes it and a worker's turn gives its sockets about a megabyte in all. The readers on their own threads take
    // each picture, 1.2 GB through TLS, within a second or two, and for that while every socket worker and reader
    // thread is busy: the pinger's worker feeds two dozen readers besides, and its pings wait 0.2 to 0.7 s at the
    // time factor 2 (p99 under 15 ms before and after each picture).
    EXPECT_TRUE(allPingsAnswered);
    // Judged less the waits for a processor of the threads on the pings' way (pingRunQueueWaitUsec): the
    // test's own readers decrypting 1.2 GB beside the pinger, and a busy machine's other work, stretched the round
    // trips to a p99 of 13-38 s at a load of 45, of which 117-498 ms were left without the longest wait of any
    // server thread. Less only the waits on the pings' own way, which another worker's wait does not stand in for,
    // 2.4 s of 3.3 s were left at a load of 11: the pinger's worker sending the picture to its readers.
    EXPECT_TRUE(latencyHeld(before.ownP99Msec, pings.ownP99Msec, {500}));
    // The poster's answer comes behind its own copy of the picture, so as soon as the readers keep up: 1.3 to 5 s at
    // the time factor 2 (up to 53 s when the readers shared the test's thread and fell behind).
    EXPECT_LT(slowestAnswer, boundMsec(10000));
}
