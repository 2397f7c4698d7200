/*
 * Builds a property record by appending key and value pairs to one growing ArgList. The public
 * methods only choose the ArgList append function for their type; writeValue does the shared work
 * of checking the key order, writing the key and wrapping the value. Callers must pass strictly
 * ascending keys, because nothing here sorts or merges them.
 */
#include "property_record_writer.h"

PropertyRecordWriter::PropertyRecordWriter(int keyCount, qsizetype expectedBytes)
{
    // Each pair is two elements; the value's own element is one more while it is written.
    m_pairs.reserve(expectedBytes, 2 * keyCount + 1);
}

template <typename T>
void PropertyRecordWriter::writeValue(qint16 key, void (ArgList::*append)(T), T value)
{
    // Stops debug builds on a repeated or descending key; release builds of Qt code compile the
    // check out.
    Q_ASSERT(key > m_lastKey);
    m_lastKey = key;
    m_pairs.appendInt16(key);
    m_pairs.appendByteArrayOfList([&](ArgList &list) { (list.*append)(value); });
}

void PropertyRecordWriter::writeBool(qint16 key, bool value)
{
    writeValue(key, &ArgList::appendBool, value);
}

void PropertyRecordWriter::writeInt8(qint16 key, qint8 value)
{
    writeValue(key, &ArgList::appendInt8, value);
}

void PropertyRecordWriter::writeInt32(qint16 key, qint32 value)
{
    writeValue(key, &ArgList::appendInt32, value);
}

void PropertyRecordWriter::writeInt64(qint16 key, qint64 value)
{
    writeValue(key, &ArgList::appendInt64, value);
}

void PropertyRecordWriter::writeInt64List(qint16 key, const QList<qint64> &values)
{
    // T is named explicitly because the member pointer gives a const reference and the argument a
    // plain QList, so deduction would fail.
    writeValue<const QList<qint64> &>(key, &ArgList::appendInt64List, values);
}

void PropertyRecordWriter::writeByteArray(qint16 key, const QByteArray &bytes)
{
    writeValue<const QByteArray &>(key, &ArgList::appendByteArray, bytes);
}

void PropertyRecordWriter::writeString(qint16 key, const QString &text)
{
    writeValue<const QString &>(key, &ArgList::appendString, text);
}

void PropertyRecordWriter::writeStringList(qint16 key, const QStringList &texts)
{
    writeValue<const QStringList &>(key, &ArgList::appendStringList, texts);
}
