#pragma once

#include "http_name_value_pair.h"

#include <QByteArray>
#include <QList>

// Header fields in arrival order, duplicates kept. Names compare without regard to letter case; values are never
// changed by a lookup.
class HttpHeaders : public QList<HttpNameValuePair>
{
public:
    using QList<HttpNameValuePair>::QList;

    // The value of the first header of that name; a null string when there is none.
    QString header(const QString &name) const;
    bool hasHeader(const QString &name) const;
    // Removes every header of that name, then appends one.
    void setHeader(const QString &name, const QString &value);
    void addHeader(const QString &name, const QString &value);
    void removeHeader(const QString &name);

    QString connection() const { return header(QStringLiteral("Connection")); }
    QString contentDisposition() const { return header(QStringLiteral("Content-Disposition")); }
    QString contentType() const { return header(QStringLiteral("Content-Type")); }
    QString cookie() const { return header(QStringLiteral("Cookie")); }

    // Content-Length as a decimal number; -1 when absent, empty or not a number.
    qint64 contentLength() const;

    // For a Content-Type starting with "multipart/form-data;": everything after the first '=' of the value as it
    // stands (quotes and later parameters included), in Latin-1. Empty otherwise.
    QByteArray multipartBoundary() const;
    bool isMultipartFormData() const { return !multipartBoundary().isEmpty(); }

    // The boundary parameter of a multipart/form-data Content-Type read by its grammar: the media type compared
    // without letter case, parameters split at ';' outside quotes, the "boundary" one unquoted, the others
    // ignored. Empty when the type is not multipart/form-data or has no usable boundary (1 to 70 characters).
    // The request reader frames multipart bodies with this one.
    QByteArray multipartBoundaryParameter() const;

    // Every header as "name: value" CR LF, in UTF-8.
    QByteArray toByteArray() const;
};
