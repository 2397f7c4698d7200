#include "permission_watcher.h"

#include "effective_permissions_cache.h"
#include "engine.h"
#include "engine_event.h"
#include "user.h"

#include <QDebug>

PermissionWatcher::PermissionWatcher(qint64 requesterUserId, Engine *engine, QObject *parent)
    : QObject(parent)
    , m_requesterUserId(requesterUserId)
    , m_engine(engine)
    // Fetched before connecting: the cache must drop what an event changes before this watcher decides again.
    , m_effectivePermissions(EffectivePermissionsCache::instance(engine))
    , m_permission(Permission::denied())
{
    connect(engine, &Engine::engineEvent, this, &PermissionWatcher::onEngineEvent);
}

PermissionWatcher::~PermissionWatcher() = default;

Permission PermissionWatcher::determinePermission() const
{
    qCritical() << "Implement me in subclass";
    return Permission::denied();
}

void PermissionWatcher::onEngineEvent(const EngineEvent &event)
{
    Q_UNUSED(event);
    updatePermission();
}

void PermissionWatcher::updatePermission()
{
    Permission permission = determinePermission();
    if (permission == m_permission)
        return;
    m_permission = std::move(permission);
    emit changed();
}

bool PermissionWatcher::isRequesterActiveAdmin() const
{
    return m_effectivePermissions->isActiveAdmin(m_requesterUserId);
}

bool PermissionWatcher::isActiveAdmin(const User &user)
{
    return !user.isNull() && user.isAdmin() && user.status() == UserStatus::Active;
}

bool PermissionWatcher::isRoomModerator(qint64 roomId) const
{
    return m_effectivePermissions->isRoomModerator(m_requesterUserId, roomId);
}

GlobalPermissions PermissionWatcher::requesterGlobalPermissions() const
{
    return m_effectivePermissions->globalPermissions(m_requesterUserId);
}

RoomPermissions PermissionWatcher::requesterRoomPermissions(qint64 roomId) const
{
    return m_effectivePermissions->roomPermissions(m_requesterUserId, roomId);
}
