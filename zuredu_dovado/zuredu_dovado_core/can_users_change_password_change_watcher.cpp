/*
 * Logs how many users are still forced to change their password when a committed change turns the
 * basic global permission for it to Denied. The users are only counted, not altered.
 */
#include "can_users_change_password_change_watcher.h"

#include "engine.h"
#include "server_data_engine_events.h"
#include "user_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>

CanUsersChangePasswordChangeWatcher::CanUsersChangePasswordChangeWatcher(ZureduDovado *server)
    : QObject(server)
    , m_server(server)
{
    // The log line tells of a committed setting, and counts the users as committed.
    connect(server->engine(), &Engine::committedEngineEvent, this, &CanUsersChangePasswordChangeWatcher::onEngineEvent,
            Qt::DirectConnection);
}

// The type is checked first because the static_cast is valid only for a ServerPropertyChanged
// event.
bool CanUsersChangePasswordChangeWatcher::isChangingPasswordsDeniedNow(const EngineEvent &event)
{
    if (event.type() != EngineEventType(EngineEventType::ServerPropertyChanged))
        return false;
    const auto &changed = static_cast<const ServerPropertyChangedEngineEvent &>(event);
    const PermissionState canChangePassword = changed.serverProperty().toBasicGlobalPermissions().canChangePassword();
    const PermissionState couldChangePassword =
        changed.oldServerProperty().toBasicGlobalPermissions().canChangePassword();
    // Both halves are needed: a change from Denied to Denied, as when only another permission
    // differs, gives false, and so does a change away from Denied.
    return canChangePassword != couldChangePassword && canChangePassword == PermissionState(PermissionState::Denied);
}

void CanUsersChangePasswordChangeWatcher::onEngineEvent(const EngineEvent &event)
{
    if (!isChangingPasswordsDeniedNow(event))
        return;
    int forcedCount = 0;
    for (const User &user : m_server->engine()->userEngine()->allUsers()) {
        if (user.properties().isUserForcedToChangeItsPassword())
            ++forcedCount;
    }
    // With a count of zero nobody is left in that position, so nothing is logged.
    if (forcedCount > 0)
        qInfo() << "Changing passwords is denied now;" << forcedCount
                << "users still have to change their password and keep that demand.";
}
