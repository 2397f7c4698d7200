#include "smart_runnable_registry.h"

SmartRunnableRegistry &SmartRunnableRegistry::instance()
{
    static SmartRunnableRegistry registry;
    return registry;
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
