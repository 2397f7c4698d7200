#include "create_user_request.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

// The profile is the last element and older clients leave it out or send something else in its place: both
// give the default profile, never a refused request. Bytes that are no profile give the default too.
struct OptionalProfileWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const UserProperties &value) { args.appendByteArray(value.toByteArray()); }
    static UserProperties read(ArgReader &reader)
    {
        QByteArrayView bytes;
        if (!reader.hasNext() || !reader.args().getByteArrayView(reader.position(), &bytes))
            return UserProperties();
        return UserProperties::fromByteArray(reader.readByteArray());
    }
    static QString text(const UserProperties &value) { return value.toString(); }
};

} // namespace

CreateUserRequest::CreateUserRequest()
    : Request(NetworkMessageType::CreateUserRequest)
{
}

CreateUserRequest::CreateUserRequest(quint32 requestId, const QString &userName, const QString &password,
                                     const UserProperties &userProperties)
    : Request(NetworkMessageType::CreateUserRequest, requestId)
    , m_userName(userName)
    , m_password(password)
    , m_userProperties(userProperties)
{
}

auto CreateUserRequest::wireFields()
{
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_userName">(&CreateUserRequest::m_userName),
                         field<"m_password.length()">(&CreateUserRequest::m_password),
                         field<"m_userProperties", OptionalProfileWire>(&CreateUserRequest::m_userProperties));
}

TESMAR_MESSAGE_CODEC(CreateUserRequest)

} // namespace client_server_protocol
