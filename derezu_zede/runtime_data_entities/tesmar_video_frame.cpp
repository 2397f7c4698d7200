#include "tesmar_video_frame.h"

#include "to_string_builder.h"

TesmarVideoFrame::TesmarVideoFrame(const VideoCodingFormat &videoCodingFormat, const QByteArray &encodedData,
                                   int streamIndex, bool isKeyFrame, qint64 duration, qint64 presentationTimestamp,
                                   qint64 decompressionTimestamp, const QSize &timestampsTimeBase,
                                   const QByteArray &auxiliaryData)
    : m_isNull(false)
    , m_videoCodingFormat(videoCodingFormat)
    , m_encodedData(encodedData)
    , m_streamIndex(streamIndex)
    , m_isKeyFrame(isKeyFrame)
    , m_duration(duration)
    , m_presentationTimestamp(presentationTimestamp)
    , m_decompressionTimestamp(decompressionTimestamp)
    , m_timestampsTimeBase(timestampsTimeBase)
    , m_auxiliaryData(auxiliaryData)
{
}

QString TesmarVideoFrame::toString() const
{
    static const QString className = QStringLiteral("TesmarVideoFrame");
    ToStringBuilder builder(className);
    builder.add(QStringLiteral("m_videoCodingFormat.name()"), m_videoCodingFormat.name());
    builder.add(QStringLiteral("m_encodedData.size()"), QString::number(m_encodedData.size()));
    builder.add(QStringLiteral("m_streamIndex"), QString::number(m_streamIndex));
    builder.addBool(QStringLiteral("m_isKeyFrame"), m_isKeyFrame);
    builder.add(QStringLiteral("m_duration"), QString::number(m_duration));
    builder.add(QStringLiteral("m_presentationTimestamp"), QString::number(m_presentationTimestamp));
    builder.add(QStringLiteral("m_decompressionTimestamp"), QString::number(m_decompressionTimestamp));
    builder.addSize(QStringLiteral("m_timestampsTimeBase"), m_timestampsTimeBase);
    builder.add(QStringLiteral("m_auxiliaryData.size()"), QString::number(m_auxiliaryData.size()));
    return builder.toString();
}
