#pragma once

// The byte forms of the maps, lists and compound values that messages carry as single ByteArray arguments:
// presence and modification-time maps (raw little-endian records), checksum maps, memberships, pages and the
// users-to-rooms chart (argument lists). Decoders write the output only when they return true.

#include "arg_list.h"
#include "entity_page.h"
#include "entity_page_list.h"
#include "presence_status.h"
#include "user_to_room_relation.h"
#include "users_to_rooms_chart.h"

#include <QByteArray>
#include <QList>
#include <QMap>

namespace client_server_protocol_impl {

class NetworkMessageUtil
{
public:
    // 9 bytes per entry: id, status byte. Never fails: bytes after the last whole record are ignored.
    static bool fromByteArray(const QByteArray &bytes, QMap<qint64, PresenceStatus> *presenceStatuses);
    static QByteArray toByteArray(const QMap<qint64, PresenceStatus> &presenceStatuses);

    // Pairs of Int64 key and ByteArray value.
    static bool fromByteArray(const QByteArray &bytes, QMap<qint64, QByteArray> *checksums);
    static bool fromArgs(const ArgList &args, QMap<qint64, QByteArray> *checksums);
    static QByteArray toByteArray(const QMap<qint64, QByteArray> &checksums);
    static ArgList toArgs(const QMap<qint64, QByteArray> &checksums);

    // 16 bytes per entry: id, time.
    static bool fromByteArray(const QByteArray &bytes, QMap<qint64, qint64> *lastModifiedTimes);
    static QByteArray toByteArray(const QMap<qint64, qint64> &lastModifiedTimes);

    static bool fromByteArray(const QByteArray &bytes, UserToRoomRelation *relation);
    static QByteArray toByteArray(const UserToRoomRelation &relation);
    static bool fromByteArray(const QByteArray &bytes, QList<UserToRoomRelation> *relations);
    static QByteArray toByteArray(const QList<UserToRoomRelation> &relations);

    static bool fromByteArray(const QByteArray &bytes, EntityPage *page);
    static QByteArray toByteArray(const EntityPage &page);
    static bool fromByteArray(const QByteArray &bytes, EntityPageList *pages);
    static QByteArray toByteArray(const EntityPageList &pages);

    static bool fromByteArray(const QByteArray &bytes, UsersToRoomsChart *chart);
    static QByteArray toByteArray(const UsersToRoomsChart &chart);
};

} // namespace client_server_protocol_impl
