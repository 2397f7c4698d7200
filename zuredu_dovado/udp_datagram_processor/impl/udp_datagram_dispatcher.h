#pragma once

#include "flat_set.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <span>

class UdpConnection;
class UserToRoomRelationSet;

namespace udp_datagram_processor_impl {

class UdpConnectionPool;

// Who hears a voice frame. A session hears a frame for a room when the room is one of the frame's targets, the
// session's user is a member of it and the session listens to it, all three for the same room; the sending
// session itself only with its voice echo on.
class UdpDatagramDispatcher : public QObject
{
public:
    UdpDatagramDispatcher(UdpConnectionPool *udpConnectionPool, QObject *parent);

    // Replaces the room members by those of the relations.
    void setUserToRoomRelations(const UserToRoomRelationSet &relations);
    void setUserIdsByRoomId(const QMap<qint64, FlatSet<qint64>> &userIdsByRoomId);

    // The recipients, each once: by target room ascending, then by member ascending, then in the pool's order of
    // the member's sessions.
    QList<UdpConnection *> audioRecipients(UdpConnection *sender, const FlatSet<qint64> &roomIds);
    // The same into recipients (cleared first; its capacity is kept), for target rooms in ascending order.
    void collectAudioRecipients(UdpConnection *sender, std::span<const qint64> roomIds,
                                QList<UdpConnection *> *recipients);

private:
    UdpConnectionPool *m_udpConnectionPool;
    QMap<qint64, FlatSet<qint64>> m_userIdsByRoomId;
    quint64 m_lastSelectionMark = 0;
};

} // namespace udp_datagram_processor_impl
