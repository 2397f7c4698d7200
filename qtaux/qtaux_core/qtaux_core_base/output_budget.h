#pragma once

#include <QtGlobal>

#include <atomic>

// What the server holds for its clients across all its connections, and the bound on it. Each connection is bounded
// on its own (its pause and stall marks, its cut), yet thousands of connections each below their marks still add up
// to gigabytes; this account bounds them in all.
//
// What counts is memory really held, each byte once: a frame shared by many connections counts once, from its
// encoding until the last connection has let go of it; a connection's own frames count while they are queued; and
// what each socket holds (the plain bytes not yet encrypted and the encrypted ones not yet taken by the system)
// counts as long as the socket holds it.
//
// When the bound is passed, the holders with the most queued output are paused: they read no more input, so they ask
// for nothing more, and those that do not take their output are closed as stalled ones are.
//
// Thread-safe; adding and releasing are one atomic operation each.
class OutputBudget
{
public:
    // A connection's output queue that the account may pause. Holders enroll while they hold more than a little
    // and withdraw before they go.
    class Holder
    {
    public:
        virtual ~Holder() = default;
        // Any thread: what the holder has queued now, its shared frames included (a figure it publishes).
        virtual qint64 queuedOutput() const = 0;
        // Any thread: asks the holder to stop reading its input; the holder does it on its own thread.
        virtual void pauseForOutputBudget() = 0;
    };

    // 512 MiB or an eighth of the machine's memory, whichever is smaller.
    static qint64 defaultLimit();
    static qint64 limit() { return s_limit.load(std::memory_order_relaxed); }
    // Values below 1 are raised to 1; tests lower it.
    static void setLimit(qint64 bytes);

    // While the bound stays passed every write asks for relief; the holders paused by one look need a moment to
    // take effect, so the holders are looked at again only this long after the last look.
    static constexpr qint64 RelieveIntervalMsec = 50;
    // Milliseconds of a monotonic clock, the one the interval above is measured in.
    using Clock = qint64 (*)();
    // nullptr: the system's monotonic clock (the default). Tests set their own, so that they step past the interval
    // instead of sleeping through it; the next look is then not held back by a reading of the clock before.
    static void setClock(Clock clock);

    static void add(qint64 bytes) { s_held.fetch_add(bytes, std::memory_order_relaxed); }
    static void release(qint64 bytes) { s_held.fetch_sub(bytes, std::memory_order_relaxed); }
    static qint64 held() { return s_held.load(std::memory_order_relaxed); }
    static bool isExceeded() { return held() > limit(); }

    static void enroll(Holder *holder);
    // Once withdrawn, the holder is asked for nothing more.
    static void withdraw(Holder *holder);
    // Called by whoever added output while the bound is passed: pauses the enrolled holders with the most queued
    // output, largest first, until what they hold covers the excess. One caller at a time does the work; the others
    // return at once.
    static void relieve();

private:
    static std::atomic<qint64> s_held;
    static std::atomic<qint64> s_limit;
};
