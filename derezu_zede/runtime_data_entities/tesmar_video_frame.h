#pragma once

// A single-stream video frame with its codec and timing, forwarded to the receivers as the client encoded it.

#include "value_fields.h"
#include "video_coding_format.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// The null frame: codec Undefined, stream index and both timestamps -1, an invalid time base. Its text does not
// say Null.
class TesmarVideoFrame
{
#define TesmarVideoFrame_FIELDS(F)                                                                                     \
    F(VideoCodingFormat, videoCodingFormat, {VideoCodingFormat::Undefined}, "m_videoCodingFormat.name()")              \
    /* Byte arrays appear by their lengths only. */                                                                    \
    F(QByteArray, encodedData, {}, "m_encodedData.size()")                                                             \
    F(int, streamIndex, {-1}, "m_streamIndex")                                                                         \
    F(bool, isKeyFrame, {}, "m_isKeyFrame")                                                                            \
    F(qint64, duration, {}, "m_duration")                                                                              \
    F(qint64, presentationTimestamp, {-1}, "m_presentationTimestamp")                                                  \
    F(qint64, decompressionTimestamp, {-1}, "m_decompressionTimestamp")                                                \
    /* The time base of the timestamps as a pair of ints; carried, not interpreted. */                                 \
    F(QSize, timestampsTimeBase, {QSize(-1, -1)}, "m_timestampsTimeBase")                                              \
    F(QByteArray, auxiliaryData, {}, "m_auxiliaryData.size()")
    TESMAR_VALUE_FIELDS(TesmarVideoFrame)
};
