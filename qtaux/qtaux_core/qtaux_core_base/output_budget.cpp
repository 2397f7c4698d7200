#include "output_budget.h"

#include "monotonic_clock.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <limits>
#include <unistd.h>
#include <utility>

namespace {

constexpr qint64 kLimitCeiling = qint64(512) * 1024 * 1024;

// Enrolled holders are few (those holding more than a little); their list changes only as one crosses that mark.
QMutex g_holdersMutex;
QList<OutputBudget::Holder *> g_holders;
std::atomic<bool> g_isRelieving{false};
std::atomic<qint64> g_lastRelievedMsec{-OutputBudget::RelieveIntervalMsec};

std::atomic<OutputBudget::Clock> g_clock{&monotonicMsec};

} // namespace

std::atomic<qint64> OutputBudget::s_held{0};
std::atomic<qint64> OutputBudget::s_limit{OutputBudget::defaultLimit()};

qint64 OutputBudget::defaultLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kLimitCeiling;
    return std::min(kLimitCeiling, qint64(pages) * pageSize / 8);
}

void OutputBudget::setLimit(qint64 bytes)
{
    s_limit.store(std::max<qint64>(bytes, 1), std::memory_order_relaxed);
}

void OutputBudget::setClock(Clock clock)
{
    g_clock.store(clock != nullptr ? clock : &monotonicMsec, std::memory_order_relaxed);
    g_lastRelievedMsec.store(std::numeric_limits<qint64>::min() / 2, std::memory_order_relaxed);
}

void OutputBudget::enroll(Holder *holder)
{
    const QMutexLocker locker(&g_holdersMutex);
    if (!g_holders.contains(holder))
        g_holders.append(holder);
}

void OutputBudget::withdraw(Holder *holder)
{
    const QMutexLocker locker(&g_holdersMutex);
    g_holders.removeOne(holder);
}

void OutputBudget::relieve()
{
    const qint64 now = g_clock.load(std::memory_order_relaxed)();
    if (now - g_lastRelievedMsec.load(std::memory_order_relaxed) < RelieveIntervalMsec
        || g_isRelieving.exchange(true, std::memory_order_acquire))
        return;
    g_lastRelievedMsec.store(now, std::memory_order_relaxed);
    {
        // Holders withdraw under the same lock before they go, so each one asked here is alive.
        const QMutexLocker locker(&g_holdersMutex);
        QList<std::pair<qint64, Holder *>> bySize;
        bySize.reserve(g_holders.size());
        for (Holder *holder : std::as_const(g_holders))
            bySize.append({holder->queuedOutput(), holder});
        std::sort(bySize.begin(), bySize.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        qint64 excess = held() - limit();
        for (const auto &[queued, holder] : std::as_const(bySize)) {
            if (excess <= 0)
                break;
            holder->pauseForOutputBudget();
            excess -= queued;
        }
    }
    g_isRelieving.store(false, std::memory_order_release);
}
