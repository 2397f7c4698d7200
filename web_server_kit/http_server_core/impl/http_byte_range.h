#pragma once

#include <QString>

namespace http_server_core_impl {

// The byte range a request asks for: "bytes=first-" or "bytes=first-last" (the first one given). last is -1 for a
// range open towards the end.
struct HttpByteRange
{
    bool isNull = true;
    qint64 first = 0;
    qint64 last = -1;

    static HttpByteRange fromRangeHeader(const QString &value);
};

} // namespace http_server_core_impl
