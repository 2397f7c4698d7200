/*
 * Turns raw draws of Qt's global generator into indexes, counts, permutations and fractions, and
 * sets relation flags by chance. Shuffling rests on the index draw, which repeats unsuitable
 * draws; the count instead scales a single 32-bit draw.
 */
#include "test_data_random_util.h"

#include "random_util.h"
#include "user_to_room_relation.h"

#include <QRandomGenerator>

#include <bit>

namespace initial_data_filler_impl {

namespace {

template <typename List>
List shuffledList(const List &values)
{
    List pool = values;
    List result;
    result.reserve(pool.size());
    while (!pool.isEmpty())
        result.append(pool.takeAt(TestDataRandomUtil::randomIndex(0, pool.size())));
    return result;
}

} // namespace

qint64 TestDataRandomUtil::randomIndex(qint64 lo, qint64 hi)
{
    if (hi <= lo)
        return lo;
    // Unsigned subtraction gives the right width even where hi - lo would overflow qint64.
    const quint64 range = quint64(hi) - quint64(lo);
    const quint64 largest = range - 1;
    // The smallest all-ones mask that covers the largest offset: for 5 values that offset is 4,
    // the mask is 7, and draws of 5, 6 and 7 are repeated. More than half of the masked values are
    // accepted whatever the range. A range of 1 is handled apart because shifting a 64-bit value
    // by 64 is undefined.
    const quint64 mask = largest == 0 ? 0 : ~quint64(0) >> std::countl_zero(largest);
    for (;;) {
        const quint64 draw = QRandomGenerator::global()->generate64() & mask;
        if (draw < range)
            return lo + qint64(draw);
    }
}

int TestDataRandomUtil::randomCount(int min, int max)
{
    if (max < min)
        return min;
    const quint64 range = quint64(qint64(max) - qint64(min) + 1);
    // Scales the draw to the range and drops the fraction: for 1 to 5, a draw of 2^31 gives 5 / 2
    // = 2 and so 3. The range is at most 2^32, so the product fits 64 bits.
    return int(qint64(min) + qint64((quint64(random32()) * range) >> 32));
}

QStringList TestDataRandomUtil::shuffled(const QStringList &values)
{
    return shuffledList(values);
}

QList<qint64> TestDataRandomUtil::shuffled(const QList<qint64> &values)
{
    return shuffledList(values);
}

UserToRoomRelation TestDataRandomUtil::randomizedRelation(const UserToRoomRelation &relation)
{
    UserToRoomRelationProperties properties = relation.properties();
    // The four draws are independent, so about 41% of relations without flags (0.8^4) stay without
    // any.
    if (RandomUtil::chance(0.2))
        properties.setIsModerator(true);
    if (RandomUtil::chance(0.2))
        properties.setIsNotificationsMuted(true);
    if (RandomUtil::chance(0.2))
        properties.setIsPinned(true);
    if (RandomUtil::chance(0.2))
        properties.setIsArchived(true);
    UserToRoomRelation copy = relation;
    copy.setProperties(properties);
    return copy;
}

double TestDataRandomUtil::randomUnit()
{
    // The shift leaves 53 bits, which a double holds exactly; the largest result is 1 - 2^-53, so
    // 1 is not reached.
    return double(QRandomGenerator::global()->generate64() >> 11) * 0x1.0p-53;
}

quint32 TestDataRandomUtil::random32()
{
    return QRandomGenerator::global()->generate();
}

} // namespace initial_data_filler_impl
