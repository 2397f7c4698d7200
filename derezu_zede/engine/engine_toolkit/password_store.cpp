#include "password_store.h"

#include "impl/argon2_stored_form.h"
#include "random_util.h"
#include "pool_call.h"
#include "pool_threads.h"

#include <QDebug>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <openssl/crypto.h>

#include <memory>
#include <utility>

namespace {

// Each running hash holds kMemoryKiB of memory, so the pool stays small whatever the core count: a burst of logins
// queues here instead of taking every core and 19 MiB per core.
constexpr int kMaxPoolThreads = 4;
constexpr qsizetype kLegacyHashLength = 40;

class PasswordStorePool : public QThreadPool
{
public:
    PasswordStorePool()
    {
        setObjectName(QStringLiteral("PasswordStore"));
        setMaxThreadCount(qBound(1, QThread::idealThreadCount(), kMaxPoolThreads));
    }
};

QThreadPool &pool()
{
    static PasswordStorePool instance;
    return instance;
}

bool isLegacyHash(const QString &storedForm)
{
    if (storedForm.size() != kLegacyHashLength)
        return false;
    for (const QChar c : storedForm) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    // The lengths are public (a legacy hash is always 40 digits, an argon2 hash always 32 bytes); only the bytes
    // are compared without an early exit.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Runs work on the pool and hands its result to done on context's thread. A work that throws hands on the empty
// result, which every caller already takes as a failure: no stored form made, or a password that does not match.
template <typename Result>
void runOnPool(const char *operation, QObject *context, std::function<Result()> work,
               std::function<void(const Result &)> done)
{
    if (context == nullptr) {
        qCritical() << "PasswordStore:" << operation << "needs a context object; nothing done.";
        return;
    }
    auto answer = std::make_shared<std::function<void(const Result &)>>(std::move(done));
    PoolCall::run<Result>(
        &pool(), context, std::move(work), [answer](const Result &result) { (*answer)(result); },
        [answer] { (*answer)(Result{}); });
}

} // namespace

QString PasswordStore::unusable()
{
    return QStringLiteral("!");
}

QString PasswordStore::decoy()
{
    // A random hash under a random salt: no candidate reaches it, and the check still does all its work.
    static const QString form = Argon2StoredForm::encode(RandomUtil::randomBytes(Argon2StoredForm::kSaltBytes),
                                                         RandomUtil::randomBytes(Argon2StoredForm::kHashBytes));
    return form;
}

QString PasswordStore::makeStoredForm(const QString &passwordHash)
{
    const QByteArray salt = RandomUtil::randomBytes(Argon2StoredForm::kSaltBytes);
    const QByteArray hash = Argon2StoredForm::hash(passwordHash.toUtf8(), salt);
    if (hash.isEmpty())
        return QString();
    return Argon2StoredForm::encode(salt, hash);
}

PasswordStore::CheckResult PasswordStore::check(const QString &storedForm, const QString &candidatePasswordHash)
{
    if (storedForm == unusable())
        return CheckResult::Mismatch;
    if (isLegacyHash(storedForm)) {
        return equalInConstantTime(storedForm.toLatin1(), candidatePasswordHash.toUtf8())
            ? CheckResult::MatchNeedsRewrap
            : CheckResult::Mismatch;
    }
    const char *reason = nullptr;
    const std::optional<Argon2StoredForm::Parts> parts = Argon2StoredForm::parse(storedForm, &reason);
    if (!parts) {
        qWarning() << "Stored password form not recognised:" << reason << "- length" << storedForm.size();
        return CheckResult::Mismatch;
    }
    const QByteArray hash = Argon2StoredForm::hash(candidatePasswordHash.toUtf8(), parts->salt);
    if (hash.isEmpty())
        return CheckResult::Mismatch;
    return equalInConstantTime(hash, parts->hash) ? CheckResult::Match : CheckResult::Mismatch;
}

void PasswordStore::makeStoredFormAsync(const QString &passwordHash, QObject *context,
                                        std::function<void(const QString &storedForm)> done)
{
    runOnPool<QString>(
        "makeStoredFormAsync", context, [passwordHash] { return makeStoredForm(passwordHash); }, std::move(done));
}

void PasswordStore::checkAsync(const QString &storedForm, const QString &candidatePasswordHash, QObject *context,
                               std::function<void(CheckResult result)> done,
                               std::shared_ptr<const std::atomic<bool>> abandoned)
{
    runOnPool<CheckResult>(
        "checkAsync", context,
        [storedForm, candidatePasswordHash, abandoned] {
            if (abandoned && abandoned->load())
                return CheckResult::Mismatch; // never delivered
            return check(storedForm, candidatePasswordHash);
        },
        [done = std::move(done), abandoned](const CheckResult &result) {
            if (!abandoned || !abandoned->load())
                done(result);
        });
}

void PasswordStore::startThreads()
{
    // The hashes of new logins wait for the sessions already in, not the other way round.
    if (!PoolThreads::startAllAndKeep(&pool(), PoolThreads::Priority::Lowest))
        qWarning() << "PasswordStore: not every thread of the password pool has started.";
}

bool PasswordStore::waitForBackgroundWork(int msecs)
{
    return pool().waitForDone(msecs);
}

const char *PasswordStore::name(CheckResult result)
{
    switch (result) {
    case CheckResult::Mismatch:
        return "Mismatch";
    case CheckResult::Match:
        return "Match";
    case CheckResult::MatchNeedsRewrap:
        return "MatchNeedsRewrap";
    }
    return "Unknown";
}
