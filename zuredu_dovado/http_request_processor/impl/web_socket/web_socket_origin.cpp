/*
 * Lets a null Origin through and leaves any other, parsed strictly, to originNamesHost.
 */
#include "web_socket/web_socket_origin.h"

#include "request_context/request_origin.h"

#include <QUrl>

namespace http_request_processor_impl {

bool isWebSocketOriginAllowed(const QByteArray &origin, const QByteArray &host)
{
    // An empty but non-null value does not pass here.
    if (origin.isNull())
        return true;
    return originNamesHost(QUrl(QString::fromLatin1(origin), QUrl::StrictMode), host);
}

} // namespace http_request_processor_impl
