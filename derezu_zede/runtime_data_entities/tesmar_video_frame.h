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
    F(VideoCodingFormat, videoCodingFormat, {VideoCodingFormat::Undefined}, Name)                                      \
    /* Byte arrays appear by their lengths only. */                                                                    \
    F(QByteArray, encodedData, {}, Size)                                                                               \
    F(int, streamIndex, {-1}, Value)                                                                                   \
    F(bool, isKeyFrame, {}, Value)                                                                                     \
    F(qint64, duration, {}, Value)                                                                                     \
    F(qint64, presentationTimestamp, {-1}, Value)                                                                      \
    F(qint64, decompressionTimestamp, {-1}, Value)                                                                     \
    /* The time base of the timestamps as a pair of ints; carried, not interpreted. */                                 \
    F(QSize, timestampsTimeBase, {QSize(-1, -1)}, Value)                                                               \
    F(QByteArray, auxiliaryData, {}, Size)
    TESMAR_VALUE_FIELDS(TesmarVideoFrame)
};
