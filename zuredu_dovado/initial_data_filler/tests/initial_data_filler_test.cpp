// The first-start data over a real server and database: accounts with generated passwords, pictures, rooms,
// memberships and messages; a second start and a database with users receive nothing.

#include "initial_data_filler.h"
#include "server_fixture.h"
#include "log_capture.h"

#include "password_store.h"
#include "room_engine.h"
#include "text_message_engine.h"
#include "user_engine.h"
#include "user_picture_engine.h"
#include "user_to_room_relation_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// The password a greeting gives.
QString passwordIn(const QString &greeting)
{
    // The capture stops at the next tag. Generated passwords hold only letters and digits, so HTML
    // escaping leaves them as they are. Without a match the result is empty, which expectPassword
    // rejects by its length.
    static const QRegularExpression pattern(QStringLiteral("password <em>([^<]+)</em>"));
    return pattern.match(greeting).captured(1);
}

} // namespace

class InitialDataFillerTest : public ServerFixture
{
protected:
    QString passwordFilePath() const { return m_dir.filePath(QLatin1String(InitialDataFiller::kAdminPasswordFileName)); }

    User user(const char *userName) const { return engine()->userEngine()->userByUserName(QLatin1String(userName)); }

    // Checks the password against the stored form in the same way as a comparison at start-up
    // does, so a greeting or file with the wrong password fails here.
    static void expectPassword(const User &user, const QString &password)
    {
        SCOPED_TRACE(user.userName().toStdString());
        // A lower bound rather than the exact length: the generated 20 characters pass, and a
        // moderate change of the constant would too.
        EXPECT_GE(password.size(), 16);
        EXPECT_EQ(PasswordStore::check(user.passwordHash(), User::passwordHashFromPassword(password)),
                  PasswordStore::CheckResult::Match);
    }

    struct Counts
    {
        qsizetype users;
        qsizetype rooms;
        qint64 messages;
        qint64 pictures;
        // The defaulted comparison lets a test compare all four numbers in one EXPECT_EQ.
        bool operator==(const Counts &) const = default;
    };
    Counts counts() const
    {
        return {engine()->userEngine()->allUsers().users().size(), engine()->roomEngine()->allRooms().rooms().size(),
                engine()->textMessageEngine()->textMessageCount(), engine()->userPictureEngine()->userPictureCount()};
    }
};

TEST_F(InitialDataFillerTest, AnEmptyDatabaseGetsTheDefaultData)
{
    // The capture must exist before the fill, or the messages checked at the end would be missed.
    LogCapture log;
    InitialDataFiller::fillIfEmpty(QString(), false, server());

    const User admin = user("admin");
    const User bob = user("bob");
    const User alice = user("alice");
    // Three users; two private rooms and the public one; two greetings and the welcome message;
    // one picture for each user.
    EXPECT_EQ(counts(), (Counts{3, 3, 3, 3}));
    const struct
    {
        // A reference to the local users above, which outlive the table.
        const User &user;
        const char *displayName;
        bool isAdmin;
        int picture;
    } accounts[] = {{admin, "Admin", true, 0}, {bob, "Bob (Test User)", false, 1}, {alice, "Alice (Test User)", false, 2}};
    for (const auto &a : accounts) {
        SCOPED_TRACE(a.displayName);
        // A missing user ends the test here, as the checks below would say nothing useful about a
        // null one.
        ASSERT_FALSE(a.user.isNull());
        EXPECT_EQ(a.user.properties().nickname(), QLatin1String(a.displayName));
        EXPECT_EQ(a.user.isAdmin(), a.isAdmin);
        EXPECT_EQ(a.user.status().value(), UserStatus::Active);
        EXPECT_GT(a.user.createdUtcMillis(), 0);
        const QByteArray picture = engine()->userPictureEngine()->userPictureByUserId(a.user.userId()).imageData();
        EXPECT_EQ(picture, InitialDataFiller::defaultUserPictures().at(a.picture));
        const QImage image = QImage::fromData(picture, "PNG");
        // Decoding the image proves that real picture data arrived. The comparison above alone
        // would also hold if both sides were empty.
        EXPECT_EQ(image.size(), QSize(400, 400));
    }

    // The administrator's password only in an owner-only file; the test users' in their greetings.
    QFile file(passwordFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString adminPassword = QString::fromUtf8(file.readAll()).trimmed();
    expectPassword(admin, adminPassword);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(passwordFilePath()).constData(), &status), 0);
    // The mask drops the file type bits and keeps the permissions: reading and writing for the
    // owner, nothing for group and others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    RoomEngine *rooms = engine()->roomEngine();
    TextMessageEngine *messages = engine()->textMessageEngine();
    QStringList passwords{adminPassword};
    for (const User &testUser : {bob, alice}) {
        SCOPED_TRACE(testUser.userName().toStdString());
        const Room room = rooms->findPrivateRoomByUserIds(admin.userId(), testUser.userId());
        ASSERT_FALSE(room.isNull());
        EXPECT_EQ(engine()->userToRoomRelationEngine()->userIdsByRoomId(room.roomId()).size(), 2);
        // The greeting is the only message posted to a private room, so the latest one must be it.
        const TextMessage greeting = messages->latestTextMessageByRoomId(room.roomId());
        EXPECT_EQ(greeting.userId(), testUser.userId());
        EXPECT_EQ(greeting.textMarkupType().value(), TextMarkupType::TextHtml);
        EXPECT_TRUE(greeting.text().contains(QStringLiteral("<em>") + testUser.userName() + QStringLiteral("</em>")));
        expectPassword(testUser, passwordIn(greeting.text()));
        passwords.append(passwordIn(greeting.text()));
    }
    // The set drops duplicates, so a size of 3 means that no two accounts share a password.
    EXPECT_EQ(QSet<QString>(passwords.begin(), passwords.end()).size(), 3) << "each account its own";

    Room welcome;
    // The named copy keeps the rooms alive for the whole loop. If there is no public room, welcome
    // stays a default Room and the name check fails.
    const RoomSet allRooms = rooms->allRooms();
    for (const Room &room : allRooms.rooms()) {
        if (room.roomType().value() == RoomType::Public)
            welcome = room;
    }
    EXPECT_EQ(welcome.roomName(), "Welcome!");
    for (const User &member : {admin, bob, alice}) {
        const UserToRoomRelation relation =
            engine()->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(member.userId(), welcome.roomId());
        EXPECT_TRUE(relation.properties().isPinned()) << member.userName().toStdString();
        // Pinning the room must not bring moderator rights with it, not even for the
        // administrator.
        EXPECT_FALSE(relation.properties().isModerator());
    }
    const TextMessage welcomeMessage = messages->latestTextMessageByRoomId(welcome.roomId());
    EXPECT_EQ(welcomeMessage.userId(), bob.userId());
    EXPECT_TRUE(welcomeMessage.text().startsWith(QStringLiteral("\n<h2>Welcome to Tesmar Messenger!\U0001F44B</h2>\n")));

    // The log names the file, never a password.
    EXPECT_TRUE(log.contains(QtInfoMsg, passwordFilePath()));
    // Covers all three passwords: the one from the file and the two from the greetings.
    for (const QString &password : passwords)
        EXPECT_FALSE(log.contains(password));
}

TEST_F(InitialDataFillerTest, ASecondStartChangesNothing)
{
    // The first call stands for the first start and the call below for the second, on the same
    // server and database.
    InitialDataFiller::fillIfEmpty(QString(), false, server());
    const Counts first = counts();
    QFile file(passwordFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray password = file.readAll();
    // The file is closed so that it can be opened again below: QFile refuses to open twice, and
    // the new opening reads from the beginning.
    file.close();

    InitialDataFiller::fillIfEmpty(QString(), false, server());
    EXPECT_EQ(counts(), first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Equal bytes show that no new password was generated and written over the one the
    // administrator may still need.
    EXPECT_EQ(file.readAll(), password);
}

TEST_F(InitialDataFillerTest, ADatabaseWithAnyUserIsKeptAsItIs)
{
    // An ordinary user with another name is enough, so the test shows that the check does not look
    // for "admin".
    insertUser(QStringLiteral("someone"));
    // The configuration is not even looked for: a missing one would end the process.
    InitialDataFiller::fillIfEmpty(QStringLiteral("/no/such/config.json"), false, server());
    // The second call takes the way without a configuration, so both kinds of filling are shown to
    // stay away.
    InitialDataFiller::fillIfEmpty(QString(), false, server());
    EXPECT_EQ(counts(), (Counts{1, 0, 0, 0}));
    // The password file must be absent too, since no administrator was created.
    EXPECT_FALSE(QFileInfo::exists(passwordFilePath()));
}

TEST_F(InitialDataFillerTest, CloudModeGivesTheAdministratorZeroTimes)
{
    // Only the cloud flag differs from the default fill, so the zero times below come from it
    // alone.
    InitialDataFiller::fillIfEmpty(QString(), true, server());
    EXPECT_EQ(user("admin").createdUtcMillis(), 0);
    EXPECT_EQ(user("admin").lastModifiedUtcMillis(), 0);
    // The test users keep real times in cloud mode, which shows that the flag reaches just the
    // administrator's account.
    EXPECT_GT(user("bob").createdUtcMillis(), 0);
    EXPECT_GT(user("alice").lastModifiedUtcMillis(), 0);
}
