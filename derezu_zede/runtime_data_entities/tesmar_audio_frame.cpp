/*
 * Builds the two forms of voice frame and their debug texts. In both, the full constructor marks
 * the frame as not null whatever values it is given, so empty data alone does not make a frame
 * null.
 */
#include "tesmar_audio_frame.h"

#include "to_string_builder.h"

TesmarAudioFrame::TesmarAudioFrame(const QByteArray &encodedData, quint16 rtpSequenceNumber, quint32 rtpTimestamp)
    : m_isNull(false)
    , m_encodedData(encodedData)
    , m_rtpSequenceNumber(rtpSequenceNumber)
    , m_rtpTimestamp(rtpTimestamp)
{
}

QString TesmarAudioFrame::toString() const
{
    static const QString className = QStringLiteral("TesmarAudioFrame");
    ToStringBuilder builder(className);
    // The length stands in for the encoded bytes, so a log line stays short and carries no voice
    // data.
    builder.add(QStringLiteral("m_encodedData.size()"), QString::number(m_encodedData.size()));
    builder.add(QStringLiteral("m_rtpSequenceNumber"), QString::number(m_rtpSequenceNumber));
    builder.add(QStringLiteral("m_rtpTimestamp"), QString::number(m_rtpTimestamp));
    return builder.toString();
}

// Both numbers are signed 64-bit, which leaves room for the -1 of the null frame; the RTP numbers
// of the newer form are unsigned and have no such spare value.
OldTesmarAudioFrame::OldTesmarAudioFrame(const QByteArray &encodedData, qint64 sequenceNumber,
                                         qint64 timestampUtcMillis)
    : m_isNull(false)
    , m_encodedData(encodedData)
    , m_sequenceNumber(sequenceNumber)
    , m_timestampUtcMillis(timestampUtcMillis)
{
}

QString OldTesmarAudioFrame::toString() const
{
    static const QString className = QStringLiteral("OldTesmarAudioFrame");
    ToStringBuilder builder(className);
    builder.add(QStringLiteral("m_encodedData.size()"), QString::number(m_encodedData.size()));
    builder.add(QStringLiteral("m_sequenceNumber"), QString::number(m_sequenceNumber));
    builder.add(QStringLiteral("m_timestampUtcMillis"), QString::number(m_timestampUtcMillis));
    return builder.toString();
}
