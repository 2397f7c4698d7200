#include "smart_runnable_registry.h"

SmartRunnableRegistry &SmartRunnableRegistry::instance()
{
    // Never destroyed: pool threads may still create, run and delete tasks while the program's statics
    // are being destroyed, and a registry destroyed under them would be used after its end.
    static SmartRunnableRegistry *const registry = new SmartRunnableRegistry();
    return *registry;
}

quint64 SmartRunnableRegistry::add()
{
    QMutexLocker lock(&m_mutex);
    const quint64 token = m_nextToken++;
    m_liveTokens.insert(token);
    return token;
}

bool SmartRunnableRegistry::contains(quint64 token) const
{
    QMutexLocker lock(&m_mutex);
    return m_liveTokens.contains(token);
}

void SmartRunnableRegistry::remove(quint64 token)
{
    QMutexLocker lock(&m_mutex);
    m_liveTokens.remove(token);
}
