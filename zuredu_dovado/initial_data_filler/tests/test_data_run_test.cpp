// Test-data runs over a real server and database, from small fixture folders written by each test: the accounts
// made from the character pictures, the rooms, the messages with their threads, issues and read marks, and the
// attachments with their files, checked through the engine and the attachment file storage.

#include "impl/initial_test_data_filler.h"
#include "impl/test_data_filler_context.h"
#include "impl/user_populator.h"
#include "initial_data_filler.h"
#include "log_capture.h"
#include "server_fixture.h"
#include "test_timing.h"

#include "attachment.h"
#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "green_timer.h"
#include "password_store.h"
#include "room_engine.h"
#include "text_message_engine.h"
#include "user_engine.h"
#include "user_picture_engine.h"
#include "user_to_room_relation_engine.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <map>

using initial_data_filler_impl::InitialTestDataFiller;

namespace {
// The first factor is widened to 64 bits so that the whole product is: 31,536,000,000 does not fit
// a 32-bit int.
constexpr qint64 kYearMsec = qint64(365) * 24 * 3600 * 1000;
}

// Adds a temporary data folder to the server fixture. A test writes its input files and then
// config.json into the root of that folder, so relative directories in the configuration are found
// there; run() carries out the whole fill, and the readers below collect the result from the
// engines.
class TestDataRunTest : public ServerFixture
{
protected:
    QString dataPath(const QString &relativePath) const { return m_data.filePath(relativePath); }

    // Makes the missing folders on the way, so tests can name nested paths directly.
    void writeFile(const QString &relativePath, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(dataPath(relativePath)).absolutePath());
        QFile file(dataPath(relativePath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // A small JPEG picture of one colour; its bytes.
    QByteArray writePicture(const QString &relativePath, QRgb colour)
    {
        // The picture is encoded once, in memory, and the same bytes are both written and
        // returned. A test can then compare a stored picture byte for byte, which encoding a lossy
        // format a second time would not promise. The data is JPEG whatever the file is called.
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "JPG"));
        writeFile(relativePath, data);
        return data;
    }

    // Returns the full path, ready for run().
    QString writeConfig(const QJsonObject &config)
    {
        writeFile(QStringLiteral("config.json"), QJsonDocument(config).toJson());
        return dataPath(QStringLiteral("config.json"));
    }

    // Starts the run as start-up does and waits for its end; the wait is stretched by the tests' time factor.
    void run(const QString &configPath, int waitMsec = 60000)
    {
        InitialDataFiller::fillIfEmpty(configPath, false, server());
        // The filler is looked up among the server's children, so a null result means that no run
        // was started, for instance because the database was not empty.
        auto *filler = server()->findChild<InitialTestDataFiller *>();
        ASSERT_NE(filler, nullptr);
        // qWaitFor handles events while it waits, so timers on this thread can fire and the run
        // can move on; a plain sleep would block it.
        ASSERT_TRUE(QTest::qWaitFor([filler] { return filler->isFinished(); }, waitCeilingMs(waitMsec)));
    }

    QList<User> users() const { return engine()->userEngine()->allUsers().users(); }
    QList<Room> rooms(RoomType::Value type) const
    {
        QList<Room> found;
        // The set is kept in a local variable so that the list walked by the loop cannot belong to
        // a temporary that is already gone.
        const RoomSet all = engine()->roomEngine()->allRooms();
        for (const Room &room : all.rooms()) {
            if (room.roomType().value() == type)
                found.append(room);
        }
        return found;
    }
    QList<qint64> members(qint64 roomId) const
    {
        return engine()->userToRoomRelationEngine()->userIdsByRoomId(roomId).values();
    }
    // Every message, ascending by id.
    QList<TextMessage> messages() const
    {
        // Messages are gathered room by room, and the map puts them in order of id across all
        // rooms. A message outside every room would be missed here, which is why a test also
        // compares the size with the engine's own count.
        std::map<qint64, TextMessage> byId;
        const RoomSet all = engine()->roomEngine()->allRooms();
        for (const Room &room : all.rooms()) {
            const auto ids = engine()->textMessageEngine()->textMessageIdToLastModifiedByRoomId(room.roomId()).keys();
            for (qint64 id : ids)
                byId[id] = engine()->textMessageEngine()->textMessageByTextMessageId(id);
        }
        QList<TextMessage> list;
        for (const auto &[id, message] : byId)
            list.append(message);
        return list;
    }
    QList<Attachment> attachments() const
    {
        // The order is that of the rooms, so tests should not rely on it.
        QList<Attachment> list;
        const RoomSet all = engine()->roomEngine()->allRooms();
        for (const Room &room : all.rooms()) {
            const auto ids = engine()->attachmentEngine()->attachmentIdToLastModifiedByRoomId(room.roomId()).keys();
            for (qint64 id : ids)
                list.append(engine()->attachmentEngine()->attachmentByAttachmentId(id));
        }
        return list;
    }

    // Has to last as long as the run, which reads its configuration and input files from here.
    QTemporaryDir m_data;
};

TEST_F(TestDataRunTest, ASmallConfigurationFillsTheDatabase)
{
    const QByteArray anna = writePicture(QStringLiteral("characters/Anna_Maria_Lopez.jpg"), qRgb(200, 40, 40));
    const QByteArray ben = writePicture(QStringLiteral("characters/more/ben.JPG"), qRgb(40, 200, 40));
    const QByteArray admin = writePicture(QStringLiteral("characters/admin.jpg"), qRgb(40, 40, 200));
    // Both files hold proper JPEG data, so it is only their names that keep them from becoming
    // characters.
    writePicture(QStringLiteral("characters/notes.png"), qRgb(0, 0, 0));
    writePicture(QStringLiteral("characters/x.jpeg"), qRgb(0, 0, 0));
    // A directory with a matching name does become a character, though it has no picture to read.
    QDir().mkpath(dataPath(QStringLiteral("characters/folder.jpg")));
    // The names have different line ends and a blank line, which must not become a room name.
    writeFile(QStringLiteral("names/rooms.txt"), "Alpha\r\nBeta\n\n");
    writeFile(QStringLiteral("names/ignored.csv"), "Delta\n");
    // Its folder is given by an absolute path in the configuration. The spaces belong to the room
    // name and are expected back, whereas the message texts below are trimmed.
    writeFile(QStringLiteral("elsewhere/more.TXT"), "  Gamma  \n");
    writeFile(QStringLiteral("texts/t.txt"), "hello\n\n  world\n");
    writeFile(QStringLiteral("files/one.bin"), "the first file");
    writeFile(QStringLiteral("files/two.txt"), "the second, longer file");
    // Some results are larger than asked. Seven users from four characters make eight accounts,
    // since each character is used equally often, and 40 messages make 41.
    const QString config = writeConfig(QJsonObject{
        {"characters_dirs", QJsonArray{"characters"}},
        {"public_room_names_dirs", QJsonArray{"names", dataPath(QStringLiteral("elsewhere"))}},
        {"texts_dirs", QJsonArray{"texts"}},
        {"attachments_dirs", QJsonArray{"files"}},
        {"total_number_of_users", 7},
        {"min_users_in_public_room", 2},
        {"max_users_in_public_room", 5},
        {"number_of_private_rooms_per_user", 2},
        {"total_number_of_public_rooms", 7},
        {"total_number_of_text_messages", 40},
        {"total_number_of_attachments", 5},
    });

    LogCapture log;
    // The times on both sides of the run bound the creation times, which the run derives from its
    // own clock readings.
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    run(config);
    const qint64 end = QDateTime::currentMSecsSinceEpoch();

    // The stages in order, each done once.
    const QStringList lines = log.messages();
    // indexOf gives -1 for a missing line, and the comparison starts at -1, so a missing line
    // fails just as one out of order does.
    qsizetype previous = -1;
    for (const char *line : {"### Creating users...", "### Creating private rooms...", "### Creating public rooms...",
                             "### Creating text messages...", "### Creating attachments...", "*** DONE ***"}) {
        const qsizetype at = lines.indexOf(QLatin1String(line));
        EXPECT_GT(at, previous) << line;
        previous = at;
    }
    EXPECT_EQ(lines.count("Done."), 5);
    // The administrator's password is expected to raise a warning, but the password itself must
    // not show up in the log.
    EXPECT_TRUE(log.contains(QtWarningMsg, "weak"));
    EXPECT_FALSE(log.contains("qevur"));

    // The administrator, then eight accounts: each of the four characters twice (the folder too, without a
    // picture); the character admin is numbered after the administrator and is an administrator as well.
    const struct {
        const char *userName;
        const char *displayName;
        bool isAdmin;
        QByteArray picture;
    } accounts[] = {
        {"admin", "Admin", true, {}},
        {"anna", "Anna Maria Lopez", false, anna},
        {"anna1", "Anna Maria Lopez 1", false, anna},
        {"ben", "ben", false, ben},
        {"ben1", "ben 1", false, ben},
        {"admin1", "admin 1", true, admin},
        {"admin2", "admin 2", true, admin},
        {"folder", "folder", false, {}},
        {"folder1", "folder 1", false, {}},
    };
    // One administrator and two accounts for each of four characters. The ASSERT stops the test
    // before first() could be called on an empty list.
    ASSERT_EQ(users().size(), 9);
    EXPECT_EQ(users().first().userName(), "admin");
    for (const auto &a : accounts) {
        SCOPED_TRACE(a.userName);
        const User user = engine()->userEngine()->userByUserName(QLatin1String(a.userName));
        ASSERT_FALSE(user.isNull());
        EXPECT_EQ(user.properties().nickname(), QLatin1String(a.displayName));
        EXPECT_EQ(user.isAdmin(), a.isAdmin);
        EXPECT_EQ(user.status().value(), UserStatus::Active);
        EXPECT_GE(user.createdUtcMillis(), start);
        EXPECT_EQ(user.lastModifiedUtcMillis(), user.createdUtcMillis());
        // The bytes must be those of the source file. For the administrator and the folder
        // accounts the expected picture is empty.
        EXPECT_EQ(engine()->userPictureEngine()->userPictureByUserId(user.userId()).imageData(), a.picture);
    }
    // A numbered account keeps the password of its character without the number: "anna1" logs in
    // with "anna". The first entry is spelled as std::pair because the type of the list is deduced
    // from it; bare braces alone would give none.
    for (const auto &[userName, password] : {std::pair{"admin", "qevur"}, {"anna1", "anna"}, {"admin2", "admin"}}) {
        const User user = engine()->userEngine()->userByUserName(QLatin1String(userName));
        EXPECT_EQ(PasswordStore::check(user.passwordHash(), User::passwordHashFromPassword(QLatin1String(password))),
                  PasswordStore::CheckResult::Match)
            << userName;
    }

    // Nine private rooms (two per user of nine), every pair once.
    QSet<QPair<qint64, qint64>> pairs;
    for (const Room &room : rooms(RoomType::Private)) {
        const QList<qint64> ids = members(room.roomId());
        // An ASSERT, because the next line reads both members by position.
        ASSERT_EQ(ids.size(), 2);
        pairs.insert({ids.at(0), ids.at(1)});
    }
    EXPECT_EQ(rooms(RoomType::Private).size(), 9);
    EXPECT_EQ(pairs.size(), 9);

    // Seven public rooms from three names (the one in an absolute directory too): one name three times.
    QMap<QString, int> names;
    for (const Room &room : rooms(RoomType::Public)) {
        ++names[room.roomName()];
        EXPECT_GE(members(room.roomId()).size(), 2);
        EXPECT_LE(members(room.roomId()).size(), 5);
    }
    EXPECT_EQ(names.keys(), QStringList({"  Gamma  ", "Alpha", "Beta"}));
    // Seven rooms over three names in turn give 3, 2 and 2. Which name gets the third room depends
    // on the order of the files, so only the sorted counts are compared. The map's keys are sorted
    // already, and the leading space puts Gamma first.
    QList<int> counts = names.values();
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, QList<int>({2, 2, 3}));

    // 41 messages over the past year, the last one a forty-first of a year ahead.
    const QList<TextMessage> all = messages();
    ASSERT_EQ(all.size(), 41);
    EXPECT_EQ(engine()->textMessageEngine()->textMessageCount(), 41);
    // Messages are spread in steps of a fortieth of a year, 788,400,000 ms or about nine days. The
    // first one lies at most one step after the moment a year ago, with the start and end of the
    // run as the limits for "now".
    EXPECT_GE(all.first().createdUtcMillis(), start - kYearMsec);
    EXPECT_LE(all.first().createdUtcMillis(), end - kYearMsec + kYearMsec / 40);
    // The last two messages are one step apart too. The length of the run is allowed as tolerance,
    // since the clock moves on while the messages are made.
    EXPECT_NEAR(double(all.last().createdUtcMillis() - all.at(39).createdUtcMillis()), double(kYearMsec / 40),
                double(end - start + 1));
    QHash<qint64, TextMessage> byId;
    for (const TextMessage &message : all)
        byId.insert(message.textMessageId(), message);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const TextMessage &message = all.at(i);
        SCOPED_TRACE(message.textMessageId());
        // Ids and creation times must rise together; two messages with the same time would fail.
        if (i > 0) {
            EXPECT_GT(message.createdUtcMillis(), all.at(i - 1).createdUtcMillis());
        }
        EXPECT_TRUE(message.text() == "hello" || message.text() == "world") << message.text().toStdString();
        EXPECT_EQ(message.textMarkupType().value(), TextMarkupType::TextPlain);
        // The edit time lies from 0 up to just under seven days after creation, and the last
        // modification may not come before it.
        const qint64 edited = message.properties().lastEditedUtcMillis();
        EXPECT_GE(edited, message.createdUtcMillis());
        EXPECT_LT(edited - message.createdUtcMillis(), 7 * 24 * 3600 * 1000LL);
        EXPECT_GE(message.lastModifiedUtcMillis(), edited);
        const QList<qint64> roomMembers = members(message.roomId());
        EXPECT_TRUE(roomMembers.contains(message.userId()));
        // The read marks map a user id to the time of reading. Only members of the room may
        // appear, each within an hour of the message's creation.
        const TextMessageReadTimestamps &reads = message.properties().textMessageReadTimestamps();
        for (auto read = reads.cbegin(); read != reads.cend(); ++read) {
            EXPECT_TRUE(roomMembers.contains(read.key()));
            EXPECT_GE(read.value(), message.createdUtcMillis());
            EXPECT_LT(read.value(), message.createdUtcMillis() + 3600 * 1000);
        }
        // An answer stays in the room of its parent, and the parent must be a top-level message,
        // so threads are one level deep.
        if (message.parentTextMessageId() != 0) {
            const TextMessage parent = byId.value(message.parentTextMessageId());
            EXPECT_EQ(parent.roomId(), message.roomId());
            EXPECT_EQ(parent.parentTextMessageId(), 0);
            EXPECT_NE(message.textMessageType().value(), TextMessageType::Issue) << "an answer is no issue";
        }
        // An issue may have no assignee at all and at most five, all of them members of the room.
        if (message.textMessageType().value() == TextMessageType::Issue) {
            EXPECT_LE(message.properties().issueAssignees().size(), 5);
            for (qint64 assignee : message.properties().issueAssignees())
                EXPECT_TRUE(roomMembers.contains(assignee));
        }
    }

    // Five items over the entries folder, one.bin and two.txt in turn: the folder twice unreadable, three files.
    EXPECT_EQ(log.count(QtCriticalMsg, "Cannot read file: \"" + dataPath(QStringLiteral("files")) + "\""), 2);
    const QList<Attachment> stored = attachments();
    ASSERT_EQ(stored.size(), 3);
    QSet<QString> paths;
    QMap<QString, int> fileNames;
    for (const Attachment &attachment : stored) {
        SCOPED_TRACE(attachment.fileName().toStdString());
        ++fileNames[attachment.fileName()];
        EXPECT_EQ(attachment.attachmentState().value(), AttachmentState::ReadyForDownloadFromServerToClient);
        const TextMessage message = byId.value(attachment.textMessageId());
        EXPECT_EQ(attachment.roomId(), message.roomId());
        // The stored file name leads back to the fixture file, so size, checksum and content are
        // all checked against the source and not against each other.
        QFile source(dataPath(QStringLiteral("files/") + attachment.fileName()));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray content = source.readAll();
        EXPECT_EQ(attachment.fileSize(), content.size());
        EXPECT_EQ(attachment.fileChecksum(), QCryptographicHash::hash(content, QCryptographicHash::Sha1));
        const QString path = server()->attachmentFileStorage()->attachmentFilePath(attachment.attachmentId());
        // Read from the server's own storage by attachment id, which shows that the file is really
        // there and not just its record.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.readAll(), content);
        paths.insert(path);
    }
    // One source file was used twice, so three different paths show that each attachment has a
    // copy of its own.
    EXPECT_EQ(paths.size(), 3);
    QList<int> uses = fileNames.values();
    std::sort(uses.begin(), uses.end());
    EXPECT_EQ(uses, QList<int>({1, 2}));
}

TEST_F(TestDataRunTest, EmptyListsAndZeroCountsEndEveryStage)
{
    const QByteArray solo = writePicture(QStringLiteral("characters/Solo.JPG"), qRgb(10, 20, 30));
    // The directory for the room names does not exist, and the keys for texts and attachments are
    // left out, so those stages work with empty lists. Three public rooms are asked for, but
    // without a name none can be made.
    const QString config = writeConfig(QJsonObject{
        {"characters_dirs", QJsonArray{"characters"}},
        {"public_room_names_dirs", QJsonArray{"no-names"}},
        {"total_number_of_public_rooms", 3},
        {"min_users_in_public_room", 1},
        {"max_users_in_public_room", 2},
        {"total_number_of_attachments", 2},
    });

    LogCapture log;
    run(config);
    // No user count still makes one account from a character; no room means no message and no attachment.
    ASSERT_EQ(users().size(), 2);
    EXPECT_EQ(users().at(1).userName(), "solo");
    EXPECT_EQ(engine()->userPictureEngine()->userPictureByUserId(users().at(1).userId()).imageData(), solo);
    EXPECT_TRUE(engine()->roomEngine()->allRooms().rooms().isEmpty());
    EXPECT_EQ(engine()->textMessageEngine()->textMessageCount(), 0);
    EXPECT_EQ(engine()->attachmentEngine()->attachmentCount(), 0);
    // Each of the two attachments asked for is still tried. Each attempt finds no message to
    // attach to and gets an empty path from the empty list, so both errors appear twice and the
    // run still comes to its end.
    EXPECT_EQ(log.count(QtCriticalMsg, "No rooms containing text messages"), 2);
    EXPECT_EQ(log.count(QtCriticalMsg, "Cannot read file: \"\""), 2);
}

TEST_F(TestDataRunTest, MessagesGatherInBusyRoomsAndRecentThreads)
{
    writePicture(QStringLiteral("characters/a.jpg"), qRgb(1, 2, 3));
    writePicture(QStringLiteral("characters/b.jpg"), qRgb(3, 2, 1));
    writeFile(QStringLiteral("names/n.txt"), "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n");
    writeFile(QStringLiteral("texts/t.txt"), "text\n");
    constexpr int kMessages = 2000;
    // Nineteen users from two characters make ten accounts each, twenty in all, and the
    // administrator is the twenty-first. With minimum and maximum both at 20, every room has
    // exactly 20 members, a figure the read share below relies on. Ten names for ten rooms use
    // each name once. The message count is one less because the run makes one more than asked.
    const QString config = writeConfig(QJsonObject{
        {"characters_dirs", QJsonArray{"characters"}},
        {"public_room_names_dirs", QJsonArray{"names"}},
        {"texts_dirs", QJsonArray{"texts"}},
        {"total_number_of_users", 19},
        {"min_users_in_public_room", 20},
        {"max_users_in_public_room", 20},
        {"total_number_of_public_rooms", 10},
        {"total_number_of_text_messages", kMessages - 1},
    });
    run(config, 120000);

    ASSERT_EQ(users().size(), 21);
    ASSERT_EQ(rooms(RoomType::Public).size(), 10);
    EXPECT_TRUE(rooms(RoomType::Private).isEmpty());
    const QList<TextMessage> all = messages();
    ASSERT_EQ(all.size(), kMessages);

    QHash<qint64, QList<qint64>> topLevelByRoom; // ascending ids
    QHash<qint64, int> perRoom;
    int topLevel = 0;
    int issues = 0;
    qint64 reads = 0;
    // The messages come in ascending order of id, so each room's list is sorted as it grows; the
    // binary searches further down need that.
    for (const TextMessage &message : all) {
        ++perRoom[message.roomId()];
        reads += message.properties().textMessageReadTimestamps().size();
        if (message.parentTextMessageId() == 0) {
            ++topLevel;
            issues += message.textMessageType().value() == TextMessageType::Issue;
            topLevelByRoom[message.roomId()].append(message.textMessageId());
        }
    }
    // The first room of the shuffled list takes (1/10)^(1/3), about 46%, of the messages.
    const qint64 busiest = std::max_element(perRoom.cbegin(), perRoom.cend()).key();
    // Of 2000 messages about 928 are expected in this room, with 160 more or fewer allowed.
    // Iterating a QHash gives its values, so max_element compares the message counts and key()
    // then names the room.
    EXPECT_NEAR(perRoom.value(busiest) / double(kMessages), 0.464, 0.08);
    // A fifth of the top-level messages are issues; nine members in ten have read a message.
    EXPECT_NEAR(issues / double(topLevel), 0.2, 0.05);
    // Twenty members and 2000 messages allow 40,000 read marks, of which about 36,000 are
    // expected, give or take 800.
    EXPECT_NEAR(reads / (20.0 * kMessages), 0.9, 0.02);

    // In the busy room threads run from early on, so about half of its messages answer one, and always one of
    // the room's last hundred top-level messages.
    int busyAnswers = 0;
    for (const TextMessage &message : all) {
        if (message.parentTextMessageId() == 0)
            continue;
        // value() returns a copy, and the reference keeps that copy alive, so both searches below
        // work on the same list and their iterators may be subtracted.
        const QList<qint64> &tops = topLevelByRoom.value(message.roomId());
        const auto parent = std::lower_bound(tops.cbegin(), tops.cend(), message.parentTextMessageId());
        // An answer is not in the list itself, so the search stops at the first top-level message
        // after it. With top-level ids 10, 20 and 30, an answer 25 to message 10 has self at 2 and
        // parent at 0. The distance 2 means that the parent was the second newest at the time.
        const auto self = std::lower_bound(tops.cbegin(), tops.cend(), message.textMessageId());
        // If the parent is not among the room's top-level messages, the search may run to the end,
        // and the distance would mean nothing.
        ASSERT_NE(parent, tops.cend());
        EXPECT_LE(self - parent, 100) << message.textMessageId();
        busyAnswers += message.roomId() == busiest;
    }
    EXPECT_NEAR(busyAnswers / double(perRoom.value(busiest)), 0.5, 0.08);
}

TEST_F(TestDataRunTest, APopulatorStartsOnce)
{
    // An empty object is enough, because all keys fall back to their defaults and only the start
    // is tested.
    const QString config = writeConfig(QJsonObject{});
    auto *context = new initial_data_filler_impl::TestDataFillerContext(config, server());
    auto *populator = new initial_data_filler_impl::UserPopulator(context, context);
    // Created after the context and the populator, so the log holds just what the two starts
    // write.
    LogCapture log;
    populator->startAndDeleteLaterWhenDone();
    // The second start must log the error and change nothing: one timer among the children and one
    // headline in the log show that the stage was not set up twice. The test runs no event loop of
    // its own before these checks.
    populator->startAndDeleteLaterWhenDone();
    EXPECT_EQ(log.criticals(), QStringList({"Already started"}));
    EXPECT_EQ(populator->findChildren<GreenTimer *>().size(), 1);
    EXPECT_EQ(log.count(QtDebugMsg, "### Creating users..."), 1);
}
