/*
 * Decides whether a Host header names this server. The header is first split into host and port; a
 * port that is given must be the listening one. The host is then compared with the listening
 * address and, if that does not match, with the names and addresses in the current certificate.
 * The first match ends the search, and without one the answer is false.
 */
#include "processor/own_host_names.h"

#include "host_port.h"
#include "ssl_certificate.h"
#include "ssl_certificate_manager.h"
#include "zuredu_dovado.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSslCertificate>

namespace http_request_processor_impl {

namespace {

// Splits "host", "host:port", "[v6]" and "[v6]:port"; false for anything else.
bool splitHostHeader(const QString &value, QString *host, int *port)
{
    // A port of -1 tells the caller that none was given. *host may already be written when the
    // result is false, so it counts only after true.
    QString rest = value.trimmed();
    *port = -1;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype end = rest.indexOf(QLatin1Char(']'));
        if (end < 0)
            return false;
        *host = rest.mid(1, end - 1);
        rest = rest.mid(end + 1);
        if (rest.isEmpty())
            return !host->isEmpty();
        if (!rest.startsWith(QLatin1Char(':')))
            return false;
        rest = rest.mid(1);
    } else {
        // An IPv6 address without brackets fails here: "fe80::1" is cut at its first colon, and
        // ":1" is no number.
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        *host = colon < 0 ? rest : rest.left(colon);
        if (colon < 0)
            return !host->isEmpty();
        rest = rest.mid(colon + 1);
    }
    bool ok = false;
    const int number = rest.toInt(&ok);
    // A colon with nothing after it is refused too, since an empty text does not convert.
    if (!ok || number < 1 || number > 65535 || host->isEmpty())
        return false;
    *port = number;
    return true;
}

// "*.example.org" takes "a.example.org", but neither "example.org" nor "a.b.example.org", as the
// part after the host's first dot must equal the rest of the pattern.
bool matchesCertificateName(const QString &host, const QString &name)
{
    if (name.startsWith(QLatin1String("*."))) {
        // A wildcard stands for exactly one label.
        const qsizetype dot = host.indexOf(QLatin1Char('.'));
        return dot > 0 && host.mid(dot + 1).compare(name.mid(2), Qt::CaseInsensitive) == 0;
    }
    return host.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

OwnHostNames::OwnHostNames(ZureduDovado *server)
    : m_server(server)
{
}

bool OwnHostNames::contains(const QString &hostHeader) const
{
    QString host;
    int port = -1;
    if (!splitHostHeader(hostHeader, &host, &port))
        return false;
    const HostPort listening = m_server->listeningHostPort();
    if (port != -1 && port != listening.port())
        return false;

    // Null when the host is a name and not an address, hence the isNull() tests before each
    // comparison.
    const QHostAddress hostAddress(host);
    const QHostAddress listeningAddress(listening.host());
    const bool listensEverywhere =
        listeningAddress == QHostAddress::AnyIPv4 || listeningAddress == QHostAddress::AnyIPv6
        || listeningAddress == QHostAddress::Any || listening.host().isEmpty();
    if (listensEverywhere) {
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            return true;
        // The machine's addresses are read at each call, so one added while the server runs is
        // accepted.
        if (!hostAddress.isNull() && QNetworkInterface::allAddresses().contains(hostAddress))
            return true;
    } else if (host.compare(listening.host(), Qt::CaseInsensitive) == 0
               || (!hostAddress.isNull() && hostAddress.isEqual(listeningAddress))) {
        return true;
    }

    // Reached also when the listening address did not match, as users may reach the server by a
    // name that only its certificate knows.
    const QSslCertificate certificate = m_server->sslCertificateManager()->sslCertificate().certificate();
    const auto alternatives = certificate.subjectAlternativeNames();
    for (auto it = alternatives.cbegin(); it != alternatives.cend(); ++it) {
        if (it.key() == QSsl::DnsEntry && matchesCertificateName(host, it.value()))
            return true;
        if (it.key() == QSsl::IpAddressEntry && !hostAddress.isNull() && hostAddress.isEqual(QHostAddress(it.value())))
            return true;
    }
    // The common names are tried even when the certificate lists alternative names.
    for (const QString &commonName : certificate.subjectInfo(QSslCertificate::CommonName)) {
        if (matchesCertificateName(host, commonName))
            return true;
    }
    return false;
}

} // namespace http_request_processor_impl
