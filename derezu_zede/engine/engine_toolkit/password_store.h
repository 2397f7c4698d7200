#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

// The form in which the USER table keeps a password. Clients and the control server send the password hash of
// User::passwordHashFromPassword (the SHA-1 hex text of the password); the table stores that text wrapped in a
// salted, memory-hard hash:
//
//     argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>
//
// (16-byte random salt and 32-byte hash, both base64 without padding). Two older forms are still understood:
// a bare 40-hex-digit hash, as a version 8 database or an older version 9 file holds it, verifies once more and
// asks to be rewrapped; and "!", kept for an account that has no usable password, never verifies.
//
// One hash costs about 19 MiB and tens of milliseconds of one core, so the event-loop threads use only the
// asynchronous forms: the work runs on a small pool of its own and the answer comes back on the thread of the
// context object. The synchronous forms are for worker threads and tests.
class PasswordStore
{
public:
    enum class CheckResult {
        Mismatch,
        Match,
        // The candidate matched a bare legacy hash: store makeStoredForm(candidate) in its place.
        MatchNeedsRewrap,
    };

    // The stored form of an account without a usable password.
    static QString unusable();
    // A stored form that no password matches and whose check costs what a real one does: a login of an unknown
    // name or of an account without a usable password is checked against it, so that its answer takes the time of
    // a wrong password's. Never stored.
    static QString decoy();

    // The stored form of a password hash, with a fresh salt. Empty when the hash could not be computed (the
    // reason is logged); an empty text must never be stored.
    static QString makeStoredForm(const QString &passwordHash);

    // Whether the candidate password hash matches the stored form, compared in constant time. A damaged or
    // unknown stored form never matches and logs a warning that shows only its length.
    static CheckResult check(const QString &storedForm, const QString &candidatePasswordHash);

    // The same on the pool. done runs on context's thread by a queued call; once context is destroyed it never
    // runs. A null context is refused with a logged line and nothing runs.
    static void makeStoredFormAsync(const QString &passwordHash, QObject *context,
                                    std::function<void(const QString &storedForm)> done);
    // A check whose asker sets abandoned (on context's thread) is skipped when it has not started yet, and its done
    // never runs: a login whose connection closed while it waited for the pool costs no hash.
    static void checkAsync(const QString &storedForm, const QString &candidatePasswordHash, QObject *context,
                           std::function<void(CheckResult result)> done,
                           std::shared_ptr<const std::atomic<bool>> abandoned = nullptr);

    // Starts the pool's threads now and keeps them: a thread started later needs a descriptor, which a server
    // whose descriptors are all taken may not have (the server calls it at start-up).
    static void startThreads();

    // Waits until the pool has no work left (shut-down and tests); false when msecs ran out first.
    static bool waitForBackgroundWork(int msecs = -1);

    static const char *name(CheckResult result);
};
