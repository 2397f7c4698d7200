#include "pool_call.h"

#include "data_layer_exception.h"
#include "failure_answerer.h"
#include "pool_turns.h"
#include "smart_runnable.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// Set by the stop: a work that has not begun is not run, its result never delivered.
std::atomic<bool> s_stopping{false};

// The results on their way to contexts of the application's thread: made and not yet taken in there. The stop
// delivers until none is left; a post wakes it.
std::atomic<int> s_undeliveredOnMainThread{0};

// Never destroyed: a pool thread may still post while the process's static data goes.
struct PostWake {
    std::mutex mutex;
    std::condition_variable posted;
};
PostWake &postWake()
{
    static auto *wake = new PostWake;
    return *wake;
}

// The event a relay is handed its result with (tests that roll a hand-over's turn back pick these out by it).
QEvent::Type deliverEventType()
{
    return QEvent::User;
}

class PoolCallTask : public SmartRunnable
{
public:
    explicit PoolCallTask(std::function<void()> work)
        : m_work(std::move(work))
    {
    }
    void execute() override { m_work(); }

private:
    std::function<void()> m_work;
};

// Carries one result from the pool to the context's thread. It lives on that thread from its creation until it
// has delivered. The delivery runs under the failure answer of the request whose work started the call: a
// database failure in it (a write of what the result allowed) answers that request, rather than reaching the event
// dispatch with nobody to answer while the request holds its place until its connection times out.
class PoolCallRelay : public QObject
{
public:
    enum class Outcome { Done, Failed, Dropped };

    PoolCallRelay(QObject *context, std::function<void()> deliver, std::function<void()> failed,
                  std::function<void()> dropped)
        : m_context(context)
        , m_startedBy(FailureAnswerer::inCharge())
        , m_owner(PoolTurns::owner())
        , m_deliver(std::move(deliver))
        , m_failed(std::move(failed))
        , m_dropped(std::move(dropped))
    {
        const QCoreApplication *application = QCoreApplication::instance();
        m_onMainThread = application && context->thread() == application->thread();
        if (m_onMainThread)
            s_undeliveredOnMainThread.fetch_add(1);
        moveToThread(context->thread());
    }

    // On the worker, once the result is where deliver reads it, once the work has failed, or in place of a work
    // that the stop ended before it began.
    void post(Outcome outcome)
    {
        m_outcome = outcome;
        // Read before the post: once posted, the relay may be delivered and gone.
        const bool onMainThread = m_onMainThread;
        auto *event = new QEvent(deliverEventType());
        // The event queue's lock is inside Qt, out of the thread sanitizer's sight.
        TsanAnnotations::release(this);
        QCoreApplication::postEvent(this, event);
        if (onMainThread && s_stopping.load()) {
            PostWake &wake = postWake();
            const std::lock_guard<std::mutex> lock(wake.mutex);
            wake.posted.notify_all();
        }
    }

protected:
    bool event(QEvent *event) override
    {
        TsanAnnotations::acquire(this);
        if (event->type() != deliverEventType())
            return QObject::event(event);
        if (m_onMainThread)
            s_undeliveredOnMainThread.fetch_sub(1);
        deleteLater();
        if (!m_context || (m_outcome == Outcome::Dropped && !m_dropped))
            return true;
        const FailureAnswerer::Scope scope(m_startedBy);
        const PoolTurns::OwnerScope owner(m_owner);
        try {
            // A request's result is taken only while the request may go on (FailureAnswerer::admitsContinuation):
            // a requester who no longer stands has his answer from that question, and the result is dropped.
            if (!FailureAnswerer::continuationAdmitted(m_context))
                return true;
            if (m_outcome == Outcome::Done)
                m_deliver();
            else if (m_outcome == Outcome::Dropped)
                m_dropped();
            else if (m_failed)
                m_failed();
        } catch (const DataLayerException &exception) {
            if (!FailureAnswerer::answerFor(m_context, m_startedBy, exception))
                qCritical().noquote() << "A result from the thread pool could not be taken in:" << exception.toString();
        }
        return true;
    }

private:
    QPointer<QObject> m_context;
    QPointer<QObject> m_startedBy;
    const QByteArray m_owner;
    std::function<void()> m_deliver;
    std::function<void()> m_failed;
    std::function<void()> m_dropped;
    // Written on the worker before the post, read here after it.
    Outcome m_outcome = Outcome::Dropped;
    bool m_onMainThread = false;
};

// Runs the work; false, with a log line, when it threw.
bool runWork(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        qCritical() << "A piece of work on the thread pool failed:" << e.what();
    } catch (...) {
        qCritical() << "A piece of work on the thread pool failed with an unknown exception";
    }
    return false;
}

} // namespace

void PoolCall::run(QThreadPool *pool, QObject *context, std::function<void()> work, std::function<void()> deliver,
                   std::function<void()> failed, std::function<void()> dropped)
{
    if (s_stopping.load())
        return;
    auto *relay = new PoolCallRelay(context, std::move(deliver), std::move(failed), std::move(dropped));
    // The result is posted whatever the work did: the execution monitor around the task would catch an exception
    // too, but then nothing would be posted, and the caller would wait for ever. A work still queued when the stop
    // comes is not run, and its relay goes without delivering.
    SmartRunnable::start(pool, new PoolCallTask([relay, work = std::move(work)] {
                             if (s_stopping.load()) {
                                 relay->post(PoolCallRelay::Outcome::Dropped);
                                 return;
                             }
                             relay->post(runWork(work) ? PoolCallRelay::Outcome::Done : PoolCallRelay::Outcome::Failed);
                         }));
}

void PoolCall::finishAtStop()
{
    s_stopping.store(true);
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, deliverEventType());
        if (s_undeliveredOnMainThread.load() <= 0)
            return;
        // A work under way ends within its own time (a password hash, a picture); its post wakes this thread.
        PostWake &wake = postWake();
        std::unique_lock<std::mutex> lock(wake.mutex);
        wake.posted.wait_for(lock, std::chrono::milliseconds(20));
    }
}

bool PoolCall::isStopping()
{
    return s_stopping.load();
}
