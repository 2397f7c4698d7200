#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

// Adds the CA certificates compiled into the program to the process-wide default TLS configuration, so that
// connections opened afterwards with the default configuration trust them besides the system's own.
class CaCertificateLoader
{
public:
    static void loadExtraCaCertificates();
    static QList<QSslCertificate> createCaCertificatesFromAppResources();
    static QList<QSslCertificate> createCaCertificatesFromBundleFile(const QString &path);
    // The certificates `data` holds read as PEM, followed by those it holds read as DER.
    static QList<QSslCertificate> createCaCertificatesFromData(const QByteArray &data);
};
