#pragma once

// A scalable (layered) video frame as a client sends it. The server never decodes it: it forwards a prefix of
// the layers to each receiver, fewer for receivers at a lower quality level.

#include "value_fields.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

class SvcVideoFrameLayer
{
#define SvcVideoFrameLayer_FIELDS(F)                                                                                   \
    F(QSize, size, {}, Hidden)                                                                                         \
    /* Carried to the receivers unchanged; the server does not interpret it. */                                        \
    F(int, value, {}, Hidden)                                                                                          \
    F(QByteArray, encodedData, {}, Hidden)
    TESMAR_PLAIN_VALUE_FIELDS(SvcVideoFrameLayer)

public:
    friend bool operator==(const SvcVideoFrameLayer &, const SvcVideoFrameLayer &) = default;
};

// The null frame: no layers, an invalid original size; its text does not say Null.
class SvcVideoFrame
{
#define SvcVideoFrame_FIELDS(F)                                                                                        \
    F(int, sequenceNumber, {}, Value)                                                                                  \
    F(bool, isKeyFrame, {}, Value)                                                                                     \
    F(QList<SvcVideoFrameLayer>, layers, {}, Size)                                                                     \
    F(QSize, originalSize, {QSize(-1, -1)}, Value)
    TESMAR_VALUE_FIELDS(SvcVideoFrame)
};
