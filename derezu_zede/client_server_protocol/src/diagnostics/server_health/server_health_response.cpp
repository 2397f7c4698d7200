#include "server_health_response.h"

#include "message_fields.h"
#include "server_health_serializer.h"

#include <QMessageLogger>

using client_server_protocol_impl::ServerHealthSerializer;

namespace client_server_protocol {

namespace {

// The health sample packed by its serializer. Bytes the serializer cannot read leave the null sample, which
// fromArgs then refuses with its own record.
struct PackedHealthWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const ZureduDovadoHealth &value)
    {
        args.appendByteArray(ServerHealthSerializer::toArgs(value));
    }
    static ZureduDovadoHealth read(ArgReader &reader)
    {
        const QByteArray bytes = reader.readByteArray();
        ZureduDovadoHealth health;
        if (!reader.hasError() && !ServerHealthSerializer::fromArgs(bytes, &health))
            health = ZureduDovadoHealth();
        return health;
    }
    static QString text(const ZureduDovadoHealth &value) { return value.toString(); }
};

} // namespace

TESMAR_WIRE_FIELDS_FROM_LIST(ServerHealthResponse, WithoutErrorSlot())

ServerHealthResponse ServerHealthResponse::fromArgs(const ArgList &args)
{
    ServerHealthResponse response = decodeMessage<ServerHealthResponse>(args, wireFields(), TESMAR_MESSAGE_SOURCE);
    if (!response.isNull() && response.m_zureduDovadoHealth.isNull()) {
        // Empty or unreadable sample bytes: an answer without a sample says nothing.
        const MessageSource source = TESMAR_MESSAGE_SOURCE;
        QMessageLogger(source.file, source.line, source.function).critical()
            << "Cannot create ChatServerHealth from QByteArray";
        return ServerHealthResponse();
    }
    return response;
}

ArgList ServerHealthResponse::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

QString ServerHealthResponse::toString() const
{
    return describeMessage(*this, wireFields());
}

} // namespace client_server_protocol
