#pragma once

#include <QByteArray>
#include <QtGlobal>

// The frame of a ping whose arguments go on with Bool elements up to elementCount elements in all, its arguments
// compressed as a client compresses them (the inflated length big-endian, then a zlib stream): a few KiB on the wire
// for millions of elements, which a decoder must inflate and walk (past DataFrame::MaxElementCount, to refuse).
QByteArray widePingFrame(quint32 requestId, qint64 sentUtcMillis, qsizetype elementCount);
