#include "web_socket/web_socket_origin.h"

#include <QUrl>

namespace http_request_processor_impl {

bool isWebSocketOriginAllowed(const QByteArray &origin, const QByteArray &host)
{
    if (origin.isNull())
        return true;
    const QUrl originUrl(QString::fromLatin1(origin), QUrl::StrictMode);
    const QString scheme = originUrl.scheme();
    if (!originUrl.isValid() || originUrl.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || !originUrl.path().isEmpty()
        || originUrl.hasQuery() || originUrl.hasFragment() || !originUrl.userInfo().isEmpty()) {
        return false;
    }
    // The Host header read as the authority of a URL of the Origin's scheme, so that both imply the same port.
    const QUrl hostUrl(scheme + QLatin1String("://") + QString::fromLatin1(host.trimmed()), QUrl::StrictMode);
    if (!hostUrl.isValid() || hostUrl.host().isEmpty() || !hostUrl.path().isEmpty() || hostUrl.hasQuery()
        || hostUrl.hasFragment() || !hostUrl.userInfo().isEmpty()) {
        return false;
    }
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return originUrl.host().compare(hostUrl.host(), Qt::CaseInsensitive) == 0
        && originUrl.port(defaultPort) == hostUrl.port(defaultPort);
}

} // namespace http_request_processor_impl
