#pragma once

#include "arg_list.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// An extensible record: typed values under signed 16-bit keys. Its byte form is an ArgList of (Int16 key,
// ByteArray holding the one-element ArgList of the value) pairs in ascending key order. Readers ask for the
// keys they know and take a default for the others.
class ArgMap
{
public:
    ArgMap() = default;

    // Replaces the target with the record in the bytes; false, with the target untouched, for bytes that are
    // no valid record.
    static bool fromByteArray(const QByteArray &data, ArgMap *target);
    QByteArray toByteArray() const;
    // The value under one key straight from a record's bytes, for readers that want a single field of many
    // records: the answer of fromByteArray and a lookup, with the same bytes refused, but without building the
    // map; the other values are only checked, never copied. True with the key's one-element list (an empty list
    // when the record lacks the key); false, with the target untouched, for bytes that are no valid record.
    static bool valueFromByteArray(const QByteArray &data, qint16 key, ArgList *value);

    // Stores a one-element list under the key, replacing whatever the key held.
    void insert(qint16 key, const ArgList &value);

    // The one-element lists under which a record keeps a value of each type.
    static ArgList boolValue(bool value);
    static ArgList int8Value(qint8 value);
    static ArgList int32Value(qint32 value);
    static ArgList int64Value(qint64 value);
    static ArgList int64ListValue(const QList<qint64> &value);
    static ArgList byteArrayValue(const QByteArray &value);
    static ArgList stringValue(const QString &value);
    static ArgList stringListValue(const QStringList &value);

    void insertBool(qint16 key, bool value);
    void insertInt8(qint16 key, qint8 value);
    void insertInt32(qint16 key, qint32 value);
    void insertInt64(qint16 key, qint64 value);
    void insertInt64List(qint16 key, const QList<qint64> &value);
    void insertByteArray(qint16 key, const QByteArray &value);
    void insertString(qint16 key, const QString &value);
    void insertStringList(qint16 key, const QStringList &value);

    bool getBool(qint16 key, bool *result) const;
    bool getInt8(qint16 key, qint8 *result) const;
    bool getInt32(qint16 key, qint32 *result) const;
    bool getInt64(qint16 key, qint64 *result) const;
    bool getInt64List(qint16 key, QList<qint64> *result) const;
    bool getByteArray(qint16 key, QByteArray *result) const;
    bool getString(qint16 key, QString *result) const;
    bool getStringList(qint16 key, QStringList *result) const;

    bool boolValue(qint16 key, bool defaultValue) const;
    qint8 int8Value(qint16 key, qint8 defaultValue) const;
    qint32 int32Value(qint16 key, qint32 defaultValue) const;
    qint64 int64Value(qint16 key, qint64 defaultValue) const;
    QList<qint64> int64ListValue(qint16 key, const QList<qint64> &defaultValue) const;
    QByteArray byteArrayValue(qint16 key, const QByteArray &defaultValue) const;
    QString stringValue(qint16 key, const QString &defaultValue) const;
    QStringList stringListValue(qint16 key, const QStringList &defaultValue) const;

private:
    template <typename T>
    bool get(qint16 key, bool (ArgList::*getter)(qsizetype, T *) const, T *result) const;
    template <typename T>
    T valueOr(qint16 key, bool (ArgList::*getter)(qsizetype, T *) const, const T &defaultValue) const;

    QMap<qint16, ArgList> m_values;
};
