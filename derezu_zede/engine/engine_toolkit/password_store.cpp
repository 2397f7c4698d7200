#include "password_store.h"

#include "impl/argon2_stored_form.h"
#include "random_util.h"
#include "smart_runnable.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QObject>
#include <QPointer>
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

class PasswordStoreTask : public SmartRunnable
{
public:
    explicit PasswordStoreTask(std::function<void()> work)
        : m_work(std::move(work))
    {
    }
    void execute() override { m_work(); }

private:
    std::function<void()> m_work;
};

// Carries one result from the pool to the context's thread. It lives on that thread from its creation until it
// has delivered, so the worker never touches the context itself; the context is checked there, on its own
// thread, where it cannot be destroyed while the answer is handed over.
class PasswordStoreRelay : public QObject
{
public:
    PasswordStoreRelay(QObject *context, std::function<void()> deliver)
        : m_context(context)
        , m_deliver(std::move(deliver))
    {
        moveToThread(context->thread());
    }

    // On the worker, once the result is where deliver reads it.
    void post()
    {
        auto *event = new QEvent(kDeliverEvent);
        // The event queue's lock is inside Qt, out of the thread sanitizer's sight.
        TsanAnnotations::release(this);
        QCoreApplication::postEvent(this, event);
    }

protected:
    bool event(QEvent *event) override
    {
        TsanAnnotations::acquire(this);
        if (event->type() != kDeliverEvent)
            return QObject::event(event);
        if (m_context)
            m_deliver();
        deleteLater();
        return true;
    }

private:
    static constexpr QEvent::Type kDeliverEvent = QEvent::User;

    QPointer<QObject> m_context;
    std::function<void()> m_deliver;
};

// Runs work on the pool and hands its result to done on context's thread.
template <typename Result>
void runOnPool(const char *operation, QObject *context, std::function<Result()> work,
               std::function<void(const Result &)> done)
{
    if (context == nullptr) {
        qCritical() << "PasswordStore:" << operation << "needs a context object; nothing done.";
        return;
    }
    auto result = std::make_shared<Result>();
    auto *relay = new PasswordStoreRelay(context, [result, done = std::move(done)] { done(*result); });
    SmartRunnable::start(&pool(), new PasswordStoreTask([relay, result, work = std::move(work)] {
        *result = work();
        relay->post();
    }));
}

} // namespace

QString PasswordStore::unusable()
{
    return QStringLiteral("!");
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
                               std::function<void(CheckResult result)> done)
{
    runOnPool<CheckResult>(
        "checkAsync", context, [storedForm, candidatePasswordHash] { return check(storedForm, candidatePasswordHash); },
        [done = std::move(done)](const CheckResult &result) { done(result); });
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
