#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "user_properties.h"

namespace client_server_protocol {

// A whole profile record for an account, of which request handling takes only the profile fields
// (names, job, contacts, addresses), never the permissions or the account flags.
class SetUserProfileFieldsRequest : public Request
{
public:
    SetUserProfileFieldsRequest(); // the null request
    SetUserProfileFieldsRequest(quint32 requestId, qint64 userId, const UserProperties &userProfileFields);

    qint64 userId() const { return m_userId; }
    const UserProperties &userProfileFields() const { return m_userProfileFields; }

    static SetUserProfileFieldsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    UserProperties m_userProfileFields;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserProfileFieldsRequest)

// Confirms a profile change; an error when it was refused.
class SetUserProfileFieldsResponse : public Response
{
public:
    SetUserProfileFieldsResponse(); // the null response
    SetUserProfileFieldsResponse(quint32 requestId, const ResponseError &error);

    static SetUserProfileFieldsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserProfileFieldsResponse)

} // namespace client_server_protocol
