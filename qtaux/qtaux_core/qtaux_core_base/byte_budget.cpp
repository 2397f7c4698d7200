/*
 * Keeps an atomic total of held bytes and, under m_ownersMutex, a table of claimed bytes per
 * owner. tryClaim checks both bounds and books the bytes in both places; the Claim carries them
 * until giveBack takes them out of both. relieve works on the holders, under a mutex of their own,
 * and only asks them to pause: the total falls later, as bytes are released.
 */
#include "byte_budget.h"

#include "monotonic_clock.h"

#include <QMutexLocker>

#include <algorithm>
#include <unistd.h>
#include <utility>

ByteBudget::Claim::Claim(ByteBudget *budget, QByteArray owner, qint64 bytes)
    : m_budget(budget), m_owner(std::move(owner)), m_bytes(bytes)
{
}

ByteBudget::Claim::Claim(Claim &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr))
    , m_owner(std::move(other.m_owner))
    , m_bytes(std::exchange(other.m_bytes, 0))
{
}

ByteBudget::Claim &ByteBudget::Claim::operator=(Claim &&other) noexcept
{
    if (this != &other) {
        // What this claim held goes back first; overwriting the members would leave those bytes
        // counted for good.
        giveBack();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_owner = std::move(other.m_owner);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void ByteBudget::Claim::giveBack()
{
    if (!m_budget)
        return;
    // Pointer and count are cleared as they are passed on, so a second call or the destructor
    // subtracts nothing.
    std::exchange(m_budget, nullptr)->giveBack(m_owner, std::exchange(m_bytes, 0));
}

ByteBudget::ByteBudget(qint64 limit, qint64 ownerLimit)
    : m_limit(std::max<qint64>(limit, 1)), m_ownerLimit(std::max<qint64>(ownerLimit, 1)), m_clock(&monotonicMsec)
{
}

qint64 ByteBudget::memoryShare(qint64 ceiling, int divisor)
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a figure it cannot tell; the ceiling then stands alone.
    if (pages <= 0 || pageSize <= 0 || divisor <= 0)
        return ceiling;
    return std::min(ceiling, qint64(pages) * pageSize / divisor);
}

void ByteBudget::setLimit(qint64 bytes)
{
    m_limit.store(std::max<qint64>(bytes, 1), std::memory_order_relaxed);
}

void ByteBudget::setOwnerLimit(qint64 bytes)
{
    m_ownerLimit.store(std::max<qint64>(bytes, 1), std::memory_order_relaxed);
}

ByteBudget::Claim ByteBudget::tryClaim(const QByteArray &owner, qint64 bytes)
{
    // A negative size would lower the counts, so it becomes 0. A granted claim of 0 bytes is still
    // not isEmpty.
    bytes = std::max<qint64>(bytes, 0);
    const QMutexLocker locker(&m_ownersMutex);
    const qint64 ownerHeld = m_heldByOwner.value(owner, 0);
    // Claims are taken under the lock, so two owners cannot both pass the whole's last bytes; what is added without
    // a claim (output) may still pass it, and is relieved as it does.
    if (bytes > ownerLimit() - ownerHeld || bytes > limit() - held())
        return Claim();
    m_heldByOwner.insert(owner, ownerHeld + bytes);
    add(bytes);
    return Claim(this, owner, bytes);
}

qint64 ByteBudget::heldBy(const QByteArray &owner) const
{
    const QMutexLocker locker(&m_ownersMutex);
    return m_heldByOwner.value(owner, 0);
}

void ByteBudget::giveBack(const QByteArray &owner, qint64 bytes)
{
    const QMutexLocker locker(&m_ownersMutex);
    const auto it = m_heldByOwner.find(owner);
    // The entry goes with the owner's last byte, so the table does not keep past owners.
    if (it != m_heldByOwner.end() && (it.value() -= bytes) <= 0)
        m_heldByOwner.erase(it);
    release(bytes);
}

void ByteBudget::setClock(Clock clock)
{
    m_clock.store(clock != nullptr ? clock : &monotonicMsec, std::memory_order_relaxed);
    // Half the minimum, because subtracting the minimum itself from a clock reading of zero or
    // more would overflow.
    m_lastRelievedMsec.store(std::numeric_limits<qint64>::min() / 2, std::memory_order_relaxed);
}

void ByteBudget::enroll(Holder *holder)
{
    const QMutexLocker locker(&m_holdersMutex);
    if (!m_holders.contains(holder))
        m_holders.append(holder);
}

void ByteBudget::withdraw(Holder *holder)
{
    const QMutexLocker locker(&m_holdersMutex);
    m_holders.removeOne(holder);
}

void ByteBudget::relieve()
{
    const qint64 now = m_clock.load(std::memory_order_relaxed)();
    // The interval is tested before the flag is taken; the other way round, an early return would
    // leave the flag set and block later relief.
    if (now - m_lastRelievedMsec.load(std::memory_order_relaxed) < RelieveIntervalMsec
        || m_isRelieving.exchange(true, std::memory_order_acquire))
        return;
    m_lastRelievedMsec.store(now, std::memory_order_relaxed);
    {
        // Holders withdraw under the same lock before they go, so each one asked here is alive.
        const QMutexLocker locker(&m_holdersMutex);
        // Each figure is read once, since values changing during the sort would break its
        // ordering.
        QList<std::pair<qint64, Holder *>> bySize;
        bySize.reserve(m_holders.size());
        for (Holder *holder : std::as_const(m_holders))
            bySize.append({holder->heldBytes(), holder});
        std::sort(bySize.begin(), bySize.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        // With an excess of 50 and holders of 40, 30 and 10, the first two are paused: 50, 10,
        // -20.
        qint64 excess = held() - limit();
        for (const auto &[bytes, holder] : std::as_const(bySize)) {
            if (excess <= 0)
                break;
            // Runs under m_holdersMutex, so a holder that called enroll or withdraw directly from
            // here would deadlock.
            holder->pauseForBudget();
            excess -= bytes;
        }
    }
    m_isRelieving.store(false, std::memory_order_release);
}
