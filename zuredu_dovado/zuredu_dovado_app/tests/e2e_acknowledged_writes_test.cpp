// What a client saw acknowledged is kept, against the real server program: edits acknowledged just before the
// process is killed are in the database after a restart, also when the kill leaves a long write-ahead log or comes
// in the middle of a checkpoint; a clean stop leaves the whole database in its one file; and a disk that fills
// while messages are posted refuses what it cannot store (every request answered), loses none of what it
// acknowledged, and gives no id twice once space is back.
#include "e2e_fixture.h"
#include "own_server.h"
#include "small_file_system.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "update_text_message_request.h"
#include "update_text_message_response.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace client_server_protocol;

namespace e2e_acknowledged_writes {
namespace {

// The stored texts of the room's messages by id, as the server serves them.
QHash<qint64, QString> storedTexts(E2eClient &client, qint64 roomId)
{
    QHash<qint64, QString> texts;
    const auto page = client.call<LatestTextMessagesInRoomResponse>(
        LatestTextMessagesInRoomRequest(client.nextRequestId(), roomId, 0, 1000));
    EXPECT_TRUE(page);
    if (page) {
        for (const TextMessage &message : page->textMessages().textMessages())
            texts.insert(message.textMessageId(), message.text());
    }
    return texts;
}

qint64 post(E2eClient &client, qint64 roomId, const QString &text)
{
    const auto created = client.call<CreateTextMessageResponse>(CreateTextMessageRequest(
        client.nextRequestId(), roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text, QByteArray()));
    return created && created->error().errorCode() == 0 ? created->createdTextMessageId() : -1;
}

// A message's text carries the number of its version: "v7 of 12".
QString versionText(int version, qint64 id)
{
    return QStringLiteral("v%1 of %2").arg(version).arg(id);
}

int versionOf(const QString &text)
{
    return text.section(QLatin1Char(' '), 0, 0).mid(1).toInt();
}

// Requests a client has sent and not yet seen answered, by request id, with what each one asked for.
template <class Asked>
struct InFlight {
    E2eClient *client = nullptr;
    qsizetype read = 0; // the client's messages looked at so far
    QHash<quint32, Asked> asked;

    // Calls onAnswer(asked, response) for each new answer of the response type.
    template <class ResponseType, class OnAnswer>
    void takeAnswers(OnAnswer onAnswer)
    {
        const auto &messages = client->messages();
        for (; read < messages.size(); ++read) {
            const auto response = std::dynamic_pointer_cast<ResponseType>(messages[read]);
            if (!response)
                continue;
            const auto found = asked.find(response->requestId());
            if (found == asked.end())
                continue;
            onAnswer(found.value(), *response);
            asked.erase(found);
        }
    }
};

struct Edit {
    qint64 id;
    int version;
};

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

// Posts into the room from a few connections, several posts in flight each, until stop() says so after an answer;
// returns the acknowledged texts by id. Each text is its number and 3,000 letters, about a page of the file.
QHash<qint64, QString> postUntil(OwnServer &own, qint64 roomId, const std::function<bool(int acknowledged)> &stop)
{
    constexpr int kClients = 3;
    constexpr int kInFlight = 8;
    std::vector<std::unique_ptr<E2eClient>> clients;
    std::vector<InFlight<QString>> flights(kClients);
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(own.loginAsAdmin());
        flights[c].client = clients.back().get();
        flights[c].read = clients.back()->messages().size();
    }
    QHash<qint64, QString> acknowledged;
    int posted = 0;
    const bool stopped = E2eClient::waitFor([&] {
        for (int c = 0; c < kClients; ++c) {
            flights[c].takeAnswers<CreateTextMessageResponse>([&](const QString &text, const Response &response) {
                const auto &created = static_cast<const CreateTextMessageResponse &>(response);
                if (created.error().errorCode() == 0)
                    acknowledged.insert(created.createdTextMessageId(), text);
            });
            if (stop(int(acknowledged.size())))
                return true;
            while (flights[c].asked.size() < kInFlight) {
                const QString text = QStringLiteral("post %1 ").arg(++posted) + QString(3000, QLatin1Char('w'));
                const quint32 requestId = clients[c]->nextRequestId();
                clients[c]->send(CreateTextMessageRequest(requestId, roomId, 0, TextMessageType::Regular,
                                                          TextMarkupType::TextPlain, text, QByteArray()));
                flights[c].asked.insert(requestId, text);
            }
        }
        return false;
    });
    EXPECT_TRUE(stopped) << acknowledged.size() << " posts acknowledged";
    return acknowledged;
}

// Every acknowledged post is served after the restart; a page holds at most 1,000, so the test posts fewer.
void expectServed(OwnServer &own, qint64 roomId, const QHash<qint64, QString> &acknowledged)
{
    std::unique_ptr<E2eClient> admin = own.loginAsAdmin();
    const QHash<qint64, QString> stored = storedTexts(*admin, roomId);
    int missing = 0;
    for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it)
        missing += stored.value(it.key()) != it.value() ? 1 : 0;
    EXPECT_EQ(missing, 0) << "of " << acknowledged.size() << " acknowledged posts";
}

// The bytes the server's checkpoint thread has written so far (its io counters), -1 while it cannot be found.
qint64 checkpointThreadWrites(qint64 processId)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(processId));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "db checkpoints")
            continue;
        QFile io(tasks.filePath(task + QStringLiteral("/io")));
        if (!io.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : io.readAll().split('\n')) {
            if (line.startsWith("wchar:"))
                return line.mid(6).trimmed().toLongLong();
        }
    }
    return -1;
}

} // namespace

// Posts until the log holds well over a checkpoint's worth, then a kill: the log is left beside the file, and the
// next start plays it back. A clean stop after that leaves the database in its one file: a copy of that file alone
// holds every post.
TEST(E2eAcknowledgedWritesTest, AKillWithALongLogLosesNothingAndACleanStopLeavesOneWholeFile)
{
    constexpr qint64 kLongLogBytes = 8 * 1024 * 1024;
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const QString log = own.database() + QStringLiteral("-wal");
    qint64 roomId = -1;
    {
        std::unique_ptr<E2eClient> admin = own.loginAsAdmin();
        roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Long log"), {});
        ASSERT_GT(roomId, 0);
    }
    const QHash<qint64, QString> acknowledged =
        postUntil(own, roomId, [&](int count) { return count >= 900 || fileSize(log) >= kLongLogBytes; });
    own.kill();
    const qint64 leftLog = fileSize(log);
    std::cout << acknowledged.size() << " posts acknowledged; the kill left a log of " << leftLog << " bytes"
              << std::endl;
    // Over half a checkpoint's worth at the least, however often the log started again from its beginning.
    ASSERT_GE(leftLog, kLongLogBytes / 4) << "the log a kill leaves";

    ASSERT_TRUE(own.start()) << own.output().toStdString();
    EXPECT_TRUE(own.output().contains(QStringLiteral("Database quick check passed"))) << own.output().toStdString();
    expectServed(own, roomId, acknowledged);

    ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
    EXPECT_FALSE(QFileInfo::exists(log) && fileSize(log) > 0) << "a clean stop leaves a log of " << fileSize(log);
    EXPECT_FALSE(QFileInfo::exists(own.database() + QStringLiteral("-shm")));
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    const QString copied = copy.filePath(QStringLiteral("copy.db"));
    ASSERT_TRUE(QFile::copy(own.database(), copied));
    QSet<qint64> inCopy;
    for (const QString &id : sqlite3(copied, QStringLiteral("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE ROOM_ID = %1")
                                                 .arg(roomId))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        inCopy.insert(id.toLongLong());
    int missing = 0;
    for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it)
        missing += inCopy.contains(it.key()) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "of " << acknowledged.size() << " acknowledged posts are missing in the copied file";
}

// The server is killed while its checkpoint thread copies the log into the file: a watcher is woken by the file's
// first write and sends SIGKILL at once. While the server runs, only a checkpoint writes the file itself (commits go
// to the log). The next start finds the file sound and loses no post.
TEST(E2eAcknowledgedWritesTest, AKillDuringACheckpointLosesNothing)
{
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    qint64 roomId = -1;
    {
        std::unique_ptr<E2eClient> admin = own.loginAsAdmin();
        roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Checkpoint"), {});
        ASSERT_GT(roomId, 0);
    }
    const qint64 processId = own.processId();
    ASSERT_GE(checkpointThreadWrites(processId), 0) << "no checkpoint thread in the server";
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    const int stop = eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(stop, 0) << std::strerror(errno);
    // The watcher is armed once posts are being acknowledged, so that the kill comes amid the posting.
    std::atomic<bool> armed {false};
    std::atomic<bool> killed {false};
    std::thread watcher([&] {
        armed.wait(false);
        if (inotify_add_watch(watch, QFile::encodeName(own.database()).constData(), IN_MODIFY) < 0)
            return;
        pollfd waits[2] = {{watch, POLLIN, 0}, {stop, POLLIN, 0}};
        // Until the file is written, or the posting has ended without it.
        while (::poll(waits, 2, -1) < 0) {
            if (errno != EINTR)
                return;
        }
        if ((waits[0].revents & POLLIN) != 0) {
            ::kill(pid_t(processId), SIGKILL);
            killed.store(true);
        }
    });
    const QHash<qint64, QString> acknowledged = postUntil(own, roomId, [&](int count) {
        if (count >= 50 && !armed.exchange(true))
            armed.notify_one();
        return killed.load() || count >= 900;
    });
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop, &one, sizeof one);
    armed.store(true);
    armed.notify_one();
    watcher.join();
    ::close(stop);
    ::close(watch);
    own.kill();
    std::cout << acknowledged.size() << " posts acknowledged before the kill" << std::endl;
    ASSERT_TRUE(killed.load()) << "no checkpoint began within 900 posts";

    ASSERT_TRUE(own.start()) << own.output().toStdString();
    EXPECT_TRUE(own.output().contains(QStringLiteral("Database quick check passed"))) << own.output().toStdString();
    expectServed(own, roomId, acknowledged);
}

// Four connections edit their shares of the room's messages, several edits in flight each; the process is killed
// right after an answer arrives. After the restart every message holds the version last acknowledged, or a later
// one (sent, done, not yet acknowledged). Several rounds on the same storage, each killed at another count.
TEST(E2eAcknowledgedWritesTest, EveryAcknowledgedEditOutlivesAKill)
{
    constexpr int kMessages = 200;
    constexpr int kClients = 4;
    constexpr int kInFlight = 8;
    constexpr int kRounds = 4;

    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    std::unique_ptr<E2eClient> admin = own.loginAsAdmin();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Edits"), {});
    ASSERT_GT(roomId, 0);
    QList<qint64> ids;
    for (int i = 0; i < kMessages; ++i) {
        const qint64 id = post(*admin, roomId, versionText(0, i));
        ASSERT_GT(id, 0);
        ids.append(id);
    }

    QHash<qint64, int> acknowledged; // the highest version acknowledged of each message
    QHash<qint64, int> sent;         // the highest version sent of each message
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<E2eClient>> clients;
        std::vector<InFlight<Edit>> flights(kClients);
        for (int c = 0; c < kClients; ++c) {
            clients.push_back(own.loginAsAdmin());
            flights[c].client = clients.back().get();
            flights[c].read = clients.back()->messages().size();
        }
        // Each client edits the messages of its share in turn, so the order of one message's edits is the order of
        // one connection.
        std::vector<int> next(kClients, 0);
        const auto sendEdit = [&](int c) {
            const qint64 id = ids[c + kClients * (next[c]++ % (kMessages / kClients))];
            const int version = ++sent[id];
            E2eClient &client = *clients[c];
            const quint32 requestId = client.nextRequestId();
            client.send(UpdateTextMessageRequest(requestId, id, TextMessageType::Regular, TextMarkupType::TextPlain,
                                                 versionText(version, id), QByteArray()));
            flights[c].asked.insert(requestId, Edit{id, version});
        };
        for (int c = 0; c < kClients; ++c) {
            for (int i = 0; i < kInFlight; ++i)
                sendEdit(c);
        }
        const int killAfter = 300 + 111 * round;
        int answered = 0;
        const bool reached = E2eClient::waitFor([&] {
            for (int c = 0; c < kClients; ++c) {
                flights[c].takeAnswers<UpdateTextMessageResponse>([&](const Edit &edit, const Response &response) {
                    ++answered;
                    if (response.error().errorCode() == 0)
                        acknowledged[edit.id] = std::max(acknowledged.value(edit.id), edit.version);
                });
                while (answered < killAfter && flights[c].asked.size() < kInFlight)
                    sendEdit(c);
            }
            return answered >= killAfter;
        });
        ASSERT_TRUE(reached) << answered << " of " << killAfter << " edits answered";
        own.kill();
        clients.clear();
        admin.reset();

        ASSERT_TRUE(own.start()) << own.output().toStdString();
        admin = own.loginAsAdmin();
        const QHash<qint64, QString> stored = storedTexts(*admin, roomId);
        int behind = 0;
        for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it) {
            const int version = versionOf(stored.value(it.key()));
            if (version < it.value()) {
                ++behind;
                ADD_FAILURE() << "message " << it.key() << " was acknowledged at version " << it.value()
                              << " and is stored at version " << version;
            }
            // What is stored is what was sent, not more.
            EXPECT_LE(version, sent.value(it.key()));
            // The next round goes on from what is stored.
            sent[it.key()] = std::max(version, it.value());
            acknowledged[it.key()] = version;
        }
        std::cout << "round " << round << ": killed after " << answered << " answered edits; " << behind
                  << " messages behind their acknowledged version" << std::endl;
    }
}

// Six connections post short messages while the storage's file system runs full. Every request is answered: with
// the message's id, or with a failure. Every acknowledged message is served, and is there after a restart; once
// space is back, posting works again and no new message gets the id of an acknowledged one.
TEST(E2eAcknowledgedWritesTest, AFullDiskRefusesWhatItCannotStoreAndKeepsWhatItAcknowledged)
{
    constexpr int kClients = 6;
    constexpr int kInFlight = 4;
    constexpr int kRefusalsEach = 15;

    SmallFileSystem disk(QStringLiteral("24m"));
    if (!disk.isMounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (the tests need root for it)";
    OwnServer own(disk.path() + QStringLiteral("/storage"));
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    std::unique_ptr<E2eClient> admin = own.loginAsAdmin();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Full disk"), {});
    ASSERT_GT(roomId, 0);
    ASSERT_GT(post(*admin, roomId, QStringLiteral("before")), 0);
    ASSERT_TRUE(disk.fill(256 * 1024));

    std::vector<std::unique_ptr<E2eClient>> clients;
    std::vector<InFlight<QString>> flights(kClients);
    std::vector<int> refused(kClients, 0);
    QHash<qint64, QString> acknowledged;
    QStringList failureTexts;
    int posted = 0;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(own.loginAsAdmin());
        flights[c].client = clients.back().get();
    }
    const auto sendPost = [&](int c) {
        E2eClient &client = *clients[c];
        const QString text = QStringLiteral("post %1 ").arg(++posted) + QString(1500, QLatin1Char('y'));
        const quint32 requestId = client.nextRequestId();
        client.send(CreateTextMessageRequest(requestId, roomId, 0, TextMessageType::Regular,
                                             TextMarkupType::TextPlain, text, QByteArray()));
        flights[c].asked.insert(requestId, text);
    };
    const bool settled = E2eClient::waitFor([&] {
        bool done = true;
        for (int c = 0; c < kClients; ++c) {
            flights[c].takeAnswers<CreateTextMessageResponse>(
                [&](const QString &text, const Response &response) {
                    const auto &created = static_cast<const CreateTextMessageResponse &>(response);
                    if (created.error().errorCode() == 0) {
                        EXPECT_FALSE(acknowledged.contains(created.createdTextMessageId()))
                            << "id " << created.createdTextMessageId() << " acknowledged twice";
                        acknowledged.insert(created.createdTextMessageId(), text);
                    } else {
                        ++refused[c];
                        failureTexts.append(created.error().errorText());
                    }
                });
            while (refused[c] < kRefusalsEach && flights[c].asked.size() < kInFlight)
                sendPost(c);
            done = done && refused[c] >= kRefusalsEach && flights[c].asked.isEmpty();
        }
        return done;
    });
    int unanswered = 0;
    for (const auto &flight : flights)
        unanswered += flight.asked.size();
    ASSERT_TRUE(settled) << unanswered << " posts unanswered; " << acknowledged.size() << " acknowledged";
    std::cout << posted << " posts: " << acknowledged.size() << " acknowledged, " << failureTexts.size()
              << " refused" << std::endl;
    EXPECT_TRUE(failureTexts.contains(ResponseError::storageFailure().errorText()))
        << failureTexts.first().toStdString();

    SCOPED_TRACE("every acknowledged message is served while the disk is full");
    QHash<qint64, QString> stored = storedTexts(*admin, roomId);
    for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it)
        EXPECT_EQ(stored.value(it.key()), it.value()) << "message " << it.key();

    SCOPED_TRACE("with space again, posting works and gives new ids");
    ASSERT_TRUE(disk.release());
    for (int i = 0; i < 5; ++i) {
        const qint64 id = post(*clients[i % kClients], roomId, QStringLiteral("after %1").arg(i));
        ASSERT_GT(id, 0);
        EXPECT_FALSE(acknowledged.contains(id)) << "id " << id << " was acknowledged before for another message";
    }

    SCOPED_TRACE("and after a restart");
    clients.clear();
    admin.reset();
    ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    admin = own.loginAsAdmin();
    stored = storedTexts(*admin, roomId);
    for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it)
        EXPECT_EQ(stored.value(it.key()), it.value()) << "message " << it.key();
}

} // namespace e2e_acknowledged_writes
