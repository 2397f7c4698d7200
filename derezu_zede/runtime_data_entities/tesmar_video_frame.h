#pragma once

// A single-stream video frame with its codec and timing, forwarded to the receivers as the client encoded it.

#include "video_coding_format.h"

#include <QByteArray>
#include <QSize>
#include <QString>

class TesmarVideoFrame
{
public:
    // The null frame: codec Undefined, stream index and both timestamps -1, an invalid time base.
    TesmarVideoFrame() = default;
    TesmarVideoFrame(const VideoCodingFormat &videoCodingFormat, const QByteArray &encodedData, int streamIndex,
                     bool isKeyFrame, qint64 duration, qint64 presentationTimestamp, qint64 decompressionTimestamp,
                     const QSize &timestampsTimeBase, const QByteArray &auxiliaryData);

    bool isNull() const { return m_isNull; }
    const VideoCodingFormat &videoCodingFormat() const { return m_videoCodingFormat; }
    const QByteArray &encodedData() const { return m_encodedData; }
    int streamIndex() const { return m_streamIndex; }
    bool isKeyFrame() const { return m_isKeyFrame; }
    qint64 duration() const { return m_duration; }
    qint64 presentationTimestamp() const { return m_presentationTimestamp; }
    qint64 decompressionTimestamp() const { return m_decompressionTimestamp; }
    // The time base of the timestamps as a pair of ints; carried, not interpreted.
    const QSize &timestampsTimeBase() const { return m_timestampsTimeBase; }
    const QByteArray &auxiliaryData() const { return m_auxiliaryData; }

    // Byte arrays appear by their lengths only.
    QString toString() const;

private:
    bool m_isNull = true;
    VideoCodingFormat m_videoCodingFormat = VideoCodingFormat(VideoCodingFormat::Undefined);
    QByteArray m_encodedData;
    int m_streamIndex = -1;
    bool m_isKeyFrame = false;
    qint64 m_duration = 0;
    qint64 m_presentationTimestamp = -1;
    qint64 m_decompressionTimestamp = -1;
    QSize m_timestampsTimeBase = QSize(-1, -1);
    QByteArray m_auxiliaryData;
};
