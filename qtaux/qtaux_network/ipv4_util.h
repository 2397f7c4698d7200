#pragma once

#include <QString>
#include <QtGlobal>

// Conversion between dotted-quad texts and 32-bit IPv4 values, the first number in the most significant byte.
class Ipv4Util
{
public:
    // A 32-bit value that may be null; the null value carries 0.
    class NullableValue
    {
    public:
        NullableValue() = default;
        explicit NullableValue(quint32 value) : m_isNull(false), m_value(value) {}
        bool isNull() const { return m_isNull; }
        quint32 value() const { return m_value; }

    private:
        bool m_isNull = true;
        quint32 m_value = 0;
    };

    static NullableValue fromString(const QString &text);
    static QString toString(quint32 value);
};
