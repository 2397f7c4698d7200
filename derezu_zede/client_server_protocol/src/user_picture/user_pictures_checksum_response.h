#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// The SHA-1 checksums over the pictures of the users who share a room with the requester and over the pictures of
// all users. It carries no error.
class UserPicturesChecksumResponse : public Response
{
public:
    UserPicturesChecksumResponse(); // the null response
    UserPicturesChecksumResponse(quint32 requestId, const QByteArray &byMutualRoomsUserPicturesChecksum,
                                 const QByteArray &allUserPicturesChecksum);

    const QByteArray &byMutualRoomsUserPicturesChecksum() const { return m_byMutualRoomsUserPicturesChecksum; }
    // Empty when an older peer sent only the first checksum.
    const QByteArray &allUserPicturesChecksum() const { return m_allUserPicturesChecksum; }

    static UserPicturesChecksumResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QByteArray m_byMutualRoomsUserPicturesChecksum;
    QByteArray m_allUserPicturesChecksum;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserPicturesChecksumResponse)

} // namespace client_server_protocol
