/*
 * Gives a server without users its first data, either the built-in accounts, rooms and messages or
 * a test-data run. fillIfEmpty chooses between them. fillDefaultData works in a fixed order, since
 * rooms need the users' ids and messages need the rooms. Refusals by the engine are logged and do
 * not stop the rest. Generated passwords leave only through the administrator's file and the
 * greetings in the private rooms.
 */
#include "initial_data_filler.h"

#include "engine.h"
#include "file_util.h"
#include "impl/initial_test_data_filler.h"
#include "impl/test_data_filler_context.h"
#include "initial_data_texts.h"
#include "password_store.h"
#include "random_util.h"
#include "room_engine.h"
#include "text_message_engine.h"
#include "user.h"
#include "user_engine.h"
#include "user_picture_engine.h"
#include "user_to_room_relation.h"
#include "user_to_room_relation_set.h"
#include "zuredu_dovado.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

// Q_INIT_RESOURCE must be used outside of any namespace. Registering the tree again has no further effect.
static void registerInitialDataFillerResources()
{
    Q_INIT_RESOURCE(initial_data_filler_pictures);
}

namespace {

// Letters and digits that no font lets one mistake for another.
constexpr char kPasswordAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
// The terminating null character is not part of the alphabet, which leaves 57 characters.
constexpr int kPasswordAlphabetSize = sizeof(kPasswordAlphabet) - 1;

// Characters drawn uniformly from the alphabet with the system's cryptographic source: bytes beyond the
// largest multiple of the alphabet's size are dropped, so no character is likelier than another.
QString generatePassword()
{
    // With 57 characters, 256 % 57 is 28 and the limit is 228, so each character stands for
    // exactly four byte values. Byte 60 gives index 3, the letter D; byte 230 is dropped.
    constexpr int limit = 256 - 256 % kPasswordAlphabetSize;
    QString password;
    // Dropped bytes can leave a batch short, so further batches are drawn until the length is
    // reached.
    while (password.size() < InitialDataFiller::kGeneratedPasswordLength) {
        for (const char byte : RandomUtil::randomBytes(InitialDataFiller::kGeneratedPasswordLength)) {
            // Plain char may be signed: without the cast, byte 200 could become -56, pass the
            // limit test and give a negative index.
            const int value = static_cast<unsigned char>(byte);
            if (value < limit && password.size() < InitialDataFiller::kGeneratedPasswordLength)
                password.append(QLatin1Char(kPasswordAlphabet[value % kPasswordAlphabetSize]));
        }
    }
    return password;
}

void createAccount(Engine *engine, const QString &userName, const QString &password, const QString &displayName,
                   bool isAdmin, bool zeroTimes, const QByteArray &picture)
{
    UserProperties properties;
    properties.setNickname(displayName);
    const qint64 now = zeroTimes ? 0 : QDateTime::currentMSecsSinceEpoch();
    const QString storedForm = PasswordStore::makeStoredForm(User::passwordHashFromPassword(password));
    // An empty stored form signals failure; no account is made that nobody could log into.
    if (storedForm.isEmpty()) {
        qCritical() << "The account could not be created, its password could not be stored:" << userName;
        return;
    }
    UserEngine *users = engine->userEngine();
    // A refusal is logged by the engine; the start goes on with what could be made.
    users
        ->createUser(User(users->nextUserId(), userName, storedForm, UserStatus::Active, isAdmin, properties, now, now))
        .refusal()
        .log();
    // The user is read back by name to learn whether the creation worked, as its refusal was only
    // logged. Without a user there is no id to attach the picture to.
    const User user = users->userByUserName(userName);
    if (!user.isNull())
        engine->userPictureEngine()
            ->createOrUpdateUserPicture(user.userId(), picture, UserPictureProperties())
            .refusal()
            .log();
}

void writeAdminPasswordFile(const QString &path, const QString &password)
{
    // A file already there is another database's administrator's password (a backup's, restored ahead of its
    // database), perhaps its only record: it is kept aside, never written over.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        // The isSymLink test above also catches a link whose target is missing, for which exists
        // returns false. The UTC time with milliseconds keeps the names of files set aside apart,
        // and hyphens replace the colons that some file systems forbid.
        const QString aside = path + QLatin1Char('.')
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzzZ"));
        // If the old file cannot be moved, the new password is given up rather than the old one.
        // The account exists already by then, so the log points to the password change command.
        if (QFileInfo::exists(aside) || !QFile::rename(path, aside)) {
            qCritical()
                << "The initial password of the administrator account \"admin\" is not saved: the file" << path
                << "is there already and could not be kept aside; set a new one with the password change command";
            return;
        }
        qWarning() << "The file" << path << "was there already, from another database: it is kept as" << aside;
    }
    // The password watcher trims the line break added here when it reads the file back.
    if (!FileUtil::writeAll(path, password.toUtf8() + '\n')) {
        qCritical() << "The initial password of the administrator account \"admin\" could not be saved to" << path
                    << "; set a new one with the password change command";
        return;
    }
    qInfo() << "The initial password of the administrator account \"admin\" is in the file" << path;
}

} // namespace

void InitialDataFiller::fillIfEmpty(const QString &testDataConfigPath, bool isCloud, ZureduDovado *server)
{
    Engine *engine = server->engine();
    // Any user at all counts as existing data, not just the administrator. This comes before the
    // configuration is touched, so later starts do not depend on that file.
    if (!engine->userEngine()->allUsers().users().isEmpty())
        return;
    if (testDataConfigPath.isEmpty()) {
        fillDefaultData(engine, isCloud);
        return;
    }
    // The run goes on over the event loop; both objects go with the server.
    auto *context = new initial_data_filler_impl::TestDataFillerContext(testDataConfigPath, server);
    auto *filler = new initial_data_filler_impl::InitialTestDataFiller(context);
    filler->start();
}

void InitialDataFiller::fillDefaultData(Engine *engine, bool isCloud)
{
    const QList<QByteArray> &pictures = defaultUserPictures();
    const QString adminPassword = generatePassword();
    const QString bobPassword = generatePassword();
    const QString alicePassword = generatePassword();
    // Only the administrator's times follow the cloud flag; both test users get the current time.
    createAccount(engine, QStringLiteral("admin"), adminPassword, QStringLiteral("Admin"), true, isCloud,
                  pictures.at(0));
    createAccount(engine, QStringLiteral("bob"), bobPassword, QStringLiteral("Bob (Test User)"), false, false,
                  pictures.at(1));
    createAccount(engine, QStringLiteral("alice"), alicePassword, QStringLiteral("Alice (Test User)"), false, false,
                  pictures.at(2));

    // createAccount returns nothing, so the users are looked up by name; one that could not be
    // made comes back null.
    UserEngine *users = engine->userEngine();
    const User admin = users->userByUserName(QStringLiteral("admin"));
    const User bob = users->userByUserName(QStringLiteral("bob"));
    const User alice = users->userByUserName(QStringLiteral("alice"));
    // The file is written only once the account exists, so it cannot hold a password that belongs
    // to no one.
    if (!admin.isNull())
        writeAdminPasswordFile(adminPasswordFilePath(engine->databaseFilePathName()), adminPassword);

    RoomEngine *rooms = engine->roomEngine();
    rooms->createPrivateRoom(admin.userId(), bob.userId()).refusal().log();
    rooms->createPrivateRoom(admin.userId(), alice.userId()).refusal().log();
    // The private rooms are looked up by their pair of users, because the creation calls above are
    // used only for their refusals.
    const Room bobRoom = rooms->findPrivateRoomByUserIds(admin.userId(), bob.userId());
    const Room aliceRoom = rooms->findPrivateRoomByUserIds(admin.userId(), alice.userId());

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Room welcome(rooms->nextRoomId(), RoomType::Public, QStringLiteral("Welcome!"), RoomProperties(), now, now);
    UserToRoomRelationProperties pinned;
    pinned.setIsPinned(true);
    // The memberships are built from the id reserved for the room and handed over together with
    // it, so all three users are in it from the start, each with the room pinned.
    UserToRoomRelationSet members;
    for (const User &user : {admin, bob, alice})
        members.insert(UserToRoomRelation(user.userId(), welcome.roomId(), pinned));
    rooms->createRoom(welcome, members).refusal().log();

    TextMessageEngine *messages = engine->textMessageEngine();
    // Each message is posted in the name of its author, so that user must already be a member of
    // the room.
    const auto post = [messages](const User &author, const Room &room, const QString &text) {
        messages
            ->createTextMessageFromFields(author.userId(), room.roomId(), 0, TextMessageType::Regular,
                                          TextMarkupType::TextHtml, text, TextMessageProperties())
            .refusal()
            .log();
    };
    // Each greeting carries its author's password and goes only to the private room with the
    // administrator. The public room gets a text without credentials.
    post(bob, bobRoom, InitialDataTexts::testUserGreeting(bob.userName(), bobPassword));
    post(alice, aliceRoom, InitialDataTexts::testUserGreeting(alice.userName(), alicePassword));
    post(bob, welcome, InitialDataTexts::welcomeText());
    qInfo().noquote() << QStringLiteral("Made the test users \"bob\" and \"alice\", both active: their passwords are "
                                        "in the administrator's private rooms with them. Retire them once real users "
                                        "are in: an administrator's desktop client deletes them or sets them "
                                        "inactive.");
}

const QList<QByteArray> &InitialDataFiller::defaultUserPictures()
{
    // The initialiser of a local static runs once, even with several threads calling, and later
    // calls return the same list. The resources are registered first, since the paths below do not
    // resolve without them.
    static const QList<QByteArray> pictures = [] {
        registerInitialDataFillerResources();
        QList<QByteArray> read;
        // The order fixes the indexes: fillDefaultData takes 0 for the administrator, 1 for Bob
        // and 2 for Alice.
        for (const char *name : {"/admin-user-picture.png", "/bob-user-picture.png", "/alice-user-picture.png"}) {
            QByteArray data;
            FileUtil::readAll(QStringLiteral(":/initial_data_filler/") + QLatin1String(name), &data);
            // The data are appended even when reading failed, so the list keeps three entries and
            // the indexes stay right.
            read.append(data);
        }
        return read;
    }();
    return pictures;
}

bool InitialDataFiller::hasTestDataRun(const ZureduDovado *server)
{
    // findChild searches the whole tree below the server, so the filler need not be a direct
    // child.
    return server->findChild<initial_data_filler_impl::InitialTestDataFiller *>() != nullptr;
}

bool InitialDataFiller::isTestDataRunFinished(const ZureduDovado *server)
{
    const auto *filler = server->findChild<initial_data_filler_impl::InitialTestDataFiller *>();
    // A server without a run counts as finished, so a caller waiting for the end does not hang.
    return filler == nullptr || filler->isFinished();
}

QString InitialDataFiller::adminPasswordFilePath(const QString &databaseFilePathName)
{
    // A database at /data/main.db gives /data/initial-admin-password; a relative path is resolved
    // against the working directory. The password watcher uses this function too, so both agree on
    // the place.
    return QFileInfo(databaseFilePathName).absolutePath() + QLatin1Char('/') + QLatin1String(kAdminPasswordFileName);
}
