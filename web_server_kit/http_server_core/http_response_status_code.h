#pragma once

#include <QString>

class HttpResponseStatusCode
{
public:
    constexpr HttpResponseStatusCode(int value = 200) : m_value(value) {}

    constexpr int value() const { return m_value; }
    constexpr operator int() const { return m_value; }

    // The phrase of RFC 2616 for the codes it names (and 429); the class's name for other codes of 100 to 599;
    // the number itself, with a critical log line, outside them.
    QString reasonPhrase() const;
    constexpr bool isRedirection() const { return m_value >= 300 && m_value <= 399; }

private:
    int m_value;
};
