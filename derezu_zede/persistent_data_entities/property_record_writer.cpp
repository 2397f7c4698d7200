#include "property_record_writer.h"

PropertyRecordWriter::PropertyRecordWriter(int keyCount, qsizetype expectedBytes)
{
    m_pairs.reserve(expectedBytes, 2 * keyCount);
}

void PropertyRecordWriter::writeValue(qint16 key, const ArgList &value)
{
    Q_ASSERT(key > m_lastKey);
    m_lastKey = key;
    m_pairs.appendInt16(key);
    m_pairs.appendByteArray(value.toByteArray());
}

void PropertyRecordWriter::writeBool(qint16 key, bool value)
{
    ArgList list;
    list.appendBool(value);
    writeValue(key, list);
}

void PropertyRecordWriter::writeInt8(qint16 key, qint8 value)
{
    ArgList list;
    list.appendInt8(value);
    writeValue(key, list);
}

void PropertyRecordWriter::writeInt32(qint16 key, qint32 value)
{
    ArgList list;
    list.appendInt32(value);
    writeValue(key, list);
}

void PropertyRecordWriter::writeInt64(qint16 key, qint64 value)
{
    ArgList list;
    list.appendInt64(value);
    writeValue(key, list);
}

void PropertyRecordWriter::writeInt64List(qint16 key, const QList<qint64> &values)
{
    ArgList list;
    list.appendInt64List(values);
    writeValue(key, list);
}

void PropertyRecordWriter::writeByteArray(qint16 key, const QByteArray &bytes)
{
    ArgList list;
    list.appendByteArray(bytes);
    writeValue(key, list);
}

void PropertyRecordWriter::writeString(qint16 key, const QString &text)
{
    ArgList list;
    list.appendString(text);
    writeValue(key, list);
}

void PropertyRecordWriter::writeStringList(qint16 key, const QStringList &texts)
{
    ArgList list;
    list.appendStringList(texts);
    writeValue(key, list);
}
