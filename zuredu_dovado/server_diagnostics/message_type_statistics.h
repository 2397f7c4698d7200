#pragma once

#include <QtGlobal>

// The figures of one message type since the statistician's last report: how many messages of the type were
// processed and how long they took together.
class MessageTypeStatistics
{
public:
    explicit MessageTypeStatistics(int messageType) : m_messageType(messageType) {}

    // One more message that took the given time.
    void add(qint64 nanoseconds)
    {
        ++m_count;
        m_totalNanoseconds += nanoseconds;
    }

    int messageType() const { return m_messageType; }
    qint64 count() const { return m_count; }
    qint64 totalNanoseconds() const { return m_totalNanoseconds; }
    // Whole milliseconds, truncated.
    qint64 totalMilliseconds() const { return m_totalNanoseconds / 1000000; }

private:
    int m_messageType = 0;
    qint64 m_count = 0;
    qint64 m_totalNanoseconds = 0;
};
