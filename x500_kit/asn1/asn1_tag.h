#pragma once

#include <QByteArray>

// The identifier octets of one BER element: class, primitive or constructed, and the tag number. Numbers up to
// 127 are written and read (one or two octets); larger ones never occur in what the directory client speaks.
class Asn1Tag
{
public:
    enum TagClass : quint8 { Universal = 0, Application = 1, ContextSpecific = 2, Private = 3 };

    Asn1Tag() = default; // the null tag
    Asn1Tag(quint8 tagClass, quint8 constructed, quint32 number);

    bool isNull() const { return m_isNull; }

    // Empty for the null tag and for numbers of 128 and above.
    QByteArray toByteArray() const;
    // Reads the identifier at the front of bytes and removes its octets. A refused identifier (a missing second
    // octet, a number above 127, the universal number 0) gives the null tag and removes nothing.
    static Asn1Tag fromByteArray(QByteArray &bytes);
    // The same without consuming: reads at offset and tells how many octets the identifier took.
    static Asn1Tag read(const char *data, qsizetype size, qsizetype *octetCount);

    // The null flag is not compared.
    friend bool operator==(const Asn1Tag &a, const Asn1Tag &b)
    {
        return a.tagClass == b.tagClass && a.constructed == b.constructed && a.number == b.number;
    }

    quint8 tagClass = 0;
    quint8 constructed = 0;
    quint32 number = 0;

    static const Asn1Tag Boolean;
    static const Asn1Tag Integer;
    static const Asn1Tag OctetString;
    static const Asn1Tag Null;
    static const Asn1Tag Enumerated;
    static const Asn1Tag Sequence;
    static const Asn1Tag Set;
    // The one octet 0x30 that opens every LDAP message.
    static const QByteArray SequenceIdentifier;

private:
    bool m_isNull = true;
};
