#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class UserToRoomRelation;

namespace initial_data_filler_impl {

// The draws of a test-data run, all from the process-wide generator, which the operating system's entropy seeds:
// runs are not reproducible.
class TestDataRandomUtil
{
public:
    // Uniform in [lo, hi); lo when hi <= lo. Drawn by rejection, so no value is favoured.
    static qint64 randomIndex(qint64 lo, qint64 hi);
    // Uniform in [min, max]; min when max < min.
    static int randomCount(int min, int max);
    // A uniformly random permutation.
    static QStringList shuffled(const QStringList &values);
    static QList<qint64> shuffled(const QList<qint64> &values);
    // A copy in which the moderator, muted, pinned and archived flags are each set with chance 0.2 (a flag set
    // already stays set); the personal room permissions are kept.
    static UserToRoomRelation randomizedRelation(const UserToRoomRelation &relation);
    // Uniform in [0, 1) from 53 random bits.
    static double randomUnit();
    // A 32-bit draw.
    static quint32 random32();
};

} // namespace initial_data_filler_impl
