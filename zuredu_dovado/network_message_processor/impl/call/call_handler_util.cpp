/*
 * Cuts a set of user ids down to the members of one room. The membership is fetched once and each
 * id is looked up in it; an empty set is answered without asking the engine.
 */
#include "call/call_handler_util.h"

#include "engine.h"
#include "user_to_room_relation.h"
#include "user_to_room_relation_engine.h"

namespace network_message_processor_impl {

FlatSet<qint64> CallHandlerUtil::roomMembersAmong(Engine *engine, qint64 roomId, const FlatSet<qint64> &userIds)
{
    if (userIds.isEmpty())
        return FlatSet<qint64>();
    const FlatSet<qint64> members = engine->userToRoomRelationEngine()->userIdsByRoomId(roomId);
    QList<qint64> kept;
    for (const qint64 userId : userIds) {
        if (members.contains(userId))
            kept.append(userId);
    }
    return FlatSet<qint64>(kept);
}

} // namespace network_message_processor_impl
