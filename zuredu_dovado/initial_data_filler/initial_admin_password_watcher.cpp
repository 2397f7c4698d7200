/*
 * Deletes the administrator's initial password file once it no longer gives the current password.
 * watch settles the state at start-up: it deletes an outdated file at once, or creates a watcher
 * that listens to committed engine events. The watcher acts on the first change of the
 * administrator's password hash, then removes itself.
 */
#include "initial_admin_password_watcher.h"

#include "engine.h"
#include "file_util.h"
#include "initial_data_filler.h"
#include "password_store.h"
#include "user_engine.h"
#include "user_engine_events.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QFile>

void InitialAdminPasswordWatcher::watch(ZureduDovado *server)
{
    Engine *engine = server->engine();
    const QString filePath = InitialDataFiller::adminPasswordFilePath(engine->databaseFilePathName());
    QByteArray content;
    // Without a readable file there is nothing to compare, so no watcher is made.
    if (!QFile::exists(filePath) || !FileUtil::readAll(filePath, &content))
        return;
    const User admin = engine->userEngine()->userByUserName(QStringLiteral("admin"));
    // The file is written with a line break after the password; trimming drops it before hashing.
    const QString password = QString::fromUtf8(content).trimmed();
    if (admin.isNull()) {
        remove(filePath, QStringLiteral("the administrator account \"admin\" no longer exists"));
        return;
    }
    // One check of the stored form, at start-up only and only while the file is there.
    if (PasswordStore::check(admin.passwordHash(), User::passwordHashFromPassword(password))
        == PasswordStore::CheckResult::Mismatch) {
        // Only a definite mismatch deletes the file; any other result of the check keeps it and
        // goes on to watching.
        remove(filePath, QStringLiteral("the password of the administrator account \"admin\" has been changed"));
        return;
    }
    // The server owns the watcher as its QObject parent. From here the account is followed by its
    // id, so a new user name does not matter.
    new InitialAdminPasswordWatcher(server, admin.userId(), filePath);
}

InitialAdminPasswordWatcher::InitialAdminPasswordWatcher(ZureduDovado *server, qint64 adminUserId,
                                                         const QString &filePath)
    : QObject(server)
    , m_adminUserId(adminUserId)
    , m_filePath(filePath)
{
    // The file goes once the new password is committed: a change rolled back leaves the only copy of the old one.
    m_connection = connect(server->engine(), &Engine::committedEngineEvent, this,
                           &InitialAdminPasswordWatcher::onEngineEvent, Qt::DirectConnection);
}

void InitialAdminPasswordWatcher::onEngineEvent(const EngineEvent &event)
{
    // The type is checked before the static_cast below, which does no check of its own.
    if (event.type() != EngineEventType(EngineEventType::UserUpdated))
        return;
    const auto &updated = static_cast<const UserUpdatedEngineEvent &>(event);
    // Other updates of the administrator, such as a new nickname, leave the hash as it was and the
    // file in place.
    if (updated.user().userId() != m_adminUserId || updated.user().passwordHash() == updated.oldUser().passwordHash())
        return;
    remove(m_filePath, QStringLiteral("the password of the administrator account \"admin\" has been changed"));
    // deleteLater takes effect only when control returns to an event loop, so the connection is
    // cut first to keep further events out. Deleting directly would destroy the object inside its
    // own handler.
    disconnect(m_connection);
    deleteLater();
}

void InitialAdminPasswordWatcher::remove(const QString &filePath, const QString &reason)
{
    QFile file(filePath);
    // A failure is only logged. The file then stays until the next start, when watch compares it
    // again.
    if (!file.remove()) {
        qWarning().noquote() << QStringLiteral("The initial password file %1 is out of date (%2) but could not be "
                                               "deleted: %3. Delete it.")
                                    .arg(filePath, reason, file.errorString());
        return;
    }
    qInfo().noquote() << QStringLiteral("Deleted the initial password file %1: %2.").arg(filePath, reason);
}
