/*
 * Selects the connections that get a copy of a voice frame by walking target rooms, then each
 * room's members, then each member's connections in the pool. The room members are a snapshot
 * replaced as a whole by either setter. Duplicates are avoided by stamping a number on the
 * connections themselves, so a selection changes state in them as well as here.
 */
#include "udp_datagram_dispatcher.h"

#include "udp_connection.h"
#include "udp_connection_pool.h"
#include "user_to_room_relation_set.h"

namespace udp_datagram_processor_impl {

UdpDatagramDispatcher::UdpDatagramDispatcher(UdpConnectionPool *udpConnectionPool, QObject *parent)
    : QObject(parent)
    , m_udpConnectionPool(udpConnectionPool)
{
}

void UdpDatagramDispatcher::setUserToRoomRelations(const UserToRoomRelationSet &relations)
{
    m_userIdsByRoomId = relations.userIdsByRoomId();
}

void UdpDatagramDispatcher::setUserIdsByRoomId(const QMap<qint64, FlatSet<qint64>> &userIdsByRoomId)
{
    m_userIdsByRoomId = userIdsByRoomId;
}

QList<UdpConnection *> UdpDatagramDispatcher::audioRecipients(UdpConnection *sender, const FlatSet<qint64> &roomIds)
{
    QList<UdpConnection *> recipients;
    collectAudioRecipients(sender, std::span<const qint64>(roomIds.values().constData(), roomIds.size()),
                           &recipients);
    return recipients;
}

void UdpDatagramDispatcher::collectAudioRecipients(UdpConnection *sender, std::span<const qint64> roomIds,
                                                   QList<UdpConnection *> *recipients)
{
    // Unlike clear, resize(0) keeps the allocated memory for the next frame.
    recipients->resize(0);
    // A fresh mark per frame makes the duplicate check one comparison, without a set to fill.
    const quint64 mark = ++m_lastSelectionMark;
    for (const qint64 roomId : roomIds) {
        const auto members = m_userIdsByRoomId.constFind(roomId);
        if (members == m_userIdsByRoomId.cend())
            continue;
        for (const qint64 userId : *members) {
            m_udpConnectionPool->forEachUdpConnectionOfUser(userId, [&](UdpConnection *connection) {
                // Already chosen for an earlier room: a session listening to target rooms 3 and 5
                // is taken at 3 and skipped at 5.
                if (connection->selectionMark() == mark)
                    return;
                if (connection == sender && !sender->isVoiceEchoEnabled())
                    return;
                if (!connection->userIntercomSummary().roomIdsToReceiveAudioFrom().contains(roomId))
                    return;
                // Marked only after all checks pass, so a session that does not listen to room 3
                // can still be chosen for room 5.
                connection->setSelectionMark(mark);
                recipients->append(connection);
            });
        }
    }
}

} // namespace udp_datagram_processor_impl
