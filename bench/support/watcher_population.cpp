#include "watcher_population.h"

namespace bench_population {

WatcherPopulation::WatcherPopulation()
{
    m_userIds = m_database.addUsers(UserCount, 2);
}

QList<PublicRoom> WatcherPopulation::addPublicRooms(int askedCount, UserRing &ring,
                                                    const std::function<void(int, const PublicRoom &)> &filled)
{
    QList<PublicRoom> asked;
    for (int i = 0; i < PublicRoomCount; ++i) {
        const QList<qint64> plainMembers = i < askedCount ? QList<qint64>{requester(0), requester(2)} : QList<qint64>();
        const PublicRoom room =
            m_database.addPublicRoom(QStringLiteral("Room %1").arg(i), MembersPerPublicRoom, plainMembers, ring);
        if (i < askedCount)
            asked.append(room);
        if (filled)
            filled(i, room);
    }
    return asked;
}

} // namespace bench_population
