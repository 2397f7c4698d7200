#pragma once

#include <QByteArray>

// The length octets of one BER element, definite form only: the short form below 128, otherwise 1 to 4 octets
// of the value after the count octet. The indefinite form and counts above 4 are refused, and so is any value
// that does not fit a signed 32-bit length.
class Asn1Length
{
public:
    Asn1Length() = default; // the null length
    // Writes the short form below 128, then one, two or four octets.
    explicit Asn1Length(quint32 length);

    bool isNull() const { return m_isNull; }
    QByteArray toByteArray() const;

    // Null (silently) while octets are still missing; null with a critical line for a form that is refused.
    static Asn1Length fromByteArray(const QByteArray &bytes);
    // The same, removing the octets read when a length was accepted.
    static Asn1Length takeFromByteArray(QByteArray &bytes);
    // The same on raw memory; headerSize receives the number of octets read (the count octet included).
    static Asn1Length read(const char *data, qsizetype size, qsizetype *headerSize);

    // How many octets follow the first one: 0 for the short form.
    quint8 octets = 0;
    quint32 value = 0;

private:
    bool m_isNull = true;
};
