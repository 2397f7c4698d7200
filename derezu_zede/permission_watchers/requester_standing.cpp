/*
 * Answers by user id come from the engine's shared cache; the overload for a user already read
 * applies the rule to that object without asking the engine.
 */
#include "requester_standing.h"

#include "effective_permissions_cache.h"
#include "user.h"

namespace RequesterStanding {

bool isRoomMember(Engine *engine, qint64 userId, qint64 roomId)
{
    return EffectivePermissionsCache::instance(engine)->isRoomMember(userId, roomId);
}

bool isActiveAdmin(Engine *engine, qint64 userId)
{
    return EffectivePermissionsCache::instance(engine)->isActiveAdmin(userId);
}

bool isActiveAdmin(const User &user)
{
    return !user.isNull() && user.isAdmin() && user.status() == UserStatus::Active;
}

} // namespace RequesterStanding
