#include "pool_call.h"

#include "smart_runnable.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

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
// has delivered.
class PoolCallRelay : public QObject
{
public:
    PoolCallRelay(QObject *context, std::function<void()> deliver)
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

} // namespace

void PoolCall::run(QThreadPool *pool, QObject *context, std::function<void()> work, std::function<void()> deliver)
{
    auto *relay = new PoolCallRelay(context, std::move(deliver));
    SmartRunnable::start(pool, new PoolCallTask([relay, work = std::move(work)] {
        work();
        relay->post();
    }));
}
