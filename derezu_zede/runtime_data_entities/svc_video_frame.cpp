/*
 * Builds layered video frames and the debug text of a frame. A frame made with arguments is never
 * null, even with an empty layer list, because only the full constructor sets m_isNull to false.
 */
#include "svc_video_frame.h"

#include "to_string_builder.h"

SvcVideoFrameLayer::SvcVideoFrameLayer(const QSize &size, int value, const QByteArray &encodedData)
    : m_size(size)
    , m_value(value)
    , m_encodedData(encodedData)
{
}

SvcVideoFrame::SvcVideoFrame(int sequenceNumber, bool isKeyFrame, const QList<SvcVideoFrameLayer> &layers,
                             const QSize &originalSize)
    : m_isNull(false)
    , m_sequenceNumber(sequenceNumber)
    , m_isKeyFrame(isKeyFrame)
    , m_layers(layers)
    , m_originalSize(originalSize)
{
}

QString SvcVideoFrame::toString() const
{
    static const QString className = QStringLiteral("SvcVideoFrame");
    ToStringBuilder builder(className);
    builder.add(QStringLiteral("m_sequenceNumber"), QString::number(m_sequenceNumber));
    builder.addBool(QStringLiteral("m_isKeyFrame"), m_isKeyFrame);
    // Only the number of layers is printed, which keeps the text short however much encoded data
    // they hold.
    builder.add(QStringLiteral("m_layers.size()"), QString::number(m_layers.size()));
    builder.addSize(QStringLiteral("m_originalSize"), m_originalSize);
    return builder.toString();
}
