/*
 * Walks an ArgList with one cursor: the typed methods each hand their ArgList getter, a type name
 * for the error text and a fallback value to the shared read template, which moves the cursor. The
 * list is either the caller's or one parsed into m_ownedArgs, and m_args points at whichever is in
 * use. Nothing resets an error, so the first message is the one kept.
 */
#include "arg_reader.h"

ArgReader::ArgReader(const ArgList &args)
    : m_args(&args)
{
}

ArgReader::ArgReader(const QByteArray &data)
    : m_ownedArgs(std::in_place)
{
    // Set before parsing, so args() and toString() have a list to reach even when the bytes do not
    // parse.
    m_args = &*m_ownedArgs;
    if (!ArgList::fromByteArray(data, &*m_ownedArgs))
        m_errorText = QStringLiteral("Cannot create ArgList from QByteArray");
}

ArgReader::~ArgReader() = default;

bool ArgReader::hasNext() const
{
    // skip can move the index past the end or, with a negative count, below zero, so both ends are
    // checked.
    return !hasError() && m_nextIndex >= 0 && m_nextIndex < m_args->size();
}

template <typename T>
T ArgReader::read(bool (ArgList::*getter)(qsizetype, T *) const, const char *typeName, T errorValue)
{
    if (hasError())
        return errorValue;
    T value = errorValue;
    if (!(m_args->*getter)(m_nextIndex, &value)) {
        m_errorText = QStringLiteral("Cannot read ") + QLatin1String(typeName) + QStringLiteral(" by index ")
                      + QString::number(m_nextIndex);
        // The cursor stays on the element that failed, and errorValue is returned rather than
        // value, which the getter may have changed.
        return errorValue;
    }
    ++m_nextIndex;
    return value;
}

bool ArgReader::readBool()
{
    return read<bool>(&ArgList::getBool, "bool", false);
}

qint8 ArgReader::readInt8()
{
    return read<qint8>(&ArgList::getInt8, "qint8", 0);
}

qint16 ArgReader::readInt16()
{
    return read<qint16>(&ArgList::getInt16, "qint16", 0);
}

quint16 ArgReader::readUInt16()
{
    return read<quint16>(&ArgList::getUInt16, "quint16", 0);
}

qint32 ArgReader::readInt32()
{
    return read<qint32>(&ArgList::getInt32, "qint32", 0);
}

quint32 ArgReader::readUInt32()
{
    return read<quint32>(&ArgList::getUInt32, "quint32", 0);
}

qint64 ArgReader::readInt64()
{
    return read<qint64>(&ArgList::getInt64, "qint64", 0);
}

double ArgReader::readDouble()
{
    return read<double>(&ArgList::getDouble, "double", 0.0);
}

QList<qint8> ArgReader::readInt8List()
{
    return read<QList<qint8>>(&ArgList::getInt8List, "QList<qint8>", {});
}

QList<qint16> ArgReader::readInt16List()
{
    return read<QList<qint16>>(&ArgList::getInt16List, "QList<qint16>", {});
}

QList<qint64> ArgReader::readInt64List()
{
    return read<QList<qint64>>(&ArgList::getInt64List, "QList<qint64>", {});
}

QByteArray ArgReader::readByteArray()
{
    return read<QByteArray>(&ArgList::getByteArray, "QByteArray", {});
}

QByteArrayView ArgReader::readByteArrayView()
{
    // When the reader parsed its own list, the view ends with the reader.
    return read<QByteArrayView>(&ArgList::getByteArrayView, "QByteArray", {});
}

QStringList ArgReader::readStringList()
{
    return read<QStringList>(&ArgList::getStringList, "QStringList", {});
}

QString ArgReader::readString()
{
    return read<QString>(&ArgList::getString, "QString", {});
}

QSize ArgReader::readSize()
{
    return read<QSize>(&ArgList::getSize, "QSize", QSize());
}

QString ArgReader::toString() const
{
    return QStringLiteral("ArgReader[m_args=") + m_args->toString() + QStringLiteral(", m_nextIndex=")
           + QString::number(m_nextIndex) + QStringLiteral(", m_errorText=") + m_errorText + QLatin1Char(']');
}
