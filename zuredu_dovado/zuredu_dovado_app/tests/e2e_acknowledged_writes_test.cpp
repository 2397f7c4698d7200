// What a client saw acknowledged is kept, against the real server program: edits acknowledged just before the
// process is killed are in the database after a restart, and a disk that fills while messages are posted refuses
// what it cannot store (every request answered), loses none of what it acknowledged, and gives no id twice once
// space is back.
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
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <iostream>
#include <vector>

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

} // namespace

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
