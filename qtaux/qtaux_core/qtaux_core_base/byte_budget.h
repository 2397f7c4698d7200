#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QtGlobal>

#include <atomic>
#include <limits>

// What the server holds for its peers in one kind of line (the output queued for clients, the bodies read for web
// requests), and the bounds on it: one on all that the line holds, and one on what a single owner holds in it. Each
// connection is bounded on its own, yet thousands of connections each below their marks still add up to gigabytes,
// and one owner (a user, a network) may open as many of them as he likes; this account bounds both.
//
// What counts is memory really held, each byte once. Bytes are counted in two ways: added and released as they are
// made and let go (output, whose holders the account may pause), or claimed for an owner before they are taken in
// (a body): a claim is refused when it would pass the owner's share or the whole, so that what is let in can be held
// to its end, and it is given back when the claim goes.
//
// When the whole is passed, the enrolled holders with the most held are paused: they read no more input, so they
// ask for nothing more, and those that do not take their output are closed as stalled ones are.
//
// Thread-safe; adding and releasing are one atomic operation each.
class ByteBudget
{
public:
    // A connection's queue that the account may pause. Holders enroll while they hold more than a little and
    // withdraw before they go.
    class Holder
    {
    public:
        virtual ~Holder() = default;
        // Any thread: what the holder holds now, its shared frames included (a figure it publishes).
        virtual qint64 heldBytes() const = 0;
        // Any thread: asks the holder to stop reading its input; the holder does it on its own thread.
        virtual void pauseForBudget() = 0;
    };

    // Bytes claimed for an owner, given back when the claim goes. Move only; an empty claim holds nothing.
    class Claim
    {
    public:
        Claim() = default;
        ~Claim() { giveBack(); }
        Claim(Claim &&other) noexcept;
        Claim &operator=(Claim &&other) noexcept;
        Claim(const Claim &) = delete;
        Claim &operator=(const Claim &) = delete;

        bool isEmpty() const { return m_budget == nullptr; }
        qint64 bytes() const { return m_bytes; }
        void giveBack();

    private:
        friend class ByteBudget;
        Claim(ByteBudget *budget, QByteArray owner, qint64 bytes);

        ByteBudget *m_budget = nullptr;
        QByteArray m_owner;
        qint64 m_bytes = 0;
    };

    static constexpr qint64 kNoOwnerLimit = std::numeric_limits<qint64>::max();

    explicit ByteBudget(qint64 limit, qint64 ownerLimit = kNoOwnerLimit);
    ByteBudget(const ByteBudget &) = delete;
    ByteBudget &operator=(const ByteBudget &) = delete;

    // The smaller of the ceiling and the machine's memory divided by the divisor: a bound that leaves a small
    // machine its memory.
    static qint64 memoryShare(qint64 ceiling, int divisor);

    qint64 limit() const { return m_limit.load(std::memory_order_relaxed); }
    // Values below 1 are raised to 1; tests lower it.
    void setLimit(qint64 bytes);
    qint64 ownerLimit() const { return m_ownerLimit.load(std::memory_order_relaxed); }
    void setOwnerLimit(qint64 bytes);

    void add(qint64 bytes) { m_held.fetch_add(bytes, std::memory_order_relaxed); }
    void release(qint64 bytes) { m_held.fetch_sub(bytes, std::memory_order_relaxed); }
    qint64 held() const { return m_held.load(std::memory_order_relaxed); }
    bool isExceeded() const { return held() > limit(); }

    // The bytes for the owner, when his share and the whole stay within their bounds with them; an empty claim
    // otherwise.
    Claim tryClaim(const QByteArray &owner, qint64 bytes);
    // What the owner's claims hold now.
    qint64 heldBy(const QByteArray &owner) const;

    // While the bound stays passed every write asks for relief; the holders paused by one look need a moment to
    // take effect, so the holders are looked at again only this long after the last look.
    static constexpr qint64 RelieveIntervalMsec = 50;
    // Milliseconds of a monotonic clock, the one the interval above is measured in.
    using Clock = qint64 (*)();
    // nullptr: the system's monotonic clock (the default). Tests set their own, so that they step past the interval
    // instead of sleeping through it; the next look is then not held back by a reading of the clock before.
    void setClock(Clock clock);

    void enroll(Holder *holder);
    // Once withdrawn, the holder is asked for nothing more.
    void withdraw(Holder *holder);
    // Called by whoever added bytes while the bound is passed: pauses the enrolled holders that hold the most,
    // largest first, until what they hold covers the excess. One caller at a time does the work; the others return
    // at once.
    void relieve();

private:
    void giveBack(const QByteArray &owner, qint64 bytes);

    std::atomic<qint64> m_held{0};
    std::atomic<qint64> m_limit;
    std::atomic<qint64> m_ownerLimit;
    // Owners with claims, and the enrolled holders (few: those holding more than a little).
    mutable QMutex m_ownersMutex;
    QHash<QByteArray, qint64> m_heldByOwner;
    QMutex m_holdersMutex;
    QList<Holder *> m_holders;
    std::atomic<bool> m_isRelieving{false};
    std::atomic<qint64> m_lastRelievedMsec{-RelieveIntervalMsec};
    std::atomic<Clock> m_clock;
};
