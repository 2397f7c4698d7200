#pragma once

#include "http_cookie.h"
#include "http_headers.h"
#include "http_query_items.h"
#include "http_request_method.h"

#include <QObject>

class HttpRequestBody;
class QTcpSocket;

// One request as read from a connection. Every accessor returns a value that is fixed once the request has been
// announced (the body object exists from then on; it may still be incomplete for a head announced before its
// body, see HttpServer::checkRequestHead).
class HttpRequest : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QTcpSocket *tcpSocket() const = 0;
    virtual HttpRequestMethod method() const = 0;
    // The target up to the first '?', not percent-decoded.
    virtual QString path() const = 0;
    // The target exactly as it stood in the request line.
    virtual QString target() const = 0;
    virtual HttpHeaders headers() const = 0;
    virtual HttpQueryItems queryItems() const = 0;
    // From the first Cookie header.
    virtual HttpCookies cookies() const = 0;
    virtual HttpRequestBody *body() const = 0;
    // The protocol version text of the request line, such as "HTTP/1.1".
    virtual QByteArray protocolVersion() const = 0;

    // Splits the path at '/', drops empty elements and parses element index (from 0) as a decimal 64-bit number
    // into *value. False, leaving *value alone, when there is no such element or it is not a number.
    bool pathElementToInt64(int index, qint64 *value) const;
};
