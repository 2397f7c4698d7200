#pragma once

// Voice frames relayed over UDP: the current form with its RTP numbers, and the older form that some clients
// still send.

#include <QByteArray>
#include <QString>

class TesmarAudioFrame
{
public:
    // The null frame.
    TesmarAudioFrame() = default;
    TesmarAudioFrame(const QByteArray &encodedData, quint16 rtpSequenceNumber, quint32 rtpTimestamp);

    bool isNull() const { return m_isNull; }
    const QByteArray &encodedData() const { return m_encodedData; }
    quint16 rtpSequenceNumber() const { return m_rtpSequenceNumber; }
    quint32 rtpTimestamp() const { return m_rtpTimestamp; }

    QString toString() const;

private:
    bool m_isNull = true;
    QByteArray m_encodedData;
    quint16 m_rtpSequenceNumber = 0;
    quint32 m_rtpTimestamp = 0;
};

class OldTesmarAudioFrame
{
public:
    // The null frame: sequence number and timestamp -1.
    OldTesmarAudioFrame() = default;
    OldTesmarAudioFrame(const QByteArray &encodedData, qint64 sequenceNumber, qint64 timestampUtcMillis);

    bool isNull() const { return m_isNull; }
    const QByteArray &encodedData() const { return m_encodedData; }
    qint64 sequenceNumber() const { return m_sequenceNumber; }
    qint64 timestampUtcMillis() const { return m_timestampUtcMillis; }

    QString toString() const;

private:
    bool m_isNull = true;
    QByteArray m_encodedData;
    qint64 m_sequenceNumber = -1;
    qint64 m_timestampUtcMillis = -1;
};
