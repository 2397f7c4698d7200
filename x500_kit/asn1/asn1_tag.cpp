#include "asn1_tag.h"

const Asn1Tag Asn1Tag::Boolean(Asn1Tag::Universal, 0, 1);
const Asn1Tag Asn1Tag::Integer(Asn1Tag::Universal, 0, 2);
const Asn1Tag Asn1Tag::OctetString(Asn1Tag::Universal, 0, 4);
const Asn1Tag Asn1Tag::Null(Asn1Tag::Universal, 0, 5);
const Asn1Tag Asn1Tag::Enumerated(Asn1Tag::Universal, 0, 10);
const Asn1Tag Asn1Tag::Sequence(Asn1Tag::Universal, 1, 16);
const Asn1Tag Asn1Tag::Set(Asn1Tag::Universal, 1, 17);
const QByteArray Asn1Tag::SequenceIdentifier(1, '\x30');

Asn1Tag::Asn1Tag(quint8 tagClass_, quint8 constructed_, quint32 number_)
    : tagClass(tagClass_ & 3)
    , constructed(constructed_ ? 1 : 0)
    , number(number_)
    , m_isNull(false)
{
}

QByteArray Asn1Tag::toByteArray() const
{
    if (m_isNull || number >= 128)
        return QByteArray();
    const char first = char((tagClass << 6) | (constructed << 5));
    if (number < 31)
        return QByteArray(1, char(first | char(number)));
    QByteArray bytes(1, char(first | 0x1F));
    bytes.append(char(number));
    return bytes;
}

Asn1Tag Asn1Tag::read(const char *data, qsizetype size, qsizetype *octetCount)
{
    if (size < 1)
        return Asn1Tag();
    const quint8 first = quint8(data[0]);
    quint32 number = first & 0x1F;
    qsizetype count = 1;
    if (number == 0x1F) {
        // Only the two-octet form: a second octet with bit 8 set would continue the number past 127.
        if (size < 2 || (quint8(data[1]) & 0x80))
            return Asn1Tag();
        number = quint8(data[1]);
        count = 2;
    }
    const quint8 tagClass = first >> 6;
    // Universal 0 is the end-of-contents marker of indefinite lengths, which never occur here. Number 0 of the
    // other classes is ordinary: LDAP's controls and simple password are context-specific [0].
    if (number == 0 && tagClass == Universal)
        return Asn1Tag();
    if (octetCount)
        *octetCount = count;
    return Asn1Tag(tagClass, (first >> 5) & 1, number);
}

Asn1Tag Asn1Tag::fromByteArray(QByteArray &bytes)
{
    qsizetype count = 0;
    const Asn1Tag tag = read(bytes.constData(), bytes.size(), &count);
    if (!tag.isNull())
        bytes.remove(0, count);
    return tag;
}
