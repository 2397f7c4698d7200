#pragma once

#include <QString>
#include <QStringList>

class ZureduDovado;

namespace http_request_processor_impl {

// The names under which this server may be addressed: its listening host (every address of the machine, and
// "localhost", when it listens on all of them) and the names its certificate carries. The https redirect is built
// only from a Host header that names one of them, so a request cannot send a browser to a site of its choosing.
class OwnHostNames
{
public:
    explicit OwnHostNames(ZureduDovado *server);

    // host[:port] as a Host header carries it; a port must be the listening port.
    bool contains(const QString &hostHeader) const;

private:
    ZureduDovado *m_server;
};

} // namespace http_request_processor_impl
