/*
 * Fills byte arrays from the system's random generator and makes weighted yes-or-no draws from
 * Qt's global one.
 */
#include "random_util.h"

#include <QRandomGenerator>

#include <cmath>
#include <cstring>

QByteArray RandomUtil::randomBytes(int count)
{
    if (count <= 0) {
        return QByteArray();
    }
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator *generator = QRandomGenerator::system();
    int filled = 0;
    while (filled < count) {
        const quint32 draw = generator->generate();
        // The last draw may be used in part: for a count of 6 the second round copies 2 of its 4
        // bytes.
        const int take = qMin(count - filled, int(sizeof(draw)));
        std::memcpy(bytes.data() + filled, &draw, take);
        filled += take;
    }
    return bytes;
}

bool RandomUtil::chance(double probability)
{
    if (std::isnan(probability) || probability < 0.0) {
        probability = 0.0;
    } else if (probability > 1.0) {
        probability = 1.0;
    }
    const quint64 draw = QRandomGenerator::global()->generate64();
    // The top 53 bits, scaled by 2^-53, give a fraction in [0, 1), so probability 1 always
    // succeeds and 0 never does.
    const double fraction = static_cast<double>(draw >> 11) * 0x1.0p-53;
    return probability > fraction;
}
