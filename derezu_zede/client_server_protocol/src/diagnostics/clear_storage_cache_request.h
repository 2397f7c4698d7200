#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Makes the server clear its storage cache. It never fails to decode: a missing or mistyped id reads as 0.
class ClearStorageCacheRequest : public Request
{
public:
    ClearStorageCacheRequest(); // the null request
    explicit ClearStorageCacheRequest(quint32 requestId);

    static ClearStorageCacheRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(ClearStorageCacheRequest)

} // namespace client_server_protocol
