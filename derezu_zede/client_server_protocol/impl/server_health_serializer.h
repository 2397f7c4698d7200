#pragma once

// The byte form of the server health sample of a ServerHealthResponse.

#include "zuredu_dovado_health.h"

#include <QByteArray>

namespace client_server_protocol_impl {

class ServerHealthSerializer
{
public:
    // Empty bytes are the null sample; the free disk space is optional (-1 when an older peer left it out).
    static bool fromArgs(const QByteArray &bytes, ZureduDovadoHealth *health);
    static QByteArray toArgs(const ZureduDovadoHealth &health);
};

} // namespace client_server_protocol_impl
