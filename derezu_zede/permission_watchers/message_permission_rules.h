#pragma once

// Pieces shared by the rules of the text message and attachment watchers.

#include "effective_permissions_cache.h"
#include "entity_enumerations.h"

#include <QString>
#include <QtGlobal>

namespace message_permission_rules {

// An active administrator (asked first) or a moderator of the room; a non-member is no moderator.
inline bool isModeratorOrAdmin(EffectivePermissionsCache *permissions, qint64 requesterUserId, qint64 roomId)
{
    return permissions->isActiveAdmin(requesterUserId) || permissions->isRoomModerator(requesterUserId, roomId);
}

inline QString notOwnerOfTextMessageText()
{
    return QStringLiteral("Requester is not the owner of this text message");
}

} // namespace message_permission_rules
