/*
 * Fills the engine with test accounts made from a cycle of characters. prepare stores the
 * administrator first, then createItem passes one character at a time to createUser, which numbers
 * repeated names. Both ways end in storeUser, which obtains the stored password form, creates the
 * user and then adds the picture. The name counts and stored forms carry over from one item to the
 * next.
 */
#include "user_populator.h"

#include "engine.h"
#include "file_util.h"
#include "password_store.h"
#include "test_data_filler_context.h"
#include "user.h"
#include "user_engine.h"
#include "user_picture_engine.h"

#include <QDateTime>
#include <QDebug>

namespace initial_data_filler_impl {

namespace {
const QString kAdminUserName = QStringLiteral("admin");
}

UserPopulator::UserPopulator(TestDataFillerContext *context, QObject *parent)
    : Populator(context, parent)
    , m_characters(context->config().charactersDirs())
{
}

void UserPopulator::prepare()
{
    m_progressCounter = ProgressCounter(QStringLiteral("users"), m_context->config().totalNumberOfUsers());
    qWarning() << "Test data: every generated account has a weak, guessable password (the administrator a fixed"
                  " one, each test user its character's name); never use this data on a server others can reach";
    // The administrator's name counts as used once, so a character called admin becomes admin1
    // instead of clashing with this account.
    m_nameCounts.insert(kAdminUserName, 1);
    storeUser(kAdminUserName, QStringLiteral("qevur"), QStringLiteral("Admin"), true, QString());
}

bool UserPopulator::isStageOver()
{
    // The comparison is strict: with 5 configured, the stage ends when the created count reaches
    // 6.
    return m_progressCounter.created() > m_context->config().totalNumberOfUsers();
}

void UserPopulator::createItem()
{
    createUser(m_characters.next());
}

void UserPopulator::createUser(const Character &character)
{
    // A name not seen before enters the hash as 0 and keeps its plain form. The reference lets the
    // increment below update the stored count.
    int &count = m_nameCounts[character.userName()];
    const int number = count++;
    QString userName = character.userName();
    QString displayName = character.displayName();
    if (number != 0) {
        userName += QString::number(number);
        displayName += QLatin1Char(' ') + QString::number(number);
    }
    // The role follows the character's unnumbered name, so admin1 is an administrator too.
    storeUser(userName, character.userName(), displayName, character.userName() == kAdminUserName,
              character.picturePath());
}

void UserPopulator::storeUser(const QString &userName, const QString &password, const QString &displayName,
                              bool isAdmin, const QString &picturePath)
{
    auto storedForm = m_storedForms.constFind(password);
    if (storedForm == m_storedForms.cend())
        storedForm =
            m_storedForms.insert(password, PasswordStore::makeStoredForm(User::passwordHashFromPassword(password)));
    // An empty form means the password could not be stored. It stays in the hash, so later
    // accounts with the same password are skipped without hashing again.
    if (storedForm->isEmpty()) {
        qCritical() << "The test account could not be created, its password could not be stored:" << userName;
        return;
    }
    UserProperties properties;
    properties.setNickname(displayName);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    UserEngine *users = engine()->userEngine();
    const qint64 userId = users->nextUserId();
    // A user the engine refuses is logged and gets no picture; the other users go on.
    if (users->createUser(User(userId, userName, *storedForm, UserStatus::Active, isAdmin, properties, now, now))
            .logIfRefused())
        return;
    if (picturePath.isEmpty())
        return;
    // A picture that cannot be read or is empty leaves the account in place without one.
    QByteArray picture;
    if (FileUtil::readAll(picturePath, &picture) && !picture.isEmpty())
        engine()
            ->userPictureEngine()
            ->createOrUpdateUserPicture(userId, picture, UserPictureProperties())
            .refusal()
            .log();
}

} // namespace initial_data_filler_impl
