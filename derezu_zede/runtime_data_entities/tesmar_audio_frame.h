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
    F(QByteArray, encodedData, {}, Size)                                                                               \
    F(quint16, rtpSequenceNumber, {}, Value)                                                                           \
    F(quint32, rtpTimestamp, {}, Value)
    TESMAR_VALUE_FIELDS(TesmarAudioFrame)
};

// The null frame: no data, sequence number and timestamp -1.
class OldTesmarAudioFrame
{
#define OldTesmarAudioFrame_FIELDS(F)                                                                                  \
    F(QByteArray, encodedData, {}, Size)                                                                               \
    F(qint64, sequenceNumber, {-1}, Value)                                                                             \
    F(qint64, timestampUtcMillis, {-1}, Value)
    TESMAR_VALUE_FIELDS(OldTesmarAudioFrame)
};
