#include "permission_watcher_util.h"

#include "call_media_permission_watchers.h"
#include "effective_permissions_cache.h"

namespace {

// Asks each room the rule of the set's watcher directly: a summary names up to hundreds of rooms, and a watcher
// object per room would cost a signal connection each for a decision that lives a moment.
FlatSet<qint64> permittedRoomIds(EffectivePermissionsCache *effectivePermissions, qint64 userId,
                                 const FlatSet<qint64> &roomIds, RoomPermissionFieldWatcher::Field field)
{
    QList<qint64> permitted;
    permitted.reserve(roomIds.size());
    for (const qint64 roomId : roomIds) {
        if (RoomPermissionFieldWatcher::isFieldGranted(effectivePermissions, userId, roomId, field))
            permitted.append(roomId);
    }
    // An empty result is the default set, without storage: Qt compares an empty list that has storage with one
    // that has none by a memcmp from a null pointer, which the sanitizer reports.
    if (permitted.isEmpty())
        return FlatSet<qint64>();
    if (permitted.size() == roomIds.size())
        return roomIds;
    // Taken in ascending order from a set: already sorted and without duplicates.
    return FlatSet<qint64>(permitted);
}

} // namespace

UserIntercomSummary PermissionWatcherUtil::filterUserIntercomSummary(Engine *engine, const UserIntercomSummary &summary)
{
    if (summary.isNull())
        return UserIntercomSummary();
    EffectivePermissionsCache *effectivePermissions = EffectivePermissionsCache::instance(engine);
    const qint64 userId = summary.userId();
    return UserIntercomSummary(userId,
                               permittedRoomIds(effectivePermissions, userId, summary.roomIdsToReceiveAudioFrom(),
                                                IntercomListenPermissionWatcher::field),
                               permittedRoomIds(effectivePermissions, userId, summary.roomIdsToStreamAudioTo(),
                                                IntercomTalkPermissionWatcher::field),
                               permittedRoomIds(effectivePermissions, userId, summary.roomIdsToReceiveCameraFrom(),
                                                IntercomWatchVideoPermissionWatcher::field),
                               permittedRoomIds(effectivePermissions, userId, summary.roomIdsToStreamCameraTo(),
                                                IntercomStreamVideoPermissionWatcher::field));
}
