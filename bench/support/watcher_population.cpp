/*
 * Sets up one fixed population of users and rooms for benchmarks, with the first three users kept
 * as requesters. The rooms are filled from a ring the caller passes in, and it should start after
 * those three so that they join only where intended.
 */
#include "watcher_population.h"

namespace bench_population {

// The administrator is index 2, so the last of the three requesters is the administrator.
WatcherPopulation::WatcherPopulation()
    : userIds(database.addUsers(UserCount, 2))
{
    for (int i = 0; i < 3; ++i)
        requesters[i] = userIds.at(i);
}

QList<PublicRoom> WatcherPopulation::addPublicRooms(int askedCount, UserRing &ring,
                                                    const std::function<void(int, const PublicRoom &)> &filled)
{
    QList<PublicRoom> asked;
    for (int i = 0; i < PublicRoomCount; ++i) {
        // Requesters 0 and 2 join the first askedCount rooms and requester 1 is left out. They
        // count towards MembersPerPublicRoom, so the ring supplies two members fewer there.
        const QList<qint64> plainMembers =
            i < askedCount ? QList<qint64>{requesters[0], requesters[2]} : QList<qint64>();
        const PublicRoom room =
            database.addPublicRoom(QStringLiteral("Room %1").arg(i), MembersPerPublicRoom, plainMembers, ring);
        if (i < askedCount)
            asked.append(room);
        // An empty std::function throws when called, so callers may leave the callback out only
        // because of this test.
        if (filled)
            filled(i, room);
    }
    return asked;
}

void WatcherPopulation::addPrivateRooms(UserRing &ring)
{
    for (int i = 0; i < PrivateRoomCount; ++i)
        database.addPrivateRoom(ring);
}

} // namespace bench_population
