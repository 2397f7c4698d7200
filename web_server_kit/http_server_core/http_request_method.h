#pragma once

#include <QString>

class HttpRequestMethod
{
public:
    enum Value { Get = 0, Head = 1, Post = 2, Put = 3, Delete = 4, Connect = 5, Options = 6, Trace = 7, Patch = 8 };

    constexpr HttpRequestMethod() = default;
    constexpr HttpRequestMethod(Value value) : m_value(value) {}

    // The method named by text, letter case ignored; *ok (when given) tells whether text names one. A text that
    // names none gives Get.
    static HttpRequestMethod fromString(const QString &text, bool *ok = nullptr);

    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }
    // "Get", "Head", ...
    QString name() const;

private:
    Value m_value = Get;
};
