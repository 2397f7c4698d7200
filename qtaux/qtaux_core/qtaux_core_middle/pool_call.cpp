#include "pool_call.h"

#include "data_layer_exception.h"
#include "failure_answerer.h"
#include "smart_runnable.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QPointer>

#include <exception>

namespace {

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
    PoolCallRelay(QObject *context, std::function<void()> deliver, std::function<void()> failed)
        : m_context(context)
        , m_startedBy(FailureAnswerer::inCharge())
        , m_deliver(std::move(deliver))
        , m_failed(std::move(failed))
    {
        moveToThread(context->thread());
    }

    // On the worker, once the result is where deliver reads it, or once the work has failed.
    void post(bool succeeded)
    {
        m_succeeded = succeeded;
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
        deleteLater();
        if (!m_context)
            return true;
        const FailureAnswerer::Scope scope(m_startedBy);
        try {
            if (m_succeeded)
                m_deliver();
            else if (m_failed)
                m_failed();
        } catch (const DataLayerException &exception) {
            if (!FailureAnswerer::answerFor(m_context, m_startedBy, exception))
                qCritical().noquote() << "A result from the thread pool could not be taken in:" << exception.toString();
        }
        return true;
    }

private:
    static constexpr QEvent::Type kDeliverEvent = QEvent::User;

    QPointer<QObject> m_context;
    QPointer<QObject> m_startedBy;
    std::function<void()> m_deliver;
    std::function<void()> m_failed;
    // Written on the worker before the post, read here after it.
    bool m_succeeded = false;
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
                   std::function<void()> failed)
{
    auto *relay = new PoolCallRelay(context, std::move(deliver), std::move(failed));
    // The result is posted whatever the work did: the execution monitor around the task would catch an exception
    // too, but then nothing would be posted, and the caller would wait for ever.
    SmartRunnable::start(pool, new PoolCallTask([relay, work = std::move(work)] { relay->post(runWork(work)); }));
}
