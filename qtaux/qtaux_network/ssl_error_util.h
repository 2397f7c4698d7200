/*
 * Names for error codes fall back to the plain number when a code is unknown.
 */
#pragma once

#include <QList>
#include <QSslError>
#include <QString>

// Debug texts of TLS errors.
class SslErrorUtil
{
public:
    static QString errorName(QSslError::SslError error);
    static QString toString(const QSslError &error);
    static QString toString(const QList<QSslError> &errors);
};
