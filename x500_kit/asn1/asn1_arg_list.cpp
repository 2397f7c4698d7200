#include "asn1_arg_list.h"

#include "asn1_length.h"

bool Asn1ArgList::readHeader(const char *data, qsizetype size, Asn1Tag *tag, qsizetype *headerSize,
                             qsizetype *contentLength)
{
    qsizetype tagSize = 0;
    const Asn1Tag readTag = Asn1Tag::read(data, size, &tagSize);
    if (readTag.isNull())
        return false;
    qsizetype lengthSize = 0;
    const Asn1Length length = Asn1Length::read(data + tagSize, size - tagSize, &lengthSize);
    if (length.isNull())
        return false;
    if (tag)
        *tag = readTag;
    *headerSize = tagSize + lengthSize;
    *contentLength = qsizetype(length.value);
    return true;
}

void Asn1ArgList::appendElement(const Asn1Tag &tag, const QByteArray &contents)
{
    m_offsets.append(m_bytes.size());
    m_bytes.append(tag.toByteArray());
    m_bytes.append(Asn1Length(quint32(contents.size())).toByteArray());
    m_bytes.append(contents);
}

void Asn1ArgList::appendNumber(const Asn1Tag &tag, qint32 value)
{
    // Minimal two's complement: drop leading octets that only repeat the sign of the next one.
    char octets[4];
    for (int i = 0; i < 4; ++i)
        octets[i] = char((quint32(value) >> (24 - 8 * i)) & 0xFF);
    int first = 0;
    while (first < 3) {
        const quint8 current = quint8(octets[first]);
        const bool nextNegative = quint8(octets[first + 1]) & 0x80;
        if ((current == 0x00 && !nextNegative) || (current == 0xFF && nextNegative))
            ++first;
        else
            break;
    }
    appendElement(tag, QByteArray(octets + first, 4 - first));
}

void Asn1ArgList::appendBoolean(bool value)
{
    appendElement(Asn1Tag::Boolean, QByteArray(1, value ? char(0xFF) : char(0x00)));
}

void Asn1ArgList::appendInteger(qint32 value)
{
    appendNumber(Asn1Tag::Integer, value);
}

void Asn1ArgList::appendEnumerated(qint32 value)
{
    appendNumber(Asn1Tag::Enumerated, value);
}

void Asn1ArgList::appendNull()
{
    appendElement(Asn1Tag::Null, QByteArray());
}

void Asn1ArgList::appendOctetString(const QByteArray &value)
{
    appendElement(Asn1Tag::OctetString, value);
}

void Asn1ArgList::appendOctetString(const QString &value)
{
    appendElement(Asn1Tag::OctetString, value.toUtf8());
}

void Asn1ArgList::appendSequence(const Asn1ArgList &list)
{
    appendElement(Asn1Tag::Sequence, list.m_bytes);
}

void Asn1ArgList::appendSet(const Asn1ArgList &list)
{
    appendElement(Asn1Tag::Set, list.m_bytes);
}

void Asn1ArgList::appendContextConstructed(quint32 number, const Asn1ArgList &list)
{
    appendElement(Asn1Tag(Asn1Tag::ContextSpecific, 1, number), list.m_bytes);
}

void Asn1ArgList::appendContextPrimitive(quint32 number, const QString &value)
{
    appendElement(Asn1Tag(Asn1Tag::ContextSpecific, 0, number), value.toUtf8());
}

bool Asn1ArgList::fromByteArray(const QByteArray &bytes, Asn1ArgList *target)
{
    QList<qint64> offsets;
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype position = 0;
    while (position < size) {
        qsizetype headerSize = 0;
        qsizetype contentLength = 0;
        if (!readHeader(data + position, size - position, nullptr, &headerSize, &contentLength))
            return false;
        // Compared by subtraction: the length comes from outside and is never added to a position first.
        if (contentLength > size - position - headerSize)
            return false;
        offsets.append(position);
        position += headerSize + contentLength;
    }
    target->m_bytes = bytes;
    target->m_offsets = offsets;
    return true;
}

bool Asn1ArgList::element(qsizetype index, bool withHeader, QByteArray *output) const
{
    if (index < 0 || index >= m_offsets.size())
        return false;
    const qsizetype begin = m_offsets.at(index);
    const qsizetype end = index + 1 < m_offsets.size() ? m_offsets.at(index + 1) : m_bytes.size();
    if (withHeader) {
        *output = m_bytes.mid(begin, end - begin);
        return true;
    }
    qsizetype headerSize = 0;
    qsizetype contentLength = 0;
    if (!readHeader(m_bytes.constData() + begin, end - begin, nullptr, &headerSize, &contentLength)
        || contentLength > end - begin - headerSize)
        return false;
    *output = m_bytes.mid(begin + headerSize, contentLength);
    return true;
}

bool Asn1ArgList::tag(qsizetype index, Asn1Tag *output) const
{
    if (index < 0 || index >= m_offsets.size())
        return false;
    const qsizetype begin = m_offsets.at(index);
    const Asn1Tag read = Asn1Tag::read(m_bytes.constData() + begin, m_bytes.size() - begin, nullptr);
    if (read.isNull())
        return false;
    *output = read;
    return true;
}

bool Asn1ArgList::contents(qsizetype index, const Asn1Tag &expected, QByteArray *output) const
{
    Asn1Tag actual;
    if (!tag(index, &actual) || !(actual == expected))
        return false;
    return element(index, false, output);
}

bool Asn1ArgList::readNumber(qsizetype index, const Asn1Tag &expected, qint32 *output) const
{
    QByteArray bytes;
    if (!contents(index, expected, &bytes))
        return false;
    // Three octets too: our own message ids from 32768 on are written that way, and the server echoes them.
    if (bytes.isEmpty() || bytes.size() > 4)
        return false;
    quint32 value = 0;
    for (const char octet : std::as_const(bytes))
        value = (value << 8) | quint8(octet);
    *output = qint32(value);
    return true;
}

bool Asn1ArgList::readInteger(qsizetype index, qint32 *output) const
{
    return readNumber(index, Asn1Tag::Integer, output);
}

bool Asn1ArgList::readEnumerated(qsizetype index, qint32 *output) const
{
    return readNumber(index, Asn1Tag::Enumerated, output);
}

bool Asn1ArgList::readOctetString(qsizetype index, QByteArray *output) const
{
    return contents(index, Asn1Tag::OctetString, output);
}

bool Asn1ArgList::readOctetString(qsizetype index, QString *output) const
{
    QByteArray bytes;
    if (!contents(index, Asn1Tag::OctetString, &bytes))
        return false;
    *output = QString::fromUtf8(bytes);
    return true;
}

bool Asn1ArgList::readSequence(qsizetype index, Asn1ArgList *output) const
{
    QByteArray bytes;
    return contents(index, Asn1Tag::Sequence, &bytes) && fromByteArray(bytes, output);
}

bool Asn1ArgList::readSet(qsizetype index, Asn1ArgList *output) const
{
    QByteArray bytes;
    return contents(index, Asn1Tag::Set, &bytes) && fromByteArray(bytes, output);
}
