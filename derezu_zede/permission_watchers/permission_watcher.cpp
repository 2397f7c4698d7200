/*
 * Keeps one decision current for subclasses that supply the rule. Construction fetches the cache,
 * then connects to the engine; from there an event reaches onEngineEvent() and a rollback goes
 * straight to updatePermission(), which reruns determinePermission() and replaces the held value
 * if it differs. The other helpers are what rules are built from: they read the engine's current
 * data or ask the shared cache about the requester.
 */
#include "permission_watcher.h"

#include "effective_permissions_cache.h"
#include "engine.h"
#include "engine_event.h"
#include "engine_text.h"
#include "room.h"
#include "room_engine.h"
#include "user.h"
#include "user_engine.h"
#include "user_to_room_relation.h"
#include "user_to_room_relation_engine.h"

#include <QDebug>

// The rule is not run here: while the base is being constructed, a virtual call would reach the
// base's own determinePermission(), not the subclass's.
PermissionWatcher::PermissionWatcher(qint64 requesterUserId, Engine *engine, QObject *parent)
    : QObject(parent)
    , m_requesterUserId(requesterUserId)
    , m_engine(engine)
    // Fetched before connecting: the cache must drop what an event changes before this watcher decides again.
    , m_effectivePermissions(EffectivePermissionsCache::instance(engine))
    , m_permission(Permission::denied())
{
    // Decided again on the turn's own writes, and on their rollback from what is stored (the cache has forgotten
    // them by then: it connected first).
    connect(engine, &Engine::engineEvent, this, &PermissionWatcher::onEngineEvent);
    connect(engine, &Engine::storageRolledBack, this, &PermissionWatcher::updatePermission);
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
    // Stored before the signal, so a slot that reads permission() gets the new decision.
    m_permission = std::move(permission);
    emit changed();
}

// Compares with Granted alone, so an Inherited state that was not settled counts as no.
bool PermissionWatcher::isGranted(const PermissionState &state)
{
    return state == PermissionState::Granted;
}

// The room is read only once the requester has passed; after a denial for the requester the
// caller's room is untouched. Use the outputs only when nothing was returned.
std::optional<Permission> PermissionWatcher::deniedUnlessActiveRequesterAndRoom(qint64 roomId, User *requester,
                                                                                Room *room) const
{
    *requester = m_engine->userEngine()->userByUserId(m_requesterUserId);
    if (requester->isNull())
        return Permission::denied(EngineText::userNotFound(m_requesterUserId));
    if (requester->status() != UserStatus::Active)
        return Permission::denied(QStringLiteral("UserStatus must be active."));
    *room = m_engine->roomEngine()->roomByRoomId(roomId);
    if (room->isNull())
        return Permission::denied(EngineText::roomNotFound(roomId));
    return std::nullopt;
}

UserToRoomRelation PermissionWatcher::membershipOf(qint64 userId, qint64 roomId) const
{
    return m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(userId, roomId);
}

bool PermissionWatcher::isRequesterActiveAdmin() const
{
    return m_effectivePermissions->isActiveAdmin(m_requesterUserId);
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
