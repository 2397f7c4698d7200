#include "clear_storage_cache_response.h"

#include "message_fields.h"

namespace client_server_protocol {

ClearStorageCacheResponse::ClearStorageCacheResponse()
    : Response(NetworkMessageType::ClearStorageCacheResponse)
{
}

ClearStorageCacheResponse::ClearStorageCacheResponse(quint32 requestId, qint64 ramUseInBytesBefore,
                                                     qint64 ramUseInBytesAfter)
    : Response(NetworkMessageType::ClearStorageCacheResponse, requestId, ResponseError())
    , m_ramUseInBytesBefore(ramUseInBytesBefore)
    , m_ramUseInBytesAfter(ramUseInBytesAfter)
{
}

auto ClearStorageCacheResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(),
                         field<"m_ramUseInBytesBefore">(&ClearStorageCacheResponse::m_ramUseInBytesBefore),
                         field<"m_ramUseInBytesAfter">(&ClearStorageCacheResponse::m_ramUseInBytesAfter));
}

TESMAR_MESSAGE_CODEC(ClearStorageCacheResponse)

} // namespace client_server_protocol
