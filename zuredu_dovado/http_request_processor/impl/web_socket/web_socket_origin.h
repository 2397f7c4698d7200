#pragma once

#include <QByteArray>

namespace http_request_processor_impl {

// Whether a WebSocket upgrade may go on, judged by its Origin against its Host: a browser always names the site
// whose page opens the socket, and only pages this server delivered may use its session cookie. No Origin (a
// client that is no browser) passes; an Origin passes when it is an http or https origin whose host equals the
// Host's (letter case aside) and whose port, written or implied by its scheme, equals the Host's port (the Host
// without port implies the same default). "null" and every other scheme are refused.
bool isWebSocketOriginAllowed(const QByteArray &origin, const QByteArray &host);

} // namespace http_request_processor_impl
