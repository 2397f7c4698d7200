#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The memory use of the server process before and after its storage cache was cleared. No error slot on the wire.
class ClearStorageCacheResponse : public Response
{
public:
    ClearStorageCacheResponse(); // the null response
    ClearStorageCacheResponse(quint32 requestId, qint64 ramUseInBytesBefore, qint64 ramUseInBytesAfter);

    qint64 ramUseInBytesBefore() const { return m_ramUseInBytesBefore; }
    qint64 ramUseInBytesAfter() const { return m_ramUseInBytesAfter; }

    static ClearStorageCacheResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_ramUseInBytesBefore = 0;
    qint64 m_ramUseInBytesAfter = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(ClearStorageCacheResponse)

} // namespace client_server_protocol
