#pragma once

// Small helpers for byte expectations of the property records.
#include "arg_list.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

inline QByteArray hexBytes(const char *spacedHex)
{
    return QByteArray::fromHex(QByteArray(spacedHex).replace(' ', ""));
}

// The keys of a record, in the order its bytes hold them.
inline QList<qint16> recordKeys(const QByteArray &bytes)
{
    QList<qint16> keys;
    ArgList pairs;
    if (!ArgList::fromByteArray(bytes, &pairs))
        return keys;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        qint16 key = 0;
        if (pairs.getInt16(i, &key))
            keys.append(key);
    }
    return keys;
}

inline QList<qint16> keyRange(qint16 first, qint16 last)
{
    QList<qint16> keys;
    for (qint16 key = first; key <= last; ++key)
        keys.append(key);
    return keys;
}
