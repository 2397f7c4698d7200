#include "user_session_infos_response.h"

#include "message_fields.h"
#include "user_session_info_serializer.h"

namespace client_server_protocol {

using client_server_protocol_impl::UserSessionInfoSerializer;

UserSessionInfosResponse::UserSessionInfosResponse()
    : Response(NetworkMessageType::UserSessionInfosResponse)
{
}

UserSessionInfosResponse::UserSessionInfosResponse(quint32 requestId, const ResponseError &error, qint64 userId,
                                                   const UserSessionInfoList &userSessionInfos)
    : Response(NetworkMessageType::UserSessionInfosResponse, requestId, error)
    , m_userId(userId)
    , m_userSessionInfos(userSessionInfos)
{
}

auto UserSessionInfosResponse::wireFields()
{
    // The list is printed by its count only (below): the records would make the line long.
    return messageFields(field<"m_userId">(&UserSessionInfosResponse::m_userId),
                         field<"", SerializedWire<UserSessionInfoList, UserSessionInfoSerializer>>(
                             &UserSessionInfosResponse::m_userSessionInfos));
}

UserSessionInfosResponse UserSessionInfosResponse::fromArgs(const ArgList &args)
{
    return decodeMessage<UserSessionInfosResponse>(args, wireFields(), TESMAR_MESSAGE_SOURCE);
}

ArgList UserSessionInfosResponse::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

QString UserSessionInfosResponse::toString() const
{
    const auto fields = wireFields();
    ToStringBuilder builder = messageTextBuilder(*this, fields.form);
    addMessageFields(builder, *this, fields);
    builder.add(QStringLiteral("m_userSessionInfos.size()"),
                QString::number(m_userSessionInfos.userSessionInfos().size()));
    return builder.toString();
}

} // namespace client_server_protocol
