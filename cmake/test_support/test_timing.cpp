#include "test_timing.h"

#include <QByteArray>
#include <QtGlobal>

#include <climits>

int testTimeFactor()
{
    static const int factor = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("TESMAR_TEST_TIME_FACTOR", &ok);
        return ok && value > 0 ? value : 1;
    }();
    return factor;
}

int waitCeilingMs(int baseMs)
{
    const long long stretched = static_cast<long long>(baseMs) * testTimeFactor();
    return stretched > INT_MAX ? INT_MAX : static_cast<int>(stretched);
}
