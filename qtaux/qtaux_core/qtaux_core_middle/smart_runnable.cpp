/*
 * Ties cancellation to the token's presence in the registry: construction adds it, cancelling or
 * destruction removes it, and a task whose token is gone counts as cancelled, so its run does no
 * work.
 */
#include "smart_runnable.h"

#include "execution_monitor.h"
#include "pool_turns.h"
#include "smart_runnable_registry.h"
#include "tsan_annotations.h"

#include <QThreadPool>

SmartRunnable::SmartRunnable()
    : m_token(SmartRunnableRegistry::instance().add())
{
}

SmartRunnable::~SmartRunnable()
{
    SmartRunnableRegistry::instance().remove(m_token);
}

quint64 SmartRunnable::token() const
{
    return m_token;
}

bool SmartRunnable::isCancelled() const
{
    return !SmartRunnableRegistry::instance().contains(m_token);
}

void SmartRunnable::cancel(quint64 token)
{
    SmartRunnableRegistry::instance().remove(token);
}

void SmartRunnable::start(QThreadPool *pool, SmartRunnable *task)
{
    // Must precede the hand-over: from then on the pool may run and delete the task.
    TsanAnnotations::release(task);
    PoolTurns::start(pool, task);
}

void SmartRunnable::run()
{
    TsanAnnotations::acquire(this);
    if (isCancelled())
        return;
    ExecutionMonitor::execute([this] { execute(); });
}
