#pragma once

#include <QMutex>
#include <QSet>

// The process-wide set of live task tokens. A token is drawn when a task is created and removed when the
// task is cancelled or destroyed; tokens count up from 0 and are never reused. One mutex guards the set,
// held for a single set operation only, so cancelling never waits for a task.
class SmartRunnableRegistry
{
public:
    static SmartRunnableRegistry &instance();

    quint64 add();
    bool contains(quint64 token) const;
    void remove(quint64 token);

private:
    SmartRunnableRegistry() = default;

    mutable QMutex m_mutex;
    QSet<quint64> m_liveTokens;
    quint64 m_nextToken = 0;
};
