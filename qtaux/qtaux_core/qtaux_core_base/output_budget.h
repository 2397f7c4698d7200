#pragma once

#include "byte_budget.h"

#include <QtGlobal>

// What the server holds for its clients across all its connections, and the bound on it: the process's account of
// output, of the kind every line that holds bytes for a peer keeps (ByteBudget).
//
// What counts is memory really held, each byte once: a frame shared by many connections counts once, from its
// encoding until the last connection has let go of it; a connection's own frames count while they are queued; and
// what each socket holds (the plain bytes not yet encrypted and the encrypted ones not yet taken by the system)
// counts as long as the socket holds it.
//
// When the bound is passed, the holders with the most queued output are paused: they read no more input, so they ask
// for nothing more, and those that do not take their output are closed as stalled ones are.
class OutputBudget
{
public:
    // A connection's output queue; what it holds is its queued output, its shared frames included.
    using Holder = ByteBudget::Holder;

    static ByteBudget &account() { return s_account; }

    // 512 MiB or an eighth of the machine's memory, whichever is smaller.
    static qint64 defaultLimit();
    static qint64 limit() { return s_account.limit(); }
    // Values below 1 are raised to 1; tests lower it.
    static void setLimit(qint64 bytes) { s_account.setLimit(bytes); }

    static constexpr qint64 RelieveIntervalMsec = ByteBudget::RelieveIntervalMsec;
    using Clock = ByteBudget::Clock;
    static void setClock(Clock clock) { s_account.setClock(clock); }

    static void add(qint64 bytes) { s_account.add(bytes); }
    static void release(qint64 bytes) { s_account.release(bytes); }
    static qint64 held() { return s_account.held(); }
    static bool isExceeded() { return s_account.isExceeded(); }

    static void enroll(Holder *holder) { s_account.enroll(holder); }
    static void withdraw(Holder *holder) { s_account.withdraw(holder); }
    static void relieve() { s_account.relieve(); }

private:
    static ByteBudget s_account;
};
