#pragma once

#include "arg_list.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Writes a property record straight into its ArgMap byte form: (Int16 key, ByteArray holding the one-element
// ArgList of the value) pairs. The records write every key in ascending order, so the pairs are appended as
// they come and no intermediate map is built; the bytes equal those of ArgMap::toByteArray.
class PropertyRecordWriter
{
public:
    // expectedBytes: a size hint for the whole record (0 when unknown).
    explicit PropertyRecordWriter(int keyCount, qsizetype expectedBytes = 0);

    void writeBool(qint16 key, bool value);
    void writeInt8(qint16 key, qint8 value);
    void writeInt32(qint16 key, qint32 value);
    void writeInt64(qint16 key, qint64 value);
    void writeInt64List(qint16 key, const QList<qint64> &values);
    void writeByteArray(qint16 key, const QByteArray &bytes);
    void writeString(qint16 key, const QString &text);
    void writeStringList(qint16 key, const QStringList &texts);

    QByteArray toByteArray() const { return m_pairs.toByteArray(); }

private:
    template <typename T>
    void writeValue(qint16 key, void (ArgList::*append)(T), T value);

    ArgList m_pairs;
    qint16 m_lastKey = -32768;
};
