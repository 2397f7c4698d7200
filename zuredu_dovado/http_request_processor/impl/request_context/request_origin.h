#pragma once

#include <QByteArray>
#include <QString>

class HttpRequest;
class QUrl;

namespace http_request_processor_impl {

// Whether an origin names the site a Host header addresses: an http or https URL of nothing but scheme, host and
// port, whose host equals the Host's (letter case aside) and whose port, written or implied by its scheme, equals
// the Host's port (a Host without port implies the same default).
bool originNamesHost(const QUrl &origin, const QByteArray &host);

// Whether a request comes from a page of this server as the request addresses it: its Origin, or without one its
// Referer cut down to scheme, host and port, names the Host over the connection's own scheme (https over TLS).
// A browser names the page's site in one of them on every request that changes state, so a page of another site
// (another host, a sibling port or subdomain among them, the same host and port over plain http) cannot borrow the
// session cookie; "null", an absent pair or anything unreadable does not pass. The web API's cookie requests that
// change state and the event stream's upgrades are judged by this one check.
bool comesFromOwnPage(const QString &origin, const QString &referer, const QByteArray &host, bool isEncrypted);
bool comesFromOwnPage(const HttpRequest *request);
// Whether the request came over TLS: the scheme its page must have.
bool arrivedEncrypted(const HttpRequest *request);

} // namespace http_request_processor_impl
