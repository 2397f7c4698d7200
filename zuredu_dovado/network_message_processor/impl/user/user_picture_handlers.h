#pragma once

// User pictures and user records for clients: setting or removing a picture, the two checksums that tell a client
// whether its copies are current, one picture unless the client's copy is current, thumbnails, and user records by
// id without password hashes.

#include "request_handler.h"

#include "set_user_picture_request.h"
#include "user_picture_request.h"
#include "user_pictures_checksum_request.h"
#include "user_thumbnails_request.h"
#include "users_by_user_ids_request.h"

namespace network_message_processor_impl {

// Empty data removes the picture. Other data is stored only when it is an image the server decodes within its
// size limits (see userPictureRefusal); who may set whose picture was decided before. The image is decoded off the
// main thread, and the changes are stored in the order they came (UserPictureChecks).
class SetUserPictureRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetUserPictureRequest;
    explicit SetUserPictureRequestHandler(const RequestType &request);

    void startAndDeleteLater() override;

private:
    // Stores or removes the picture once it is decided; refusal is empty when the picture may be stored.
    client_server_protocol::Response *applyDecision(const QString &refusal);

    RequestType m_request;
};

// Every requested user gets an entry; empty bytes mean no thumbnail. A thumbnail not held in memory is made off
// the main thread (UserThumbnailMaker).
class UserThumbnailsRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::UserThumbnailsRequest;
    explicit UserThumbnailsRequestHandler(const RequestType &request);

    void startAndDeleteLater() override;

private:
    RequestType m_request;
};

// The picture is sent when its modification time differs from the client's in any direction.
class UserPictureRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::UserPictureRequest;
    explicit UserPictureRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// SHA-1 over (user id, last modified) of the pictures of the requester's room mates, and of all users.
class UserPicturesChecksumRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::UserPicturesChecksumRequest;
    explicit UserPicturesChecksumRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

class UsersByUserIdsRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::UsersByUserIdsRequest;
    explicit UsersByUserIdsRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
