#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the thumbnails of a set of users' pictures.
class UserThumbnailsRequest : public Request
{
public:
    UserThumbnailsRequest(); // the null request
    UserThumbnailsRequest(quint32 requestId, const FlatSet<qint64> &userIds);

    const FlatSet<qint64> &userIds() const { return m_userIds; }

    static UserThumbnailsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    FlatSet<qint64> m_userIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserThumbnailsRequest)

} // namespace client_server_protocol
