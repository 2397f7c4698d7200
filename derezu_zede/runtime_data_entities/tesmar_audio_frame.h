#pragma once

// Voice frames relayed over UDP: the current form with its RTP numbers, and the older form that some clients
// still send.

#include "value_fields.h"

#include <QByteArray>
#include <QString>

// The null frame has no data and RTP numbers 0. Neither form of frame says Null in its text: it prints its fields.
class TesmarAudioFrame
{
#define TesmarAudioFrame_FIELDS(F)                                                                                     \
    F(QByteArray, encodedData, {}, "m_encodedData.size()")                                                             \
    F(quint16, rtpSequenceNumber, {}, "m_rtpSequenceNumber")                                                           \
    F(quint32, rtpTimestamp, {}, "m_rtpTimestamp")
    TESMAR_VALUE_FIELDS(TesmarAudioFrame)
};

// The null frame: no data, sequence number and timestamp -1.
class OldTesmarAudioFrame
{
#define OldTesmarAudioFrame_FIELDS(F)                                                                                  \
    F(QByteArray, encodedData, {}, "m_encodedData.size()")                                                             \
    F(qint64, sequenceNumber, {-1}, "m_sequenceNumber")                                                                \
    F(qint64, timestampUtcMillis, {-1}, "m_timestampUtcMillis")
    TESMAR_VALUE_FIELDS(OldTesmarAudioFrame)
};
