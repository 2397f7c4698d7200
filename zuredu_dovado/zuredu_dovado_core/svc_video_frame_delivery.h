#pragma once

#include <QByteArray>
#include <QtGlobal>

// One video event sent to a receiver: pending until the receiver confirms it, then one sample of the stream's
// delay statistics, which compare the receiver's confirmation times with the server's sending times.
class SvcVideoFrameDelivery
{
public:
    SvcVideoFrameDelivery() = default;
    SvcVideoFrameDelivery(const QByteArray &senderUserSessionId, qint64 svcVideoFrameEventId,
                          qint64 serverUtcTimestampInMillis, qint64 clientUtcTimestampInMillis, int encodedDataSize)
        : m_senderUserSessionId(senderUserSessionId)
        , m_svcVideoFrameEventId(svcVideoFrameEventId)
        , m_serverUtcTimestampInMillis(serverUtcTimestampInMillis)
        , m_clientUtcTimestampInMillis(clientUtcTimestampInMillis)
        , m_encodedDataSize(encodedDataSize)
    {
    }

    const QByteArray &senderUserSessionId() const { return m_senderUserSessionId; }
    qint64 svcVideoFrameEventId() const { return m_svcVideoFrameEventId; }
    qint64 serverUtcTimestampInMillis() const { return m_serverUtcTimestampInMillis; }
    // 0 while the event is pending.
    qint64 clientUtcTimestampInMillis() const { return m_clientUtcTimestampInMillis; }
    int encodedDataSize() const { return m_encodedDataSize; }

    void setClientUtcTimestampInMillis(qint64 value) { m_clientUtcTimestampInMillis = value; }

private:
    QByteArray m_senderUserSessionId;
    qint64 m_svcVideoFrameEventId = 0;
    qint64 m_serverUtcTimestampInMillis = 0;
    qint64 m_clientUtcTimestampInMillis = 0;
    int m_encodedDataSize = 0;
};
