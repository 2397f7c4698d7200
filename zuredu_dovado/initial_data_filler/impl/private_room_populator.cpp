/*
 * Draws all the pairs when the stage starts and then creates one room per item from that list
 * until it is empty. Drawing in advance gives the progress counter its exact total.
 */
#include "private_room_populator.h"

#include "engine.h"
#include "room_engine.h"
#include "test_data_filler_context.h"
#include "test_data_random_util.h"
#include "user_engine.h"

#include <algorithm>

namespace initial_data_filler_impl {

PrivateRoomPopulator::PrivateRoomPopulator(TestDataFillerContext *context, QObject *parent)
    : Populator(context, parent)
{
}

QSet<PrivateRoomPopulator::UserPair> PrivateRoomPopulator::randomUserPairs(const QList<qint64> &userIds,
                                                                           int roomsPerUser)
{
    QSet<UserPair> pairs;
    const qint64 n = userIds.size();
    if (n < 2)
        return pairs;
    // Each room serves two users, hence the half; the second bound is the number of possible
    // pairs, beyond which the loop below could not end. Five users with 3 rooms each give min(7,
    // 10) = 7, four with 10 each give min(20, 6) = 6. The ids must be distinct for that bound to
    // be reachable.
    const qint32 target = qint32(std::min(qint64(roomsPerUser) * n / 2, n * (n - 1) / 2));
    while (pairs.size() < target) {
        const qint64 first = userIds.at(TestDataRandomUtil::randomIndex(0, n));
        const qint64 second = userIds.at(TestDataRandomUtil::randomIndex(0, n));
        // With the smaller id first, (3, 8) and (8, 3) are one element of the set, and a repeated
        // draw adds nothing.
        if (first != second)
            pairs.insert(UserPair(std::min(first, second), std::max(first, second)));
    }
    return pairs;
}

void PrivateRoomPopulator::prepare()
{
    const QList<qint64> userIds = engine()->userEngine()->allUsers().userIds().values();
    const QSet<UserPair> pairs = randomUserPairs(userIds, m_context->config().numberOfPrivateRoomsPerUser());
    m_pendingPairs = QList<UserPair>(pairs.cbegin(), pairs.cend());
    m_progressCounter = ProgressCounter(QStringLiteral("private rooms"), m_pendingPairs.size());
}

void PrivateRoomPopulator::createItem()
{
    const UserPair pair = m_pendingPairs.takeLast();
    // A pair the engine refuses is logged; the other pairs go on.
    engine()->roomEngine()->createPrivateRoom(pair.first, pair.second).refusal().log();
}

} // namespace initial_data_filler_impl
