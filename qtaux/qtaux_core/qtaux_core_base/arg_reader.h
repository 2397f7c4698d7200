#pragma once

#include "arg_list.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// Reads the elements of an ArgList in order, each with the type the caller expects. The first failure is
// recorded and every later read returns its type's default, so a decoder reads all its fields and checks
// hasError once at the end.
class ArgReader
{
public:
    // Reads the caller's list in place; it must outlive the reader.
    explicit ArgReader(const ArgList &args);
    // Parses the bytes into a list of the reader's own; bytes that do not parse leave the reader failed.
    explicit ArgReader(const QByteArray &data);
    ~ArgReader();

    ArgReader(const ArgReader &) = delete;
    ArgReader &operator=(const ArgReader &) = delete;

    // True once a read failed or a value was refused.
    bool hasError() const { return m_refused || !m_errorText.isEmpty(); }
    bool hasNext() const;
    // The text of the failed read ("Cannot read qint32 by index 1"); empty when nothing failed or a value was refused.
    QString errorText() const { return m_errorText; }

    const ArgList &args() const { return *m_args; }
    // The index of the next element to read.
    qsizetype position() const { return m_nextIndex; }
    // Passes over the places of elements a peer left out, so that later optional elements keep their positions.
    void skip(int elementCount) { m_nextIndex += elementCount; }
    // Fails the reading for a value that was read well but is not acceptable (an unknown enumeration number, a
    // record that does not decode); every later read gives its default.
    void refuse() { m_refused = true; }

    bool readBool();
    qint8 readInt8();
    qint16 readInt16();
    quint16 readUInt16();
    qint32 readInt32();
    quint32 readUInt32();
    qint64 readInt64();
    double readDouble();
    QList<qint8> readInt8List();
    QList<qint16> readInt16List();
    QList<qint64> readInt64List();
    QByteArray readByteArray();
    // The bytes without a copy: a view into the list, valid while it lives.
    QByteArrayView readByteArrayView();
    QStringList readStringList();
    QString readString();
    QSize readSize();

    QString toString() const;

private:
    template <typename T>
    T read(bool (ArgList::*getter)(qsizetype, T *) const, const char *typeName, T errorValue);

    std::optional<ArgList> m_ownedArgs;
    const ArgList *m_args = nullptr;
    qint32 m_nextIndex = 0;
    QString m_errorText;
    bool m_refused = false;
};
