#pragma once

#include "asn1_tag.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A flat list of BER elements: their bytes back to back and the offset where each one starts. The appenders
// write one element each; fromByteArray splits bytes into elements without looking into their contents, and
// the readers decode one element, a constructed one into another list.
class Asn1ArgList
{
public:
    // The identifier and length at the front of data. False while they are incomplete or when they are refused;
    // contents need not be there yet.
    static bool readHeader(const char *data, qsizetype size, Asn1Tag *tag, qsizetype *headerSize,
                           qsizetype *contentLength);

    void appendBoolean(bool value);
    void appendInteger(qint32 value);
    void appendEnumerated(qint32 value);
    void appendNull();
    void appendOctetString(const QByteArray &value);
    void appendOctetString(const QString &value);
    void appendSequence(const Asn1ArgList &list);
    void appendSet(const Asn1ArgList &list);
    void appendContextConstructed(quint32 number, const Asn1ArgList &list);
    void appendContextPrimitive(quint32 number, const QString &value);
    // Any identifier with the given contents.
    void appendElement(const Asn1Tag &tag, const QByteArray &contents);

    const QByteArray &toByteArray() const { return m_bytes; }
    qsizetype size() const { return m_offsets.size(); }
    const QList<qint64> &offsets() const { return m_offsets; }

    // True when bytes are whole elements from the first octet to the last; the target is left untouched
    // otherwise. Empty bytes are the empty list.
    static bool fromByteArray(const QByteArray &bytes, Asn1ArgList *target);

    // The element's bytes, with or without its identifier and length.
    bool element(qsizetype index, bool withHeader, QByteArray *output) const;
    bool tag(qsizetype index, Asn1Tag *output) const;
    // Contents of 1 to 4 octets, read as an unsigned big-endian number.
    bool readInteger(qsizetype index, qint32 *output) const;
    bool readEnumerated(qsizetype index, qint32 *output) const;
    bool readOctetString(qsizetype index, QByteArray *output) const;
    bool readOctetString(qsizetype index, QString *output) const;
    bool readSequence(qsizetype index, Asn1ArgList *output) const;
    bool readSet(qsizetype index, Asn1ArgList *output) const;

private:
    bool contents(qsizetype index, const Asn1Tag &expected, QByteArray *output) const;
    bool readNumber(qsizetype index, const Asn1Tag &expected, qint32 *output) const;
    void appendNumber(const Asn1Tag &tag, qint32 value);

    QByteArray m_bytes;
    QList<qint64> m_offsets;
};
