#pragma once

#include <QString>

// One name and value: a header, a query item or a parameter of a part's Content-Disposition.
struct HttpNameValuePair
{
    HttpNameValuePair() = default;
    HttpNameValuePair(const QString &name, const QString &value) : isNull(false), name(name), value(value) {}

    bool operator==(const HttpNameValuePair &other) const = default;

    bool isNull = true;
    QString name;
    QString value;
};
