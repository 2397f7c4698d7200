#include "property_record_writer.h"

#include "arg_map.h"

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
    writeValue(key, ArgMap::boolValue(value));
}

void PropertyRecordWriter::writeInt8(qint16 key, qint8 value)
{
    writeValue(key, ArgMap::int8Value(value));
}

void PropertyRecordWriter::writeInt32(qint16 key, qint32 value)
{
    writeValue(key, ArgMap::int32Value(value));
}

void PropertyRecordWriter::writeInt64(qint16 key, qint64 value)
{
    writeValue(key, ArgMap::int64Value(value));
}

void PropertyRecordWriter::writeInt64List(qint16 key, const QList<qint64> &values)
{
    writeValue(key, ArgMap::int64ListValue(values));
}

void PropertyRecordWriter::writeByteArray(qint16 key, const QByteArray &bytes)
{
    writeValue(key, ArgMap::byteArrayValue(bytes));
}

void PropertyRecordWriter::writeString(qint16 key, const QString &text)
{
    writeValue(key, ArgMap::stringValue(text));
}

void PropertyRecordWriter::writeStringList(qint16 key, const QStringList &texts)
{
    writeValue(key, ArgMap::stringListValue(texts));
}
